/*
 * Checks two renderings of a job's figures and one text layout. The terminal line shows a 20-cell
 * bar, the percentage, the status and the time left, and is cut to fit the terminal's width. The
 * plain line gives only the percentage and the time left. Console::indented lays out a text of
 * several lines under a prefix.
 */
#include "cli/Console.h"
#include "cli/ProgressOutput.h"

#include <gtest/gtest.h>

// How progress and the program's texts look on a terminal and in plain lines.
namespace
{
// The case below shows how negative figures are handled: a negative progress draws an empty bar
// with no percentage and counts as 0% in the plain form, and a negative remaining time leaves out
// the time left.
Job::Snapshot snapshot (const juce::String& status, double progress, double elapsed, double remaining)
{
    Job::Snapshot s;
    s.status = status;
    s.progress = progress;
    s.elapsed = juce::RelativeTime (elapsed);
    s.remainingSeconds = remaining;
    return s;
}

TEST (ProgressOutput, TerminalAndPlainLinesShowTheFigures)
{
    struct Case
    {
        Job::Snapshot figures;
        int columns;
        const char* terminal;
        const char* plain;
    };
    for (const auto& c : {
             // A progress of 0.52 fills 10 of the 20 cells, since 52% of 20 is 10.4 and the
             // fraction is dropped. The 190 seconds left show as 00:03:10, and the elapsed time is
             // shown in neither form.
             Case { snapshot ("Writing...", 0.52, 206.0, 190.0), 80,
                    "Writing the DDP image  [##########----------]  52%  Writing...  00:03:10 left",
                    "52% (00:03:10 left)" },
             Case { snapshot ("Preparing to write...", -1.0, 1.0, -1.0), 80,
                    "Writing the DDP image  [                    ]  Preparing to write...", "0%" },
             Case { snapshot ({}, 1.0, 10.0, 0.0), 80,
                    "Writing the DDP image  [####################] 100%  00:00:00 left", "100% (00:00:00 left)" },
             Case { snapshot ("Writing...", 0.5, 10.0, 10.0), 30, "Writing the DDP image  [#####",
                    "50% (00:00:10 left)" },
         })
    {
        SCOPED_TRACE (c.terminal);
        EXPECT_EQ (ProgressOutput::terminalLine ("Writing the DDP image", c.figures, c.columns), c.terminal);
        EXPECT_EQ (ProgressOutput::plainProgress (c.figures), c.plain);
    }
}

TEST (ProgressOutput, TextsOfTheWindowsKeepTheirLinesIndented)
{
    // Windows line ends become plain newlines and the prefix goes before the first line only.
    // Later lines with text get two spaces, the empty line stays empty, and a closing newline is
    // added.
    EXPECT_EQ (Console::indented ("error: ", "One.\r\n\r\nTwo?\nThree."), "error: One.\n\n  Two?\n  Three.\n");
    EXPECT_EQ (Console::indented ({}, "Plain."), "Plain.\n");
}
} // namespace
