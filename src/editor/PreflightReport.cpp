/*
 * Formats a preflight report for display and for text. The static helpers give a finding's mark,
 * place, time and levels; the table view uses them as well. ordered sorts errors first and is used
 * for both the view and the plain text.
 */
#include "editor/PreflightReport.h"

#include "disc/CDDuration.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String counted (int number, const juce::String& one, const juce::String& many)
{
    // For example, 1 gives "1 error" and 2 gives "2 errors".
    return juce::String (number) + " " + (number == 1 ? one : many);
}

juce::String line (const Finding& finding)
{
    // Pads the mark, place and time to fixed widths so the columns line up in plain text.
    return PreflightReport::markText (finding.mark).paddedRight (' ', 9)
           + PreflightReport::placeText (finding).paddedRight (' ', 10)
           + PreflightReport::timeText (finding).paddedRight (' ', 10) + finding.subject + ": " + finding.text;
}
} // namespace

juce::String PreflightReport::markText (Finding::Mark mark)
{
    return mark == Finding::Mark::error ? "ERROR" : mark == Finding::Mark::warning ? "WARNING" : "PASS";
}

juce::String PreflightReport::placeText (const Finding& finding)
{
    return finding.track > 0 ? "Track " + juce::String (finding.track) : juce::String ("Disc");
}

juce::String PreflightReport::decibels (double value, const char* unit)
{
    // Infinite or NaN levels, such as digital silence, print as "-inf".
    if (! std::isfinite (value))
        return juce::String ("-inf ") + unit;
    const auto rounded = std::round (value * 10.0) / 10.0;
    // -0.04 rounds to -0.0. That compares equal to 0.0, so it prints "0.0" with no sign; 0.05
    // rounds to 0.1 and prints "+0.1".
    return (rounded > 0.0 ? "+" : "") + juce::String (rounded == 0.0 ? 0.0 : rounded, 1) + " " + unit;
}

juce::String PreflightReport::timeText (const Finding& finding)
{
    return finding.frame >= 0 ? CDDuration (finding.frame).toString() : juce::String();
}

int PreflightReport::count (Finding::Mark mark) const
{
    return (int) std::count_if (findings.begin(), findings.end(), [mark] (const auto& f) { return f.mark == mark; });
}

std::vector<Finding> PreflightReport::ordered() const
{
    auto sorted = findings;
    // Relies on the enum order pass < warning < error; the stable sort keeps the order found
    // within each mark.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.mark > b.mark; });
    return sorted;
}

juce::String PreflightReport::counts() const
{
    return counted (count (Finding::Mark::error), "error", "errors") + ", "
           + counted (count (Finding::Mark::warning), "warning", "warnings") + ", "
           + counted (count (Finding::Mark::pass), "passed", "passed");
}

juce::String PreflightReport::toText (const juce::String& heading) const
{
    juce::StringArray lines;
    lines.add (heading);
    lines.add (counts());
    lines.add ({});
    for (const auto& finding : ordered())
        lines.add (line (finding));
    return lines.joinIntoString ("\n") + "\n";
}
