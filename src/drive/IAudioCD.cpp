#include "drive/IAudioCD.h"

#include "disc/RawAudioFormat.h"
#include "formats/CDAudioBytes.h"

namespace
{
constexpr int samplesPerBlock = DiscUnits::blockBytes / RawAudioFormat::bytesPerFrame;

// The WAV inputs back to back, cut into blocks; the last block is completed with silence.
class WavInputBlocks : public AudioBlockSource
{
public:
    // False when an input is not 16-bit stereo PCM stored as a CD stores it.
    bool open (const juce::Array<juce::File>& files)
    {
        juce::WavAudioFormat wav;
        juce::int64 samples = 0;

        for (const auto& file : files)
        {
            auto stream = std::make_unique<juce::FileInputStream> (file);
            if (! stream->openedOk())
                return false;

            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::FileInputStream (file), true));
            if (reader == nullptr || reader->sampleRate != 44100.0)
                return false;

            const auto first = CDAudioBytes::findFirstSample (*stream, *reader);
            if (! first)
                return false;

            inputs.push_back ({ std::move (stream), *first, reader->lengthInSamples * RawAudioFormat::bytesPerFrame });
            samples += reader->lengthInSamples;
        }

        totalBlocks = (int) ((samples + samplesPerBlock - 1) / samplesPerBlock);
        return ! inputs.empty() && inputs.front().stream->setPosition (inputs.front().start);
    }

    int getTotalBlocks() const override { return totalBlocks; }

    bool readBlocks (void* destination, int count) override
    {
        auto* out = static_cast<char*> (destination);
        auto wanted = (juce::int64) count * DiscUnits::blockBytes;

        while (wanted > 0 && current < inputs.size())
        {
            auto& input = inputs[current];
            const auto left = input.start + input.bytes - input.stream->getPosition();
            const auto n = (int) juce::jmin (wanted, left);
            if (n > 0 && input.stream->read (out, n) != n)
                return false;

            out += n;
            wanted -= n;

            if (n == left && ++current < inputs.size() && ! inputs[current].stream->setPosition (inputs[current].start))
                return false;
        }

        // Past the end of the last input: the rest of the last block is silence.
        if (wanted >= DiscUnits::blockBytes)
            return false;

        std::fill (out, out + wanted, (char) 0);
        return true;
    }

private:
    struct Input
    {
        std::unique_ptr<juce::FileInputStream> stream;
        juce::int64 start, bytes;
    };

    std::vector<Input> inputs;
    size_t current = 0;
    int totalBlocks = 0;
};
} // namespace

juce::String IAudioCD::getErrorText (int code) const
{
    switch (code)
    {
        case EngineError::none:
            return "No error.";
        case EngineError::system:
            return "System error " + juce::String (systemError) + ".";
        case EngineError::audioCDDevice:
            return device != nullptr ? device->getErrorText (device->getErrorCode()) : "Device error.";
        case EngineError::noDevice:
            return "No device was given for writing.";
        case EngineError::noAudioInput:
            return "No audio was given for writing.";
        case EngineError::undecodableInput:
            return "The audio input cannot be decoded.";
        case EngineError::badSession:
            return "The track layout does not fit the audio or the CD-Text is too long.";
        case EngineError::aborted:
            return "User abort.";
        default:
            return "Unknown error " + juce::String::toHexString (code) + ".";
    }
}

juce::String IAudioCD::getFailureText() const
{
    if (errorCode == EngineError::audioCDDevice && device != nullptr)
        return describeDeviceFailure (*device);
    if (errorCode == EngineError::system)
        return juce::String::formatted ("System Error: 0x%06x", systemError);
    return getErrorText (errorCode);
}

bool IAudioCD::fail (int code, int systemErrorNumber)
{
    errorCode = code;
    systemError = systemErrorNumber;
    return false;
}

bool IAudioCD::sessionFitsAudio (int audioBlocks) const
{
    if (session.tracks.empty() || session.tracks.size() > 99 || session.tracks.front().pregapStart != 0)
        return false;

    int next = 0;
    for (const auto& track : session.tracks)
    {
        if (track.pregapStart != next || track.start < track.pregapStart || track.end < track.start)
            return false;

        int previous = 0;
        for (auto offset : track.indexes)
        {
            if (offset <= previous || track.start + offset > track.end)
                return false;
            previous = offset;
        }

        next = track.end + 1;
    }

    return next + DiscUnits::leadInPregapBlocks == audioBlocks;
}

bool IAudioCD::write()
{
    errorCode = EngineError::none;
    systemError = 0;

    if (callback != nullptr)
        callback->OnStatus (audioCDInitializing);

    if (device == nullptr)
        return fail (EngineError::noDevice);
    if (inputs.isEmpty())
        return fail (EngineError::noAudioInput);

    if (callback != nullptr)
        callback->OnStatus (audioCDInitializingDecoder);

    WavInputBlocks audio;
    if (! audio.open (inputs))
        return fail (EngineError::undecodableInput);

    AudioSessionRecording recording;
    recording.session = session;
    recording.closeDisc = closeDisc;
    recording.audio = &audio;

    if (cdText != nullptr)
    {
        recording.cdTextPacks = cdText->encodePacks (1, (int) session.tracks.size());
        if (recording.cdTextPacks.isEmpty())
            return fail (EngineError::badSession);
    }

    if (! sessionFitsAudio (audio.getTotalBlocks()))
        return fail (EngineError::badSession);

    if (callback != nullptr)
        callback->OnStatus (audioCDInitializingDevice);

    if (device->recordAudioSession (recording, callback))
        return true;

    if (device->getErrorCode() == DeviceError::aborted)
        return fail (EngineError::aborted);

    return fail (EngineError::audioCDDevice);
}

//==================================================================================================
juce::String IDataDisc::getFailureText() const
{
    if (errorCode == EngineError::dataDiscDevice && device != nullptr)
        return describeDeviceFailure (*device);
    if (errorCode == EngineError::system)
        return juce::String::formatted ("System Error: 0x%06x", systemError);
    return device != nullptr ? device->getErrorText (errorCode) : juce::String ("No device was given for writing.");
}

bool IDataDisc::writeImage (const juce::File& image)
{
    errorCode = EngineError::none;
    systemError = 0;

    if (device == nullptr)
    {
        errorCode = EngineError::noDevice;
        return false;
    }

    if (callback != nullptr)
        callback->OnStatus (dataDiscBuildingImageHeader);

    if (device->recordDataSession (image, startAddress, callback))
        return true;

    errorCode = device->getErrorCode() == DeviceError::aborted ? EngineError::aborted : EngineError::dataDiscDevice;
    return false;
}
