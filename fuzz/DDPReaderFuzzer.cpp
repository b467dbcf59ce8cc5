#include "FuzzSupport.h"

#include "disc/CDItem.h"
#include "formats/DDPCipher.h"

// Any bytes as the control files of a DDP image folder: DDPID, DDPMS, PQDESCR and CDTEXT.BIN in this
// order, separated by a line holding "#". The first three are enciphered with the run's key as the
// writer stores them; the folder also holds audio images and a data image with an ISO 9660 volume.
namespace
{
const juce::StringArray controlFiles { "DDPID", "DDPMS", "PQDESCR", "CDTEXT.BIN" };

juce::File makeSetFolder()
{
    const auto set = FuzzSupport::scratchFolder().getChildFile ("set");
    FuzzSupport::require (set.createDirectory());

    for (const auto* name : { "IMAGE.DAT", "IMAGE01.DAT" })
    {
        juce::MemoryBlock audio ((size_t) 2352 * 10, true);
        FuzzSupport::require (set.getChildFile (name).replaceWithData (audio.getData(), audio.getSize()));
    }

    const auto data = FuzzSupport::minimalDataImage();
    FuzzSupport::require (set.getChildFile ("IMAGE02.DAT").replaceWithData (data.getData(), data.getSize()));
    return set;
}

juce::BlowFish& runCipher()
{
    static juce::BlowFish cipher ("tavlo-fuzz", 10);
    return cipher;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto set = makeSetFolder();

    const auto parts = FuzzSupport::splitInput (data, size, controlFiles.size());
    for (int i = 0; i < controlFiles.size(); ++i)
    {
        const auto file = set.getChildFile (controlFiles[i]);
        auto part = parts[(size_t) i];
        if (! part)
        {
            file.deleteFile();
            continue;
        }

        if (i < 3)
            DDPCipher::encipher (part->getData(), part->getSize(), runCipher());
        FuzzSupport::require (file.replaceWithData (part->getData(), part->getSize()));
    }

    CDItem disc;
    const auto read = disc.importDDP (set, &runCipher());

    // Items refer to files inside the folder only, and a set that was read has no negative lengths.
    for (const auto* item : disc.items)
    {
        FuzzSupport::require (item->folder.isEmpty() || juce::File (item->folder) == set);
        FuzzSupport::require (! read
                              || (item->duration.getTimeInFrames() >= 0 && item->fileOffset.getTimeInFrames() >= 0));
    }
    return 0;
}
