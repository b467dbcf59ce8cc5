#include "FuzzSupport.h"

#include "disc/CDItem.h"

#include <cstring>

// Any bytes added to a disc through the intake, under the name their first bytes suggest, so that
// each reader sees the files meant for it: FORM for AIFF/AIFC, fLaC for FLAC, everything else WAV.
namespace
{
const char* endingFor (const uint8_t* data, size_t size)
{
    const auto startsWith = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };

    if (startsWith ("FORM"))
        return ".aif";
    if (startsWith ("fLaC"))
        return ".flac";
    return ".wav";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = FuzzSupport::scratchFolder().getChildFile (juce::String ("input") + endingFor (data, size));
    FuzzSupport::require (FuzzSupport::writeInput (file, data, size));

    CDItem disc;
    int row = 1;
    disc.addAudioFile (file, row);
    file.deleteFile();

    // Whatever was taken is a whole number of frames and a carry of less than one frame.
    for (const auto* item : disc.items)
        FuzzSupport::require (item->duration.getTimeInFrames() >= 0 && item->extraSamples >= 0
                              && item->extraSamples < CDDuration::samplesPerFrame);
    return 0;
}
