/*
 * Builds the test CD's audio session by walking the disc's items in order. A track opens at each
 * change of track number and is closed when the next one opens or the list ends. Its length is the
 * sum of its items' durations and index offsets. setCDText fills the CD-Text from the same items.
 */
#include "drive/TestCDLayout.h"

#include "drive/CDTextPacks.h"

namespace TestCDLayout
{
namespace
{
// An item starting at leadInPregapBlocks frames lies at address 0.
int addressOf (const IndexItem& item) { return item.startTime.getTimeInFrames() - DiscUnits::leadInPregapBlocks; }

} // namespace

CDSession createAudioSession (const CDItem& disc)
{
    CDSession session;
    session.mcn = disc.mcn;

    CDTrack track;
    int length = 0;
    const auto closeTrack = [&]
    {
        // For example, a pregap at 1000 and a length of 500 end the track at 1499; the postgap
        // starts at the end, so the track has no postgap of its own.
        track.end = track.pregapStart + length - 1;
        track.postgapStart = track.end;
        session.tracks.push_back (track);
    };

    for (int i = 0; i < disc.items.size(); ++i)
    {
        const auto& item = *disc.items[i];

        if (i == 0 || item.trackNumber != disc.items[i - 1]->trackNumber)
        {
            if (i > 0)
                closeTrack();

            track = {};
            // The first track's pregap is pinned to address 0, and its ISRC comes from the disc's
            // pregap item.
            track.pregapStart = i == 0 ? 0 : addressOf (item);
            track.isrc = i == 0 ? disc.pregapItem->isrc : item.isrc;
            length = 0;
        }

        if (item.indexNumber == 1)
        {
            track.start = addressOf (item);
            track.preEmphasis = item.preEmphasis;
            track.copyPermitted = item.copyPermitted;
        }

        length += item.duration.getTimeInFrames() + item.indexOffset;
        if (i == disc.items.size() - 1 && disc.lastItemPadded())
            ++length;

        // Index points are stored relative to index 1, so the track's index 1 item must come
        // before its items with index 2 or higher.
        if (item.indexNumber >= 2)
            track.indexes.add (addressOf (item) - track.start);
    }

    // An empty disc yields a session with no tracks.
    if (! disc.items.isEmpty())
        closeTrack();

    return session;
}

void setCDText (ICDText& text, const CDItem& disc)
{
    text.setSetting (1);
    putDiscTexts (text, disc);

    for (int i = 0; i < disc.items.size(); ++i)
    {
        const auto& item = *disc.items[i];
        if (i == 0 || item.trackNumber != disc.items[i - 1]->trackNumber)
            text.setItem (ICDText::isrcPackType, item.trackNumber, disc.getISRC (item.trackNumber));
    }
    // Track number 0 carries the disc's MCN.
    text.setItem (ICDText::isrcPackType, 0, disc.mcn);
}
} // namespace TestCDLayout
