#include "editor/IndexPoints.h"

namespace
{
// The rows of the track, first and last; the first is -1 for a track the disc does not have.
std::pair<int, int> rowsOf (const CDItem& disc, int track)
{
    int first = -1, last = -1;
    for (int row = 0; row < disc.getItemSize(); ++row)
        if (disc.getItem (row)->trackNumber == track)
        {
            first = first < 0 ? row : first;
            last = row;
        }
    return { first, last };
}

// The row of the track's index 1, where its times count from.
int indexOneRow (const CDItem& disc, int track)
{
    const auto [first, last] = rowsOf (disc, track);
    for (int row = juce::jmax (first, 0); row <= last; ++row)
        if (disc.getItem (row)->indexNumber == 1)
            return row;
    return -1;
}
} // namespace

namespace IndexPoints
{
CDDuration timeInTrack (const CDItem& disc, int track, int frameOnDisc)
{
    const auto row = indexOneRow (disc, track);
    return CDDuration (row < 0 ? 0 : frameOnDisc - disc.getItem (row)->startTime.getTimeInFrames());
}

Range timesInside (const CDItem& disc, int track)
{
    const auto row = indexOneRow (disc, track);
    if (row < 0)
        return {};

    const auto& start = *disc.getItem (row);
    const auto last = rowsOf (disc, track).second;
    return { CDDuration (start.indexOffset + 1),
             CDDuration (disc.getItem (last)->getEndFrame() - start.startTime.getTimeInFrames()) };
}

std::optional<Split> find (const CDItem& disc, int track, CDDuration time)
{
    const auto one = indexOneRow (disc, track);
    if (one < 0)
        return std::nullopt;

    const auto frame = disc.getItem (one)->startTime.getTimeInFrames() + time.getTimeInFrames();
    for (int row = one; row <= rowsOf (disc, track).second; ++row)
    {
        const auto& item = *disc.getItem (row);
        const auto audioStart = item.startTime.getTimeInFrames() + item.indexOffset;
        if (frame > audioStart && frame < item.getEndFrame())
            return Split { row, frame - audioStart };
    }
    return std::nullopt;
}

void insert (CDItem& disc, const Split& split)
{
    auto& item = *disc.getItem (split.row);

    // The new point carries no codes or texts of its own: those belong on the track's first rows.
    IndexItem point;
    point.trackNumber = item.trackNumber;
    point.indexNumber = item.indexNumber + 1;
    point.folder = item.folder;
    point.fileName = item.fileName;
    point.sourcePath = item.sourcePath;
    point.fileOffset = item.fileOffset + CDDuration (split.frames);
    point.duration = item.duration - CDDuration (split.frames);
    item.duration = CDDuration (split.frames);

    // In one source the carry of samples from the rows before passes through the whole frames the
    // item keeps; the rest of its samples go to the new point.
    if (! item.isSilence() && item.sourceSamples >= 0)
    {
        const auto kept = (juce::int64) split.frames * CDDuration::samplesPerFrame;
        point.sourceSamples = item.sourceSamples - kept;
        item.sourceSamples = kept;
    }

    for (int row = split.row + 1; row < disc.getItemSize() && disc.getItem (row)->trackNumber == item.trackNumber;
         ++row)
        ++disc.getItem (row)->indexNumber;

    disc.insertItem (split.row + 1, disc.createItem (point));
}
} // namespace IndexPoints
