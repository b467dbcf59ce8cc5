#include "FuzzSupport.h"
#include "OpenedFiles.h"
#include "StudioSetInput.h"

#include "disc/RawAudioFormat.h"
#include "disc/SampleLayout.h"
#include "drive/TestCDAudioFile.h"
#include "editor/DiscNumbering.h"
#include "formats/DDPChecksums.h"
#include "formats/DDPReader.h"
#include "formats/VerifyJob.h"

// Any bytes as a mastering studio's plain DDP set (StudioSetInput tells how), opened, verified and
// proofed as the studio master does: read into the disc and numbered, its checksum files checked,
// every item's audio opened as the preview opens it and, for a short disc, the whole disc rendered
// as the test CD's audio file; and the checksum file the delivery would add written for it.
namespace
{
struct Folders
{
    juce::File set, work;
};

const Folders& folders()
{
    static const Folders made = []
    {
        const auto studio = FuzzSupport::scratchFolder().getChildFile ("studio");
        Folders f { studio.getChildFile ("set"), FuzzSupport::scratchFolder().getChildFile ("work") };
        FuzzSupport::require (f.set.createDirectory() && f.work.createDirectory());
        FuzzSupport::require (StudioSetInput::writeDecoys (studio));
        return f;
    }();
    return made;
}

juce::BlowFish& runCipher()
{
    static juce::BlowFish cipher ("tavlo-fuzz", 10);
    return cipher;
}

// The set's checksum files checked to the end. Jobs report their ends through the message manager,
// whose thread this is.
void requireVerified (const juce::File& set)
{
    static const juce::ScopedJuceInitialiser_GUI messageManager;
    VerifyJob verification (set, &runCipher());
    FuzzSupport::require (verification.start (&JobStarter::direct(), nullptr) && verification.waitUntilEnded());
    FuzzSupport::require (verification.getResult() == JobResult::succeeded);
}

// The disc's items refer to files of the set only, as raw CD audio, and none is of negative length.
void requireItemsOfTheSet (const CDItem& disc, const juce::File& set)
{
    for (const auto* list : { &disc.items, &disc.dataItems })
        for (const auto* item : *list)
        {
            FuzzSupport::require (item->duration.getTimeInFrames() >= 0 && item->fileOffset.getTimeInFrames() >= 0);
            FuzzSupport::require (item->isSilence()
                                  || (juce::File (item->folder) == set && item->rawImage
                                      && DDPReader::isSetFile (set, juce::File (item->getFullPath()))));
        }
}

// As the preview opens the items (a few samples of each) and as a burn renders a short disc.
void proof (CDItem& disc, CDDuration length, const juce::File& work)
{
    juce::AudioFormatManager formats;
    registerFormatsWithRaw (formats);
    juce::AudioBuffer<float> buffer (2, 4096);

    int carry = 0;
    for (int row = 0; row < disc.getItemSize(); ++row)
    {
        const auto& item = *disc.getItem (row);
        const auto samples = SampleLayout::layoutItem (item, carry);
        if (item.isSilence())
            continue;

        if (auto reader =
                createSourceReader (juce::File (item.getFullPath()).createInputStream(), item.rawImage, formats))
            reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) buffer.getNumSamples(), samples.count),
                          samples.sourceStart, true, true);
    }

    constexpr int longestRendered = 1000; // frames; a few megabytes
    if (disc.getItemSize() > 1 && length.getTimeInFrames() <= longestRendered)
        TestCDAudioFile::render (
            disc, work.getChildFile ("TestCD.wav"), [] (double) {}, [] { return false; });
}

// The checksum file written for the set names every file of the set, and reads back to those names.
void requireChecksumFileReadsBack (const juce::File& set, const juce::File& work)
{
    const auto ours = work.getChildFile ("MD5-Checksum.md5");
    FuzzSupport::require (DDPChecksums::writeChecksumFile (set, ours));

    juce::StringArray written, files;
    for (const auto& line : DDPChecksums::parse (ours.loadFileAsString()))
        written.add (line.name);
    for (const auto& file : DDPReader::setFilesOf (set))
        files.add (file.getFileName());
    FuzzSupport::require (written == files);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& [set, work] = folders();
    StudioSetInput::write (set, data, size);

    OpenedFiles::guard (set);
    CDItem disc;
    if (disc.importDDP (set, &runCipher()))
    {
        const auto length = DiscNumbering::renumber (disc);
        requireItemsOfTheSet (disc, set);

        requireVerified (set);

        proof (disc, length, work);
        requireChecksumFileReadsBack (set, work);
    }
    OpenedFiles::release();
    return 0;
}
