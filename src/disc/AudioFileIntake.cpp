/*
 * Adds an audio file to a CD item's list at a given row after a chain of checks. Any failed check
 * shows an error and leaves the list unchanged. The type comes from the extension, and the
 * structure is checked before JUCE's reader opens the file. The reader's format and length are
 * then held against CD audio and the file's real contents.
 */
#include "app/StoredSettings.h"
#include "app/UserInteraction.h"
#include "disc/AudioFileCheck.h"
#include "disc/CDItem.h"
#include "disc/SampleLayout.h"

namespace
{
struct Container
{
    AudioFileCheck::Container kind;
    const char* shortName; // as the messages call it
};

// The extension decides the container, with case ignored: "Song.AIFC" is aif, and "song.mp3" gives
// nothing.
std::optional<Container> containerForName (const juce::String& fileName)
{
    const auto lower = fileName.toLowerCase();

    if (lower.endsWith (".wav"))
        return Container { AudioFileCheck::Container::wav, "wave" };
    if (lower.endsWith (".aif") || lower.endsWith (".aiff") || lower.endsWith (".aifc"))
        return Container { AudioFileCheck::Container::aiff, "aif" };
    if (lower.endsWith (".flac"))
        return Container { AudioFileCheck::Container::flac, "flac" };

    return std::nullopt;
}

std::unique_ptr<juce::AudioFormat> formatFor (AudioFileCheck::Container kind)
{
    switch (kind)
    {
        case AudioFileCheck::Container::wav:
            return std::make_unique<juce::WavAudioFormat>();
        case AudioFileCheck::Container::aiff:
            return std::make_unique<juce::AiffAudioFormat>();
        case AudioFileCheck::Container::flac:
        default:
            return std::make_unique<juce::FlacAudioFormat>();
    }
}

// The first rule the file breaks, as the user reads it; empty when it is CD audio.
juce::String findProblem (const juce::AudioFormatReader& reader, const Container& container, const juce::String& name)
{
    // Only 44.1 kHz, 16-bit integer data passes, and it must be stereo except for FLAC, which may
    // also be mono. A wrong rate in a FLAC file gets its own wording.
    const bool flac = container.kind == AudioFileCheck::Container::flac;
    const auto invalid = [&] (const char* what)
    { return "File " + name + " is not a valid " + container.shortName + " file, invalid " + what + "."; };

    if (reader.sampleRate != 44100.0)
        return flac ? "The file " + name + " has an invalid sample rate. All files must have a sample rate of 44.1KHz."
                    : invalid ("samplerate");

    if (reader.bitsPerSample != 16)
        return invalid ("number of bits per sample");

    if (! (reader.numChannels == 2 || (flac && reader.numChannels == 1)))
        return invalid ("number of channels");

    if (reader.usesFloatingPointData)
        return invalid ("data type");

    return {};
}
} // namespace

void CDItem::addAudioFile (juce::File file, int& row)
{
    auto& ui = UserInteraction::current();
    const auto name = file.getFileName();

    const auto container = containerForName (name);
    if (! container.has_value())
    {
        ui.showError ("File " + name + " can not be added: only WAV, AIFF and FLAC files can be used.");
        return;
    }

    if (! AudioFileCheck::hasSoundStructure (file, container->kind))
    {
        ui.showError ("File " + name + " is damaged: its header does not match its contents.");
        return;
    }

    auto stream = file.createInputStream();

    // The track number comes from the item at row when row is inside the list, or one past the
    // item before it when appending at row 2 or later; otherwise it is 1. Example: appending at
    // row 4 after a track 3 item gives track 4.
    int provisionalTrack = 1;
    if (row < getItemSize())
        provisionalTrack = getItem (row)->trackNumber;
    else if (row >= 2)
        provisionalTrack = getItem (row - 1)->trackNumber + 1;

    juce::int64 lengthInSamples = 0;
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (stream != nullptr)
            reader.reset (formatFor (container->kind)->createReaderFor (stream.release(), true));

        if (reader == nullptr)
        {
            ui.showError ("Error opening file: " + name + ".");
            return;
        }

        if (const auto problem = findProblem (*reader, *container, name); problem.isNotEmpty())
        {
            ui.showError (problem);
            return;
        }

        lengthInSamples = reader->lengthInSamples;

        // A track of no samples would be a 0-frame row that no disc can hold.
        if (lengthInSamples <= 0)
        {
            ui.showError ("File " + name + " holds no audio.");
            return;
        }

        if (! AudioFileCheck::holdsAnnouncedAudio (file, container->kind, lengthInSamples, (int) reader->numChannels,
                                                   (int) reader->bitsPerSample))
        {
            ui.showError ("File " + name + " is damaged: it holds less audio than its header announces.");
            return;
        }
    }

    auto& settings = StoredSettings::getInstance()->getProps();
    // The settings are strings, with a default pause of 150 frames; with no pause, the index
    // offset is forced to 0.
    const auto defaultPause = settings.getValue ("defaultpause", "150").getIntValue();
    const auto indexOffset = defaultPause == 0 ? 0 : settings.getValue ("indexoffset", "10").getIntValue();

    // Track 1's pause is the fixed pregap, so only later tracks get a pause inserted. row++ keeps
    // the audio item after it.
    if (defaultPause > 0 && provisionalTrack != 1)
        insertPause (row++, provisionalTrack, defaultPause);

    IndexItem audio;
    audio.folder = file.getParentDirectory().getFullPathName();
    audio.fileName = name;
    audio.trackNumber = provisionalTrack;
    audio.indexNumber = 1;
    audio.indexOffset = indexOffset;

    audio.sourceSamples = lengthInSamples;

    // Provisional frames; numbering fits them again whenever the list changes.
    const auto* previous = getPreviousItem (row);
    auto carry = previous != nullptr ? previous->extraSamples : 0;
    SampleLayout::fitItem (audio, carry);

    // row ends one past the new item.
    insertItem (row++, createItem (audio));
}
