#include "editor/DiscCodes.h"

#include "app/StoredSettings.h"
#include "disc/TextPatterns.h"
#include "disc/UndoableActions.h"
#include "editor/DiscCheck.h"

#include <map>

namespace DiscCodes
{
namespace
{
constexpr int designationCodes = 100000;

bool hasIsrcDashes (const juce::String& code)
{
    return code.length() == 15 && code[2] == '-' && code[6] == '-' && code[9] == '-';
}
} // namespace

juce::String storedIsrc (const juce::String& typed)
{
    const auto code = (hasIsrcDashes (typed) ? typed.removeCharacters ("-") : typed).toUpperCase();
    return TextPatterns::isValidIsrc (code) ? code : juce::String();
}

std::vector<TrackIsrc> trackIsrcs (const CDItem& disc)
{
    std::vector<TrackIsrc> codes;
    int previousTrack = 0;
    for (int row = 0; row < disc.getItemSize(); ++row)
    {
        const auto& item = *disc.getItem (row);
        if (item.trackNumber != previousTrack && item.isrc.isNotEmpty())
            codes.push_back ({ item.trackNumber, item.isrc });
        previousTrack = item.trackNumber;
    }
    return codes;
}

std::vector<Duplicate> duplicateIsrcs (const CDItem& disc)
{
    std::vector<Duplicate> duplicates;
    std::map<juce::String, int> firstHolder;
    for (const auto& [track, isrc] : trackIsrcs (disc))
        if (const auto [found, isNew] = firstHolder.emplace (isrc, track); ! isNew)
            duplicates.push_back ({ track, found->second, isrc });
    return duplicates;
}

const juce::String invalidIsrcText {
    "Invalid ISRC format, use CCXXXYYNNNNN, where CC is the 2-character country code (uppercase), XXX is the "
    "alphanumeric registrant code (uppercase), YY are the last two digits of the year and NNNNN is a unique 5-digit "
    "number."
};

bool isValidUpc (const juce::String& code)
{
    return code.length() == 13 && code.containsOnly ("0123456789")
           && code[12] - '0' == DiscCheck::eanCheckDigit (code.substring (0, 12));
}

juce::String upcCheckNote (const juce::String& digits)
{
    if (digits.length() != 13 || ! digits.containsOnly ("0123456789") || isValidUpc (digits))
        return {};
    return "The check digit of the UPC/EAN " + digits + " is "
           + juce::String (DiscCheck::eanCheckDigit (digits.substring (0, 12))) + ", not "
           + digits.getLastCharacters (1) + ".";
}

int designationStep()
{
    const auto setting = StoredSettings::getInstance()->getProps().getValue ("incISRC", "1").getIntValue();
    return setting == 2 ? 10 : setting == 3 ? 100 : 1;
}

std::unique_ptr<juce::UndoableAction> fillIsrcsFrom (CDItem& disc, int track, int step, DiscView* view)
{
    const auto lastRow = disc.getItemSize() - 1;
    if (disc.items.isEmpty() || disc.getItem (lastRow)->trackNumber <= track)
        return {};

    const auto seed = disc.getISRC (track);
    const auto stem = seed.substring (0, 7);
    auto number = seed.substring (7, 12).getIntValue();

    juce::Array<IndexItem*> after;
    int previousTrack = disc.pregapItem->trackNumber;
    for (auto* entry : disc.items)
    {
        auto* copy = disc.createItem (*entry);
        const bool firstOfTrack = copy->trackNumber != previousTrack;
        previousTrack = copy->trackNumber;

        if (copy->trackNumber > track && firstOfTrack)
        {
            number += step;
            if (number >= designationCodes)
                number = 0;
            copy->isrc = stem.isNotEmpty() ? stem + juce::String (number).paddedLeft ('0', 5) : juce::String();
        }
        else if (copy->trackNumber >= track && ! firstOfTrack)
        {
            copy->isrc = {};
        }
        after.add (copy);
    }

    return std::make_unique<IndexItemsChangeAction> (&disc.items, disc.items, after, view);
}
} // namespace DiscCodes
