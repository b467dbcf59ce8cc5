#include "formats/FlacDiscEncoder.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <vector>

namespace
{
constexpr unsigned samplesPerSeekPoint = 441000; // ten seconds, as the flac tool spaces them
constexpr size_t samplesPerBlock = 8192;

FLAC__StreamEncoderWriteStatus writeBytes (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                           uint32_t, uint32_t, void* clientData)
{
    auto& out = *static_cast<juce::OutputStream*> (clientData);
    return out.write (buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                     : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus seekTo (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* clientData)
{
    auto& out = *static_cast<juce::OutputStream*> (clientData);
    return out.setPosition ((juce::int64) offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                  : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus tellPosition (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* clientData)
{
    *offset = (FLAC__uint64) static_cast<juce::OutputStream*> (clientData)->getPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}
} // namespace

struct FlacDiscEncoder::State
{
    ~State()
    {
        if (encoder != nullptr)
            FLAC__stream_encoder_delete (encoder);
        for (auto* block : metadata)
            FLAC__metadata_object_delete (block);
    }

    FLAC__StreamEncoder* encoder = nullptr;
    std::vector<FLAC__StreamMetadata*> metadata;
    std::vector<FLAC__int32> samples;
    bool ready = false, failed = false;
};

FlacDiscEncoder::FlacDiscEncoder (juce::OutputStream& target, juce::int64 totalSamples, const juce::StringArray& tags)
    : state (std::make_unique<State>())
{
    auto* encoder = state->encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        return;

    FLAC__stream_encoder_set_channels (encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, 44100);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, (FLAC__uint64) totalSamples);

    auto* comments = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    auto* seekTable = FLAC__metadata_object_new (FLAC__METADATA_TYPE_SEEKTABLE);
    if (comments == nullptr || seekTable == nullptr)
        return;
    state->metadata = { comments, seekTable };

    for (const auto& tag : tags)
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        const auto name = tag.upToFirstOccurrenceOf ("=", false, false),
                   value = tag.fromFirstOccurrenceOf ("=", false, false);
        if (! FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, name.toRawUTF8(),
                                                                              value.toRawUTF8())
            || ! FLAC__metadata_object_vorbiscomment_append_comment (comments, entry, false))
            return;
    }

    if (totalSamples > 0
        && (! FLAC__metadata_object_seektable_template_append_spaced_points_by_samples (seekTable, samplesPerSeekPoint,
                                                                                        (FLAC__uint64) totalSamples)
            || ! FLAC__metadata_object_seektable_template_sort (seekTable, true)))
        return;

    FLAC__stream_encoder_set_metadata (encoder, state->metadata.data(), (uint32_t) state->metadata.size());
    state->samples.resize (samplesPerBlock * 2);
    state->ready = FLAC__stream_encoder_init_stream (encoder, writeBytes, seekTo, tellPosition, nullptr, &target)
                   == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

FlacDiscEncoder::~FlacDiscEncoder() = default;

bool FlacDiscEncoder::isReady() const { return state->ready; }

bool FlacDiscEncoder::write (const void* cdAudioBytes, size_t bytes)
{
    if (! state->ready || state->failed)
        return false;

    const auto* in = static_cast<const unsigned char*> (cdAudioBytes);
    auto samples = bytes / 4;
    while (samples > 0)
    {
        const auto count = std::min (samples, samplesPerBlock);
        auto* out = state->samples.data();
        for (size_t i = 0; i < count * 2; ++i, in += 2)
            out[i] = (FLAC__int16) (in[0] | (in[1] << 8));

        if (! FLAC__stream_encoder_process_interleaved (state->encoder, out, (uint32_t) count))
        {
            state->failed = true;
            return false;
        }
        samples -= count;
    }
    return true;
}

bool FlacDiscEncoder::finish()
{
    if (! state->ready)
        return false;
    state->ready = false;
    return FLAC__stream_encoder_finish (state->encoder) && ! state->failed;
}
