#include "drive/ReadBackCheck.h"

#include "disc/AudioChunks.h"
#include "disc/CDDuration.h"

#include <cstring>

namespace ReadBackCheck
{
namespace
{
constexpr int blocksPerRead = 26;

int trackAt (const CDSession& session, int address)
{
    for (size_t i = 0; i < session.tracks.size(); ++i)
        if (address <= session.tracks[i].end)
            return (int) i + 1;
    return (int) session.tracks.size();
}

// An address as the track table shows times: from the start of the disc's first pregap.
juce::String timeOf (int address) { return CDDuration (address + DiscUnits::leadInPregapBlocks).toString(); }

Outcome differsAt (const CDSession& session, int address)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::differs;
    outcome.address = address;
    outcome.track = trackAt (session, address);
    outcome.text =
        "The test CD differs from the master at " + timeOf (address) + " (track " + juce::String (outcome.track) + ").";
    return outcome;
}

Outcome trackMoved (const CDSession& session, int track, int onDisc)
{
    const auto inMaster = session.tracks[(size_t) track - 1].start;
    auto outcome = differsAt (session, juce::jmin (inMaster, onDisc));
    outcome.track = track;
    outcome.text = "The test CD differs from the master: track " + juce::String (track) + " starts at "
                   + timeOf (onDisc) + " on the disc and at " + timeOf (inMaster) + " in the master.";
    return outcome;
}

Outcome unreadable (IDevice& device)
{
    Outcome outcome;
    outcome.text = "The test CD could not be read back for checking: " + device.getErrorText (device.getErrorCode());
    return outcome;
}

// The tracks as the drive reads the disc's table of contents: each where the master starts it.
std::optional<Outcome> compareTrackStarts (IDevice& device, const CDSession& session)
{
    const auto onDisc = device.readSessionLayout (1);
    if (! onDisc)
        return unreadable (device);

    for (size_t i = 0; i < session.tracks.size(); ++i)
    {
        const auto start = i < onDisc->tracks.size() ? onDisc->tracks[i].start : onDisc->getEndAddress();
        if (start != session.tracks[i].start)
            return trackMoved (session, (int) i + 1, start);
    }
    if (onDisc->tracks.size() > session.tracks.size())
        return differsAt (session, session.getEndAddress() - 1);
    return std::nullopt;
}
} // namespace

Outcome compare (IDevice& device, const juce::File& audio, const CDSession& session,
                 const std::function<bool (double)>& progressAndGoOn)
{
    if (auto moved = compareTrackStarts (device, session))
        return *moved;

    juce::FileInputStream in (audio);
    const auto data = in.openedOk() ? AudioChunks::findWavDataChunk (in) : std::nullopt;
    const auto pregapBytes = (juce::int64) DiscUnits::leadInPregapBlocks * DiscUnits::blockBytes;
    if (! data || ! in.setPosition (data->start + pregapBytes))
    {
        Outcome outcome;
        outcome.text = "The test CD could not be read back for checking: the master's audio cannot be read.";
        return outcome;
    }

    const auto blocks = session.getEndAddress();
    std::vector<char> disc ((size_t) blocksPerRead * DiscUnits::blockBytes);
    std::vector<char> master (disc.size());
    auto left = data->size - pregapBytes;

    for (int address = 0; address < blocks; address += blocksPerRead)
    {
        const auto count = juce::jmin (blocksPerRead, blocks - address);
        const auto bytes = (size_t) count * DiscUnits::blockBytes;
        if (! device.readRaw (address, count, disc.data()))
            return unreadable (device);

        // The file's last frame may be short; the disc completes it with silence.
        const auto fromFile = (int) juce::jmin ((juce::int64) bytes, juce::jmax ((juce::int64) 0, left));
        std::fill (master.begin() + fromFile, master.begin() + (long) bytes, (char) 0);
        if (in.read (master.data(), fromFile) != fromFile)
            return unreadable (device);
        left -= fromFile;

        if (std::memcmp (disc.data(), master.data(), bytes) != 0)
            for (int b = 0; b < count; ++b)
                if (std::memcmp (disc.data() + b * DiscUnits::blockBytes, master.data() + b * DiscUnits::blockBytes,
                                 (size_t) DiscUnits::blockBytes)
                    != 0)
                    return differsAt (session, address + b);

        if (! progressAndGoOn ((address + count) / (double) blocks))
        {
            Outcome outcome;
            outcome.text = "User abort.";
            return outcome;
        }
    }

    Outcome outcome;
    outcome.kind = Outcome::Kind::matches;
    outcome.text = "Read back: the test CD matches the master.";
    return outcome;
}
} // namespace ReadBackCheck
