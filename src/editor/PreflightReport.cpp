#include "editor/PreflightReport.h"

#include "disc/CDDuration.h"

#include <algorithm>

namespace
{
juce::String markText (Finding::Mark mark)
{
    return mark == Finding::Mark::error ? "ERROR" : mark == Finding::Mark::warning ? "WARNING" : "PASS";
}

juce::String counted (int number, const juce::String& one, const juce::String& many)
{
    return juce::String (number) + " " + (number == 1 ? one : many);
}

juce::String line (const Finding& finding)
{
    const auto where = finding.track > 0 ? "Track " + juce::String (finding.track) : juce::String ("Disc");
    const auto when = finding.frame >= 0 ? CDDuration (finding.frame).toString() : juce::String();
    return markText (finding.mark).paddedRight (' ', 9) + where.paddedRight (' ', 10) + when.paddedRight (' ', 10)
           + finding.subject + ": " + finding.text;
}
} // namespace

int PreflightReport::count (Finding::Mark mark) const
{
    return (int) std::count_if (findings.begin(), findings.end(), [mark] (const auto& f) { return f.mark == mark; });
}

juce::String PreflightReport::toText (const juce::String& heading) const
{
    auto ordered = findings;
    std::stable_sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b) { return a.mark > b.mark; });

    juce::StringArray lines;
    lines.add (heading);
    lines.add (counted (count (Finding::Mark::error), "error", "errors") + ", "
               + counted (count (Finding::Mark::warning), "warning", "warnings") + ", "
               + counted (count (Finding::Mark::pass), "passed", "passed"));
    lines.add ({});
    for (const auto& finding : ordered)
        lines.add (line (finding));
    return lines.joinIntoString ("\n") + "\n";
}
