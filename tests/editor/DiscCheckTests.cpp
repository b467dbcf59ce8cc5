/*
 * Drives DiscCheck::check over discs built row by row and reads back, through a scripted
 * interaction, the errors and questions it raises. Each check first renumbers the disc, so track
 * numbers such as the data track's 100 are set before the rules read them. The result is 0 for a
 * refusal, 1 for a silent pass, and one more for each kind of question answered Yes. Answers must
 * be queued with answerOkCancel before check() runs, in the order the questions come. Summaries
 * read "title: text", so an untitled question shows as ": ...".
 */
#include "editor/DiscCheck.h"
#include "editor/DiscNumbering.h"

#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Tail of the ISRC format question. A row case whose message is empty expects ": Track 1" followed
// by this text.
const juce::String isrcFormatQuestion =
    " has an ISRC code with an invalid format. Use CCXXXYYNNNNN, where CC is the 2-character country code (uppercase), XXX is the alphanumeric registrant code (uppercase), YY are the last two digits of the year and NNNNN is a unique 5-digit number\n\nIgnore?";

// Holds one disc, the scripted interaction, and a count of how often check asks for the MCN check
// digit to be marked in its field.
class DiscCheckTest : public ::testing::Test
{
public:
    // Appends a row with the given track number, index number and length in frames. The returned
    // item lets a case set its title, ISRC or source file.
    IndexItem* add (int track, int index, int frames) { return DiscFixtures::addRow (disc, track, index, frames); }

    // Tracks of one index-1 item each, track 1 after the pregap.
    void addTracks (int count, int frames = 300)
    {
        for (int t = 1; t <= count; ++t)
            add (t, 1, frames);
    }

    int check()
    {
        // Renumbering first sets each row's track number from the order of the rows, and the rules
        // and messages read those numbers.
        DiscNumbering::renumber (disc);
        // The callback is how a wrong MCN check digit gets marked in the field; here it only
        // counts the calls.
        return DiscCheck::check (disc, ui, [this] { ++checkDigitMarks; });
    }

    CDItem disc;
    ScriptedUserInteraction ui;
    int checkDigitMarks = 0;
};

TEST_F (DiscCheckTest, AnEmptyProjectIsAnError)
{
    // With no rows the check refuses at once, with the plain error and no question.
    EXPECT_EQ (check(), 0);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Empty project."));
}

TEST_F (DiscCheckTest, AWellFormedDiscPassesSilently)
{
    addTracks (3);
    EXPECT_EQ (check(), 1);
    // No interaction of any kind is recorded, not just no summaries.
    EXPECT_TRUE (ui.getCalls().empty());
}

TEST_F (DiscCheckTest, EightyMinutesEndExactlyAtFrame360000)
{
    // At 75 frames a second, 80 minutes are 360000 frames. Taking off the 150-frame pregap puts
    // the end of the disc exactly at frame 360000, which still passes.
    add (1, 1, 360000 - 150);
    EXPECT_EQ (check(), 1);

    // One frame more crosses the limit. The 80-minute question comes untitled, with Yes and No,
    // and Yes makes the result 2.
    disc.items[0]->duration += CDDuration (1);
    ui.answerOkCancel (true);
    EXPECT_EQ (check(), 2);
    const auto question = ui.getCalls()[0];
    EXPECT_EQ (question.kind, "question");
    EXPECT_EQ (question.icon, MessageIcon::question);
    EXPECT_EQ (question.title, "");
    EXPECT_EQ (question.text, "Maximum length is 80 minutes!\n\nIgnore?");
    EXPECT_EQ (question.buttons, juce::StringArray ({ "Yes", "No" }));

    // No refuses the disc, so the result is 0.
    ui.answerOkCancel (false);
    EXPECT_EQ (check(), 0);
}

// PQ times count minutes in two digits: a disc whose lead-out would start at 100:00:00 is refused
// plainly, before the 80-minute question.
TEST_F (DiscCheckTest, ADiscEndsAt99_59_74AtTheLatest)
{
    // 99:59:74 is 99 x 60 x 75 + 59 x 75 + 74 = 449999 frames. With the pregap the disc ends
    // exactly there, so only the 80-minute question comes.
    add (1, 1, 449999 - 150);
    ui.answerOkCancel (true);
    EXPECT_EQ (check(), 2);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (": Maximum length is 80 minutes!\n\nIgnore?"));

    ui.clear();
    // One frame more gives 450000 frames, which is 100:00:00. That is a plain error and no
    // question is asked.
    disc.items[0]->duration += CDDuration (1);
    EXPECT_EQ (check(), 0);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: The disc is 100:00:00 long, but a CD can hold at most "
                                                     "99:59:74. Please remove tracks or shorten pauses."));
}

TEST_F (DiscCheckTest, NinetyNineAudioTracksPassEvenWithADataTrack)
{
    // 99 audio tracks, then a data track made of an index-0 item and an index-1 item, held apart
    // in dataItems.
    addTracks (99);
    for (auto [index, frames] : { std::pair { 0, 150 }, { 1, 3000 } })
    {
        IndexItem data;
        data.indexNumber = index;
        data.duration = CDDuration (frames);
        disc.dataItems.add (disc.createItem (data));
    }
    // The data track takes number 100 and does not count against the 99-track limit.
    EXPECT_EQ (check(), 1) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (disc.dataItems[0]->trackNumber, 100);

    // A hundredth audio track is an error, named in the last summary.
    add (100, 1, 300);
    EXPECT_EQ (check(), 0);
    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Error!: Maximum number of tracks is 99.");
}

// One MCN, the answer queued for its question, and the value check must return.
struct McnCase
{
    const char* mcn;
    bool answer;
    const char* question; // empty: no question
    int result;
};

class McnCheck : public DiscCheckTest, public ::testing::WithParamInterface<McnCase>
{
};

TEST_P (McnCheck, AsksAboutMalformedNumbersAndWrongCheckDigits)
{
    const auto& c = GetParam();
    addTracks (1);
    disc.mcn = c.mcn;
    // An answer is queued only when a question is expected.
    if (juce::String (c.question).isNotEmpty())
        ui.answerOkCancel (c.answer);

    EXPECT_EQ (check(), c.result);
    const auto questions = ui.getCalls ("question");
    if (juce::String (c.question).isEmpty())
    {
        EXPECT_TRUE (questions.empty());
        return;
    }

    // A wrong check digit is never asked about after a malformed number.
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].text, c.question);
}

// The check digit follows EAN-13: weights 1 and 3 alternate over the first twelve digits, and the
// last digit brings the sum up to a multiple of 10. For 1234567890123 the sum is 92, so the digit
// is 8. In 000000000001x the 1 weighs 3, so the digit is 7. Twelve digits, a hyphen or a letter
// make the number malformed.
INSTANTIATE_TEST_SUITE_P (
    Numbers, McnCheck,
    ::testing::Values (
        McnCase { "", false, "", 1 }, McnCase { "0000000000000", false, "", 1 },
        McnCase { "0000000000017", false, "", 1 },
        McnCase { "000000000001", true, "MCN should be a 13 digit number!\n\nIgnore?", 2 },
        McnCase { "00000000000-17", true, "MCN should be a 13 digit number!\n\nIgnore?", 2 },
        McnCase { "000000000001A", false, "MCN should be a 13 digit number!\n\nIgnore?", 0 },
        McnCase { "0000000000010", true,
                  "Invalid MCN checksum digit found at position 13!\n\nFound: 0\nCorrect value: 7\n\nIgnore?", 2 },
        McnCase { "1234567890123", false,
                  "Invalid MCN checksum digit found at position 13!\n\nFound: 3\nCorrect value: 8\n\nIgnore?", 0 }),
    [] (const ::testing::TestParamInfo<McnCase>& param) { return "case" + std::to_string (param.index); });

TEST_F (DiscCheckTest, AWrongCheckDigitIsMarkedInTheField)
{
    addTracks (1);
    disc.mcn = "0000000000010";
    // The question is answered No, and the field is still marked once.
    ui.answerOkCancel (false);
    check();
    EXPECT_EQ (checkDigitMarks, 1);
}

// A named disc builder with the first message it should produce. "too long" marks a message
// compared by its start only, and an empty message means the ISRC format question on track 1.
struct RowCase
{
    const char* name;
    std::function<void (DiscCheckTest&, CDItem&)> build;
    const char* message; // the first message: an error, or a question answered "No"
};

class RowRules : public DiscCheckTest, public ::testing::WithParamInterface<int>
{
};

// Built anew on each call, both for the tests and for the instantiation's names.
std::vector<RowCase> rowCases()
{
    return {
        { "a track without index 1",
          [] (DiscCheckTest& t, CDItem&)
          {
              t.addTracks (1);
              // Track 2 starts at index 0 and never reaches index 1.
              t.add (2, 0, 400);
          },
          "Error!: Track 2 has no index point 1." },
        { "100 rows in a track",
          [] (DiscCheckTest& t, CDItem&)
          {
              t.addTracks (1);
              // Index 0 plus indexes 1 to 99 make 100 rows in track 2.
              t.add (2, 0, 10);
              for (int i = 1; i <= 99; ++i)
                  t.add (2, i, 10);
          },
          "Error!: Track 2 has more than 99 indexes." },
        { "299 frames",
          [] (DiscCheckTest& t, CDItem&)
          {
              t.addTracks (1);
              // 299 frames is one frame short of 4 seconds at 75 frames a second.
              t.add (2, 1, 299);
          },
          "Error!: Track 2 is shorter than 4 seconds." },
        { "CD-Text on index 2",
          [] (DiscCheckTest& t, CDItem&)
          {
              t.addTracks (1);
              t.add (1, 2, 300)->title = "x";
          },
          ": Track 1 has CD Text data on an index point other than 1!\n\nIgnore?" },
        { "zero-length index point",
          [] (DiscCheckTest& t, CDItem&)
          {
              t.addTracks (1);
              t.add (1, 2, 0);
          },
          ": Track 1 has an index point with a length of 0 seconds!\n\nIgnore?" },
        { "ISRC on track 1's index 1", [] (DiscCheckTest& t, CDItem&) { t.add (1, 1, 300)->isrc = "USS1Z9900001"; },
          "Warning!: Track 1 has an ISRC code on an index point other than the first!\n\nIgnore?\n\n" },
        { "lower-case ISRC",
          [] (DiscCheckTest& t, CDItem& d)
          {
              t.addTracks (1);
              // The pregap item holds track 1's ISRC, so the format question names track 1.
              d.pregapItem->isrc = "uss1z9900001";
          },
          "" },
        { "11-character ISRC",
          [] (DiscCheckTest& t, CDItem& d)
          {
              t.addTracks (1);
              // Eleven characters, one short of the CCXXXYYNNNNN form.
              d.pregapItem->isrc = "USS1Z990001";
          },
          "" },
        { "missing source file",
          [] (DiscCheckTest& t, CDItem&)
          {
              auto* item = t.add (1, 1, 300);
              item->folder = "/nonexistent";
              item->fileName = "gone.wav";
          },
          "Error!: File /nonexistent/gone.wav does not exist." },
        { "euro sign in a track title",
          [] (DiscCheckTest& t, CDItem&)
          { t.add (1, 1, 300)->title = juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")); },
          "Error!: Track 1 has non ISO 8859-1 character(s) in CD text." },
        { "control character in the disc performer",
          [] (DiscCheckTest& t, CDItem& d)
          {
              t.addTracks (1);
              // A tab is a control character and is refused in CD-Text.
              d.performer = "a\tb";
          },
          "Error!: Disc has non ISO 8859-1 character(s) in CD text." },
        { "CD-Text too long for one block",
          [] (DiscCheckTest& t, CDItem&)
          {
              // 30 titles of 120 characters each are too much CD-Text. The size of the overrun is
              // not pinned down, so only the start of the message is compared.
              t.addTracks (30);
              for (auto* item : t.disc.items)
                  item->title = juce::String::repeatedString ("x", 120);
          },
          "too long" },
    };
}

TEST_P (RowRules, StopAtTheFirstProblem)
{
    const auto cases = rowCases();
    const auto& c = cases[(size_t) GetParam()];
    c.build (*this, disc);

    juce::String expected (c.message);
    // An empty message means the ISRC format question on track 1.
    if (expected.isEmpty())
        expected = ": Track 1" + isrcFormatQuestion;

    // Questions and warnings are answered No, so each case ends at its first message, which must
    // be the only summary.
    if (expected.startsWith (": ") || expected.startsWith ("Warning!"))
        ui.answerOkCancel (false);

    EXPECT_EQ (check(), 0);
    const auto summaries = ui.getSummaries();
    ASSERT_EQ (summaries.size(), 1) << summaries.joinIntoString ("\n");
    if (expected == "too long")
        EXPECT_TRUE (summaries[0].startsWith ("Error!: The CD-Text is too long by ")) << summaries[0];
    else
        EXPECT_EQ (summaries[0], expected);
}

// Names keep only letters and digits, since a test name may hold nothing else.
INSTANTIATE_TEST_SUITE_P (Cases, RowRules, ::testing::Range (0, (int) rowCases().size()),
                          [] (const ::testing::TestParamInfo<int>& param)
                          {
                              return juce::String (rowCases()[(size_t) param.param].name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });

// Each block holds its texts to its own character set, by the format's definition: ASCII is codes 32
// to 126, ISO 8859-1 adds 160 to 255. Block 0 keeps its message; later blocks are named. The window's
// cells mark exactly the texts the check refuses.
enum class Field
{
    trackTitle,
    discPerformer,
    identification,
    genreText
};

struct CharacterCase
{
    const char* name;
    int block; // 0, or 2 behind a clean German block 1
    // Either CDTextBlock::ascii or CDTextBlock::iso8859_1.
    int characterCode;
    // Which text of the block receives the case's UTF-8 text.
    Field field;
    const char* utf8;
    const char* message; // empty: the disc passes
};

// Prints only the case name, so failing parameters stay readable.
void PrintTo (const CharacterCase& c, std::ostream* out) { *out << c.name; }

class CharacterSets : public DiscCheckTest, public ::testing::WithParamInterface<CharacterCase>
{
};

TEST_P (CharacterSets, EveryBlockHoldsItsTextsToItsOwnCharacterSet)
{
    const auto& c = GetParam();
    const auto text = juce::String::fromUTF8 (c.utf8);
    addTracks (1);

    // Blocks 1 and 2 exist. Block 1 gets a title the check accepts, so any message about block 2
    // comes from the case alone.
    disc.otherCDTextBlocks.resize (2);
    disc.otherCDTextBlocks[0].languageCode = 0x08;
    disc.otherCDTextBlocks[0].texts.title = juce::String::fromUTF8 ("Stra\xc3\x9f"
                                                                    "e");
    disc.otherCDTextBlocks[1].languageCode = 0x0f;

    // auto makes a copy of the block. The case edits the copy, writes it back with setCDTextBlock,
    // and uses the same copy later to ask problemWith for the window's mark.
    auto block = disc.getCDTextBlock (c.block);
    block.characterCode = c.characterCode;
    if (c.field == Field::discPerformer)
        block.texts.performer = text;
    else if (c.field == Field::identification)
        block.identification = text;
    else if (c.field == Field::genreText)
        block.genreText = text;
    disc.setCDTextBlock (c.block, block);

    if (c.field == Field::trackTitle)
    {
        // Track titles for each block live on the track's item and are read and written through
        // getTrackTexts and setTrackTexts.
        auto trackTexts = CDItem::getTrackTexts (*disc.items[0], c.block);
        trackTexts.title = text;
        CDItem::setTrackTexts (*disc.items[0], c.block, trackTexts);
    }

    const juce::String expected (c.message);
    EXPECT_EQ (check(), expected.isEmpty() ? 1 : 0);
    EXPECT_EQ (ui.getSummaries(), expected.isEmpty() ? juce::StringArray() : juce::StringArray (expected));
    // The window marks a text exactly when check refuses it, so problemWith is empty only for the
    // passing cases.
    EXPECT_EQ (block.problemWith (text).isEmpty(), expected.isEmpty()) << "the window's mark";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, CharacterSets,
    ::testing::Values (CharacterCase { "Latin1Block0Valid", 0, CDTextBlock::iso8859_1, Field::trackTitle,
                                       "Caf\xc3\xa9 \xc3\xbf\xc2\xa0~", "" },
                       CharacterCase { "Latin1Block0C1Control", 0, CDTextBlock::iso8859_1, Field::trackTitle,
                                       "\xc2\x9f", "Error!: Track 1 has non ISO 8859-1 character(s) in CD text." },
                       CharacterCase { "AsciiBlock0Accent", 0, CDTextBlock::ascii, Field::trackTitle, "Caf\xc3\xa9",
                                       "Error!: Track 1 has non ASCII character(s) in CD text." },
                       CharacterCase { "AsciiBlock0Valid", 0, CDTextBlock::ascii, Field::discPerformer, " ~ plain",
                                       "" },
                       CharacterCase { "AsciiBlock0Identification", 0, CDTextBlock::ascii, Field::identification,
                                       "\xc2\xa0", "Error!: Disc has non ASCII character(s) in CD text." },
                       CharacterCase { "Latin1Block2Valid", 2, CDTextBlock::iso8859_1, Field::trackTitle,
                                       "Stra\xc3\x9f"
                                       "e \xc3\xbf",
                                       "" },
                       CharacterCase { "Latin1Block2Euro", 2, CDTextBlock::iso8859_1, Field::trackTitle, "\xe2\x82\xac",
                                       "Error!: Track 1 has non ISO 8859-1 character(s) in CD text block 2 (French)." },
                       CharacterCase { "Latin1Block2GenreText", 2, CDTextBlock::iso8859_1, Field::genreText, "\xc4\x80",
                                       "Error!: Disc has non ISO 8859-1 character(s) in CD text block 2 (French)." },
                       CharacterCase { "AsciiBlock2Accent", 2, CDTextBlock::ascii, Field::trackTitle, "Caf\xc3\xa9",
                                       "Error!: Track 1 has non ASCII character(s) in CD text block 2 (French)." },
                       CharacterCase { "AsciiBlock2Delete", 2, CDTextBlock::ascii, Field::discPerformer, "a\x7f",
                                       "Error!: Disc has non ASCII character(s) in CD text block 2 (French)." },
                       CharacterCase { "AsciiBlock2Valid", 2, CDTextBlock::ascii, Field::identification, "~", "" }),
    [] (const ::testing::TestParamInfo<CharacterCase>& param) { return std::string (param.param.name); });

TEST_F (DiscCheckTest, TrackOnesPregapCountsTowardsItsFourSeconds)
{
    // Track 1's index-1 item of 150 frames plus the 150-frame pregap make the 300 frames of four
    // seconds.
    add (1, 1, 150);
    add (2, 1, 300);
    EXPECT_EQ (check(), 1);
}

TEST_F (DiscCheckTest, EachKindOfQuestionIsAskedOnceAndAcceptedKindsAreCounted)
{
    addTracks (1);
    add (1, 2, 0); // zero length
    add (2, 1, 300);
    add (2, 2, 0); // zero length again: no second question
    // items[3] is track 2's index 2.
    disc.items[3]->title = "on index 2";

    ui.answerOkCancel (true);
    ui.answerOkCancel (true);
    // The two zero-length rows raise one question, and the CD-Text on track 2's index 2 is a
    // second kind of question. Two Yes answers give 1 + 2 = 3.
    EXPECT_EQ (check(), 3);
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ({ ": Track 1 has an index point with a length of 0 seconds!\n\nIgnore?",
                                    ": Track 2 has CD Text data on an index point other than 1!\n\nIgnore?" }));

    // The next check starts afresh.
    ui.clear();
    // Questions are asked again on the next check, so a No now refuses.
    ui.answerOkCancel (false);
    EXPECT_EQ (check(), 0);
}

TEST_F (DiscCheckTest, AnIsrcOnThePregapItemIsWhereTrackOnesBelongs)
{
    addTracks (2);
    // The pregap item holds track 1's ISRC, so a code there raises no warning about an index other
    // than the first.
    disc.pregapItem->isrc = "USS1Z9900001";
    disc.items[1]->isrc = "USS1Z9900002";
    EXPECT_EQ (check(), 1);
}

TEST_F (DiscCheckTest, CDTextWithoutALanguageBecomesEnglish)
{
    addTracks (1);
    // Without any CD-Text the language code stays 0; once the disc has a title, check sets it to
    // 9.
    disc.languageCode = 0;
    EXPECT_EQ (check(), 1);
    EXPECT_EQ (disc.languageCode, 0);

    disc.title = "Album";
    EXPECT_EQ (check(), 1);
    EXPECT_EQ (disc.languageCode, 9);

    disc.title = {};
    disc.languageCode = 0;
    // A genre code alone also counts as CD-Text.
    disc.genreCode = 3;
    check();
    EXPECT_EQ (disc.languageCode, 9);
}
} // namespace
