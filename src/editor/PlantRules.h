#pragma once

#include <juce_core/juce_core.h>

// The plant's own rules for a master, from the settings file (a plant's installer writes them). A
// key that is missing or not a number keeps the default, which follows the audio CD's own rules.
struct PlantRules
{
    int maxDiscSeconds = 4778; // 79:38: longer is an error
    int warnDiscSeconds = 4680; // 78:00: longer is a warning
    int minTrackSeconds = 4;
    bool asciiOnly = false; // CD-Text in ASCII only, not ISO 8859-1
    bool isrcUnique = true; // a repeated ISRC is an error, not a warning
    bool isrcRequired = false;
    juce::StringArray isrcCountries; // the country codes accepted; empty: any
    bool upcRequired = false;
    double maxTruePeak = 0.0; // dBTP
    bool truePeakIsError = false;
    int maxClippedRuns = 0; // per track
    bool clippingIsError = false;
    double maxDcOffset = -40.0; // dBFS; above it a warning

    static PlantRules fromSettings (const juce::PropertySet& settings);
};
