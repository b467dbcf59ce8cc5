#include "FuzzSupport.h"

#include "formats/ISOfile.h"

// Any bytes as an ISO 9660 image behind its 32 KB system area (left out of the input, since it is
// zeros in every image the program meets): found, measured, relocated as the DDP writer relocates
// a data session, and copied out.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr long long dataSessionStart = 12150LL * 2048;

    const auto& folder = FuzzSupport::scratchFolder();
    const auto image = folder.getChildFile ("image.iso");
    const auto copy = folder.getChildFile ("copy.iso");

    juce::MemoryBlock content (32768, true);
    content.append (data, size);
    FuzzSupport::require (image.replaceWithData (content.getData(), content.getSize()));
    copy.deleteFile();

    ISOfile iso (image.getFullPathName());
    const auto primary = iso.getPrimVDpos();
    iso.getISOoffset();
    iso.modifyISOoffset (-dataSessionStart);
    if (primary >= 32768)
        iso.writeISO (copy.getFullPathName(), primary - 32768);

    return 0;
}
