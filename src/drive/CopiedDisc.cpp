#include "drive/CopiedDisc.h"

#include "disc/TextPatterns.h"

namespace
{
constexpr const char* emptyISRC = "000000000000";

IndexItem makeRow (int track, int index, const juce::String& folder, const juce::String& fileName, int offset)
{
    IndexItem row;
    row.trackNumber = track;
    row.indexNumber = index;
    row.indexOffset = 0;
    row.folder = folder;
    row.fileName = fileName;
    row.fileOffset = CDDuration (offset);
    return row;
}

void addTrack (CDItem& disc, int number, const CDTrack& track, const juce::String& folder, const juce::String& fileName)
{
    auto isrc = track.isrc.toUpperCase().trim();
    if (isrc == emptyISRC)
        isrc = {};

    if (track.pregapStart != track.start)
    {
        auto pause = makeRow (number, 0, folder, fileName, track.pregapStart);
        pause.duration = CDDuration (track.start - track.pregapStart);
        pause.isrc = isrc;
        isrc = {};
        disc.items.add (disc.createItem (pause));
    }

    auto row = makeRow (number, 1, folder, fileName, track.start);
    row.isrc = isrc;
    row.preEmphasis = track.preEmphasis;
    row.copyPermitted = track.copyPermitted;

    int previousOffset = 0;
    for (int j = 0; j < track.indexes.size(); ++j)
    {
        row.duration = CDDuration (track.indexes[j] - previousOffset);
        disc.items.add (disc.createItem (row));
        previousOffset = track.indexes[j];
        row = makeRow (number, j + 2, folder, fileName, track.start + previousOffset);
    }

    row.duration = CDDuration (track.end + 1 - row.fileOffset.getTimeInFrames());
    disc.items.add (disc.createItem (row));
}
} // namespace

namespace CopiedDisc
{
void addSession (CDItem& disc, CDSession session, const juce::String& folder, const juce::String& fileName,
                 const std::function<bool()>& stopRequested)
{
    disc.mcn = session.mcn.trim();
    if (disc.mcn.containsOnly ("0"))
        disc.mcn = {};

    for (size_t i = 0; i < session.tracks.size(); ++i)
    {
        auto& track = session.tracks[i];
        // The disc starts at address 0 whatever the drive says of the first pregap; a drive that
        // reports track 1 at address 1 means 0. A later track at address 1 is where it says.
        if (i == 0)
        {
            track.pregapStart = 0;
            if (track.start == 1)
                track.start = 0;
        }

        addTrack (disc, (int) i + 1, track, folder, fileName);
        if (stopRequested())
            break;
    }

    if (! disc.items.isEmpty())
    {
        disc.pregapItem->isrc = disc.items.getFirst()->isrc;
        disc.items.getFirst()->isrc = {};
    }
}

juce::String replaceInvalidChars (const juce::String& text, bool& replaced)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool printable = isLatin1Char ((wchar_t) c);
        result += printable ? juce::String::charToString (c) : juce::String ("?");
        replaced = replaced || ! printable;
    }
    return result;
}

int trackAt (const CDSession& session, int address)
{
    for (size_t i = 0; i < session.tracks.size(); ++i)
        if (address <= session.tracks[i].end)
            return (int) i + 1;
    return 0;
}
} // namespace CopiedDisc
