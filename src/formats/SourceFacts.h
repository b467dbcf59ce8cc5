#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// What a source file of the disc was like when the project was saved, so that opening the project
// notices a file that was replaced or edited since: the audio's length and format for an audio
// source, the byte count for a data image.
struct SourceFacts
{
    bool known = false; // false: the file could not be read when the project was saved
    juce::int64 bytes = 0;
    bool audio = false;
    bool rawImage = false; // an image file of a DDP set, read as it is stored (IndexItem::rawImage)
    juce::int64 samples = 0;
    int sampleRate = 0, channels = 0, bitsPerSample = 0;

    // The facts of the file as it is now; audio sources are decoded by the disc's formats, chosen by
    // the file's content, a DDP set's image always as raw CD audio.
    static SourceFacts of (const juce::File& file, bool audioSource, bool rawImage, juce::AudioFormatManager& formats);

    // What differs in `now` from these saved facts, for a message ("it holds ... instead of ...");
    // empty when nothing that matters changed.
    juce::String describeChange (const SourceFacts& now) const;

    void writeTo (juce::XmlElement& element) const;
    // False when an attribute that must be there is missing or is no number.
    bool readFrom (const juce::XmlElement& element);
};
