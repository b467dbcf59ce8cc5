#include "FuzzSupport.h"

#include "disc/CDItem.h"

// Any bytes read as the CDTEXT.BIN of a three-track disc.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = FuzzSupport::scratchFolder().getChildFile ("CDTEXT.BIN");
    FuzzSupport::require (FuzzSupport::writeInput (file, data, size));

    CDItem disc;
    for (int track = 1; track <= 3; ++track)
    {
        IndexItem item;
        item.trackNumber = track;
        item.indexNumber = 1;
        disc.items.add (disc.createItem (item));
    }

    disc.importCDText (file.getFullPathName());

    // Unknown genres and languages become 0.
    FuzzSupport::require (disc.genreCode >= 0 && disc.genreCode < 29);
    FuzzSupport::require (disc.languageCode >= 0 && disc.languageCode < 128);
    return 0;
}
