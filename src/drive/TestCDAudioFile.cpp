#include "drive/TestCDAudioFile.h"

#include "formats/CDAudioBytes.h"
#include "formats/DiscAudioWriter.h"

namespace TestCDAudioFile
{
namespace
{
constexpr int streamBuffer = 32768;

Result renderTracks (CDItem& disc, RawAudioFormatWriter& out, const std::function<void (double)>& progress,
                     const std::function<bool()>& shouldStop, juce::String& sourceFailure)
{
    DiscAudioWriter audio (disc, false);
    const auto lastTrack = disc.items.getLast()->trackNumber;

    for (int track = 1; track <= lastTrack; ++track)
    {
        progress ((track - 1) / (double) lastTrack);

        if (! audio.writeTrack (track, out))
        {
            if (out.hasFailed())
                return Result::writeFailed;
            sourceFailure = audio.getSourceFailure();
            return Result::sourceFailed;
        }

        if (shouldStop())
            return Result::stopped;
    }

    return Result::written;
}

// Moving the position hands what the stream holds to the system, the samples before the header and
// the header after it. No flush to the disk: the file is read again at once and removed after the
// burn, and waiting for the disk would only slow the burn down.
bool completeHeader (juce::FileOutputStream& file, RawAudioFormatWriter& out)
{
    const auto header = CDAudioBytes::wavHeader (out.getBytesWritten());
    return ! out.hasFailed() && file.setPosition (0) && file.write (header.getData(), header.getSize())
           && file.setPosition (0) && file.getStatus().wasOk();
}
} // namespace

Result render (CDItem& disc, const juce::File& target, const std::function<void (double)>& progress,
               const std::function<bool()>& shouldStop, juce::String& sourceFailure)
{
    target.deleteFile();

    auto result = Result::writeFailed;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (target, streamBuffer);
        auto* file = stream.get();
        const auto header = CDAudioBytes::wavHeader (0);

        // The samples go in as raw CD audio, so that sources stored that way are copied as bytes;
        // the header is completed once their number is known.
        if (! file->failedToOpen() && file->write (header.getData(), header.getSize()))
        {
            RawAudioFormatWriter out (stream.release(), 44100.0, 2u);
            result = renderTracks (disc, out, progress, shouldStop, sourceFailure);
            if (result == Result::written && ! completeHeader (*file, out))
                result = Result::writeFailed;
        }
    }

    if (result != Result::written)
        target.deleteFile();

    return result;
}
} // namespace TestCDAudioFile
