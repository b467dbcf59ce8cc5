/*
 * Tests the DDP export end to end. Each test builds a CDItem from sources made on the spot (WAV,
 * WAV with an extra chunk, AIFF, FLAC, or a data session imported from a set), exports it and
 * checks the result byte for byte. Images are read back as 32-bit stereo pairs and compared with
 * vectors built frame by frame. The enciphered control files are deciphered with the run's key and
 * compared with fixed-width records built from pq() and blanks(). The checksum file is checked
 * against md5sum digests, and the scripted UI records every message and job status. Failure cases
 * check the messages and that the output folder is left empty or untouched.
 */
#include "formats/CDAudioBytes.h"
#include "formats/DDPCipher.h"
#include "formats/ExportJob.h"

#include "support/DiscFixtures.h"
#include "support/HandMadeSet.h"
#include "support/IsoTools.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;
using TestHelpers::TempFolder;

// Fixed-width fields in the control files are padded with spaces; blanks (3) is three of them.
juce::String blanks (int n) { return juce::String::repeatedString (" ", n); }

// One PQ record, spelled out field by field.
juce::String pq (const char* track, const char* index, const juce::String& time, const char* control,
                 const juce::String& isrc = {}, const juce::String& upc = {})
{
    // The fields add up to 64 characters: 4 + 2 + 2 + 2 + 6 + 2 + 2 + 12 + 13 + 19. That is why
    // later tests walk PQDESCR in 64-character strides and read the ISRC at 20..32 and the UPC at
    // 32..45. paddedLeft only pads, so a longer ISRC or UPC would widen the record.
    return "VVVS" + juce::String (track) + index + "  " + time + control + "  " + isrc.paddedLeft (' ', 12)
           + upc.paddedLeft (' ', 13) + blanks (19);
}

// Each test gets a fresh fixture: an empty source folder, an empty "ddp" output folder inside it,
// an empty disc, a scripted UI that records every message and job call, and the cipher made for
// this run.
class DDPWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected images put 150 frames of pregap and a 10-frame index offset before each
        // first sample, so the defaults are pinned to those values before any file is added.
        setIntakeDefaults (150, 10);
        output = sources.get().getChildFile ("ddp");
        // Several tests count the output folder's children to prove the export removed what it
        // wrote, so the folder must exist and start empty.
        output.createDirectory();
    }

    // Restored on the way out as well, so a change to the defaults never carries into the next
    // test.
    void TearDown() override { setIntakeDefaults (150, 10); }

    bool exportDisc (bool withCDText = false)
    {
        // Writes into the fixture's output folder with the run cipher and returns the export's
        // success flag; messages and job statuses land in ui.
        return disc.exportDDP (output.getFullPathName(), withCDText, cipher.get());
    }

    juce::String plain (const juce::String& name)
    {
        // Control files are stored enciphered with the run key; this reads one back as text so it
        // can be compared with the expected fixed-width records.
        return decipherFile (output.getChildFile (name), *cipher).toString();
    }

    // Stereo samples of a raw image as 32-bit pairs (left in the low half).
    static std::vector<juce::uint32> readImage (const juce::File& image)
    {
        juce::MemoryBlock data;
        image.loadFileAsData (data);
        // Integer division drops trailing bytes that make no whole pair. The copy keeps host byte
        // order, so comparing with pair() relies on a little-endian machine.
        std::vector<juce::uint32> samples (data.getSize() / 4);
        std::memcpy (samples.data(), data.getData(), samples.size() * 4);
        return samples;
    }

    static juce::uint32 pair (int left, int right)
    {
        // Casting through uint16 keeps the 16-bit two's-complement pattern, so pair (-1, 1) is
        // 0x0001FFFF: left in the low half, right in the high half, as readImage yields them.
        return (juce::uint32) (juce::uint16) left | ((juce::uint32) (juce::uint16) right << 16);
    }

    TempFolder sources;
    juce::File output;
    CDItem disc;
    ScriptedUserInteraction ui;
    // The same key enciphers on export and deciphers in plain(), so every control-file comparison
    // depends on this one object.
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
};

TEST_F (DDPWriterTest, ATwoTrackDiscComesOutSampleAndByteExact)
{
    // a.wav ends 100 samples into a frame; b.wav is 1,000 samples.
    addFiles (disc, { makeWav (sources.get(), "a.wav", 58900, 1), makeWav (sources.get(), "b.wav", 1000, 2) });
    ASSERT_TRUE (exportDisc());
    // The export must finish without a single message box; on failure the summaries are printed to
    // show why.
    EXPECT_TRUE (ui.getCalls ("message").empty()) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (ui.getCalls ("job")[0].title, "Please wait...");

    // The image: 150 frames of pregap, a.wav behind its 10-frame index offset, the pause less the
    // 100 samples a.wav reached into it, b.wav behind its offset, then silence to the frame's end.
    std::vector<juce::uint32> expected;
    // Both helpers append to expected, so the calls below lay the image out front to back.
    const auto silence = [&] (juce::int64 n) { expected.insert (expected.end(), (size_t) n, 0u); };
    const auto audio = [&] (int seed, juce::int64 n)
    {
        for (juce::int64 i = 0; i < n; ++i)
            expected.push_back (pair (sampleOf (seed, i, 0), sampleOf (seed, i, 1)));
    };
    // One frame is 588 stereo samples (44,100 / 75).
    silence (150 * 588);
    silence (10 * 588);
    audio (1, 58900);
    // a.wav's 58,900 samples fill 100 frames plus 100 samples of the next, so the pause loses
    // those 100 to keep frame boundaries: 58,900 + 88,100 = 147,000 samples = 250 frames.
    silence (150 * 588 - 100);
    silence (10 * 588);
    audio (2, 1000);
    // b.wav's 1,000 samples fill one frame and 412 samples of a second; 176 zeros close that
    // frame.
    silence (588 - 412);
    // 160 + 250 + 10 + 2 = 422 frames, the same count the image entry in DDPMS carries.
    ASSERT_EQ (expected.size(), 422u * 588u);

    const auto image = output.getChildFile ("IMAGE.DAT");
    // Compared as whole vectors, so one shifted or missing sample fails the test.
    EXPECT_TRUE (readImage (image) == expected);

    // Start times: a.wav at 150, the pause at 260, b.wav at 410, the lead-out a frame after 421.
    const auto pqText = pq ("00", "00", "000000", "01") + pq ("01", "00", "000000", "01")
                        + pq ("01", "01", "000200", "01") + pq ("02", "00", "000335", "01")
                        + pq ("02", "01", "000535", "01") + pq ("AA", "01", "000547", "01")
                        + pq ("AA", "01", "000547", "01");
    // Times are minutes, seconds and frames at 75 frames a second: 150 is 000200, 260 is 000335,
    // 410 is 000535 and 422 is 000547. The seven records are track 00, index 0 and 1 of each
    // track, then two lead-out records.
    EXPECT_EQ (plain ("PQDESCR"), pqText);

    // Each DDPMS entry is 128 characters. The PQ entry's length field is 7 records × 64 = 448
    // characters of PQDESCR.
    const auto pqEntry = "VVVMS0" + blanks (8) + "00000448" + blanks (8) + "PQ DESCR" + blanks (33) + "017"
                         + "PQDESCR          " + blanks (37);
    // The length 00000422 is the image's frame count traced above; the image is listed after the
    // PQ descriptor.
    const auto imageEntry = "VVVMD0" + blanks (8) + "00000422" + "00000000" + blanks (8) + "DA70" + blanks (4) + "0150"
                            + blanks (21) + "017" + "IMAGE.DAT        " + blanks (37);
    EXPECT_EQ (plain ("DDPMS"), pqEntry + imageEntry);
    // The identifier is 128 characters too (8 + 79 + 2 + 39). With no MCN set, the 13 characters
    // at 8..21 that hold it stay blank.
    EXPECT_EQ (plain ("DDPID"), "DDP 2.00" + blanks (79) + "CD" + blanks (39));

    // No CD-Text was asked for, so no CD-Text file is written. A single audio session gives
    // IMAGE.DAT rather than numbered images.
    EXPECT_FALSE (output.getChildFile ("CDTEXT.BIN").exists());
    EXPECT_FALSE (output.getChildFile ("IMAGE01.DAT").exists());

    const auto md5 = output.getChildFile ("MD5-Checksum.md5").loadFileAsString();
    const auto line = [&] (const juce::String& digest, const char* name) { return digest + " *" + name + "\r\n"; };
    // The control files' digests are taken over their deciphered contents, not the enciphered
    // bytes on disk; the image is summed as stored. The order is DDPID, DDPMS, PQDESCR, image.
    EXPECT_EQ (md5, line (md5sum (decipherFile (output.getChildFile ("DDPID"), *cipher)), "DDPID")
                        + line (md5sum (decipherFile (output.getChildFile ("DDPMS"), *cipher)), "DDPMS")
                        + line (md5sum (decipherFile (output.getChildFile ("PQDESCR"), *cipher)), "PQDESCR")
                        + line (md5sum (image), "IMAGE.DAT"));

    // The statuses come in order: the image first, then the control files from PQDESCR to DDPID,
    // and the checksums last, once every file is written.
    EXPECT_EQ (ui.getJobStatuses(),
               juce::StringArray ({ "Preparing to write...", "Writing image...", "Writing image...",
                                    "Writing PQDESCR...", "Writing DDPMS...", "Writing DDPID...",
                                    "Calculating MD5 checksums...\r\n\r\n(this can take a while)" }));
}

// Same line format as the lambda in the first test, shared by the tests below.
juce::String md5Line (const juce::String& digest, const juce::String& name) { return digest + " *" + name + "\r\n"; }

// One CD-Text scenario: how to edit the disc, and whether CDTEXT.BIN is expected.
struct CDTextCase
{
    const char* name;
    std::function<void (CDItem&)> edit;
    bool written;
};

TEST_F (DDPWriterTest, CDTextIsListedFirstAndChecksummedLast)
{
    // One track titled "Song" on the album "Album", no genre and no language code: five packs and the
    // closing byte, 91 in all.
    // clang-format off
    const unsigned char albumAndSong[] = {
        0x80, 0x00, 0x00, 0x00, 0x41, 0x6C, 0x62, 0x75, 0x6D, 0x00, 0x53, 0x6F, 0x6E, 0x67, 0x00, 0x00, 0x81, 0xA9,
        0x81, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xCB,
        0x8F, 0x00, 0x02, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0xE8,
        0x8F, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00, 0x00, 0x89, 0xE8,
        0x8F, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0xE8,
        0x00
    };
    // clang-format on

    const auto pqEntry = "VVVMS0" + blanks (8) + "00000320" + blanks (8) + "PQ DESCR" + blanks (33) + "017"
                         + "PQDESCR          " + blanks (37);
    // 400 frames of audio plus the 150-frame pregap and 10-frame offset give 560. The PQ entry's
    // 320 is five records × 64: track 00, index 0 and 1 of track 1, and two lead-out records.
    const auto imageEntry = "VVVMD0" + blanks (8) + "00000560" + "00000000" + blanks (8) + "DA70" + blanks (4) + "0150"
                            + blanks (21) + "017" + "IMAGE.DAT        " + blanks (37);

    // Each case builds its own disc in its own temporary folder, so one case's files cannot
    // satisfy the other's checks.
    for (const auto& c :
         {
             CDTextCase { "album and track title",
                          [] (CDItem& d)
                          {
                              d.title = "Album";
                              d.items[0]->title = "Song";
                          },
                          true },
             // What the disc check needs, but no text: the caller writes no CD-Text.
             CDTextCase { "MCN, ISRC and language only",
                          [] (CDItem& d)
                          {
                              d.mcn = "1234567890128";
                              d.pregapItem->isrc = "USS1Z9900001";
                              d.languageCode = 9;
                          },
                          false },
         })
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto out = folder.get();
        CDItem d;
        // 400 whole frames, so no padding enters the image.
        addFiles (d, { makeWav (sources.get(), "a.wav", 588 * 400, 1) });
        c.edit (d);

        // As the main screen decides it.
        ASSERT_TRUE (d.exportDDP (out.getFullPathName(), d.hasCDText(), cipher.get()));

        const auto cdText = out.getChildFile ("CDTEXT.BIN");
        const auto map = decipherFile (out.getChildFile ("DDPMS"), *cipher).toString();
        const auto md5 = out.getChildFile ("MD5-Checksum.md5").loadFileAsString();

        // With no text the set is the plain one: no file, no DDPMS entry and no checksum line.
        if (! c.written)
        {
            EXPECT_FALSE (cdText.exists());
            EXPECT_EQ (map, pqEntry + imageEntry);
            EXPECT_FALSE (md5.contains ("CDTEXT"));
            continue;
        }

        // Compared by digest with the expected 91 bytes, the same length the CD-Text entry below
        // records.
        EXPECT_EQ (md5sum (cdText), md5sum (juce::MemoryBlock (albumAndSong, sizeof (albumAndSong))));
        const auto cdTextEntry = "VVVMS0" + blanks (8) + "00000091" + blanks (8) + "CDTEXT  " + blanks (17) + "00"
                                 + blanks (14) + "017" + "CDTEXT.BIN       " + blanks (37);
        // The CD-Text entry comes first in the map, ahead of the PQ and image entries.
        EXPECT_EQ (map, cdTextEntry + pqEntry + imageEntry);

        // trimEnd drops the final CRLF so fromLines gives exactly five lines; the CRLF is put back
        // on the last one to match md5Line.
        const auto lines = juce::StringArray::fromLines (md5.trimEnd());
        EXPECT_EQ (lines.size(), 5);
        // The CD-Text digest comes last, after the image's, though its entry is first in DDPMS.
        EXPECT_EQ (lines[4] + "\r\n", md5Line (md5sum (cdText), "CDTEXT.BIN"));
        EXPECT_TRUE (lines[3].endsWith (" *IMAGE.DAT"));
    }
}

TEST_F (DDPWriterTest, CDTextBeyondOneBlockStopsTheExportAndLeavesNoSet)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 200, 1), makeWav (sources.get(), "b.wav", 588 * 200, 2),
                      makeWav (sources.get(), "c.wav", 588 * 200, 3) });

    // Six kinds of text of 160 characters for the disc and three tracks: 644 bytes, 54 packs per
    // kind, 324 packs in all where one block holds 256.
    const auto full = [] (char c) { return juce::String::repeatedString (juce::String::charToString (c), 160); };
    // Each of the six disc texts is 160 'd's.
    for (auto* texts :
         { &disc.title, &disc.performer, &disc.songwriter, &disc.composer, &disc.arranger, &disc.message })
        *texts = full ('d');
    // Only items with index number 1 take track text, so each of the three tracks gets all six
    // kinds. Per kind that is four strings of 160 plus a terminator: 4 × 161 = 644 bytes, which is
    // 54 packs at 12 text bytes each.
    for (auto* item : disc.items)
        if (item->indexNumber == 1)
            for (auto* texts : { &item->title, &item->performer, &item->songwriter, &item->composer, &item->arranger,
                                 &item->message })
                *texts = full ('t');

    // CD-Text is asked for explicitly. The block overflows after the export has begun, so the
    // removal message follows and the folder ends up empty.
    EXPECT_FALSE (exportDisc (true));
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ({ "Error!: Error creating file(s), all generated files will be deleted.",
                                    "Error: Export to DDP finished with an error." }));
    EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (DDPWriterTest, AnEnhancedCDIsWrittenWithItsDataSessionInPlace)
{
    // The data session comes from a plant's image, the only way one enters a disc.
    const auto iso = EnhancedCD::makeIso (sources / "iso");
    // ISO 9660 sectors are 2,048 bytes, so this is the image's sector count, checked against
    // isoinfo's volume size before it is used below.
    const auto isoSectors = (int) (iso.getSize() / 2048);
    ASSERT_TRUE (IsoTools::isoinfo (iso, 0, "-d").contains ("Volume size is: " + juce::String (isoSectors)));

    // A hand-made plant set describing the ISO is written and imported, since a data session
    // enters the disc only through importDDP.
    HandMadeSet plant (sources / "plant", *cipher);
    EnhancedCD::describe (plant, iso);
    plant.write();
    ASSERT_TRUE (disc.importDDP (sources / "plant", cipher.get()));
    renumber (disc);

    ASSERT_TRUE (exportDisc());
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    // Two sessions give numbered images, with the data session written as IMAGE02.DAT.
    EXPECT_TRUE (ui.getJobStatuses().contains ("Writing IMAGE02.DAT..."));

    EXPECT_FALSE (output.getChildFile ("IMAGE.DAT").exists());
    const auto audio = output.getChildFile ("IMAGE01.DAT"), data = output.getChildFile ("IMAGE02.DAT");
    // The audio session is 750 frames of zeros at 2,352 bytes a frame (588 × 4).
    EXPECT_EQ (md5sum (audio), md5sum (juce::MemoryBlock (750 * 2352, true)));
    // The data image is 150 zero sectors of pregap and then the ISO, 2,048 bytes a sector.
    EXPECT_EQ (data.getSize(), (150 + isoSectors) * 2048LL);

    // The same 128-character identifier as before, but with an O in the character before CD.
    EXPECT_EQ (plain ("DDPID"), "DDP 2.00" + blanks (78) + "O" + "CD" + blanks (39));

    // Audio lead-out at 750, the data lead-in 6,750 frames later, the data track's pregap 4,500 after that.
    const auto dataEnd = 12150 + isoSectors;
    const auto pqText = pq ("00", "00", "000000", "01") + pq ("01", "00", "000000", "01")
                        + pq ("01", "01", "000200", "01") + pq ("AA", "01", "001000", "01")
                        + pq ("00", "00", "014000", "41") + pq ("02", "00", "024000", "41")
                        + pq ("02", "01", "024200", "41") + pq ("AA", "01", mmssff (dataEnd), "41")
                        + pq ("AA", "01", mmssff (dataEnd), "41");
    EXPECT_EQ (plain ("PQDESCR"), pqText);

    // 576 is nine records × 64.
    const auto pqEntry = "VVVMS0" + blanks (8) + "00000576" + blanks (8) + "PQ DESCR" + blanks (33) + "017"
                         + "PQDESCR          " + blanks (37);
    const auto audioEntry = "VVVMD0" + blanks (8) + "00000750" + "00000000" + blanks (8) + "DA70" + blanks (4) + "0150"
                            + blanks (21) + "017" + "IMAGE01.DAT      " + blanks (37);
    // The data entry's length is its sector count, 150 + isoSectors. Its second field, 00012000,
    // is the sector where the data session starts, the same 12,000 used below to read it back.
    const auto dataEntry = "VVVMD0" + blanks (8) + juce::String (150 + isoSectors).paddedLeft ('0', 8) + "00012000"
                           + blanks (8) + "1000" + blanks (4) + " 150" + blanks (21) + "017" + "IMAGE02.DAT      " + "S"
                           + blanks (36);
    EXPECT_EQ (plain ("DDPMS"), pqEntry + audioEntry + dataEntry);

    // Five lines: the control files first, then the images in number order.
    EXPECT_EQ (output.getChildFile ("MD5-Checksum.md5").loadFileAsString(),
               md5Line (md5sum (decipherFile (output.getChildFile ("DDPID"), *cipher)), "DDPID")
                   + md5Line (md5sum (decipherFile (output.getChildFile ("DDPMS"), *cipher)), "DDPMS")
                   + md5Line (md5sum (decipherFile (output.getChildFile ("PQDESCR"), *cipher)), "PQDESCR")
                   + md5Line (md5sum (audio), "IMAGE01.DAT") + md5Line (md5sum (data), "IMAGE02.DAT"));

    // The pregap is zeros; the image behind it, cut out as its session lies on the disc at sector
    // 12,150 - 150, reads back there with every file intact.
    juce::MemoryBlock written;
    data.loadFileAsData (written);
    // The first 150 sectors must be all zeros.
    EXPECT_EQ (juce::MemoryBlock (written.getData(), 150 * 2048), juce::MemoryBlock (150 * 2048, true));
    const auto session = sources / "session.iso";
    // Everything after the pregap is saved as its own file for the ISO tools.
    session.replaceWithData ((const char*) written.getData() + 150 * 2048, written.getSize() - 150 * 2048);

    // The session is read with 12,000 as its start, the sector its DDPMS entry gives.
    const auto sessionStart = 12000;
    IsoTools::expectSameTree (iso.getSiblingFile ("tree"),
                              IsoTools::extract (sources, session, sessionStart, "any", "rockRidge"));
    // Both the Rock Ridge and the Joliet trees are compared, and the listings for each option set
    // must match the source ISO's.
    IsoTools::expectSameTree (IsoTools::extract (sources, iso, 0, "norock", "jolietAlone"),
                              IsoTools::extract (sources, session, sessionStart, "norock", "jolietSession"));
    for (const auto* names : { "-f -R", "-f -J", "-R -x /docs/readme.txt" })
        EXPECT_EQ (IsoTools::isoinfo (session, sessionStart, names), IsoTools::isoinfo (iso, 0, names)) << names;

    // Read back, the new set gives the same data session.
    CDItem back;
    // Importing the written set must give back the same data items as the exported disc, each now
    // pointing at the new IMAGE02.DAT.
    ASSERT_TRUE (back.importDDP (output, cipher.get()));
    renumber (back);
    ASSERT_EQ (back.dataItems.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& a = *back.dataItems[i];
        const auto& b = *disc.dataItems[i];
        EXPECT_EQ (a.trackNumber, b.trackNumber);
        EXPECT_EQ (a.indexNumber, b.indexNumber);
        EXPECT_EQ (a.startTime, b.startTime);
        EXPECT_EQ (a.duration, b.duration);
        EXPECT_EQ (a.fileOffset, b.fileOffset);
        EXPECT_EQ (a.getFullPath(), data.getFullPathName());
    }
    // The durations match the gaps traced in the PQ records: 6,750 frames after the audio lead-out
    // and 4,500 of data lead-in.
    EXPECT_EQ (back.dataItems[1]->duration.getTimeInFrames(), isoSectors);
    EXPECT_EQ (back.audioLeadOut->duration.getTimeInFrames(), 6750);
    EXPECT_EQ (back.dataLeadIn->duration.getTimeInFrames(), 4500);
    EXPECT_EQ (back.discEnd->startTime.getTimeInFrames(), dataEnd);
}

// Where the "data" chunk of a WAV file begins its samples, found by its name.
juce::int64 dataChunkSamples (const juce::File& wav)
{
    juce::MemoryBlock bytes;
    wav.loadFileAsData (bytes);
    const auto* begin = static_cast<const char*> (bytes.getData());
    const char name[] = "data";
    // Finds the first occurrence of the bytes "data" and skips that id and its 4-byte size to
    // reach the first sample byte. If the bytes never occur, search returns the end and the result
    // is the file size + 8.
    return std::search (begin, begin + bytes.getSize(), name, name + 4) - begin + 8;
}

// The WAV file with an odd-sized chunk of its own (and its padding byte) in front of its samples.
juce::File withChunkBeforeData (const juce::File& wav, const juce::File& target)
{
    juce::MemoryBlock bytes;
    wav.loadFileAsData (bytes);
    // Backs up 8 bytes to the data chunk's header, where the new chunk goes.
    const auto data = (size_t) dataChunkSamples (wav) - 8;
    // A "note" chunk of size 3 with its bytes and one pad byte, since chunks are padded to even
    // length: 12 bytes in all, so the samples move 12 bytes later.
    const char chunk[] = { 'n', 'o', 't', 'e', 3, 0, 0, 0, 'a', 'b', 'c', 0 };
    bytes.insert (chunk, sizeof (chunk), data);
    // The RIFF size at offset 4 counts everything after its own 8-byte header, so it must grow by
    // the 12 inserted bytes.
    const auto riffSize = (juce::uint32) bytes.getSize() - 8;
    bytes.copyFrom (&riffSize, 4, 4); // little-endian on the machines the tests run on
    target.replaceWithData (bytes.getData(), bytes.getSize());
    return target;
}

// make turns the generated WAV into the source under test; firstSample gives the byte offset where
// that source's samples should be found.
struct SourceCase
{
    const char* name;
    std::function<juce::File (const juce::File& wav)> make;
    std::function<juce::int64 (const juce::File& source)> firstSample; // -1: decoded, not copied
};

TEST_F (DDPWriterTest, EverySourceFormatGivesTheSameImage)
{
    // Converts with sox into the source folder; a failing tool is an expectation failure, not a
    // stop.
    const auto convert = [this] (const juce::File& wav, const char* name)
    {
        const auto target = sources / name;
        EXPECT_EQ (TestHelpers::runTool ({ "sox", wav.getFullPathName(), target.getFullPathName() }), 0);
        return target;
    };
    // Decoded formats have no byte offset to copy from, so findFirstSample should give nothing,
    // compared here as -1.
    const auto notCopied = [] (const juce::File&) { return (juce::int64) -1; };

    for (const auto& c :
         {
             SourceCase { "WAV", [] (const juce::File& wav) { return wav; }, dataChunkSamples },
             SourceCase { "WAV with a chunk before its samples",
                          [this] (const juce::File& wav) { return withChunkBeforeData (wav, sources / "chunk.wav"); },
                          dataChunkSamples },
             SourceCase { "AIFF", [&] (const juce::File& wav) { return convert (wav, "a.aiff"); }, notCopied },
             SourceCase { "FLAC", [&] (const juce::File& wav) { return convert (wav, "a.flac"); }, notCopied },
         })
    {
        SCOPED_TRACE (c.name);
        // 50 frames and 7 samples, so the image's last audio frame is padded.
        const auto source = c.make (makeWav (sources.get(), "a.wav", 588 * 50 + 7, 1));

        std::unique_ptr<juce::AudioFormatReader> reader (disc.formatManager.createReaderFor (source));
        ASSERT_NE (reader, nullptr);
        juce::FileInputStream bytes (source);
        // WAV sources expect the offset just past the data chunk's header, which lies 12 bytes
        // later in the chunk variant.
        EXPECT_EQ (CDAudioBytes::findFirstSample (bytes, *reader).value_or (-1), c.firstSample (source));

        CDItem d;
        addFiles (d, { source });
        TempFolder folder;
        ASSERT_TRUE (d.exportDDP (folder.get().getFullPathName(), false, cipher.get()));

        // The pregap, the index offset, the source, and silence to the end of its last frame.
        std::vector<juce::uint32> expected ((150 + 10) * 588, 0u);
        for (juce::int64 i = 0; i < 588 * 50 + 7; ++i)
            expected.push_back (pair (sampleOf (1, i, 0), sampleOf (1, i, 1)));
        // 50 frames + 7 samples round up to 51 frames, the rest zero: 160 + 51 = 211 frames.
        expected.resize ((150 + 10 + 51) * 588, 0u);
        EXPECT_TRUE (readImage (folder / "IMAGE.DAT") == expected);
    }
}

TEST_F (DDPWriterTest, AnImageOfManyBlocksIsChecksummedAsMd5sumReadsIt)
{
    // A WAV copied as bytes across many of the checksum's blocks, a FLAC decoded between them, a pause.
    const auto flac = sources / "b.flac";
    ASSERT_EQ (TestHelpers::runTool ({ "sox", makeWav (sources.get(), "b.wav", 588 * 700 + 3, 2).getFullPathName(),
                                       flac.getFullPathName() }),
               0);
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 1300 + 41, 1), flac,
                      makeWav (sources.get(), "c.wav", 588 * 900, 3) });
    ASSERT_TRUE (exportDisc());

    const auto image = output.getChildFile ("IMAGE.DAT");
    // The audio alone is 2,900 frames × 2,352 = 6,820,800 bytes, above the 6,291,456 of 6 MiB
    // checked here.
    EXPECT_GT (image.getSize(), 6 << 20);
    // Only checks that the image's own md5sum digest is listed in the checksum file, in its line
    // format.
    EXPECT_TRUE (
        output.getChildFile ("MD5-Checksum.md5").loadFileAsString().contains (md5sum (image) + " *IMAGE.DAT\r\n"));
}

TEST_F (DDPWriterTest, AMonoFlacFillsBothChannelsWithWhatFlacDecodes)
{
    // A mono source ending inside a frame, encoded and decoded by the flac tool itself.
    const auto wav = sources / "mono.wav";
    const auto flac = sources / "mono.flac";
    const auto decoded = sources / "mono.raw";
    // 29,407 samples of 16-bit mono at 44,100 Hz: 50 frames (29,400) plus 7.
    ASSERT_EQ (TestHelpers::runTool ({ "sox", "-r", "44100", "-n", "-b", "16", "-c", "1", wav.getFullPathName(),
                                       "synth", "29407s", "sine", "300-2000" }),
               0);
    ASSERT_EQ (TestHelpers::runTool ({ "flac", "-s", "-f", "-o", flac.getFullPathName(), wav.getFullPathName() }), 0);
    // Decoded as raw signed little-endian 16-bit, so the reference samples are exactly what flac
    // produces, 2 bytes each.
    ASSERT_EQ (TestHelpers::runTool ({ "flac", "-s", "-d", "-f", "--force-raw-format", "--endian=little",
                                       "--sign=signed", "-o", decoded.getFullPathName(), flac.getFullPathName() }),
               0);
    juce::MemoryBlock mono;
    decoded.loadFileAsData (mono);
    ASSERT_EQ (mono.getSize(), 29407u * 2);

    addFiles (disc, { flac });
    ASSERT_TRUE (exportDisc());

    std::vector<juce::uint32> expected ((150 + 10) * 588, 0u);
    for (size_t i = 0; i < 29407; ++i)
    {
        const auto sample =
            (int) juce::ByteOrder::littleEndianShort (static_cast<const char*> (mono.getData()) + 2 * i);
        // The one mono sample goes to both channels.
        expected.push_back (pair (sample, sample));
    }
    // 211 frames, as in the source-format test.
    expected.resize ((150 + 10 + 51) * 588, 0u);
    EXPECT_TRUE (readImage (output.getChildFile ("IMAGE.DAT")) == expected);
}

TEST_F (DDPWriterTest, OnlyTheRunsKeyDeciphersTheControlFiles)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1) });
    ASSERT_TRUE (exportDisc());

    for (auto name : { "DDPID", "DDPMS", "PQDESCR" })
    {
        juce::MemoryBlock stored;
        output.getChildFile (name).loadFileAsData (stored);
        // The stored bytes must not begin with either plain marker: DDP for DDPID, VVV for DDPMS
        // and PQDESCR.
        EXPECT_FALSE (stored.toString().startsWith ("DDP") || stored.toString().startsWith ("VVV")) << name;
    }

    EXPECT_TRUE (plain ("DDPID").startsWith ("DDP 2.00"));
    const juce::BlowFish otherKey ("12345678", 8);
    // A different key must not give the plain header back.
    EXPECT_FALSE (decipherFile (output.getChildFile ("DDPID"), otherKey).toString().startsWith ("DDP 2.00"));
}

// A set for others to read (the command line's export): the control files plain, and md5sum checks
// every file against the checksum file as it stands.
TEST_F (DDPWriterTest, WithoutTheRunsKeyTheControlFilesArePlainAndMd5sumChecksTheSet)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1) });
    // With a null cipher the control files are written plain; the job runs directly rather than
    // through exportDDP.
    ExportJob job (disc, output, false, nullptr);
    // An empty string means nothing stops the export.
    ASSERT_EQ (job.checkBeforeStart(), "");
    EXPECT_EQ (runJob (JobStarter::direct(), job, {}, ui), JobResult::succeeded);

    EXPECT_TRUE (output.getChildFile ("DDPID").loadFileAsString().startsWith ("DDP 2.00"));
    EXPECT_TRUE (output.getChildFile ("DDPMS").loadFileAsString().startsWith ("VVVM"));
    juce::String said;
    // md5sum -c reads the stored files, so with plain control files each line checks out against
    // the files as written.
    EXPECT_EQ (TestHelpers::runTool (
                   { "sh", "-c", "cd '" + output.getFullPathName() + "' && md5sum -c MD5-Checksum.md5" }, &said),
               0)
        << said;
    // Each file is checked in the order the checksum file lists it.
    EXPECT_EQ (said.trim(), "DDPID: OK\nDDPMS: OK\nPQDESCR: OK\nIMAGE.DAT: OK");
}

TEST_F (DDPWriterTest, McnAndIsrcsFillTheirFieldsExactly)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1), makeWav (sources.get(), "b.wav", 588 * 400, 2) });
    // The hyphens are dropped: 12-34567-89012-8 becomes the 13 digits 1234567890128.
    disc.mcn = "12-34567-89012-8"; // typed with hyphens
    disc.pregapItem->isrc = "USS1Z9900001";
    disc.items[1]->isrc = "USS1Z9900002"; // track 2's pause

    ASSERT_TRUE (exportDisc());

    const auto records = plain ("PQDESCR");
    // Record 0 holds the MCN in its UPC field. The ISRCs sit in the index 0 records of tracks 1
    // and 2 (records 1 and 3), while record 2, track 1 index 1, keeps its ISRC field blank. DDPID
    // repeats the MCN at 8..21.
    EXPECT_EQ (records.substring (32, 45), "1234567890128");
    EXPECT_EQ (records.substring (64 + 20, 64 + 32), "USS1Z9900001");
    EXPECT_EQ (records.substring (3 * 64 + 20, 3 * 64 + 32), "USS1Z9900002");
    EXPECT_EQ (records.substring (2 * 64 + 20, 2 * 64 + 32), blanks (12));
    EXPECT_EQ (records.substring (64 + 32, 64 + 45), blanks (13)); // the UPC only in the first record
    EXPECT_EQ (plain ("DDPID").substring (8, 21), "1234567890128");
}

// The Control/ADR field holds the Q sub-channel's control nibble (1: pre-emphasis, 2: digital copy
// permitted) and ADR 1, on every record of the track.
TEST_F (DDPWriterTest, EachTracksFlagsFillTheControlFieldOfAllItsRecords)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1), makeWav (sources.get(), "b.wav", 588 * 400, 2),
                      makeWav (sources.get(), "c.wav", 588 * 400, 3), makeWav (sources.get(), "d.wav", 588 * 400, 4) });
    splitItem (disc, 3, 200); // index 2 of track 2
    // Flags are set on single items, yet they are expected on every record of the item's track.
    disc.items[0]->preEmphasis = true;
    disc.items[2]->copyPermitted = true;
    disc.items[5]->preEmphasis = disc.items[5]->copyPermitted = true;
    renumber (disc);

    ASSERT_TRUE (exportDisc());

    const auto records = plain ("PQDESCR");
    juce::StringArray fields;
    // Walks the 64-character records, taking track and index (4..8) and the control field
    // (16..18).
    for (int at = 0; at + 64 <= records.length(); at += 64)
        fields.add (records.substring (at + 4, at + 8) + " " + records.substring (at + 16, at + 18));
    // 11 is pre-emphasis, 21 copy permitted, 31 both. Tracks 1, 2 and 3 carry those on index 0 and
    // every later index, while track 4 and the 00 and AA records keep 01.
    EXPECT_EQ (fields, juce::StringArray ({ "0000 01", "0100 11", "0101 11", "0200 21", "0201 21", "0202 21", "0300 31",
                                            "0301 31", "0400 01", "0401 01", "AA01 01", "AA01 01" }));
}

struct OversizedCase
{
    // A value that overflows its field, and the error text it must produce.
    const char* mcn;
    const char* isrc;
    const char* message;
};

TEST_F (DDPWriterTest, ValuesThatDoNotFitTheirFieldsStopTheExport)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1) });

    for (const auto& c :
         { OversizedCase { "12345678901234", "",
                           "The MCN/UPC 12345678901234 is longer than 13 digits and does not fit the DDP image." },
           OversizedCase {
               "", "USS1Z99000011",
               "The ISRC USS1Z99000011 of track 1 is longer than 12 characters and does not fit the DDP image." } })
    {
        // Each case sets both values, so the first case's long MCN is cleared again when the
        // second case tests the ISRC.
        ui.clear();
        disc.mcn = c.mcn;
        disc.items[0]->isrc = c.isrc;
        EXPECT_FALSE (exportDisc());
        // Only the one error, raised before any file is written, so the folder stays empty.
        EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: " + juce::String (c.message)));
        EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (DDPWriterTest, AFolderThatHoldsFilesIsRefused)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1) });
    // A single existing file is enough to refuse the folder; it must be left untouched and no job
    // started.
    output.getChildFile ("IMAGE.DAT").replaceWithText ("old");

    EXPECT_FALSE (exportDisc());
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Error!: The DDP image can not be written to " + output.getFullPathName()
                                  + ": the folder must exist and be empty."));
    EXPECT_EQ (output.getChildFile ("IMAGE.DAT").loadFileAsString(), "old");
    EXPECT_TRUE (ui.getCalls ("job").empty());
}

TEST_F (DDPWriterTest, ASourceThatCanNoLongerBeDecodedRemovesEverything)
{
    for (auto damage : { 0, 1 })
    {
        SCOPED_TRACE (damage == 0 ? "replaced by noise" : "cut short");
        CDItem damaged;
        // Both sources are made again in each pass, so the second pass starts from whole files.
        const auto a = makeWav (sources.get(), "a.wav", 588 * 400, 1);
        const auto b = makeWav (sources.get(), "b.wav", 588 * 400, 2);
        addFiles (damaged, { a, b });

        // The disc is built from whole files first. b.wav is then replaced by text, or rewritten
        // with 100 frames instead of 400, so the failure comes while the image is being written.
        if (damage == 0)
            b.replaceWithText ("this is no longer audio");
        else
            makeWav (sources.get(), "b.wav", 588 * 100, 2);

        ui.clear();
        EXPECT_FALSE (damaged.exportDDP (output.getFullPathName(), false, cipher.get()));
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray ({ "Error!: Error writing data.",
                                        "Error!: Error creating file(s), all generated files will be deleted.",
                                        "Error: Export to DDP finished with an error." }));
        // After the removal nothing remains, not even the part of the image already written.
        EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (DDPWriterTest, DismissingTheWindowLeavesAnEmptyFolder)
{
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 400, 1), makeWav (sources.get(), "b.wav", 588 * 400, 2),
                      makeWav (sources.get(), "c.wav", 588 * 400, 3) });

    // The scripted window is dismissed at the first progress report above 0.3.
    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress > 0.3; });
    EXPECT_FALSE (exportDisc());

    // An abort is reported as a warning, not an error, and still removes everything written.
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready: User abort."));
    EXPECT_EQ (ui.getCalls ("message")[0].icon, MessageIcon::warning);
    EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (DDPWriterTest, AnEmptyDiscIsNoExport)
{
    // With no files added, the export fails with only the final summary and no message before it.
    EXPECT_FALSE (exportDisc());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error: Export to DDP finished with an error."));
}

TEST_F (DDPWriterTest, AFullDiskEndsInTheCleanUpAndTheErrorOutcome)
{
    // 588 × 3,000 samples × 4 bytes = 7,056,000 bytes of audio alone.
    addFiles (disc, { makeWav (sources.get(), "a.wav", 588 * 3000, 1) }); // about 7 MB of image
    TestHelpers::SmallDisk disk (sources.get().getChildFile ("small"), 1024);
    // Skipped rather than failed where a small file system cannot be mounted.
    if (! disk.mounted)
        GTEST_SKIP() << "this machine does not let the tests mount a small file system";

    EXPECT_FALSE (disc.exportDDP (disk.folder.getFullPathName(), false, cipher.get()));
    // Running out of space gives the same three messages as a damaged source, and the folder is
    // emptied.
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ({ "Error!: Error writing data.",
                                    "Error!: Error creating file(s), all generated files will be deleted.",
                                    "Error: Export to DDP finished with an error." }));
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
} // namespace
