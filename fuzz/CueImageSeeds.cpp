#include "CueImageSeeds.h"

#include "FuzzSupport.h"

#include "disc/CDItem.h"
#include "drive/CueSheet.h"

namespace CueImageSeeds
{
namespace
{
constexpr int binBlocks = 8;

juce::MemoryBlock binBytes()
{
    juce::MemoryBlock bin ((size_t) binBlocks * 2352);
    auto* bytes = static_cast<juce::uint8*> (bin.getData());
    for (size_t i = 0; i < bin.getSize(); ++i)
        bytes[i] = (juce::uint8) (i * 7 + 1);
    return bin;
}

juce::MemoryBlock cdTextBytes()
{
    CDItem disc;
    disc.title = "Album";
    disc.performer = "Band";
    for (int track = 1; track <= 3; ++track)
    {
        IndexItem row;
        row.trackNumber = track;
        row.indexNumber = 1;
        row.title = "Track " + juce::String (track);
        disc.items.add (disc.createItem (row));
    }

    const auto file = FuzzSupport::scratchFolder().getChildFile ("seed.cdt");
    juce::MemoryBlock packs;
    if (disc.exportCDText (file.getFullPathName()))
        file.loadFileAsData (packs);
    file.deleteFile();
    return packs;
}

// The image recorder's sheet of a disc over the BIN: hidden audio and an index point in track 1,
// a pregap and pre-emphasis in track 2, copying permitted in track 3.
juce::String recordersSheet()
{
    CDSession session;
    session.mcn = "4006381333931";
    session.tracks.push_back ({ 0, 1, 3, 3, "DEA120000001", { 1 } });
    session.tracks.push_back ({ 4, 5, 6, 6, "DEA120000002", {}, false, true });
    session.tracks.push_back ({ 7, 7, 7, 7, {}, {}, false, false, true });
    return CueSheet::write (session, "disc.bin", "disc.cdt");
}

// The sheet as bytes: other programs write ISO 8859-1.
bool writeSeed (const juce::File& seed, const std::string& sheet, bool withCDText)
{
    juce::MemoryOutputStream out;
    out.write (sheet.data(), sheet.size());
    out << FuzzSupport::partSeparator << binBytes();
    if (withCDText)
        out << FuzzSupport::partSeparator << cdTextBytes();
    return seed.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

bool write (const juce::File& folder)
{
    const std::string others =
        "CATALOG 0000000000000\nTITLE \"Caf\xe9\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    FLAGS DCP 4CH\n    TITLE \"One\"\n    PREGAP 00:00:02\n"
        "    INDEX 01 00:00:00\n    POSTGAP 00:00:01\n  TRACK 02 AUDIO\n    ISRC USS1Z9900001\n"
        "    INDEX 00 00:00:03\n    INDEX 01 00:00:04\n    INDEX 02 00:00:06\nREM SESSION 02\n"
        "  TRACK 03 MODE1/2352\n    INDEX 01 00:00:07\n";
    const std::string twice = "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "FILE \"./disc.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                              "    INDEX 01 00:00:02\nREM DATA SESSION \"disc.iso\" MODE1/2048 START 12000\n";
    const std::string hostile = "CDTEXTFILE \"zero.bin\"\nFILE \"outside.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                "    INDEX 01 00:00:00\nFILE \"pipe.bin\" BINARY\n  TRACK 02 AUDIO\n"
                                "    INDEX 01 00:00:00\n";

    return writeSeed (folder.getChildFile ("recorder.cueimage"), recordersSheet().toStdString(), true)
           && writeSeed (folder.getChildFile ("others.cueimage"), others, false)
           && writeSeed (folder.getChildFile ("twice.cueimage"), twice, true)
           && writeSeed (folder.getChildFile ("hostile.cueimage"), hostile, true);
}
} // namespace CueImageSeeds
