#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What a preflight found: one finding for each rule and measurement, marked pass, warning or error,
// with the track and the disc time it concerns.
struct Finding
{
    enum class Mark
    {
        pass,
        warning,
        error
    };

    Mark mark = Mark::pass;
    juce::String subject; // the rule or measurement
    int track = 0; // 0: the disc
    int frame = -1; // disc time in frames; -1: none
    juce::String text;
};

class PreflightReport
{
public:
    void add (Finding finding) { findings.push_back (std::move (finding)); }
    const std::vector<Finding>& getFindings() const { return findings; }

    int count (Finding::Mark mark) const;
    bool hasErrors() const { return count (Finding::Mark::error) > 0; }
    bool allPassed() const { return count (Finding::Mark::pass) == (int) findings.size(); }

    // The findings, errors first, then warnings, then passes; each group in the order found.
    std::vector<Finding> ordered() const;

    // "2 errors, 1 warning, 12 passed".
    juce::String counts() const;

    // How a line of the report names a finding's mark ("ERROR"), its place ("Track 2" or "Disc")
    // and its disc time (empty when it has none).
    static juce::String markText (Finding::Mark mark);
    static juce::String placeText (const Finding& finding);
    static juce::String timeText (const Finding& finding);
    // A level to a tenth, signed above zero: "-23.0 LUFS", "+0.4 dBTP", "-inf dBFS".
    static juce::String decibels (double value, const char* unit);

    // The report as plain text: the heading, the counts, and a line per finding, errors first.
    juce::String toText (const juce::String& heading) const;

private:
    std::vector<Finding> findings;
};
