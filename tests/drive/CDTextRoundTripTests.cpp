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

std::map<juce::String, juce::String> entriesOf (const juce::StringArray& lines)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& line : lines)
        if (line.contains ("=") && ! line.startsWith ("Remarks") && ! line.startsWith ("Input Sheet")
            && ! line.startsWith ("Text Data Copy Protection"))
            entries[line.upToFirstOccurrenceOf ("=", false, false).trim()] =
                line.fromFirstOccurrenceOf ("=", false, false).trim();
    return entries;
}

// What cdrskin reads from a CD-Text pack file, as the entries of the v07t sheet it prints.
std::map<juce::String, juce::String> cdrskinEntries (const juce::File& packFile)
{
    juce::String output;
    EXPECT_EQ (TestHelpers::runTool ({ "cdrskin", "textfile_to_v07t=" + packFile.getFullPathName() }, &output), 0)
        << output;
    return entriesOf (juce::StringArray::fromLines (output));
}

// The disc's fields as the sheet above names them.
std::map<juce::String, juce::String> fieldsOf (const CDItem& disc)
{
    std::map<juce::String, juce::String> fields { { "Album Title", disc.title },
                                                  { "Artist Name", disc.performer },
                                                  { "Songwriter", disc.songwriter },
                                                  { "Composer", disc.composer },
                                                  { "Arranger", disc.arranger },
                                                  { "Album Message", disc.message },
                                                  { "Catalog Number", disc.identification },
                                                  { "Genre Code", CDItem::getGenreText (disc.genreCode) },
                                                  { "Language Code", CDItem::getLanguageText (disc.languageCode) } };
    for (const auto* item : disc.items)
    {
        if (item->indexNumber != 1)
            continue;
        const auto prefix = "Track " + juce::String (item->trackNumber).paddedLeft ('0', 2) + " ";
        fields[prefix + "Title"] = item->title;
        fields[prefix + "Artist"] = item->performer;
        fields[prefix + "Songwriter"] = item->songwriter;
        fields[prefix + "Composer"] = item->composer;
        fields[prefix + "Arranger"] = item->arranger;
        fields[prefix + "Message"] = item->message;
    }
    return fields;
}

// The sheet's entries that a disc holds as fields.
std::map<juce::String, juce::String> expectedFields()
{
    auto fields = entriesOf (everyField);
    for (const auto* notAField : { "Text Code", "Genre Information", "First Track Number", "Last Track Number" })
        fields.erase (notAField);
    return fields;
}

using CDTextEverywhere = CopyDialogFixture;

// A CD whose CD-Text libburn wrote, every field of it, keeps every field on its way through the
// project file, the DDP image, the CUE/WAV export, the PQ sheet, a test CD and a copy of that.
TEST_F (CDTextEverywhere, EveryFieldSurvivesCopyProjectDDPCueWavTestCDAndCopyAgain)
{
    const auto sheet = images.get().getChildFile ("texts.v07t");
    juce::MemoryBlock latin1;
    for (auto c : ("Input Sheet Version = 0.7T\n" + everyField.joinIntoString ("\n") + "\n"))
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
    ASSERT_EQ (cdrskinEntries (libburnPacks).size(),
               expected.size() + 4); // and the text code, genre information, first and last track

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
    auto ddpEntries = cdrskinEntries (ddp.getChildFile ("CDTEXT.BIN"));
    EXPECT_EQ (ddpEntries, cdrskinEntries (libburnPacks));
    CDItem master;
    ASSERT_TRUE (master.importDDP (ddp, cipher.get()));
    DiscFixtures::renumber (master);
    EXPECT_EQ (fieldsOf (master), expected);

    // The CUE/WAV export: its pack file as cdrskin reads it, every text in the sheet, and the sheet
    // accepted with its pack file by libburn's cue reader.
    const auto exported = target.get().getChildFile ("export");
    ASSERT_TRUE (exported.createDirectory());
    ASSERT_TRUE (CueWavExport (master, exported).run());
    EXPECT_EQ (cdrskinEntries (exported.getChildFile (CueWavExport::cdTextName)), cdrskinEntries (libburnPacks));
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

    // The PQ sheet names every field.
    juce::StringArray pqFields;
    for (const auto& field : PQSheet::of (master, {}, "ddp").cdText)
        pqFields.add (field.owner + " " + field.field + ": " + field.text);
    EXPECT_TRUE (pqFields.contains ("Disc Composer: Le Compositeur")) << pqFields.joinIntoString ("\n");
    EXPECT_TRUE (pqFields.contains ("Disc Genre: Jazz"));
    EXPECT_TRUE (pqFields.contains ("Disc Language: French"));
    EXPECT_TRUE (pqFields.contains ("Disc Identification: 4006381333931"));
    EXPECT_TRUE (pqFields.contains ("Track 03 Message: Message Trois"));
    EXPECT_EQ (pqFields.size(), 9 + 18);

    // The test CD on the image recorder: its pack file as cdrskin reads it, its sheet as cd-info does.
    const auto testCD = burnTestCD (master);
    ASSERT_TRUE (testCD.isDirectory());
    EXPECT_EQ (cdrskinEntries (testCD.getChildFile ("TestCD.cdt")), cdrskinEntries (libburnPacks));
    const auto info = DiscImageTools::cdInfo (testCD.getChildFile ("TestCD.cue"));
    for (const auto& line :
         { "Language 0 'French':", "COMPOSER: Le Compositeur", "DISC_ID: 4006381333931", "GENRE_CODE: 14 (Jazz)",
           "SONGWRITER: Auteur Deux", "ARRANGER: Arrangeur Trois", "MESSAGE: Message Un" })
        EXPECT_TRUE (info.contains (line)) << line << "\n" << info;

    // The test CD back in the recorder, copied again.
    ASSERT_TRUE (copyTestCD (testCD));
    EXPECT_EQ (fieldsOf (disc), expected);
}
} // namespace
