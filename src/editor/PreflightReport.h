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

    // The report as plain text: the heading, the counts, and a line per finding, errors first.
    juce::String toText (const juce::String& heading) const;

private:
    std::vector<Finding> findings;
};
