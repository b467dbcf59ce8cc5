/*
 * Tests the preflight as the main screen shows it: the report window opened from the Tools command
 * or from the upload step, its verdict and buttons, the loudness columns of the table, and the
 * report page of the PQ sheet PDF. The PreflightScreen fixture makes stereo sine tones with sox,
 * so every expected level follows from the level asked for. watchPreflight is set up before the
 * action that opens a window; each window opened is then recorded into windows and answered by the
 * callback given. Tests count windows to prove whether a step asked at all.
 */
#include "editor/PreflightView.h"
#include "editor/ProjectEdits.h"
#include "formats/PQSheetDocument.h"
#include "support/MainScreenFixture.h"
#include "support/ScopedSettings.h"

namespace
{
// The preflight as the main screen shows it, on masters of sine tones whose levels the tests know
// from the definitions: a 1 kHz sine at L dBFS in both channels measures L LUFS (EBU Tech 3341),
// and peaks at L dBFS and L dBTP.
class PreflightScreen : public MainScreenFixture
{
protected:
    // Index 1 where each file starts: the tones run from index 1 to the track's end.
    void SetUp() override
    {
        // The base setup runs first, so the intake defaults are set on a screen fixture that
        // already exists.
        MainScreenFixture::SetUp();
        DiscFixtures::setIntakeDefaults (150, 0);
    }

    juce::File sine (double dBFS, const juce::String& seconds = "6")
    {
        // The counter gives each call its own file name (sine1.wav, sine2.wav, ...), so one test
        // can make several tones in the same folder.
        const auto file = folder.get().getChildFile ("sine" + juce::String (++sines) + ".wav");
        juce::String output;
        // sox reads no input (-n) and synthesises a 1000 Hz sine of the given seconds at 44.1 kHz,
        // 2 channels, 16 bits; -R makes the run repeatable and -D turns dither off, so the samples
        // hold the exact level. vol applies dBFS as a gain in dB: sine (-20.0) gives a tone at -20
        // dBFS. On failure, sox's output is printed with the message.
        EXPECT_EQ (TestHelpers::runTool ({ "sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-D",
                                           file.getFullPathName(), "synth", seconds, "sine", "1000", "vol",
                                           juce::String (dBFS) + "dB" },
                                         &output),
                   0)
            << output;
        // EXPECT rather than ASSERT, so the path is returned even when sox fails, and the test
        // fails later on the missing audio.
        return file;
    }

    // Records each preflight window: its summary, its verdict, its lines; then acts as told.
    struct Seen
    {
        // Both strings are copied from the view while it is open; verdict stays empty when the
        // window offers no step to continue.
        juce::String summary, verdict;
        // Read from whether the Continue button is visible: false when errors forbid going on.
        bool mayContinue = false;
        // The text of the Cancel button, which reads "Close" when there is nothing to continue to
        // and "Cancel" when there is.
        juce::String closeButton;
        // One line per finding, as "MARK | place | time | subject: text", matching the expected
        // strings in the tests below.
        juce::StringArray lines;
    };

    void watchPreflight (std::function<void (PreflightView&)> act)
    {
        // The handler runs while the dialog is open, so the view's buttons and findings can still
        // be read and clicked.
        ui.whileDialogIsOpen (
            [this, act] (juce::Component& content)
            {
                // A reference cast: a dialog whose content is not a PreflightView throws
                // std::bad_cast instead of being recorded.
                auto& view = dynamic_cast<PreflightView&> (content);
                Seen seen { view.getSummary(),
                            view.getVerdict(),
                            view.getContinueButton().isVisible(),
                            view.getCancelButton().getButtonText(),
                            {} };
                // A finding with no time gives an empty middle field, as in "ERROR | Disc |  |
                // UPC/EAN: ...".
                for (const auto& f : view.getFindings())
                    seen.lines.add (PreflightReport::markText (f.mark) + " | " + PreflightReport::placeText (f) + " | "
                                    + PreflightReport::timeText (f) + " | " + f.subject + ": " + f.text);
                // Recorded before act runs, because the act may close the window.
                windows.push_back (seen);
                // With no act, the window is only recorded.
                if (act != nullptr)
                    act (view);
            });
    }

    // Calls onClick directly rather than simulating a mouse click: true presses Continue, false
    // presses Cancel (or Close).
    static void answer (PreflightView& view, bool goOn)
    {
        (goOn ? view.getContinueButton() : view.getCancelButton()).onClick();
    }

    // The cell of the loudness columns on the table's row.
    juce::String figure (int row, int column) { return table().getCellContent (row, column).text; }

    // The first row of each track: its pause, then index 1.
    int rowOfTrack (int track)
    {
        // A linear scan that stops at the first match. A track's pause row carries its number too,
        // so row + 1 is its index 1. Returns -1 when no row has that number.
        for (int row = 0; row < disc().getItemSize(); ++row)
            if (disc().getItem (row)->trackNumber == track)
                return row;
        return -1;
    }

    // The settings the tests change (upcrequired, maxtruepeak, warndiscseconds) are set through
    // this member.
    ScopedSettings settings;
    // One entry per preflight window, in the order they opened.
    std::vector<Seen> windows;
    int sines = 0;
};

// The first summary the upload step gives when the test-CD question is answered OK, before the
// preflight window.
const juce::String skipStepTwo = "Warning!: You have chosen to skip Step 2. We strongly advise you to either burn a "
                                 "test CD or preview your loaded master before proceeding.";
} // namespace

TEST_F (PreflightScreen, ToolsPreflightListsEveryFindingAndAClickSelectsItsRow)
{
    open();
    loadFiles ({ sine (-20.0), sine (-10.0) });
    // The measurements must be finished before the command, or the report would have no loudness
    // findings to list.
    waitForPreflight();

    // Clicks each Loudness finding of track 2, so the main table should select that track's row.
    watchPreflight (
        [] (PreflightView& view)
        {
            const auto& findings = view.getFindings();
            for (int row = 0; row < (int) findings.size(); ++row)
                if (findings[(size_t) row].subject == "Loudness" && findings[(size_t) row].track == 2)
                    view.getList().getModel()->cellClicked (row, 1, ShownMainScreenFixture::mouseEvent (view));
        });
    // Runs the same command as the Tools menu, with no upload step after it.
    screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (MainCommands::preflightCommand));

    EXPECT_EQ (ui.getCalls ("dialog").back().title, "Preflight");
    ASSERT_EQ (windows.size(), 1u);
    // The disc check, running time, track lengths, ISRC and UPC, then four of each track and of the disc.
    EXPECT_EQ (windows[0].summary, "0 errors, 0 warnings, 17 passed");
    // The Tools preflight gives no verdict, because there is no step to continue.
    EXPECT_TRUE (windows[0].verdict.isEmpty());
    // Track 1's index 1 is at 00:02:00. Its 6 s tone ends at 00:08:00, and track 2's pause runs to
    // 00:10:00, where its index 1 and its finding start.
    EXPECT_TRUE (windows[0].lines.contains ("PASS | Track 2 | 00:10:00 | True peak: Track 2 peaks at -10.0 dBTP."))
        << windows[0].lines.joinIntoString ("\n");
    // A steady sine has a loudness range of 0.0 LU, and its momentary and short-term maxima equal
    // the integrated level.
    EXPECT_TRUE (windows[0].lines.contains (
        "PASS | Track 1 | 00:02:00 | Loudness: -20.0 LUFS integrated, range 0.0 LU, momentary up to -20.0 LUFS, "
        "short-term up to -20.0 LUFS; sample peak -20.0 dBFS; 0.00 s of digital silence after index 1, 0.00 s at the "
        "end."))
        << windows[0].lines.joinIntoString ("\n");

    // Track 2's figures concern its index 1, after its pause.
    const auto selected = screen->selectedRow();
    // The selection was made by the click inside the window.
    ASSERT_GE (selected, 0);
    EXPECT_EQ (disc().getItem (selected)->trackNumber, 2);
    // Index 1, not the pause row, because the figures concern the audio after the pause.
    EXPECT_EQ (disc().getItem (selected)->indexNumber, 1);
}

TEST_F (PreflightScreen, AnErrorRefusesStepThreeUntilItIsMended)
{
    // Makes a missing UPC/EAN an error rather than a pass.
    settings.set ("upcrequired", 1);
    auto& s = open();
    loadFiles ({ sine (-20.0) });
    // Clears the earlier calls, so the summaries below come from the upload step only.
    ui.clear();

    watchPreflight ([] (PreflightView& view) { answer (view, false); });
    ui.answerOkCancel (true); // no test CD
    click (s.getUploadButton());

    // Only these two summaries: the step stops at the preflight and asks nothing after it.
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (skipStepTwo, juce::String ("Preflight: ")));
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0].verdict, "The master has errors: mend them before you upload it.");
    EXPECT_FALSE (windows[0].mayContinue);
    EXPECT_EQ (windows[0].closeButton, "Close");
    // One track gives 5 disc checks + 4 track checks + 4 disc loudness checks = 13 findings: 1
    // error and 12 passed.
    EXPECT_EQ (windows[0].summary, "1 error, 0 warnings, 12 passed");
    EXPECT_EQ (windows[0].lines[0], "ERROR | Disc |  | UPC/EAN: The disc has no UPC/EAN (MCN).");
    // No export folder and no lock show that the step did not get past the preflight.
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), juce::File());
    EXPECT_FALSE (s.getProject().isLocked());

    // Mended, the report is all passed and the step goes on to the acknowledgement unasked.
    s.getMcnEditor().setText ("4006381333931", true);
    // Losing focus commits the editor's text to the disc; setText alone is not checked to do so.
    s.getDiscFields().textEditorFocusLost (s.getMcnEditor());
    ASSERT_EQ (disc().mcn, "4006381333931");
    ui.clear();
    ui.answerOkCancel (true); // no test CD
    ui.answerOkCancel (false); // not "AGREED"
    click (s.getUploadButton());
    // Still one window: a report with everything passed is not shown.
    EXPECT_EQ (windows.size(), 1u);
    // The acknowledgement was reached, and was declined, so the upload goes no further.
    EXPECT_EQ (ui.getCalls ("question").back().buttons, juce::StringArray ({ "AGREED", "Cancel" }));
}

TEST_F (PreflightScreen, WarningsAreAskedOnceAndAgainWhenTheyChange)
{
    // A limit below the tone's -20 dBTP turns both true-peak checks into warnings.
    settings.set ("maxtruepeak", "-21");
    auto& s = open();
    loadFiles ({ sine (-20.0) });

    const auto uploadUntilAcknowledgement = [&]
    {
        ui.answerOkCancel (true); // no test CD
        ui.answerOkCancel (false); // not "AGREED"
        click (s.getUploadButton());
    };

    // Accepts the warnings, so the step goes on to the acknowledgement.
    watchPreflight ([] (PreflightView& view) { answer (view, true); });
    uploadUntilAcknowledgement();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0].verdict, "The master has warnings. Do you want to go on?");
    // With warnings only, Continue is visible and the other button reads Cancel.
    EXPECT_TRUE (windows[0].mayContinue);
    EXPECT_EQ (windows[0].closeButton, "Cancel");
    EXPECT_EQ (windows[0].lines[0],
               "WARNING | Track 1 | 00:02:00 | True peak: Track 1 peaks at -20.0 dBTP, above the plant's limit of "
               "-21.0 dBTP.");
    EXPECT_EQ (windows[0].lines[1], "WARNING | Disc | 00:02:00 | True peak: The disc peaks at -20.0 dBTP, above the "
                                    "plant's limit of -21.0 dBTP.");

    // The same warnings, already accepted, are not asked again: the count stays at one.
    uploadUntilAcknowledgement();
    EXPECT_EQ (windows.size(), 1u);

    // A new warning asks again; declined, the step stops there.
    settings.set ("warndiscseconds", "5");
    // This watcher declines the new window.
    watchPreflight ([] (PreflightView& view) { answer (view, false); });
    ui.clear();
    ui.answerOkCancel (true); // no test CD
    // No acknowledgement answer is queued, because declining stops the step at the preflight.
    click (s.getUploadButton());
    ASSERT_EQ (windows.size(), 2u);
    EXPECT_EQ (windows[1].lines[0], "WARNING | Disc | 00:08:00 | Running time: The running time 00:08:00 is longer "
                                    "than 00:05:00: not every CD-R and player takes so long a disc.");
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (skipStepTwo, juce::String ("Preflight: ")));
}

TEST_F (PreflightScreen, TheLoudnessColumnsShowTheFiguresOfTheTableAsItIsAndNoOlder)
{
    open();
    auto& model = table();
    // The columns are hidden until asked for.
    EXPECT_FALSE (model.areLoudnessColumnsShown());
    model.showLoudnessColumns (true);
    EXPECT_TRUE (model.getGrid().getHeader().isColumnVisible (CustomGridModel::truePeakColumn));

    loadFiles ({ sine (-20.0), sine (-10.0) });
    waitForPreflight();
    // The figures sit on each track's first row (its pause), and the next row stays blank.
    const auto expectFigures = [&] (int track, const juce::String& level)
    {
        const auto row = rowOfTrack (track);
        EXPECT_EQ (figure (row, CustomGridModel::loudnessColumn), level + " LUFS") << track;
        EXPECT_EQ (figure (row, CustomGridModel::truePeakColumn), level + " dBTP") << track;
        EXPECT_EQ (figure (row, CustomGridModel::samplePeakColumn), level + " dBFS") << track;
        EXPECT_EQ (figure (row + 1, CustomGridModel::loudnessColumn), "") << "only on the track's first row";
    };
    expectFigures (1, "-20.0");
    expectFigures (2, "-10.0");

    // Two edits while the analysis runs: a track added, the second deleted. Whatever the preflight
    // tells from then on is of the last table.
    std::vector<std::vector<double>> told;
    // Turns the preflight's change broadcasts into calls of the lambda below.
    struct Recorder : juce::ChangeListener
    {
        std::function<void()> record;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { record(); }
    } recorder;
    recorder.record = [&]
    {
        // Measurements are null while an analysis is pending, so a broadcast then adds nothing.
        if (const auto* measured = screen->getPreflight().getMeasurements())
        {
            std::vector<double> levels;
            for (const auto& track : measured->tracks)
                levels.push_back (std::round (track.integrated * 10.0) / 10.0);
            told.push_back (levels);
        }
    };
    screen->getPreflight().addChangeListener (&recorder);

    // The chooser opened by importTrack gets a 60 s tone at -30 dB.
    ui.answerFiles ({ sine (-30.0, "60") });
    ASSERT_TRUE (ProjectEdits::importTrack (screen->getProject(), -1));
    ui.answerOkCancel (true);
    // rowOfTrack (2) + 1 is track 2's index 1, the -10 dB tone, which is then deleted. The tone at
    // -30 dB becomes track 2.
    ProjectEdits::deleteTrack (screen->getProject(), rowOfTrack (2) + 1);
    // The edits drop the old measurements at once, so no stale figure is shown while the analysis
    // runs again.
    EXPECT_EQ (screen->getPreflight().getMeasurements(), nullptr);
    EXPECT_EQ (figure (rowOfTrack (2), CustomGridModel::loudnessColumn), "");

    waitForPreflight();
    // The listener is removed before the local recorder goes out of scope.
    screen->getPreflight().removeChangeListener (&recorder);
    expectFigures (1, "-20.0");
    expectFigures (2, "-30.0");
    ASSERT_FALSE (told.empty());
    // Every broadcast told only the final table's levels, never a mix with the deleted track.
    for (const auto& levels : told)
        EXPECT_EQ (levels, (std::vector<double> { -20.0, -30.0 }));

    model.showLoudnessColumns (false);
    EXPECT_FALSE (model.areLoudnessColumnsShown());
}

TEST_F (PreflightScreen, ThePQSheetGivesTheReportAPageOfItsOwn)
{
    auto& s = open();
    loadFiles ({ sine (-20.0) });
    waitForPreflight();

    auto sheet = s.getExports().makePQSheet();
    const auto pdf = folder.get().getChildFile ("sheet.pdf");
    ASSERT_TRUE (PQSheetDocument::writePdf (sheet, pdf));
    // Page count of the same sheet without the report, so the PDF is expected to have exactly one
    // page more.
    sheet.preflight.clear();
    const auto pagesWithout = PQSheetDocument::pageCount (sheet);

    juce::String info;
    ASSERT_EQ (TestHelpers::runTool ({ "pdfinfo", pdf.getFullPathName() }, &info), 0);
    // Reads the number after "Pages:" in pdfinfo's output.
    EXPECT_EQ (info.fromFirstOccurrenceOf ("Pages:", false, false).getIntValue(), pagesWithout + 1) << info;

    juce::String last;
    const auto lastPage = juce::String (pagesWithout + 1);
    // Extracts only the last page, keeping the layout, and writes it to standard output ("-").
    ASSERT_EQ (TestHelpers::runTool (
                   { "pdftotext", "-layout", "-f", lastPage, "-l", lastPage, pdf.getFullPathName(), "-" }, &last),
               0);
    // pdftotext keeps the words of a line, not the width of the spaces between them.
    juce::StringArray lines;
    // Collapses runs of spaces so the lines can be compared word by word.
    for (const auto& line : juce::StringArray::fromLines (last))
    {
        auto words = juce::StringArray::fromTokens (line, " ", {});
        words.removeEmptyStrings();
        lines.add (words.joinIntoString (" "));
    }
    // One track gives 13 findings, all passed here, and the running time is the 00:08:00 traced
    // above.
    for (const auto* expected : { "Preflight", "Preflight of Job AB12345", "0 errors, 0 warnings, 13 passed",
                                  "PASS Disc 00:08:00 Running time: The running time is 00:08:00.",
                                  "PASS Track 1 00:02:00 True peak: Track 1 peaks at -20.0 dBTP." })
        EXPECT_TRUE (lines.contains (expected)) << expected << "\n" << last;
    // The report's page holds no part of the sheet's index table.
    EXPECT_FALSE (last.contains ("Index points")) << last;

    // A line too long for the page goes on, indented under its text, on the next.
    const auto loudness = lines.indexOf (
        "PASS Track 1 00:02:00 Loudness: -20.0 LUFS integrated, range 0.0 LU, momentary up to -20.0 LUFS,");
    ASSERT_GE (loudness, 0) << last;
    EXPECT_EQ (lines[loudness + 1], "short-term up to -20.0 LUFS; sample peak -20.0 dBFS; 0.00 s of digital silence");
    EXPECT_EQ (lines[loudness + 2], "after index 1, 0.00 s at the end.");
    // In the raw text, the continuation starts 29 spaces in, under the finding's text column.
    EXPECT_TRUE (last.contains ("\n" + juce::String::repeatedString (" ", 29) + "short-term up to")) << last;
}
