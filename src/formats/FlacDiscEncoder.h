#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Encodes CD audio (16-bit stereo at 44.1 kHz, little-endian, interleaved, as an audio image holds
// it) into one FLAC stream with libFLAC at the compression level of `flac -5`, with a seek table
// every ten seconds so that a player finds any position at once, and the MD5 of the samples in
// its stream information, which `flac -t` checks. Lossless: decoded, the stream gives back every
// byte it was given.
class FlacDiscEncoder
{
public:
    // tags: Vorbis comments ("ALBUM=...").
    FlacDiscEncoder (juce::OutputStream& target, juce::int64 totalSamples, const juce::StringArray& tags);
    ~FlacDiscEncoder();

    // False when the encoder could not start.
    bool isReady() const;

    // Whole stereo samples only (bytes a multiple of 4). False after a failed write.
    bool write (const void* cdAudioBytes, size_t bytes);

    // Completes the stream and writes its stream information and seek table; false after any failure.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (FlacDiscEncoder)
};
