#include "playback/MultipleAudioTransportSource.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
constexpr double cdRate = 44100.0;
constexpr int second = 44100;
constexpr int blockSize = 512;

// The gain in dB of the 50/15 microsecond de-emphasis network at a frequency, from its definition
// H(s) = (1 + s T2) / (1 + s T1) with T1 = 50 us and T2 = 15 us.
double networkGain (double frequency)
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * frequency;
    const auto t1 = 50.0e-6, t2 = 15.0e-6;
    return 10.0 * std::log10 ((1.0 + w * w * t2 * t2) / (1.0 + w * w * t1 * t1));
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    for (int i = start; i < start + numSamples; ++i)
        sum += juce::square ((double) buffer.getSample (channel, i));
    return std::sqrt (sum / numSamples);
}

class DeEmphasis : public ::testing::Test
{
protected:
    void SetUp() override { formats.registerBasicFormats(); }

    // One second of a sine at half scale, as sox makes it for a CD.
    juce::File soxSine (int frequency)
    {
        const auto file = folder / ("sine" + juce::String (frequency) + ".wav");
        EXPECT_EQ (TestHelpers::runTool ({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", file.getFullPathName(),
                                           "synth", "1", "sine", juce::String (frequency), "vol", "0.5" }),
                   0);
        return file;
    }

    juce::AudioBuffer<float> samplesOf (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return samples;
    }

    void add (const juce::File& file, bool deEmphasis)
    {
        auto* reader = formats.createReaderFor (file);
        transport.addSource (
            new posSource { new juce::AudioFormatReaderSource (reader, true), 0, reader->lengthInSamples, deEmphasis },
            0, nullptr, cdRate, 1.0);
    }

    // Plays the transport from its start, block by block as the audio device would.
    juce::AudioBuffer<float> play (int numSamples)
    {
        transport.prepareToPlay (blockSize, cdRate);
        transport.start();
        juce::AudioBuffer<float> out (2, numSamples);
        for (int done = 0; done < numSamples; done += blockSize)
            transport.getNextAudioBlock ({ &out, done, juce::jmin (blockSize, numSamples - done) });
        return out;
    }

    TestHelpers::TempFolder folder;
    juce::AudioFormatManager formats;
    MultipleAudioTransportSource transport;
};

// Measured on sines: the shelf passes low frequencies (0 dB at 20 Hz) and lowers the treble by up to
// about 10 dB (-9.5 dB at 20 kHz), within a tenth of a dB of the network across a CD's band. The record that follows without
// the flag plays exactly as its file holds it.
TEST_F (DeEmphasis, AFlaggedRecordFollowsTheNetworkAndTheNextPlaysUnchanged)
{
    for (const int frequency : { 20, 1000, 5000, 10000, 16000, 20000 })
    {
        SCOPED_TRACE (frequency);
        transport.releaseResources();
        const auto sine = soxSine (frequency);
        add (sine, true);
        add (sine, false);
        const auto input = samplesOf (sine);
        const auto output = play (2 * second);

        // From a tenth of a second on (the fade-in and the filter have settled), a whole number of
        // periods of every frequency.
        const auto start = second / 10, length = second - start;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto gain =
                20.0 * std::log10 (rms (output, channel, start, length) / rms (input, channel, start, length));
            EXPECT_NEAR (gain, networkGain (frequency), 0.1);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < second; ++i)
                ASSERT_EQ (output.getSample (channel, second + i), input.getSample (channel, i)) << i;
    }
}
} // namespace
