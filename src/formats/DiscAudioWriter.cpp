#include "formats/DiscAudioWriter.h"

#include "disc/SampleLayout.h"
#include "formats/CDAudioBytes.h"

namespace
{
constexpr int silenceBlock = 8192;
constexpr size_t readBuffer = 1 << 18;
} // namespace

DiscAudioWriter::DiscAudioWriter (CDItem& discToWrite, bool reportSourceErrors)
    : disc (discToWrite), reportErrors (reportSourceErrors)
{
    silence.calloc ((size_t) silenceBlock);
}

bool DiscAudioWriter::writeTrack (int track, RawAudioFormatWriter& out)
{
    const auto lastRow = disc.getItemSize() - 1;

    for (int row = 0; row <= lastRow; ++row)
    {
        const auto& item = *disc.getItem (row);
        if (item.trackNumber != track)
            continue;

        const auto samples = SampleLayout::layoutItem (item, carry);

        if (! writeSilence (out, samples.silenceBefore))
            return false;

        const bool itemWritten = item.isSilence() ? writeSilence (out, samples.count)
                                                  : copySource (item, out, samples.sourceStart, samples.count);
        if (! itemWritten)
            return false;

        if (row == lastRow && ! writeSilence (out, SampleLayout::paddingAfterLastItem (carry)))
            return false;
    }

    return true;
}

bool DiscAudioWriter::writeSilence (RawAudioFormatWriter& out, juce::int64 samples)
{
    const int* channels[] = { silence.get(), silence.get(), nullptr };

    for (juce::int64 done = 0; done < samples; done += silenceBlock)
        if (! out.write (channels, (int) juce::jmin ((juce::int64) silenceBlock, samples - done)))
            return false;

    return true;
}

bool DiscAudioWriter::copySource (const IndexItem& item, RawAudioFormatWriter& out, juce::int64 start,
                                  juce::int64 count)
{
    const juce::File source (item.getFullPath());
    std::unique_ptr<juce::AudioFormatReader> reader;

    // The readers fetch a few kilobytes at a time; the buffer saves a system call for each.
    if (auto stream = source.createInputStream())
        reader =
            createSourceReader (std::make_unique<juce::BufferedInputStream> (stream.release(), (int) readBuffer, true),
                                item.rawImage, disc.formatManager);

    // A source that cannot be decoded, or that holds less than the item plays, would leave the
    // image shorter than its PQ descriptor says.
    auto copied = reader != nullptr && start + count <= reader->lengthInSamples;

    if (copied)
    {
        // Samples stored as the image stores them are copied as they are: the same bytes, sooner.
        juce::FileInputStream bytes (source);
        const auto first = bytes.openedOk() ? CDAudioBytes::findFirstSample (bytes, *reader) : std::nullopt;
        copied = first.has_value() ? copyBytes (bytes, *first + start * RawAudioFormat::bytesPerFrame,
                                                count * RawAudioFormat::bytesPerFrame, out)
                                   : SampleLayout::copyAsCDAudio (*reader, out, start, count);
    }

    if (! copied)
        noteFailure (item, source, start + count, reader.get(), out.hasFailed());

    return copied;
}

void DiscAudioWriter::noteFailure (const IndexItem& item, const juce::File& source, juce::int64 end,
                                   const juce::AudioFormatReader* reader, bool writeFailed)
{
    if (reportErrors)
        UserInteraction::current().showError ("Error writing data.");

    const auto name = "The source file " + source.getFullPathName();
    if (writeFailed)
        sourceFailure = {};
    else if (! source.existsAsFile())
        sourceFailure = name + " is missing.";
    else if (reader == nullptr)
        sourceFailure = name + " cannot be read as audio.";
    else if (end > reader->lengthInSamples)
        sourceFailure =
            name + " ends before the audio that track " + juce::String (item.trackNumber) + " takes from it.";
    else
        sourceFailure = name + " could not be read.";
}

bool DiscAudioWriter::copyBytes (juce::InputStream& in, juce::int64 position, juce::int64 count,
                                 RawAudioFormatWriter& out)
{
    // A source that ends before the item does fails the copy.
    return in.setPosition (position) && out.writeFromStream (in, count);
}
