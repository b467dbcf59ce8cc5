#include "drive/CueSheet.h"

namespace CueSheet
{
namespace
{
// An address of the disc is the position in the file.
juce::String indexLine (int number, int address)
{
    return "    INDEX " + juce::String (number).paddedLeft ('0', 2) + " " + toMSF (address) + "\r\n";
}

juce::String flagsLine (const CDTrack& track)
{
    if (! track.copyPermitted && ! track.preEmphasis)
        return {};
    return juce::String ("    FLAGS") + (track.copyPermitted ? " DCP" : "") + (track.preEmphasis ? " PRE" : "")
           + "\r\n";
}
} // namespace

juce::String toMSF (int blocks)
{
    return juce::String::formatted ("%02d:%02d:%02d", blocks / DiscUnits::blocksPerMinute, blocks / 75 % 60,
                                    blocks % 75);
}

juce::String write (const CDSession& session, const juce::String& binName, const juce::String& cdTextName)
{
    juce::String sheet;

    if (session.mcn.isNotEmpty())
        sheet << "CATALOG " << session.mcn << "\r\n";
    if (cdTextName.isNotEmpty())
        sheet << "CDTEXTFILE \"" << cdTextName << "\"\r\n";

    sheet << "FILE \"" << binName << "\" BINARY\r\n";

    for (size_t i = 0; i < session.tracks.size(); ++i)
    {
        const auto& track = session.tracks[i];
        sheet << "  TRACK " << juce::String ((int) i + 1).paddedLeft ('0', 2) << " AUDIO\r\n";
        sheet << flagsLine (track);

        if (track.isrc.isNotEmpty())
            sheet << "    ISRC " << track.isrc << "\r\n";

        if (track.pregapStart < track.start)
            sheet << indexLine (0, track.pregapStart);

        sheet << indexLine (1, track.start);

        for (int k = 0; k < track.indexes.size(); ++k)
            sheet << indexLine (k + 2, track.start + track.indexes[k]);
    }

    return sheet;
}

juce::String nextSessionLine (int address) { return nextSessionNote + juce::String (address) + "\r\n"; }

juce::String dataSessionLine (const juce::String& isoName, int address)
{
    return dataSessionNote + juce::String ("\"") + isoName + "\" MODE1/2048 START " + juce::String (address) + "\r\n";
}
} // namespace CueSheet
