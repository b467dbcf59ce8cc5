/*
 * Tests opening DDP sets whose control files are stored plain, made by the HandMadeSet builder, by
 * a shell script, or by deciphering a set this program exported. Each test imports into a CDItem
 * and compares the items through view(), whose fields are track, index, length, start within the
 * image file, file name and ISRC, along with the MCN, ISRCs, CD-Text and the absence of user
 * summaries. The last test checks that map names leading out of the set's folder, or naming a
 * missing file, are refused with one message that names them.
 */
#include "formats/DDPCipher.h"
#include "formats/DDPReader.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

// DDP sets as mastering studios deliver them: control files stored plain, written by other tools.
namespace
{
using namespace DiscFixtures;
using TestHelpers::TempFolder;

class PlainDDPSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setIntakeDefaults (150, 10);
        // The builder writes this test's control files without the cipher.
        made.plainControlFiles = true;
    }

    TempFolder folder;
    // Declared after folder and before made, so that made is built on an existing path and key.
    juce::File set = folder / "set";
    CDItem disc;
    ScriptedUserInteraction ui;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    HandMadeSet made { set, *cipher };
};

// CD-Text packs for three tracks, as this program encodes them.
juce::MemoryBlock studioCDText (const juce::File& scratch)
{
    // A separate disc whose only use is to produce CD-Text packs for three titled tracks. The
    // packs are written to a scratch file and read back.
    CDItem texts;
    texts.title = "Studio Album";
    texts.performer = "The Studio Band";
    for (int track = 1; track <= 3; ++track)
        addRow (texts, track, 1)->title = "Song " + juce::String (track);

    const auto file = scratch.getChildFile ("packs.bin");
    texts.exportCDText (file.getFullPathName());
    juce::MemoryBlock packs;
    file.loadFileAsData (packs);
    return packs;
}

TEST_F (PlainDDPSet, OpensWithItsTracksIndexesCodesAndTexts)
{
    // Built by chaining and written only by write(). Each PQ record gives the track, the index,
    // the time and an optional ISRC. The lead-out record appears twice, as in the shell-script set
    // below.
    made.id ("DDP 2.00", "1234567890128")
        .cdText ("CDTEXT.BIN", studioCDText (folder.get()))
        .image ("IMAGE.DAT", 1500)
        .pqRecord ("00", "00", mmssff (0))
        .pqRecord ("01", "00", mmssff (0), "USS1Z9900001")
        .pqRecord ("01", "01", mmssff (150), "USS1Z9900001")
        .pqRecord ("02", "00", mmssff (600), "USS1Z9900002")
        .pqRecord ("02", "01", mmssff (700), "USS1Z9900002")
        .pqRecord ("02", "02", mmssff (900), "USS1Z9900002")
        .pqRecord ("03", "01", mmssff (1200), "USS1Z9900003")
        .pqRecord ("AA", "01", mmssff (1500))
        .pqRecord ("AA", "01", mmssff (1500))
        .write();

    ASSERT_TRUE (DDPReader::hasPlainControlFiles (set));

    // Read with this run's key and without any: the key is not needed.
    for (auto* key : { cipher.get(), (juce::BlowFish*) nullptr })
    {
        CDItem studio;
        ASSERT_TRUE (studio.importDDP (set, key));
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");

        // Track 1's index 0 becomes pregapItem, not an item. Lengths are the gaps between PQ
        // times, for example 600 - 150 = 450 for track 1, and the last runs to the image's 1500.
        EXPECT_EQ (view (studio.items), (std::vector<ItemView> { { 1, 1, 450, 150, "IMAGE.DAT", "USS1Z9900001" },
                                                                 { 2, 0, 100, 600, "IMAGE.DAT", "USS1Z9900002" },
                                                                 { 2, 1, 200, 700, "IMAGE.DAT", "USS1Z9900002" },
                                                                 { 2, 2, 300, 900, "IMAGE.DAT", "USS1Z9900002" },
                                                                 { 3, 1, 300, 1200, "IMAGE.DAT", "USS1Z9900003" } }));
        EXPECT_EQ (studio.pregapItem->isrc, "USS1Z9900001");
        EXPECT_EQ (studio.mcn, "1234567890128");
        EXPECT_EQ (studio.title, "Studio Album");
        EXPECT_EQ (studio.performer, "The Studio Band");
        EXPECT_EQ (studio.items[4]->title, "Song 3");

        renumber (studio);
        // items[3] is track 2's index 2 at frame 900, and the lead-out falls at the image's end,
        // frame 1500.
        EXPECT_EQ (studio.items[3]->startTime.getTimeInFrames(), 900);
        EXPECT_EQ (studio.audioLeadOut->startTime.getTimeInFrames(), 1500);
    }
}

TEST_F (PlainDDPSet, OlderLevelsEnhancedCDsAndImagesPerTrackOpen)
{
    const auto iso = EnhancedCD::makeIso (folder / "iso");
    EnhancedCD::describe (made, iso);
    made.write();
    ASSERT_TRUE (disc.importDDP (set, nullptr));
    EXPECT_EQ (view (disc.items), (std::vector<ItemView> { { 1, 1, 600, 150, "IMAGE01.DAT", "" } }));
    EXPECT_EQ (disc.dataItems.size(), 2);

    for (const auto* level : { "DDP 1.00", "DDP 1.01" })
    {
        TempFolder f;
        HandMadeSet old (f / "set", *cipher);
        old.plainControlFiles = true;
        // The older levels store their control files under lower-case names.
        old.idName = "ddpid";
        old.mapName = "ddpms";
        old.id (level)
            .image ("TRACK01.DAT", 1150)
            .image ("TRACK02.DAT", 500)
            .pqRecord ("00", "00", mmssff (0))
            .pqRecord ("01", "01", mmssff (150))
            .pqRecord ("02", "01", mmssff (1150))
            .pqRecord ("AA", "01", mmssff (1650))
            .write();

        CDItem d;
        ASSERT_TRUE (d.importDDP (f / "set", nullptr)) << level;
        // Each track comes from its own file: track 1 starts 150 frames into TRACK01.DAT and lasts
        // 1150 - 150 = 1000 frames, and track 2 starts at the beginning of TRACK02.DAT.
        EXPECT_EQ (view (d.items), (std::vector<ItemView> { { 1, 1, 1000, 150, "TRACK01.DAT", "" },
                                                            { 2, 1, 500, 0, "TRACK02.DAT", "" } }))
            << level;
    }
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
}

TEST_F (PlainDDPSet, ThisProgramsOwnSetWithItsControlFilesDecipheredOpensInAnyRun)
{
    CDItem original;
    makeThreeTrackDisc (original, folder.get());
    set.createDirectory();
    ASSERT_TRUE (original.exportDDP (set.getFullPathName(), false, cipher.get()));
    // An export with the cipher stores its control files enciphered, not plain.
    EXPECT_FALSE (DDPReader::hasPlainControlFiles (set));

    for (const auto* name : { "DDPID", "DDPMS", "PQDESCR" })
    {
        // Each control file is replaced by its deciphered text, which turns the set into a plain
        // one.
        const auto text = decipherFile (set.getChildFile (name), *cipher);
        set.getChildFile (name).replaceWithData (text.getData(), text.getSize());
    }

    // A key unrelated to the one that enciphered the set. It opens only because plain files need
    // no key.
    juce::BlowFish laterRun ("abcdefgh", 8);
    ASSERT_TRUE (disc.importDDP (set, &laterRun));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (view (disc.items), threeTrackItems ("IMAGE.DAT"));
    EXPECT_EQ (disc.mcn, "1234567890128");
    EXPECT_EQ (disc.pregapItem->isrc, "USS1Z9900001");
}

// A second route to a plain set, independent of the suite's writer: the control files typed out
// with printf, as a script of a mastering studio might.
TEST_F (PlainDDPSet, ASetWrittenByAShellScriptOpens)
{
    set.createDirectory();
    // Writes 900 zero sectors of 2352 bytes, a DDPID padded to 128 bytes, PQ records whose times
    // are minutes, seconds and frames (000200 is 2 s, frame 150), and a map with an audio entry
    // and a PQ entry.
    const auto script = juce::String (R"(set -e
cd "$1"
head -c $((2352 * 900)) /dev/zero > IMAGE.DAT
printf '%-128s' 'DDP 2.000724384960650' > DDPID
pq() { printf 'VVVS%s%s  %s01  %12s%13s%19s' "$1" "$2" "$3" "$4" "$5" ''; }
{ pq 00 00 000000 '' 0724384960650; pq 01 01 000200 GBAYE0000001 ''; pq 02 01 000600 GBAYE0000002 '';
  pq AA 01 001200 '' ''; pq AA 01 001200 '' ''; } > PQDESCR
map() { printf 'VVVM%s%8s%-8s%-8s%-8s%-2s%-1s%30s017%-17s%37s' "$1" '' "$2" "$3" "$4" "$5" "$6" '' "$7" ''; }
{ map D0 00000900 00000000 '' DA 7 IMAGE.DAT; map S0 00000320 '' 'PQ DESCR' '' '' PQDESCR; } > DDPMS
)");
    juce::String output;
    // The script gets "sh" as $0 and the set's folder as $1.
    ASSERT_EQ (TestHelpers::runTool ({ "sh", "-c", script, "sh", set.getFullPathName() }, &output), 0) << output;
    // Two map records of 128 bytes each show that the printf widths came out right.
    ASSERT_EQ (set.getChildFile ("DDPMS").getSize(), 256);

    ASSERT_TRUE (disc.importDDP (set, nullptr));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    // Starts at 150 and 450 and the lead-out at 900 give lengths of 300 and 450.
    EXPECT_EQ (view (disc.items), (std::vector<ItemView> { { 1, 1, 300, 150, "IMAGE.DAT", "GBAYE0000001" },
                                                           { 2, 1, 450, 450, "IMAGE.DAT", "GBAYE0000002" } }));
    EXPECT_EQ (disc.mcn, "0724384960650");
}

// Names in a studio's map are checked as this program's own are: a name that leads out of the
// folder is never opened, and a missing file is named.
TEST_F (PlainDDPSet, NamesThatLeaveTheFolderOrAreMissingAreRefusedByName)
{
    for (const auto* name : { "../IMAGE.DAT", "/etc/passwd", "sub/IMAGE.DAT", "MISSING.DAT" })
    {
        TempFolder f;
        HandMadeSet studio (f / "set", *cipher);
        studio.plainControlFiles = true;
        HandMadeSet::MapEntry image;
        image.length = "00000600";
        image.name = name;
        studio.id ("DDP 2.00")
            .entry (image)
            .pqRecord ("00", "00", mmssff (0))
            .pqRecord ("01", "01", mmssff (150))
            .pqRecord ("AA", "01", mmssff (600))
            .write();
        (f / "IMAGE.DAT").replaceWithData (juce::MemoryBlock (2352 * 600, true).getData(), 2352 * 600);
        (f / "set/sub").createDirectory();
        (f / "set/sub/IMAGE.DAT").replaceWithData (juce::MemoryBlock (2352 * 600, true).getData(), 2352 * 600);

        // Cleared each time, so that each name's check sees only its own summaries.
        ui.clear();
        CDItem d;
        EXPECT_FALSE (d.importDDP (f / "set", nullptr)) << name;
        // Exactly one summary, and it quotes the name as the map gives it.
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray ("Error!: Invalid or non-existing image file " + juce::String (name) + "."))
            << name;
    }
}
} // namespace
