/*
 * Checks that a disc saved as a project file and opened again matches the original field by field,
 * and that both export byte-identical DDP sets. Further tests cover source paths kept relative to
 * the project, questions about missing or changed sources, refusal of damaged, foreign or newer
 * files, hand edits, the stage and flags read from older files, and a save that runs out of disk
 * space. The describe helpers turn an item or a whole disc into text, so a failed comparison shows
 * which field differs. ScriptedUserInteraction records the summary of each message or question and
 * replies with answers queued in advance, in the order they were queued.
 */
#include "formats/DDPCipher.h"
#include "formats/ProjectFile.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;
using TestHelpers::TempFolder;

// Every field of an item, one text, for comparisons that name what differs.
// The texts of the CD-Text blocks after the first.
juce::String blockTextsOf (const IndexItem& i)
{
    // Each block adds its own leading "|" to the item's joined fields. An item with no blocks
    // after the first therefore adds nothing.
    juce::String texts;
    for (const auto& block : i.otherBlockTexts)
        texts << "|" << block.title << "/" << block.performer << "/" << block.songwriter << "/" << block.composer << "/"
              << block.arranger << "/" << block.message;
    return texts;
}

// Times are compared as whole frame counts, and sample counts as plain integers. A silent item
// puts an empty text in the path field instead of calling getFullPath.
juce::String describe (const IndexItem& i)
{
    return juce::StringArray { juce::String (i.trackNumber),
                               juce::String (i.indexNumber),
                               juce::String (i.indexOffset),
                               juce::String (i.duration.getTimeInFrames()),
                               juce::String (i.extraSamples),
                               juce::String (i.sourceSamples),
                               juce::String (i.startTime.getTimeInFrames()),
                               juce::String (i.fileOffset.getTimeInFrames()),
                               i.isSilence() ? juce::String() : i.getFullPath(),
                               i.title,
                               i.performer,
                               i.songwriter,
                               i.composer,
                               i.arranger,
                               i.message,
                               i.isrc,
                               i.getFlagsText() }
               .joinIntoString ("|")
           + blockTextsOf (i);
}

// The whole disc, field by field.
juce::StringArray describe (const CDItem& d)
{
    // Starts from the disc-level texts that discTextsOf gives. Every later part goes in as its own
    // entry, so EXPECT_EQ on two arrays points at the first entry that differs.
    auto fields = discTextsOf (d);
    fields.add (d.mcn);
    // Each CD-Text block becomes one "block" entry holding its six texts, identification, genre
    // code and text, language code and character code.
    for (int block = 0; block < d.getCDTextBlockCount(); ++block)
    {
        const auto texts = d.getCDTextBlock (block);
        fields.add ("block " + texts.texts.title + "/" + texts.texts.performer + "/" + texts.texts.songwriter + "/"
                    + texts.texts.composer + "/" + texts.texts.arranger + "/" + texts.texts.message + "/"
                    + texts.identification + "/" + juce::String (texts.genreCode) + "/" + texts.genreText + "/"
                    + juce::String (texts.languageCode) + "/" + juce::String (texts.characterCode));
    }
    // Order and prefix follow the disc's lists: pregap, audio items, data items, then the five
    // markers. An item that moved from one list to another therefore shows up as a difference. The
    // pregap and all five markers are dereferenced, so none of them may be null.
    fields.add ("pregap " + describe (*d.pregapItem));
    for (const auto* item : d.items)
        fields.add ("item " + describe (*item));
    for (const auto* item : d.dataItems)
        fields.add ("data " + describe (*item));
    // The markers are walked in a fixed order: lead-in, audio lead-out, data lead-in, data
    // lead-out, disc end.
    for (const auto* marker : { d.leadIn, d.audioLeadOut, d.dataLeadIn, d.dataLeadOut, d.discEnd })
        fields.add ("marker " + describe (*marker));
    return fields;
}

// sox makes the file from nothing ("-n"): 44100 Hz, two channels, 16 bits, with two sine tones
// lasting the given number of seconds. The format comes from the file name's extension. The tool's
// return value is not checked here.
juce::File soxFlac (const juce::File& folder, const juce::String& name, const juce::String& seconds)
{
    const auto file = folder.getChildFile (name);
    TestHelpers::runTool ({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", file.getFullPathName(), "synth", seconds,
                            "sine", "440", "sine", "660" });
    return file;
}

class ProjectFileTest : public ::testing::Test
{
protected:
    // Resets the intake defaults before each test, because some disc cases change them. The audio
    // folder must exist before makeWav or sox write into it.
    void SetUp() override
    {
        setIntakeDefaults (150, 10);
        audio.createDirectory();
    }

    // Exports the disc and returns every file of the set with its bytes' MD5.
    juce::StringArray exportedSet (CDItem& disc, const juce::String& name)
    {
        // Each set gets its own folder under the temp folder, so two exports can exist side by
        // side. The disc is renumbered before export. Names and MD5 sums are sorted, so the
        // comparison does not depend on the order of the folder listing. Equal arrays mean the two
        // sets have the same files with the same bytes.
        const auto set = folder / name;
        set.createDirectory();
        renumber (disc);
        EXPECT_TRUE (disc.exportDDP (set.getFullPathName(), disc.hasCDText(), cipher.get()));

        juce::StringArray files;
        for (const auto& file : set.findChildFiles (juce::File::findFiles, false))
            files.add (file.getFileName() + " " + md5sum (file));
        files.sort (false);
        return files;
    }

    // Must stay declared before audio and projectFile, because both are initialised from it.
    TempFolder folder;
    juce::File audio = folder / "project/audio";
    juce::File projectFile = folder / "project/album.tavlo";
    // Any message or question the code under test raises lands here. Several tests require that it
    // stays empty.
    ScriptedUserInteraction ui;
    // A single cipher is shared by export, import and the hand-made sets, so sets written and read
    // in one run match.
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
};

// The name labels failures through SCOPED_TRACE. build fills an empty disc; the cipher is only
// needed by the case that writes a plant's DDP set.
struct DiscCase
{
    const char* name;
    std::function<void (CDItem&, const juce::File& audio, const juce::BlowFish&)> build;
};

// Each case builds one kind of disc that the round-trip test saves, reopens and exports.
const DiscCase discCases[] = {
    { "pauses, index points, ISRCs and the MCN",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // Adds a 3.3-second FLAC made by sox to the three-track disc, so a compressed source is
          // saved as well.
          makeThreeTrackDisc (disc, audio);
          addFiles (disc, { soxFlac (audio, "d.flac", "3.3") });
      } },
    { "gapless files that end inside a frame",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // With zero intake defaults the files join without pauses. a.wav is 100 frames and 100
          // samples (58900 = 100 × 588 + 100), and a plus b is 59900 = 101 × 588 + 512 samples. So
          // b and c both start partway into a frame.
          setIntakeDefaults (0, 0);
          addFiles (disc, { makeWav (audio, "a.wav", 58900, 1), makeWav (audio, "b.wav", 1000, 2),
                            makeWav (audio, "c.wav", 58800, 3) });
      } },
    { "a hidden track in the pregap of track 1",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // Without pauses, hidden.wav (300 frames) and one.wav (400 frames) become consecutive
          // items. The first item is made index 0 and the second is renumbered as track 1, which
          // puts the hidden audio in track 1's pregap.
          setIntakeDefaults (0, 0);
          addFiles (disc, { makeWav (audio, "hidden.wav", 588 * 300, 4), makeWav (audio, "one.wav", 588 * 400, 5) });
          disc.items[0]->indexNumber = 0;
          disc.items[1]->trackNumber = 1;
      } },
    { "CD-Text in every field, genre and language",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // Sets every disc and track CD-Text field. The performer holds <, &, and double quotes,
          // and the composer holds a non-ASCII character given as UTF-8, so escaping and encoding
          // must survive the save.
          addFiles (disc, { makeWav (audio, "a.wav", 588 * 300, 1), makeWav (audio, "b.wav", 588 * 300, 2) });
          disc.title = "Album";
          disc.performer = "The <Band> & \"Friends\"";
          disc.songwriter = "Writer";
          disc.composer = juce::CharPointer_UTF8 ("Compos\xc3\xa9");
          disc.arranger = "Arranger";
          disc.message = "Thanks";
          disc.identification = "ID-42";
          disc.genreCode = 7;
          disc.languageCode = 8;
          for (auto* item : disc.items)
          {
              // For example, "1.1" for track 1, index 1, which gives every item distinct texts.
              const auto n = juce::String (item->trackNumber) + "." + juce::String (item->indexNumber);
              item->title = "Title " + n;
              item->performer = "Performer " + n;
              item->songwriter = "Songwriter " + n;
              item->composer = "Composer " + n;
              item->arranger = "Arranger " + n;
              item->message = "Message " + n;
          }
      } },
    { "CD-Text in three blocks, one in ASCII, with genre texts",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // The first block is marked ASCII and carries a genre text. A German block fills every
          // field and has non-ASCII text in its genre text. A French block sets only a language.
          // setTrackTexts gives the first item texts in blocks 1 and 2, and the last item a
          // performer in block 2.
          addFiles (disc, { makeWav (audio, "a.wav", 588 * 300, 1), makeWav (audio, "b.wav", 588 * 300, 2) });
          disc.title = "Album";
          disc.genreCode = 14;
          disc.genreText = "Cool";
          disc.characterCode = CDTextBlock::ascii;
          CDTextBlock german, french;
          german.texts = { "Platte", "Kapelle", "Texter", "Komponist", "Bearbeiter", "Gruss" };
          german.identification = "DE-1";
          german.genreCode = 5;
          german.genreText = juce::CharPointer_UTF8 ("Kammermusik f\xc3\xbcr Streicher");
          german.languageCode = 8;
          french.languageCode = 15;
          disc.otherCDTextBlocks = { german, french };
          CDItem::setTrackTexts (*disc.items[0], 1, { "Eins", {}, {}, {}, {}, "Erste" });
          CDItem::setTrackTexts (*disc.items[0], 2, { "Un", {}, {}, {}, {}, {} });
          CDItem::setTrackTexts (*disc.items.getLast(), 2, { {}, "Trio", {}, {}, {}, {} });
      } },
    { "pre-emphasis and digital copy permitted",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish&)
      {
          // Sets the flags on items 0, 2 and 4 of the items built from three files, so the disc
          // needs at least five items. The last one sets both flags at once.
          addFiles (disc, { makeWav (audio, "a.wav", 588 * 300, 1), makeWav (audio, "b.wav", 588 * 300, 2),
                            makeWav (audio, "c.wav", 588 * 300, 3) });
          disc.items[0]->preEmphasis = true;
          disc.items[2]->copyPermitted = true;
          disc.items[4]->preEmphasis = disc.items[4]->copyPermitted = true;
      } },
    { "a data session read from a plant's DDP image",
      [] (CDItem& disc, const juce::File& audio, const juce::BlowFish& cipher)
      {
          // Writes a DDP set with an ISO data session into audio/plant and imports it. The
          // const_cast exists because importDDP takes a non-const pointer. A failed ASSERT_TRUE
          // only leaves the lambda, and the caller goes on.
          HandMadeSet plant (audio.getChildFile ("plant"), cipher);
          EnhancedCD::describe (plant, EnhancedCD::makeIso (audio.getChildFile ("iso")));
          plant.write();
          ASSERT_TRUE (disc.importDDP (audio.getChildFile ("plant"), const_cast<juce::BlowFish*> (&cipher)));
      } },
};

// For each disc case: save, reopen and compare field by field and state by state, then export both
// discs and compare the files' hashes.
TEST_F (ProjectFileTest, EveryDiscReopensFieldByFieldAndExportsTheSameImage)
{
    for (const auto& discCase : discCases)
    {
        SCOPED_TRACE (discCase.name);
        // Restores the defaults that an earlier case may have zeroed, and empties the audio folder
        // so files from an earlier case cannot mix in.
        setIntakeDefaults (150, 10);
        audio.deleteRecursively();
        audio.createDirectory();

        CDItem original;
        discCase.build (original, audio, *cipher);
        renumber (original);
        // Every state field is given a value other than its default, so each one must really be
        // written and read.
        const ProjectState state { 1, "4711", 2, "a@b.example", true, ProjectStage::testCdBurned };
        ASSERT_TRUE (ProjectFile::save (projectFile, original, state));

        CDItem reopened;
        ProjectState reopenedState;
        ASSERT_TRUE (ProjectFile::open (projectFile, reopened, reopenedState));
        // Comparing the two StringArrays makes a failure print the entries that differ.
        EXPECT_EQ (describe (reopened), describe (original));
        EXPECT_EQ (reopenedState.masterType, 1);
        EXPECT_EQ (reopenedState.jobNumber + "-" + juce::String (reopenedState.serverNumber) + " "
                       + reopenedState.emailAddress,
                   "4711-2 a@b.example");
        EXPECT_TRUE (reopenedState.testCdBurned);
        EXPECT_EQ (reopenedState.stage, ProjectStage::testCdBurned);

        // exportedSet renumbers both discs before exporting. Equal lists mean the reopened disc
        // exports the same bytes as the one it was saved from.
        EXPECT_EQ (exportedSet (reopened, "after"), exportedSet (original, "before"));
        // No warning or question may come up at any step of a round trip.
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
        (folder / "before").deleteRecursively();
        (folder / "after").deleteRecursively();
    }
}

// The source path is stored relative to the project file's folder, as "audio/a.wav". After the
// whole project folder moves, that path still leads to the file, with no question asked.
TEST_F (ProjectFileTest, SourcesAreNamedRelativeToTheProjectAndFoundAgainAfterAMove)
{
    CDItem original;
    addFiles (original, { makeWav (audio, "a.wav", 58900, 1) });
    ASSERT_TRUE (ProjectFile::save (projectFile, original, {}));

    const auto xml = juce::parseXML (projectFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("SOURCES")->getChildElement (0)->getStringAttribute ("path"), "audio/a.wav");

    const auto moved = folder / "moved";
    ASSERT_TRUE ((folder / "project").moveFileTo (moved));

    CDItem reopened;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (moved.getChildFile ("album.tavlo"), reopened, state));
    EXPECT_EQ (reopened.items[0]->getFullPath(), moved.getChildFile ("audio/a.wav").getFullPathName());
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
}

// Opening goes through the sources in order. A missing file triggers a question; a yes leads to a
// file chooser; a no stops the open and leaves the target disc as it was.
TEST_F (ProjectFileTest, AMissingOrChangedSourceIsReportedByNameAndCanBeLocated)
{
    CDItem original;
    addFiles (original, { makeWav (audio, "a.wav", 58900, 1), makeWav (audio, "b.wav", 58900, 2),
                          makeWav (audio, "c.wav", 58900, 3) });
    ASSERT_TRUE (ProjectFile::save (projectFile, original, {}));

    // b.wav is edited; a.wav and c.wav move to another folder together.
    makeWav (audio, "b.wav", 44100, 2);
    const auto elsewhere = folder / "elsewhere";
    elsewhere.createDirectory();
    for (const auto* name : { "a.wav", "c.wav" })
        ASSERT_TRUE (audio.getChildFile (name).moveFileTo (elsewhere.getChildFile (name)));

    const auto missingA = "Warning!: The file a.wav that the project uses was not found in " + audio.getFullPathName()
                          + ".\n\nWould you like to show where the file is now? Otherwise the project stays closed.";
    const auto changedB =
        juce::String ("Warning!: The file b.wav has changed since the project was saved: it now holds "
                      "44100 samples instead of 58900.\n\nWould you like to show where the file is "
                      "now? Otherwise the project stays closed.");

    CDItem current;
    // A disc already loaded in the target. Its description is checked after each failed open to
    // prove the open changed nothing.
    addFiles (current, { makeWav (folder.get(), "current.wav", 588 * 100, 9) });
    const auto before = describe (current);
    ProjectState state;

    // Kept closed at the first question: nothing changes.
    ui.answerOkCancel (false);
    EXPECT_FALSE (ProjectFile::open (projectFile, current, state));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ({ missingA }));
    EXPECT_EQ (describe (current), before);

    // a.wav located: c.wav is then found beside it; b.wav is still asked about, with its own
    // change, and the project stays closed.
    ui.clear();
    // Answers are used in order. Yes to show a.wav, then the chosen file, then no at the question
    // about b.wav. c.wav raises no question because it is looked for in the folder a.wav was
    // located in.
    ui.answerOkCancel (true);
    ui.answerFiles ({ elsewhere.getChildFile ("a.wav") });
    ui.answerOkCancel (false);
    EXPECT_FALSE (ProjectFile::open (projectFile, current, state));
    // "Where is a.wav?: *.wav" is how the file chooser is recorded, with its title and its
    // pattern.
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (missingA, "Where is a.wav?: *.wav", changedB));
    EXPECT_EQ (describe (current), before);

    // With the original of b.wav put beside the others, locating a.wav is all it takes.
    makeWav (elsewhere, "b.wav", 58900, 2);
    ui.clear();
    ui.answerOkCancel (true);
    ui.answerFiles ({ elsewhere.getChildFile ("a.wav") });
    ASSERT_TRUE (ProjectFile::open (projectFile, current, state));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (missingA, "Where is a.wav?: *.wav"));
    for (auto* item : current.items)
    {
        if (! item->isSilence())
        {
            // Every item that reads a file now points at the folder that was located.
            EXPECT_EQ (item->folder, elsewhere.getFullPathName());
        }
    }
    // All scripted answers were used, so no question was skipped.
    EXPECT_EQ (ui.unansweredCount(), 0);
}

// A source is described as the export and the preview read it, by its content: an AIFF-C file (which
// JUCE's AIFF reader takes only by content) by its decoder, a DDP image's audio as raw CD audio of
// four bytes a sample. Changed after the save, either is reported.
TEST_F (ProjectFileTest, EverySourceIsDescribedAsItIsReadAndAChangeIsReported)
{
    struct SourceCase
    {
        const char* name;
        std::function<juce::File (CDItem&)> make; // puts the source on the disc
        // The counts come from a reader other than the code under test, so a miscount on either
        // side shows up.
        std::function<juce::int64 (const juce::File&)> samples; // as an independent reader counts them
        std::function<void (const juce::File&)> change;
    };
    // soxi -s prints the file's length in samples, one per channel pair.
    const auto soxSamples = [] (const juce::File& file)
    {
        juce::String length;
        EXPECT_EQ (TestHelpers::runTool ({ "soxi", "-s", file.getFullPathName() }, &length), 0);
        return length.trim().getLargeIntValue();
    };

    const SourceCase cases[] = {
        { "an AIFF-C file",
          [this] (CDItem& disc)
          {
              // 58901 samples: one past a whole number of frames (58800 = 100 × 588), so a count
              // rounded to frames would differ.
              const auto file = makeSoxFile (audio, "a.aifc", 58901);
              addFiles (disc, { file });
              return file;
          },
          soxSamples,
          [] (const juce::File& file) { makeSoxFile (file.getParentDirectory(), file.getFileName(), 44100); } },
        { "a DDP image's audio",
          [this] (CDItem& disc)
          {
              HandMadeSet studio (audio.getChildFile ("studio"), *cipher);
              // A minimal hand-made DDP set whose PQ records place the lead-in, track 1 and the
              // lead-out at frames 0, 150 and 900.
              studio.id ("DDP 2.00")
                  .image ("IMAGE.DAT", 900)
                  .pqRecord ("00", "00", mmssff (0))
                  .pqRecord ("01", "01", mmssff (150))
                  .pqRecord ("AA", "01", mmssff (900))
                  .write();
              EXPECT_TRUE (disc.importDDP (audio.getChildFile ("studio"), cipher.get()));
              return audio.getChildFile ("studio/IMAGE.DAT");
          },
          [] (const juce::File& file) { return file.getSize() / 4; },
          [] (const juce::File& file) { file.appendData (juce::MemoryBlock (2352, true).getData(), 2352); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui.clear();
        audio.deleteRecursively();
        audio.createDirectory();

        CDItem saved;
        const auto source = c.make (saved);
        renumber (saved);
        ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
        const auto xml = juce::parseXML (projectFile);
        ASSERT_NE (xml, nullptr);
        const auto* element = xml->getChildByName ("SOURCES")->getChildElement (0);
        ASSERT_NE (element, nullptr);
        // Both cases expect 44100 Hz, two channels and 16 bits in the saved attributes.
        const auto samples = c.samples (source);
        EXPECT_EQ (element->getStringAttribute ("samples"), juce::String (samples));
        EXPECT_EQ (element->getStringAttribute ("sampleRate") + " " + element->getStringAttribute ("channels") + " "
                       + element->getStringAttribute ("bitsPerSample"),
                   "44100 2 16");

        // The expected message is built from the reader's count after the change, against the
        // count saved before it.
        c.change (source);
        CDItem reopened;
        ProjectState state;
        ui.answerOkCancel (false);
        EXPECT_FALSE (ProjectFile::open (projectFile, reopened, state));
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray ("Warning!: The file " + source.getFileName()
                                      + " has changed since the project was saved: it now holds "
                                      + juce::String (c.samples (source)) + " samples instead of "
                                      + juce::String (samples)
                                      + ".\n\nWould you like to show where the file is now? Otherwise the project "
                                        "stays closed."));
    }
}

// A FIFO now stands where the WAV was. Opening it for reading would normally wait for a writer, so
// this test would hang unless the open checks the file without reading from it. It is reported as
// a change of format, with 0 Hz.
TEST_F (ProjectFileTest, ASourceThatBecameAPipeIsReportedWithoutWaitingForIt)
{
    CDItem saved;
    addFiles (saved, { makeWav (audio, "a.wav", 58900, 1) });
    ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
    ASSERT_TRUE (audio.getChildFile ("a.wav").deleteFile());
    // mkfifo is a POSIX tool, so this test needs a POSIX system.
    TestHelpers::runTool ({ "mkfifo", audio.getChildFile ("a.wav").getFullPathName() });

    CDItem reopened;
    ProjectState state;
    ui.answerOkCancel (false);
    EXPECT_FALSE (ProjectFile::open (projectFile, reopened, state));
    ASSERT_EQ (ui.getSummaries().size(), 1);
    EXPECT_TRUE (ui.getSummaries()[0].startsWith (
        "Warning!: The file a.wav has changed since the project was saved: its format is now 0 Hz"))
        << ui.getSummaries()[0];
}

// Each refusal writes a file named broken.tavlo and opens it into a loaded disc and a filled
// state. Both must be left as they were, and exactly one message may appear.
TEST_F (ProjectFileTest, ADamagedForeignOrNewerFileIsRefusedAndTheCurrentProjectStays)
{
    CDItem saved;
    addFiles (saved, { makeWav (audio, "a.wav", 58900, 1) });
    ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
    const auto text = projectFile.loadFileAsString();
    // The document after the XML declaration, used to put a DOCTYPE in front of it.
    const auto body = text.fromFirstOccurrenceOf ("?>", false, false);

    // A document type whose file sets the format version: read, the project would open.
    const auto typeFile = folder / "version.dtd";
    // Declares version as "1", so the project would open if the external document type were read.
    typeFile.replaceWithText ("<!ENTITY version \"1\">");

    // Swaps one numeric attribute for an out-of-range code. The EXPECT first checks that the saved
    // value is present, so the replacement really changes the text.
    const auto withCode = [&text] (const juce::String& name, int savedCode, int code)
    {
        const auto attribute = [&name] (int value) { return name + "=\"" + juce::String (value) + "\""; };
        EXPECT_TRUE (text.contains (attribute (savedCode)));
        return text.replace (attribute (savedCode), attribute (code)).toStdString();
    };

    // 27,000,000 frames is 100 hours at CD audio's 75 frames per second. Eighty of these pause
    // items together reach 8000 hours.
    const juce::String hundredHourPause ("<ITEM track=\"1\" index=\"0\" indexOffset=\"0\" startTime=\"0\" "
                                         "duration=\"27000000\" extraSamples=\"0\" fileOffset=\"0\"/>");

    struct Refusal
    {
        const char* name;
        std::string content;
        juce::String message;
    };
    const juce::String damaged ("Error!: The project file broken.tavlo is damaged and cannot be opened.");
    // The pregap element from "<PREGAP" up to and including its first "/>". The refusal below
    // turns it into an open element with a CDTEXT child and a closing tag, which works only if the
    // pregap is written as an empty element.
    const auto pregap = text.fromFirstOccurrenceOf ("<PREGAP", true, false).upToFirstOccurrenceOf ("/>", true, false);
    // Damage caught while parsing or checking gives the generic message. Foreign files, a newer
    // format and a source that is too short get their own messages.
    const Refusal refusals[] = {
        { "truncated", text.substring (0, text.length() / 2).toStdString(), damaged },
        { "a value that is no number", text.replace ("duration=\"", "duration=\"x").toStdString(), damaged },
        { "a stage this program does not know", text.replace ("stage=\"editing\"", "stage=\"approved\"").toStdString(),
          damaged },
        { "a CD-Text block in a character set that cannot be written",
          text.replace ("<DISC ", "<DISC characterSet=\"MS-JIS\" ").toStdString(), damaged },
        { "a track's texts of a block the disc has not",
          text.replace (pregap, pregap.dropLastCharacters (2) + "><CDTEXT block=\"1\" title=\"x\"/></PREGAP>")
              .toStdString(),
          damaged },
        { "a flag that is neither true nor false",
          text.replace ("extraSamples=", "preEmphasis=\"yes\" extraSamples=").toStdString(), damaged },
        { "another program's XML", "<?xml version=\"1.0\"?>\n<playlist><track file=\"a.wav\"/></playlist>\n",
          "Error!: broken.tavlo is not a Tavlo project file." },
        { "JSON", "{ \"tracks\": [ 1, 2 ] }", "Error!: broken.tavlo is not a Tavlo project file." },
        { "pauses longer together than the numbering counts",
          text.replace ("<AUDIO>", "<AUDIO>" + juce::String::repeatedString (hundredHourPause, 80)).toStdString(),
          damaged },
        { "a newer format", text.replace ("formatVersion=\"1\"", "formatVersion=\"2\"").toStdString(),
          "Error!: The project file broken.tavlo was saved by a newer version of Tavlo (project format 2) and cannot "
          "be opened with this one." },
        // Each of these made the XML parser read past the end of the text, run for ever or overflow the stack.
        { "bytes that are not UTF-8", "<TAVLOPROJECT>\xff", damaged },
        { "a character reference cut off", "<TAVLOPROJECT formatVersion=\"&#x", damaged },
        { "a processing instruction amid the text", "<TAVLOPROJECT><?a?>x</TAVLOPROJECT>", damaged },
        { "an entity that names itself",
          "<!DOCTYPE TAVLOPROJECT [<!ENTITY loop \"&loop;\">]><TAVLOPROJECT formatVersion=\"&loop;\"/>", damaged },
        { "a document type in another file",
          ("<!DOCTYPE TAVLOPROJECT SYSTEM \"" + typeFile.getFullPathName() + "\">"
           + body.replace ("formatVersion=\"1\"", "formatVersion=\"&version;\""))
              .toStdString(),
          damaged },
        { "elements nested beyond any project",
          "<TAVLOPROJECT>" + juce::String::repeatedString ("<a>", 300000).toStdString(), damaged },
        // A disc can carry only the codes of the CD-Text tables.
        { "a genre beyond the genre table", withCode ("genre", saved.genreCode, 29), damaged },
        { "a language beyond the language table", withCode ("language", saved.languageCode, 128), damaged },
        // The source holds 58,900 samples: an item must not ask for more from its offset on.
        { "an item asking for more samples than its source holds",
          text.replace ("sourceSamples=\"58900\"", "sourceSamples=\"58901\"").toStdString(),
          "Error!: The project file broken.tavlo cannot be opened: track 1 asks for 58901 samples of a.wav from "
          "sample 0 on, but the file holds 58900." },
        { "an item starting a frame into its source",
          text.replace ("fileOffset=\"0\" source=\"1\"", "fileOffset=\"1\" source=\"1\"").toStdString(),
          "Error!: The project file broken.tavlo cannot be opened: track 1 asks for 58900 samples of a.wav from "
          "sample 588 on, but the file holds 58900." },
    };

    // A non-default loaded disc and state. Comparing them after each refusal shows that a failed
    // open touched neither.
    CDItem current;
    addFiles (current, { makeWav (folder.get(), "current.wav", 588 * 100, 9) });
    current.title = "Current";
    const auto before = describe (current);
    ProjectState state { 0, "77", 1, "c@d.example", false, ProjectStage::editing };

    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.name);
        ui.clear();
        const auto broken = folder / "broken.tavlo";
        // Written as raw bytes, because some contents are deliberately not valid UTF-8.
        broken.replaceWithData (refusal.content.data(), refusal.content.size());
        EXPECT_FALSE (ProjectFile::open (broken, current, state));
        EXPECT_EQ (ui.getSummaries(), juce::StringArray ({ refusal.message }));
        EXPECT_EQ (describe (current), before);
        EXPECT_EQ (state.jobNumber, "77");
    }
}

// Edits a person might make by hand: a UTF-8 byte order mark, comments with LF line ends, and a
// single-quoted attribute. Each must open to the disc as saved, including the escaped & and < in
// the title.
TEST_F (ProjectFileTest, AHandEditedFileOpensAsSaved)
{
    CDItem saved;
    addFiles (saved, { makeWav (audio, "a.wav", 58900, 1) });
    saved.title = "Album & <Friends>";
    ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
    const auto text = projectFile.loadFileAsString();

    const std::pair<const char*, std::string> edits[] = {
        { "a byte order mark", "\xef\xbb\xbf" + text.toStdString() },
        { "comments and line feeds",
          text.replace ("<AUDIO>", "<AUDIO><!-- tracks -->").replace ("\r\n", "\n").toStdString() + "<!-- end -->\n" },
        { "single quotes", text.replace ("mcn=\"\"", "mcn=''").toStdString() },
    };

    // Each edit replaces the project file, so they are tested one at a time against the same saved
    // text.
    for (const auto& [name, content] : edits)
    {
        SCOPED_TRACE (name);
        projectFile.replaceWithData (content.data(), content.size());
        CDItem reopened;
        ProjectState state;
        ASSERT_TRUE (ProjectFile::open (projectFile, reopened, state));
        EXPECT_EQ (describe (reopened), describe (saved));
    }
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
}

// The stage as the file keeps it, and as an older file without it tells it by its flags: a finished
// master is temporary, so it is kept as editing; a studio's image was always locked.
TEST_F (ProjectFileTest, TheStageIsKeptAndOlderFilesTellItByTheirFlags)
{
    CDItem saved;
    addFiles (saved, { makeWav (audio, "a.wav", 58900, 1) });

    struct StageCase
    {
        int masterType;
        bool testCd;
        ProjectStage stage;
        const char* written; // MASTER's attributes as written
        ProjectStage reopened;
    };
    // In the written text, locked is true when a test CD was burned, when the stage is delivered,
    // or when the master type is 2.
    const StageCase cases[] = {
        { 0, false, ProjectStage::editing, "testCdBurned=\"false\" locked=\"false\" stage=\"editing\"",
          ProjectStage::editing },
        { 0, false, ProjectStage::finished, "testCdBurned=\"false\" locked=\"false\" stage=\"editing\"",
          ProjectStage::editing },
        { 1, true, ProjectStage::testCdBurned, "testCdBurned=\"true\" locked=\"true\" stage=\"testcd\"",
          ProjectStage::testCdBurned },
        { 0, false, ProjectStage::delivered, "testCdBurned=\"false\" locked=\"true\" stage=\"delivered\"",
          ProjectStage::delivered },
        { 0, true, ProjectStage::delivered, "testCdBurned=\"true\" locked=\"true\" stage=\"delivered\"",
          ProjectStage::delivered },
        { 2, false, ProjectStage::editing, "testCdBurned=\"false\" locked=\"true\" stage=\"editing\"",
          ProjectStage::editing },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.written) + " type " + juce::String (c.masterType));
        ASSERT_TRUE (ProjectFile::save (projectFile, saved, { c.masterType, {}, 0, {}, c.testCd, c.stage }));
        EXPECT_TRUE (projectFile.loadFileAsString().contains (c.written));
        CDItem reopened;
        ProjectState state;
        ASSERT_TRUE (ProjectFile::open (projectFile, reopened, state));
        EXPECT_EQ (state.stage, c.reopened);
    }

    // A file of an older version: MASTER without a stage.
    struct OlderCase
    {
        const char* type;
        const char* flags;
        ProjectStage stage;
    };
    const OlderCase older[] = {
        { "files", "testCdBurned=\"false\" locked=\"false\"", ProjectStage::editing },
        { "files", "testCdBurned=\"true\" locked=\"true\"", ProjectStage::testCdBurned },
        { "cd", "testCdBurned=\"false\" locked=\"true\"", ProjectStage::delivered },
        { "ddp", "testCdBurned=\"false\" locked=\"true\"", ProjectStage::editing },
        { "ddp", "testCdBurned=\"true\" locked=\"true\"", ProjectStage::testCdBurned },
    };
    for (const auto& c : older)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.flags);
        // Each older case starts from a fresh default save, whose MASTER has type "files" and both
        // flags false. The type, flags and stage attribute are then replaced by the case's type
        // and flags, without a stage.
        ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
        projectFile.replaceWithText (projectFile.loadFileAsString().replace (
            "type=\"files\" testCdBurned=\"false\" locked=\"false\" stage=\"editing\"",
            "type=\"" + juce::String (c.type) + "\" " + c.flags));
        CDItem reopened;
        ProjectState state;
        ASSERT_TRUE (ProjectFile::open (projectFile, reopened, state));
        // Without a stage, the stage is worked out from the type and flags: testCdBurned gives
        // testCdBurned, a locked "cd" gives delivered, and a locked "ddp" alone stays editing.
        EXPECT_EQ (state.stage, c.stage);
    }
}

// Files written before the control flags existed have no such attributes: the flags are off.
TEST_F (ProjectFileTest, ControlFlagsThatAreAbsentAreOff)
{
    CDItem saved;
    addFiles (saved, { makeWav (audio, "a.wav", 58900, 1) });
    // Both flags are set so the save writes both attributes. The check below confirms their exact
    // written form before it is removed.
    saved.items[0]->preEmphasis = saved.items[0]->copyPermitted = true;
    ASSERT_TRUE (ProjectFile::save (projectFile, saved, {}));
    const auto text = projectFile.loadFileAsString();
    ASSERT_TRUE (text.contains (" preEmphasis=\"true\" copyPermitted=\"true\"")) << text;
    projectFile.replaceWithText (text.replace (" preEmphasis=\"true\" copyPermitted=\"true\"", ""));

    CDItem reopened;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (projectFile, reopened, state));
    // The expected disc has both flags off, matching a file without the attributes.
    saved.items[0]->preEmphasis = saved.items[0]->copyPermitted = false;
    EXPECT_EQ (describe (reopened), describe (saved));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
}

TEST_F (ProjectFileTest, AFullDiskDuringASaveLeavesTheOldFileWhole)
{
    // The tests need a small mounted file system. Where the machine does not allow that, the test
    // is skipped and not failed.
    TestHelpers::SmallDisk disk (folder / "small", 64);
    if (! disk.mounted)
        GTEST_SKIP() << "this machine does not let the tests mount a small file system";

    CDItem disc;
    addFiles (disc, { makeWav (audio, "a.wav", 58900, 1) });
    const auto target = disk.folder.getChildFile ("album.tavlo");
    // The first save fits on the disk and gives the old bytes that must survive.
    ASSERT_TRUE (ProjectFile::save (target, disc, {}));
    const auto oldBytes = md5sum (target);

    // Far more text than the disk holds.
    for (auto* item : disc.items)
        item->message = juce::String::repeatedString ("x", 160);
    for (int i = 0; i < 500; ++i)
        disc.items.add (disc.createItem (*disc.items.getLast()));

    // The failed save reports one error that names the target and says the earlier file is
    // unchanged.
    EXPECT_FALSE (ProjectFile::save (target, disc, {}));
    ASSERT_EQ (ui.getSummaries().size(), 1);
    EXPECT_TRUE (ui.getSummaries()[0].startsWith ("Error!: The project could not be saved as "
                                                  + target.getFullPathName() + ".\n\n"));
    EXPECT_TRUE (ui.getSummaries()[0].endsWith ("\n\nA file that was there before is unchanged."));
    // The old file keeps its exact bytes.
    EXPECT_EQ (md5sum (target), oldBytes);
    // Only one visible file is left in the folder.
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // No file whose name begins with a dot is left behind either.
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
} // namespace
