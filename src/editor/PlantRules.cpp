#include "editor/PlantRules.h"

namespace
{
int whole (const juce::PropertySet& settings, const char* key, int fallback)
{
    const auto text = settings.getValue (key).trim();
    return text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getIntValue() : fallback;
}

double decimal (const juce::PropertySet& settings, const char* key, double fallback)
{
    const auto text = settings.getValue (key).trim();
    return text.isNotEmpty() && text.containsOnly ("+-.0123456789") ? text.getDoubleValue() : fallback;
}

bool flag (const juce::PropertySet& settings, const char* key, bool fallback)
{
    return whole (settings, key, fallback ? 1 : 0) != 0;
}
} // namespace

PlantRules PlantRules::fromSettings (const juce::PropertySet& settings)
{
    PlantRules rules;
    rules.maxDiscSeconds = whole (settings, "maxdiscseconds", rules.maxDiscSeconds);
    rules.warnDiscSeconds = whole (settings, "warndiscseconds", rules.warnDiscSeconds);
    rules.minTrackSeconds = juce::jmax (4, whole (settings, "mintrackseconds", rules.minTrackSeconds));
    rules.asciiOnly = settings.getValue ("cdtextcharset").trim().equalsIgnoreCase ("ascii");
    rules.isrcUnique = flag (settings, "isrcunique", rules.isrcUnique);
    rules.isrcRequired = flag (settings, "isrcrequired", rules.isrcRequired);
    rules.isrcCountries.addTokens (settings.getValue ("isrccountry").toUpperCase(), ", ", {});
    rules.isrcCountries.removeEmptyStrings();
    rules.upcRequired = flag (settings, "upcrequired", rules.upcRequired);
    rules.maxTruePeak = decimal (settings, "maxtruepeak", rules.maxTruePeak);
    rules.truePeakIsError = flag (settings, "truepeakerror", rules.truePeakIsError);
    rules.maxClippedRuns = whole (settings, "maxclippedruns", rules.maxClippedRuns);
    rules.clippingIsError = flag (settings, "clippingerror", rules.clippingIsError);
    rules.maxDcOffset = decimal (settings, "maxdcoffset", rules.maxDcOffset);
    return rules;
}
