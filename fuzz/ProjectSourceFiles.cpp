#include "ProjectSourceFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace ProjectSourceFiles
{
namespace
{
constexpr int samplesPerFrame = 588;
constexpr int sectorBytes = 2048;
constexpr int dataSectors = 17;

bool writeAudio (juce::AudioFormat& format, const juce::File& file, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, 0.25f * std::sin ((float) i * 0.03f * (float) (channel + 1)));

    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        return false;

    auto out = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        out != nullptr ? format.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0) : nullptr);
    if (writer == nullptr)
        return false;

    out.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

bool writeDataSession (const juce::File& file)
{
    juce::MemoryBlock image ((size_t) sectorBytes * dataSectors, true);
    std::memcpy (static_cast<char*> (image.getData()) + 16 * sectorBytes, "\001CD001\001", 7);
    return file.getParentDirectory().createDirectory() && file.replaceWithData (image.getData(), image.getSize());
}
} // namespace

juce::File firstAudio (const juce::File& folder) { return folder.getChildFile ("audio/one.wav"); }

juce::File secondAudio (const juce::File& folder) { return folder.getChildFile ("audio/two.aif"); }

juce::File dataSession (const juce::File& folder) { return folder.getChildFile ("data/session.iso"); }

bool write (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    return writeAudio (wav, firstAudio (folder), samplesPerFrame * 30 + 100)
           && writeAudio (aiff, secondAudio (folder), samplesPerFrame * 40) && writeDataSession (dataSession (folder));
}
} // namespace ProjectSourceFiles
