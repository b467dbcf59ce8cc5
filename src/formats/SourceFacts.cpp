#include "formats/SourceFacts.h"

#include "disc/RawAudioFormat.h"
#include "formats/XmlNumbers.h"

namespace
{
juce::String formatText (int sampleRate, int channels, int bits)
{
    return juce::String (sampleRate) + " Hz, " + juce::String (channels)
           + (channels == 1 ? " channel, " : " channels, ") + juce::String (bits) + " bit";
}
} // namespace

SourceFacts SourceFacts::of (const juce::File& file, bool audioSource, bool rawImage, juce::AudioFormatManager& formats)
{
    SourceFacts facts;
    facts.rawImage = rawImage;
    if (! file.existsAsFile())
        return facts;

    facts.known = true;
    facts.bytes = file.getSize();
    facts.audio = audioSource;

    // An empty file holds no audio; not opening one also keeps a pipe or a device that a project
    // names as its source from blocking the reading for ever. The formats are asked by content, as
    // the export and the preview ask them: the name's ending does not decide (JUCE's AIFF format
    // claims no ".aifc"). A DDP set's image is raw CD audio whatever its first bytes look like.
    if (audioSource && facts.bytes > 0)
        if (const auto reader = createSourceReader (file.createInputStream(), rawImage, formats))
        {
            facts.samples = reader->lengthInSamples;
            facts.sampleRate = juce::roundToInt (reader->sampleRate);
            facts.channels = (int) reader->numChannels;
            facts.bitsPerSample = (int) reader->bitsPerSample;
        }

    return facts;
}

juce::String SourceFacts::describeChange (const SourceFacts& now) const
{
    if (! known)
        return {};

    if (! audio)
        return bytes == now.bytes
                   ? juce::String()
                   : "it now holds " + juce::String (now.bytes) + " bytes instead of " + juce::String (bytes) + ".";

    juce::StringArray changes;
    if (sampleRate != now.sampleRate || channels != now.channels || bitsPerSample != now.bitsPerSample)
        changes.add ("its format is now " + formatText (now.sampleRate, now.channels, now.bitsPerSample)
                     + " instead of " + formatText (sampleRate, channels, bitsPerSample));
    if (samples != now.samples)
        changes.add ("it now holds " + juce::String (now.samples) + " samples instead of " + juce::String (samples));

    return changes.isEmpty() ? juce::String() : changes.joinIntoString ("; ") + ".";
}

void SourceFacts::writeTo (juce::XmlElement& element) const
{
    if (rawImage)
        element.setAttribute ("rawImage", "true");
    if (! known)
        return;

    element.setAttribute ("bytes", juce::String (bytes));
    if (audio)
    {
        element.setAttribute ("samples", juce::String (samples));
        element.setAttribute ("sampleRate", sampleRate);
        element.setAttribute ("channels", channels);
        element.setAttribute ("bitsPerSample", bitsPerSample);
    }
}

bool SourceFacts::readFrom (const juce::XmlElement& element)
{
    *this = {};
    XmlNumbers numbers (element);
    rawImage = element.hasAttribute ("rawImage") && numbers.getFlag ("rawImage");
    if (! element.hasAttribute ("bytes"))
        return numbers.allValid();

    known = true;
    audio = element.hasAttribute ("samples");
    bytes = numbers.get ("bytes", 0);
    if (audio)
    {
        samples = numbers.get ("samples", 0);
        sampleRate = (int) numbers.get ("sampleRate", 0, 1000000);
        channels = (int) numbers.get ("channels", 0, 64);
        bitsPerSample = (int) numbers.get ("bitsPerSample", 0, 64);
    }

    return numbers.allValid();
}
