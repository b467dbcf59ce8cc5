/*
 * Checks whether a file really holds all the audio its header announces. For WAV and AIFF it finds
 * where the sample data starts through AudioChunks and compares the announced bytes with what is
 * left of the file. For FLAC it asks libFLAC to seek to the last sample.
 */
#include "disc/AudioFileCheck.h"

#include "disc/AudioChunks.h"

#include <FLAC/stream_decoder.h>

namespace AudioFileCheck
{
namespace
{
std::optional<juce::int64> findSampleData (juce::InputStream& in, Container container)
{
    if (container == Container::aiff)
        return AudioChunks::findAiffSoundData (in);

    if (const auto data = AudioChunks::findWavDataChunk (in))
        return data->start;

    return {};
}

bool pcmDataComplete (const juce::File& file, std::optional<juce::int64> dataStart, juce::int64 lengthInSamples,
                      int numChannels, int bitsPerSample)
{
    // Bytes per sample round up to whole bytes: 1000 stereo 16-bit samples need 1000 * 2 * 2 =
    // 4000 bytes.
    const auto bytes = lengthInSamples * numChannels * ((bitsPerSample + 7) / 8);
    // A missing data start or a negative length counts as incomplete.
    return dataStart && lengthInSamples >= 0 && bytes <= file.getSize() - *dataStart;
}

// A FLAC file is complete when the decoder can reach its last sample.
bool flacReachesEnd (const juce::File& file, juce::int64 lengthInSamples)
{
    struct State
    {
        bool error = false;
    } state;

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    { static_cast<State*> (data)->error = true; };

    bool complete = false;

    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, nullptr, error, &state)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        // An empty stream needs no seek. Otherwise the metadata must parse, the seek to the last
        // sample must succeed, and the error callback must not have fired.
        complete =
            lengthInSamples == 0
            || (FLAC__stream_decoder_process_until_end_of_metadata (decoder)
                && FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (lengthInSamples - 1)) && ! state.error);
        FLAC__stream_decoder_finish (decoder);
    }

    // The decoder is deleted whether or not init succeeded; finish is called only after a
    // successful init.
    FLAC__stream_decoder_delete (decoder);
    return complete;
}
} // namespace

bool holdsAnnouncedAudio (const juce::File& file, Container container, juce::int64 lengthInSamples, int numChannels,
                          int bitsPerSample)
{
    if (container == Container::flac)
        return flacReachesEnd (file, lengthInSamples);

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    return pcmDataComplete (file, findSampleData (in, container), lengthInSamples, numChannels, bitsPerSample);
}
} // namespace AudioFileCheck
