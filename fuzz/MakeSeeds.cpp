#include "CueImageSeeds.h"
#include "FuzzSupport.h"
#include "ProjectSourceFiles.h"
#include "StudioSetInput.h"

#include "app/StoredSettings.h"
#include "disc/CDItem.h"
#include "editor/DiscNumbering.h"
#include "formats/DDPRecords.h"
#include "formats/ProjectFile.h"
#include "formats/RecoveryFile.h"

#include <iostream>

// Writes seed inputs for the fuzz targets with the program's own writers and JUCE's:
//   tavlo_fuzz_seeds audio FOLDER          WAV and AIFF files with every metadata chunk JUCE writes, and RF64
//   tavlo_fuzz_seeds cdtext FOLDER         CD-Text files of discs with few and with many texts
//   tavlo_fuzz_seeds cue FOLDER            CUE image folders: sheet, BIN and CD-Text file
//   tavlo_fuzz_seeds ddp FOLDER WAV...     control files of DDP sets of the files: audio only, and an Enhanced CD
//   tavlo_fuzz_seeds iso FOLDER IMAGE...   ISO 9660 images without their system area and trailing zeros
//   tavlo_fuzz_seeds project FOLDER        project files (and a recovery file) of discs made of the
//                                          sources ProjectSourceFiles writes
//   tavlo_fuzz_seeds studio FOLDER WAV...  studios' plain DDP sets of the files (StudioSetInput): audio
//                                          only, with CD-Text, an Enhanced CD, and images that start
//                                          like hostile WAV and AIFF files beside pipes and links
namespace
{
constexpr int seedSamples = 300;

bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::StringPairArray& metadata)
{
    juce::AudioBuffer<float> buffer (2, seedSamples);
    for (int i = 0; i < seedSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, 0.5f * std::sin ((float) i * 0.06f * (float) (channel + 1)));

    file.deleteFile();
    auto out = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        out != nullptr ? format.createWriterFor (out.get(), 44100.0, 2, 16, metadata, 0) : nullptr);
    if (writer == nullptr)
        return false;

    out.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, seedSamples);
}

juce::StringPairArray markers()
{
    juce::StringPairArray m;
    m.set ("NumCuePoints", "2");
    m.set ("Cue0Identifier", "1");
    m.set ("Cue0Offset", "0");
    m.set ("Cue1Identifier", "2");
    m.set ("Cue1Offset", "150");
    m.set ("NumCueLabels", "2");
    m.set ("CueLabel0Identifier", "1");
    m.set ("CueLabel0Text", "Intro");
    m.set ("CueLabel1Identifier", "2");
    m.set ("CueLabel1Text", "Verse");
    m.set ("NumCueNotes", "1");
    m.set ("CueNote0Identifier", "1");
    m.set ("CueNote0Text", "A note");
    m.set ("LowNote", "0");
    m.set ("HighNote", "127");
    return m;
}

juce::StringPairArray wavMetadata()
{
    auto m = juce::WavAudioFormat::createBWAVMetadata ("Master", "Tavlo", "ref", juce::Time (2026, 0, 1, 0, 0), 0,
                                                       "A=PCM,F=44100,W=16,M=stereo");
    m.addArray (markers());
    m.set ("NumSampleLoops", "1");
    m.set ("Loop0Start", "10");
    m.set ("Loop0End", "200");
    m.set ("NumCueRegions", "1");
    m.set ("CueRegion0Identifier", "2");
    m.set ("CueRegion0SampleLength", "100");
    m.set ("CueRegion0Text", "Region");
    m.set (juce::WavAudioFormat::acidBeats, "4");
    m.set (juce::WavAudioFormat::acidTempo, "120");
    m.set (juce::WavAudioFormat::riffInfoTitle, "Title");
    m.set (juce::WavAudioFormat::riffInfoArtist, "Artist");
    m.set (juce::WavAudioFormat::internationalStandardRecordingCode, "USS1Z9900001");
    m.set (juce::WavAudioFormat::tracktionLoopInfo, "loop");
    return m;
}

// The format chunk of 16-bit stereo PCM at 44.1 kHz.
void writeFormatChunk (juce::MemoryOutputStream& o)
{
    o.write ("fmt ", 4);
    o.writeInt (16);
    o.writeShort (1);
    o.writeShort (2);
    o.writeInt (44100);
    o.writeInt (44100 * 4);
    o.writeShort (4);
    o.writeShort (16);
}

// An RF64 file as large-file writers lay it out: sizes in the ds64 chunk, -1 in the others.
bool writeRf64 (const juce::File& file)
{
    constexpr int dataBytes = seedSamples * 4;
    juce::MemoryOutputStream o;
    o.write ("RF64", 4);
    o.writeInt (-1);
    o.write ("WAVE", 4);
    o.write ("ds64", 4);
    o.writeInt (28);
    o.writeInt64 (4 + 36 + 24 + 8 + dataBytes);
    o.writeInt64 (dataBytes);
    o.writeInt64 (seedSamples);
    o.writeInt (0);
    writeFormatChunk (o);
    o.write ("data", 4);
    o.writeInt (-1);
    for (int i = 0; i < seedSamples * 2; ++i)
        o.writeShort ((short) (i * 97));
    return file.replaceWithData (o.getData(), o.getDataSize());
}

bool makeAudioSeeds (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    return writeAudio (wav, folder.getChildFile ("metadata.wav"), wavMetadata())
           && writeAudio (aiff, folder.getChildFile ("markers.aif"), markers())
           && writeRf64 (folder.getChildFile ("rf64.wav"));
}

void addTrack (CDItem& disc, int track, int frames)
{
    IndexItem item;
    item.trackNumber = track;
    item.indexNumber = 1;
    item.duration = CDDuration (frames);
    disc.items.add (disc.createItem (item));
}

void fillTexts (CDItem& disc)
{
    disc.title = "An album title longer than one pack";
    disc.performer = "The Performer";
    disc.songwriter = "Songwriter";
    disc.composer = "Composer";
    disc.arranger = "Arranger";
    disc.message = "Message";
    disc.identification = "ID-0001";
    disc.genreCode = 5;
    disc.languageCode = 9;

    for (auto* item : disc.items)
    {
        const auto n = juce::String (item->trackNumber);
        item->title = "Track " + n + juce::String::fromUTF8 (" \xc3\xa9t\xc3\xa9");
        item->performer = "Performer " + n;
        item->songwriter = "Writer " + n;
        item->composer = "Composer " + n;
        item->arranger = "Arranger " + n;
        item->message = "Message " + n;
    }
}

bool makeCDTextSeeds (const juce::File& folder)
{
    CDItem few;
    addTrack (few, 1, 300);
    few.title = "Album";
    few.items[0]->title = "Song";

    CDItem many;
    for (int track = 1; track <= 3; ++track)
        addTrack (many, track, 300);
    fillTexts (many);

    return few.exportCDText (folder.getChildFile ("few.bin").getFullPathName())
           && many.exportCDText (folder.getChildFile ("many.bin").getFullPathName());
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The control files in the fuzz targets' order, as plain text: DDPID, DDPMS, PQDESCR and, if
// written, CDTEXT.BIN. Empty when the CD-Text could not be written.
juce::MemoryBlock controlFiles (CDItem& disc, const juce::File& scratch, bool withCDText, bool enhanced)
{
    const auto endOfAudio = DiscNumbering::renumber (disc);
    const auto cdText = scratch.getChildFile ("cdtext.tmp");
    const auto pq = DDPRecords::pqDescriptor (disc);
    const DDPRecords::ImageEntry audio { enhanced ? DDPRecords::firstImageName : DDPRecords::audioImageName,
                                         endOfAudio.getTimeInFrames() };
    const auto data =
        enhanced ? std::optional<DDPRecords::ImageEntry> ({ DDPRecords::dataImageName, 17, 12150 }) : std::nullopt;
    if (withCDText && ! disc.exportCDText (cdText.getFullPathName()))
        return {};

    const auto cdTextBytes = fileBytes (cdText);
    cdText.deleteFile();

    juce::MemoryOutputStream out;
    out << DDPRecords::idText (disc.mcn, enhanced) << "\n#\n"
        << DDPRecords::mapText (withCDText ? std::optional<juce::int64> ((juce::int64) cdTextBytes.getSize())
                                           : std::nullopt,
                                pq.length(), audio, data)
        << "\n#\n"
        << pq;
    if (withCDText)
        out << "\n#\n" << cdTextBytes;
    return out.getMemoryBlock();
}

bool writeDDPSeed (CDItem& disc, const juce::File& seed, bool withCDText, bool enhanced)
{
    const auto files = controlFiles (disc, seed.getParentDirectory(), withCDText, enhanced);
    return ! files.isEmpty() && seed.replaceWithData (files.getData(), files.getSize());
}

// A disc of the files with an MCN, an ISRC and CD-Text; false when a file could not be added.
bool makeSeedDisc (CDItem& disc, const juce::StringArray& wavFiles)
{
    int row = 1;
    for (const auto& path : wavFiles)
        disc.addAudioFile (juce::File (path), row);
    if (disc.items.isEmpty())
        return false;

    disc.mcn = "1234567890128";
    disc.items.getLast()->isrc = "USS1Z9900001";
    fillTexts (disc);
    return true;
}

void addDataTrack (CDItem& disc)
{
    IndexItem dataTrack;
    dataTrack.trackNumber = disc.items.getLast()->trackNumber + 1;
    dataTrack.indexNumber = 1;
    dataTrack.duration = CDDuration (17);
    dataTrack.fileName = DDPRecords::dataImageName;
    disc.dataItems.add (disc.createItem (dataTrack));
}

bool makeDDPSeeds (const juce::File& folder, const juce::StringArray& wavFiles)
{
    CDItem disc;
    if (! makeSeedDisc (disc, wavFiles))
        return false;

    if (! writeDDPSeed (disc, folder.getChildFile ("audio.ddp"), true, false)
        || ! writeDDPSeed (disc, folder.getChildFile ("plain.ddp"), false, false))
        return false;

    addDataTrack (disc);
    return writeDDPSeed (disc, folder.getChildFile ("enhanced.ddp"), true, true);
}

// A studio's checksum file in md5sum's text style ("HASH  NAME") or binary style with a name it
// escapes, or the BSD style; the digests are those of the files the studio target makes.
juce::String checksumText (const juce::MemoryBlock& files, const juce::StringArray& images, const juce::String& style)
{
    juce::String text;
    const auto parts = FuzzSupport::splitInput (static_cast<const uint8_t*> (files.getData()), files.getSize(), 4);
    const auto image = juce::MD5 (StudioSetInput::audioImage ({})).toHexString();
    const auto line = [&] (const juce::String& digest, const juce::String& name)
    {
        if (style == "bsd")
            text << "MD5 (" << name << ") = " << digest << "\n";
        else
            text << digest << (style == "binary" ? " *" : "  ") << name << "\n";
    };

    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].has_value())
            line (juce::MD5 (*parts[i]).toHexString(), StudioSetInput::files[(int) i]);
    for (const auto& name : images)
        line (image, name);
    if (style == "binary")
        text << "\\" << image << " *back\\\\slash\\nname\n";
    return text;
}

// A studio's plain set: its control files, checksum file, folder entries and the images' first bytes.
bool writeStudioSeed (const juce::File& seed, juce::MemoryBlock files, const juce::String& style,
                      const juce::StringArray& images, const juce::MemoryBlock& otherEntries,
                      const juce::MemoryBlock& head)
{
    // Without CD-Text the fourth part is empty: a CDTEXT.BIN of no bytes that the map does not name.
    if (! FuzzSupport::splitInput (static_cast<const uint8_t*> (files.getData()), files.getSize(), 4)
              .back()
              .has_value())
        files.append ("\n#\n", 3);

    juce::MemoryOutputStream out;
    out << files << "\n#\n" << checksumText (files, images, style) << "\n#\n";
    for (const auto& name : images)
    {
        out << (name == DDPRecords::dataImageName ? "i" : "f") << name;
        out.writeByte (0);
    }
    out << otherEntries << "\n#\n" << head;
    return seed.replaceWithData (out.getData(), out.getDataSize());
}

// WAV's and AIFF's first chunks: an image that starts like a WAV or AIFF file.
juce::MemoryBlock hostileWavHead()
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (2352 * 12 - 8);
    out.write ("WAVE", 4);
    writeFormatChunk (out);
    out.write ("smpl", 4);
    out.writeInt ((int) 0xfffffff0);
    return out.getMemoryBlock();
}

juce::MemoryBlock hostileAiffHead()
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (2352 * 12 - 8);
    out.write ("AIFFMARK", 8);
    out.writeIntBigEndian (2);
    out.writeShortBigEndian ((short) 0xffff);
    return out.getMemoryBlock();
}

bool makeStudioSeeds (const juce::File& folder, const juce::StringArray& wavFiles)
{
    // Gapless, so that the disc fits the target's images.
    auto& settings = StoredSettings::getInstance()->getProps();
    settings.setValue ("defaultpause", juce::var (0));
    settings.setValue ("indexoffset", juce::var (0));

    CDItem disc;
    if (! makeSeedDisc (disc, wavFiles))
        return false;

    const auto scratch = FuzzSupport::scratchFolder();
    const auto plain = controlFiles (disc, scratch, false, false);
    const auto withText = controlFiles (disc, scratch, true, false);
    juce::MemoryOutputStream strangeEntries; // a kind letter and a name each, ended by a NUL
    for (const auto* entry : { "pnotes.md5", "zzero.dat", "oIMAGE2.DAT", "lIMAGE.DAT copy", "sfolder", "fIMAGE\nDAT" })
    {
        strangeEntries << entry;
        strangeEntries.writeByte (0);
    }
    if (! writeStudioSeed (folder.getChildFile ("plain.studio"), plain, "binary", { "IMAGE.DAT" }, {}, {})
        || ! writeStudioSeed (folder.getChildFile ("cdtext.studio"), withText, "bsd", { "IMAGE.DAT" }, {}, {})
        || ! writeStudioSeed (folder.getChildFile ("wav.studio"), plain, "text", { "IMAGE.DAT" },
                              strangeEntries.getMemoryBlock(), hostileWavHead())
        || ! writeStudioSeed (folder.getChildFile ("aiff.studio"), plain, "binary", { "IMAGE.DAT" }, {},
                              hostileAiffHead()))
        return false;

    addDataTrack (disc);
    return writeStudioSeed (folder.getChildFile ("enhanced.studio"), controlFiles (disc, scratch, true, true), "text",
                            { DDPRecords::firstImageName, DDPRecords::dataImageName }, {}, {});
}

bool makeIsoSeeds (const juce::File& folder, const juce::StringArray& images)
{
    for (const auto& path : images)
    {
        auto image = fileBytes (juce::File (path));
        const auto* bytes = static_cast<const char*> (image.getData());
        auto end = image.getSize();
        while (end > 32768 && bytes[end - 1] == 0)
            --end;

        if (end <= 32768
            || ! folder.getChildFile (juce::File (path).getFileNameWithoutExtension() + ".seed")
                     .replaceWithData (bytes + 32768, end - 32768))
            return false;
    }
    return true;
}

// The files of the project folder as a disc: pauses and index offsets as the intake adds them
// (none when gapless, the first file's carry then reaching into the second), an index point in the
// second track, ISRCs, the MCN and CD-Text; with a data session when asked.
void makeProjectDisc (CDItem& disc, const juce::File& projectFolder, bool gapless, bool dataSession)
{
    auto& settings = StoredSettings::getInstance()->getProps();
    settings.setValue ("defaultpause", gapless ? 0 : 150);
    settings.setValue ("indexoffset", gapless ? 0 : 10);

    int row = 1;
    disc.addAudioFile (ProjectSourceFiles::firstAudio (projectFolder), row);
    disc.addAudioFile (ProjectSourceFiles::secondAudio (projectFolder), row);

    auto& last = *disc.items.getLast();
    auto* indexPoint = disc.createItem (last);
    constexpr int framesBeforeIndex = 25;
    indexPoint->indexNumber = last.indexNumber + 1;
    indexPoint->indexOffset = 0;
    indexPoint->fileOffset = last.fileOffset + CDDuration (framesBeforeIndex);
    indexPoint->sourceSamples = last.sourceSamples - (juce::int64) framesBeforeIndex * CDDuration::samplesPerFrame;
    last.sourceSamples = (juce::int64) framesBeforeIndex * CDDuration::samplesPerFrame;
    disc.items.add (indexPoint);

    disc.mcn = "1234567890128";
    for (auto* item : disc.items)
        if (item->indexNumber == 1)
        {
            item->isrc = "USS1Z99000" + juce::String (item->trackNumber).paddedLeft ('0', 2);
            item->preEmphasis = item->trackNumber == 1;
            item->copyPermitted = true;
        }
    fillTexts (disc);

    if (dataSession)
    {
        const auto image = ProjectSourceFiles::dataSession (projectFolder);
        IndexItem dataTrack;
        dataTrack.indexNumber = 1;
        dataTrack.duration = CDDuration ((int) (image.getSize() / 2048));
        dataTrack.folder = image.getParentDirectory().getFullPathName();
        dataTrack.fileName = image.getFileName();
        disc.dataItems.add (disc.createItem (dataTrack));
    }

    DiscNumbering::renumber (disc);
}

bool writeProjectSeed (const juce::File& seed, const juce::File& projectFolder, bool gapless, bool dataSession,
                       const ProjectState& state)
{
    CDItem disc;
    makeProjectDisc (disc, projectFolder, gapless, dataSession);
    const auto bytes = ProjectFile::toBytes (disc, state, projectFolder.getChildFile (ProjectSourceFiles::projectName));
    return seed.replaceWithData (bytes.getData(), bytes.getSize());
}

// The recovery file as the application writes it, beside the project so that it names the same
// relative paths.
bool writeRecoverySeed (const juce::File& seed, const juce::File& projectFolder, const ProjectState& state)
{
    const auto written = projectFolder.getChildFile ("recovered.tavlo");
    {
        auto disc = std::make_unique<CDItem>();
        makeProjectDisc (*disc, projectFolder, false, false);
        RecoveryFile recovery (written);
        recovery.write (std::move (disc), state, projectFolder.getChildFile (ProjectSourceFiles::projectName));
    } // the write under way is finished here

    return written.moveFileTo (seed);
}

bool makeProjectSeeds (const juce::File& folder)
{
    const auto projectFolder = FuzzSupport::scratchFolder().getChildFile ("project");
    const ProjectState files { 0, "AB12345", 2, "someone@example.com", false, false };
    const ProjectState copied { 1, "CD-0001", 1, "plant@example.com", true, true };
    const ProjectState image { 2, {}, 0, {}, false, false };

    return ProjectSourceFiles::write (projectFolder)
           && writeProjectSeed (folder.getChildFile ("files.tavlo"), projectFolder, false, false, files)
           && writeProjectSeed (folder.getChildFile ("gapless.tavlo"), projectFolder, true, false, copied)
           && writeProjectSeed (folder.getChildFile ("enhanced.tavlo"), projectFolder, false, true, image)
           && writeRecoverySeed (folder.getChildFile ("recovered.tavlo"), projectFolder, files);
}

bool makeSeeds (const juce::String& kind, const juce::File& folder, const juce::StringArray& inputs)
{
    if (! folder.createDirectory())
        return false;
    if (kind == "audio")
        return makeAudioSeeds (folder);
    if (kind == "cdtext")
        return makeCDTextSeeds (folder);
    if (kind == "cue")
        return CueImageSeeds::write (folder);
    if (kind == "ddp")
        return makeDDPSeeds (folder, inputs);
    if (kind == "iso")
        return makeIsoSeeds (folder, inputs);
    if (kind == "project")
        return makeProjectSeeds (folder);
    if (kind == "studio")
        return makeStudioSeeds (folder, inputs);
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: tavlo_fuzz_seeds audio|cdtext|cue|ddp|iso|project|studio FOLDER [INPUT...]\n";
        return 2;
    }

    FuzzSupport::scratchFolder(); // a home of its own for the settings that the intake reads
    juce::StringArray inputs;
    for (int i = 3; i < argc; ++i)
        inputs.add (argv[i]);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    if (! makeSeeds (argv[1], folder, inputs))
    {
        std::cerr << "tavlo_fuzz_seeds: could not write the " << argv[1] << " seeds\n";
        return 1;
    }
    return 0;
}
