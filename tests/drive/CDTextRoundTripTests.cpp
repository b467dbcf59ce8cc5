#include "formats/CueWavExport.h"
#include "formats/DDPCipher.h"
#include "formats/PQSheet.h"
#include "formats/ProjectFile.h"

#include "support/CopyDialogFixture.h"
#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"

#include <map>

namespace
{
using CueImages::file;
using CueImages::index;
using CueImages::track;

const juce::String e = juce::String::charToString (0xe9);

// Every field of a disc's CD-Text and of its three tracks, as libburn's v07t sheets name them.
const juce::StringArray everyField {
    "Text Code = 8859",
    "Language Code = French",
    "Album Title = Chansons d" + e + "t" + e,
    "Artist Name = Les Interpr" + e + "tes",
    "Songwriter = Paroles et Musique",
    "Composer = Le Compositeur",
    "Arranger = L'Arrangeur",
    "Album Message = Bonne " + e + "coute",
    "Catalog Number = 4006381333931",
    "Genre Code = Jazz",
    "Genre Information = Jazz",
    "First Track Number = 1",
    "Last Track Number = 3",
    "Track 01 Title = Premi" + juce::String::charToString (0xe8) + "re",
    "Track 01 Artist = Solo",
    "Track 01 Songwriter = Auteur Un",
    "Track 01 Composer = Compositeur Un",
    "Track 01 Arranger = Arrangeur Un",
    "Track 01 Message = Message Un",
    "Track 02 Title = Deuxi" + juce::String::charToString (0xe8) + "me",
    "Track 02 Artist = Duo",
    "Track 02 Songwriter = Auteur Deux",
    "Track 02 Composer = Compositeur Deux",
    "Track 02 Arranger = Arrangeur Deux",
    "Track 02 Message = Message Deux",
    "Track 03 Title = Troisi" + juce::String::charToString (0xe8) + "me",
    "Track 03 Artist = Trio",
    "Track 03 Songwriter = Auteur Trois",
    "Track 03 Composer = Compositeur Trois",
    "Track 03 Arranger = Arrangeur Trois",
    "Track 03 Message = Message Trois",
};

// Two more blocks, one in ASCII: every track has a title in each, since cd-info misplaces a string
// that follows an empty one in a block after the first.
const juce::StringArray englishBlock {
    "Text Code = ASCII",
    "Language Code = English",
    "Album Title = Summer Songs",
    "Artist Name = The Performers",
    "Catalog Number = EN-1",
    "Genre Code = Jazz",
    "Genre Information = Cool Jazz",
    "First Track Number = 1",
    "Last Track Number = 3",
    "Track 01 Title = First",
    "Track 01 Artist = Solo",
    "Track 02 Title = Second",
    "Track 02 Composer = Composer Two",
    "Track 03 Title = Third",
    "Track 03 Message = Message Three",
};

const juce::StringArray germanBlock {
    "Text Code = 8859",           "Language Code = German",
    "Album Title = Sommerlieder", "Songwriter = Texter",
    "First Track Number = 1",     "Last Track Number = 3",
    "Track 01 Title = Erstes",    "Track 02 Title = Zweites",
    "Track 03 Title = Drittes",   "Track 03 Arranger = Bearbeiter",
};

using Entries = std::map<juce::String, juce::String>;

// The entries of each sheet of a v07t file, block by block.
std::vector<Entries> entriesOf (const juce::StringArray& lines)
{
    std::vector<Entries> blocks;
    for (const auto& line : lines)
    {
        if (line.startsWith ("Input Sheet") || blocks.empty())
            blocks.emplace_back();
        if (line.contains ("=") && ! line.startsWith ("Remarks") && ! line.startsWith ("Input Sheet")
            && ! line.startsWith ("Text Data Copy Protection"))
            blocks.back()[line.upToFirstOccurrenceOf ("=", false, false).trim()] =
                line.fromFirstOccurrenceOf ("=", false, false).trim();
    }
    return blocks;
}

// What cdrskin reads from a CD-Text pack file, as the entries of the v07t sheets it prints that are
// not empty (an empty type may be written as packs of empty strings or left out).
std::vector<Entries> cdrskinEntries (const juce::File& packFile)
{
    juce::String output;
    EXPECT_EQ (TestHelpers::runTool ({ "cdrskin", "textfile_to_v07t=" + packFile.getFullPathName() }, &output), 0)
        << output;
    auto blocks = entriesOf (juce::StringArray::fromLines (output.fromFirstOccurrenceOf ("Input Sheet", true, false)));
    for (auto& entries : blocks)
        for (auto entry = entries.begin(); entry != entries.end();)
            entry = entry->second.isEmpty() ? entries.erase (entry) : std::next (entry);
    return blocks;
}

// The disc's fields that are not empty as the sheets above name them, block by block.
std::vector<Entries> fieldsOf (const CDItem& disc)
{
    std::vector<Entries> blocks;
    for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
    {
        const auto texts = disc.getCDTextBlock (block);
        Entries all { { "Text Code", texts.characterCode == CDTextBlock::ascii ? "ASCII" : "8859" },
                      { "Album Title", texts.texts.title },
                      { "Artist Name", texts.texts.performer },
                      { "Songwriter", texts.texts.songwriter },
                      { "Composer", texts.texts.composer },
                      { "Arranger", texts.texts.arranger },
                      { "Album Message", texts.texts.message },
                      { "Catalog Number", texts.identification },
                      { "Genre Code", texts.genreCode == 0 ? juce::String() : CDItem::getGenreText (texts.genreCode) },
                      { "Genre Information", texts.genreText.isEmpty() && texts.genreCode != 0
                                                 ? CDItem::getGenreText (texts.genreCode)
                                                 : texts.genreText },
                      { "Language Code", CDItem::getLanguageText (texts.languageCode) } };
        for (const auto* item : disc.items)
        {
            if (item->indexNumber != 1)
                continue;
            const auto prefix = "Track " + juce::String (item->trackNumber).paddedLeft ('0', 2) + " ";
            const auto ofTrack = CDItem::getTrackTexts (*item, block);
            all[prefix + "Title"] = ofTrack.title;
            all[prefix + "Artist"] = ofTrack.performer;
            all[prefix + "Songwriter"] = ofTrack.songwriter;
            all[prefix + "Composer"] = ofTrack.composer;
            all[prefix + "Arranger"] = ofTrack.arranger;
            all[prefix + "Message"] = ofTrack.message;
        }

        auto& fields = blocks.emplace_back();
        for (const auto& [key, value] : all)
            if (value.isNotEmpty())
                fields[key] = value;
    }
    return blocks;
}

// The sheets' entries that a disc holds as fields.
std::vector<Entries> expectedFields()
{
    std::vector<Entries> blocks;
    for (const auto* sheet : { &everyField, &englishBlock, &germanBlock })
    {
        auto fields = entriesOf (*sheet).front();
        for (const auto* notAField : { "First Track Number", "Last Track Number" })
            fields.erase (notAField);
        blocks.push_back (fields);
    }
    return blocks;
}

// The part of cd-info's report that gives the CD-Text of one block.
juce::String cdInfoBlock (const juce::String& info, int block)
{
    return info.fromFirstOccurrenceOf ("Language " + juce::String (block) + " ", true, false)
        .upToFirstOccurrenceOf ("Language " + juce::String (block + 1) + " ", false, false);
}

using CDTextEverywhere = CopyDialogFixture;

// A CD whose CD-Text libburn wrote, every field of its three blocks, keeps every field on its way
// through the project file, the DDP image, the CUE/WAV export, the PQ sheet, a test CD and a copy of
// that.
TEST_F (CDTextEverywhere, EveryFieldOfEveryBlockSurvivesCopyProjectDDPCueWavTestCDAndCopyAgain)
{
    const auto sheet = images.get().getChildFile ("texts.v07t");
    juce::MemoryBlock latin1;
    for (const auto* block : { &everyField, &englishBlock, &germanBlock })
        for (auto c : ("Input Sheet Version = 0.7T\n" + block->joinIntoString ("\n") + "\n"))
            latin1.append (&c, 1);
    ASSERT_TRUE (sheet.replaceWithData (latin1.getData(), latin1.getSize()));
    const auto libburnPacks = images.get().getChildFile ("texts.cdt");
    juce::String output;
    ASSERT_EQ (TestHelpers::runTool ({ TAVLO_LIBBURN_PACKFILE_PATH, "write", sheet.getFullPathName(), "3",
                                       libburnPacks.getFullPathName() },
                                     &output),
               0)
        << output;
    const auto expected = expectedFields();
    const auto fromLibburn = cdrskinEntries (libburnPacks);
    ASSERT_EQ (fromLibburn.size(), 3u);
    ASSERT_EQ (fromLibburn[0].size(), expected[0].size() + 2); // and the first and last track

    CueImages::write (images.get(), "texts",
                      "CDTEXTFILE \"texts.cdt\"\n" + file + track (1, index (1, 0)) + track (2, index (1, 1000))
                          + track (3, index (1, 2000)),
                      3000);
    ASSERT_TRUE (copyImage ("texts"));
    EXPECT_EQ (fieldsOf (disc), expected);

    // The project file.
    const auto project = target.get().getChildFile ("Texts" + ProjectFile::fileExtension);
    ASSERT_TRUE (ProjectFile::save (project, disc, {}));
    CDItem reopened;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (project, reopened, state));
    DiscFixtures::renumber (reopened);
    EXPECT_EQ (fieldsOf (reopened), expected);

    // The DDP image's CDTEXT.BIN as cdrskin reads it, and the image read back.
    const auto cipher = DDPCipher::makeRunCipher();
    const auto ddp = target.get().getChildFile ("ddp");
    ASSERT_TRUE (ddp.createDirectory());
    ASSERT_TRUE (reopened.exportDDP (ddp.getFullPathName(), true, cipher.get()));
    EXPECT_EQ (cdrskinEntries (ddp.getChildFile ("CDTEXT.BIN")), fromLibburn);
    CDItem master;
    ASSERT_TRUE (master.importDDP (ddp, cipher.get()));
    DiscFixtures::renumber (master);
    EXPECT_EQ (fieldsOf (master), expected);

    // The CUE/WAV export: its pack file as cdrskin reads it, every text in the sheet, and the sheet
    // accepted with its pack file by libburn's cue reader.
    const auto exported = target.get().getChildFile ("export");
    ASSERT_TRUE (exported.createDirectory());
    ASSERT_TRUE (CueWavExport (master, exported).run());
    EXPECT_EQ (cdrskinEntries (exported.getChildFile (CueWavExport::cdTextName)), fromLibburn);
    const auto cue = exported.getChildFile (CueWavExport::cueName).loadFileAsString();
    for (const auto& line :
         { "REM GENRE \"Jazz\"", "CDTEXTFILE \"Disc.cdt\"", "SONGWRITER \"Paroles et Musique\"",
           "COMPOSER \"Le Compositeur\"", "ARRANGER \"L'Arrangeur\"", "    COMPOSER \"Compositeur Deux\"",
           "    ARRANGER \"Arrangeur Trois\"", "    MESSAGE \"Message Un\"" })
        EXPECT_TRUE (cue.contains (juce::String (line) + "\r\n")) << line << "\n" << cue;
    EXPECT_TRUE (cue.contains ("MESSAGE \"Bonne " + e + "coute\"\r\n")) << cue;
    const auto packs = exported.getChildFile (CueWavExport::cdTextName).getSize() / 18;
    EXPECT_TRUE (DiscImageTools::libburnCueSession (exported.getChildFile (CueWavExport::cueName))
                     .endsWith ("packs " + juce::String (packs) + "\n"));

    // The PQ sheet names every field of every block.
    juce::StringArray pqFields, laterBlocks;
    for (const auto& field : PQSheet::of (master, {}, "ddp").cdText)
    {
        const auto line = field.owner + " " + field.field + ": " + field.text;
        if (field.block == 0)
            pqFields.add (line);
        else
            laterBlocks.add (juce::String (field.block) + " " + line);
    }
    EXPECT_TRUE (pqFields.contains ("Disc Composer: Le Compositeur")) << pqFields.joinIntoString ("\n");
    EXPECT_TRUE (pqFields.contains ("Disc Genre: Jazz"));
    EXPECT_TRUE (pqFields.contains ("Disc Language: French"));
    EXPECT_TRUE (pqFields.contains ("Disc Identification: 4006381333931"));
    EXPECT_TRUE (pqFields.contains ("Track 03 Message: Message Trois"));
    EXPECT_EQ (pqFields.size(), 9 + 18);
    for (const auto* line :
         { "1 Disc Genre Text: Cool Jazz", "1 Disc Character Set: ASCII", "1 Disc Language: English",
           "1 Track 03 Message: Message Three", "2 Disc Language: German", "2 Track 03 Arranger: Bearbeiter" })
        EXPECT_TRUE (laterBlocks.contains (line)) << line << "\n" << laterBlocks.joinIntoString ("\n");
    EXPECT_EQ (laterBlocks.size(), 13 + 7);

    // The test CD on the image recorder: its pack file as cdrskin reads it, its sheet as cd-info does.
    const auto testCD = burnTestCD (master);
    ASSERT_TRUE (testCD.isDirectory());
    EXPECT_EQ (cdrskinEntries (testCD.getChildFile ("TestCD.cdt")), fromLibburn);
    const auto info = DiscImageTools::cdInfo (testCD.getChildFile ("TestCD.cue"));
    for (const auto& line :
         { "Language 0 'French':", "COMPOSER: Le Compositeur", "DISC_ID: 4006381333931", "GENRE_CODE: 14 (Jazz)",
           "SONGWRITER: Auteur Deux", "ARRANGER: Arrangeur Trois", "MESSAGE: Message Un" })
        EXPECT_TRUE (cdInfoBlock (info, 0).contains (line)) << line << "\n" << info;
    for (const auto& line : { "Language 1 'English':", "TITLE: Summer Songs", "PERFORMER: The Performers",
                              "DISC_ID: EN-1", "GENRE: Cool Jazz", "TITLE: Third" })
        EXPECT_TRUE (cdInfoBlock (info, 1).contains (line)) << line << "\n" << info;
    for (const auto& line : { "Language 2 'German':", "TITLE: Sommerlieder", "SONGWRITER: Texter", "TITLE: Zweites" })
        EXPECT_TRUE (cdInfoBlock (info, 2).contains (line)) << line << "\n" << info;

    // The test CD back in the recorder, copied again.
    ASSERT_TRUE (copyTestCD (testCD));
    EXPECT_EQ (fieldsOf (disc), expected);
}
} // namespace
