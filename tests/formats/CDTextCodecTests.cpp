/*
 * Tests the CD-Text pack codec through CDItem's export and import: written files are checked pack
 * by pack and byte by byte, and hand-built, damaged or cut-short files are fed to the reader.
 * Small helpers turn hex text, strings and files into byte vectors and cut a file into 18-byte
 * packs. PackFileBuilder lays out packs with running sequence numbers and sealed CRCs, the way
 * another encoder might. The CDTextCodec fixture owns one disc, one scratch file and a scripted
 * user interaction whose recorded summaries show each error or warning the codec raised.
 * LibburnPackFiles adds round trips through an external libburn tool in both directions.
 */
#include "disc/CDItem.h"
#include "formats/CDTextCodec.h"
#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
using Bytes = std::vector<std::uint8_t>;
namespace PackType = CDText::PackType;

// Pack length as a size_t for index arithmetic; a one-track file of five packs and a closing byte
// is 91 bytes, which makes it 18.
constexpr auto packSize = (std::size_t) CDText::packSize;

// Each token between spaces or newlines is read as one hex byte and truncated to 8 bits; empty
// tokens from doubled separators or a trailing newline are skipped.
Bytes fromHex (const char* hex)
{
    Bytes bytes;
    for (const auto& token : juce::StringArray::fromTokens (hex, " \n", ""))
        if (token.isNotEmpty())
            bytes.push_back ((std::uint8_t) token.getHexValue32());
    return bytes;
}

// Copies the file's bytes into a vector so whole files and packs can be compared with ==.
Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* begin = static_cast<const std::uint8_t*> (data.getData());
    return Bytes (begin, begin + data.getSize());
}

// Deleting first matters: appendData alone would add to an older file's bytes instead of replacing
// them.
void writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.deleteFile();
    file.create();
    file.appendData (bytes.data(), bytes.size());
}

// A file that exists but cannot be opened for reading; none where the tests may read everything.
juce::File unreadableFile (const TestHelpers::TempFolder& temp)
{
    // Removing every permission is enough for an ordinary user; the open is then tried to see
    // whether it really fails, which it does not with root's rights.
    const auto locked = temp / "LOCKED.BIN";
    locked.replaceWithText ("locked");
    chmod (locked.getFullPathName().toRawUTF8(), 0);
    if (! juce::FileInputStream (locked).openedOk())
        return locked;

    // With root's rights, a write-only kernel attribute still refuses to be read.
    const juce::File writeOnly ("/sys/bus/pci/rescan");
    if (writeOnly.existsAsFile() && ! juce::FileInputStream (writeOnly).openedOk())
        return writeOnly;

    // An empty File tells the caller to skip the test.
    return {};
}

// Strings as a pack file carries them: each followed by its terminator.
Bytes strings (std::initializer_list<const char*> texts)
{
    // For example {"Ab", ""} gives 'A', 'b', 0, 0: an empty string still takes one terminator
    // byte.
    Bytes bytes;
    for (const auto* text : texts)
    {
        bytes.insert (bytes.end(), text, text + std::strlen (text));
        bytes.push_back (0);
    }
    return bytes;
}

// Each character is truncated to its low 8 bits, so code points up to 0xFF come out as their ISO
// 8859-1 byte; the sheet handed to libburn is written this way.
Bytes latin1 (const juce::String& text)
{
    Bytes bytes;
    for (auto c : text)
        bytes.push_back ((std::uint8_t) c);
    return bytes;
}

// The packs of a file, without the closing byte.
std::vector<CDText::Pack> packsOf (const Bytes& file)
{
    // Only whole packs: the loop stops once fewer than packSize bytes remain, so a 91-byte file
    // yields five packs, and the closing byte or a truncated last pack is dropped.
    std::vector<CDText::Pack> packs;
    for (std::size_t start = 0; start + packSize <= file.size(); start += packSize)
    {
        CDText::Pack pack {};
        std::copy_n (file.begin() + (std::ptrdiff_t) start, packSize, pack.begin());
        packs.push_back (pack);
    }
    return packs;
}

// Packs whose first header byte equals type, in file order.
std::vector<CDText::Pack> packsOfType (const Bytes& file, std::uint8_t type)
{
    std::vector<CDText::Pack> found;
    for (const auto& pack : packsOf (file))
        if (pack[0] == type)
            found.push_back (pack);
    return found;
}

// The twelve text bytes between the four-byte header and the two CRC bytes.
Bytes dataOf (const CDText::Pack& pack) { return Bytes (pack.begin() + 4, pack.begin() + 16); }

// Rounds up to whole packs of twelve data bytes with zero fill: 5 bytes become 12, 13 become 24,
// and 0 stays 0.
Bytes padded (Bytes bytes)
{
    bytes.resize ((bytes.size() + 11) / 12 * 12, 0);
    return bytes;
}

// Builds pack files the way other encoders might lay them out.
class PackFileBuilder
{
public:
    // Cuts data into packs of one type, each with the given header bytes 1 and 3.
    PackFileBuilder& packs (std::uint8_t type, std::uint8_t track, const Bytes& data, std::uint8_t byte3 = 0)
    {
        // Every pack of one call shares the same track byte and byte 3, unlike the writer, which
        // gives each pack the track and position of its first character.
        const auto all = padded (data);
        for (std::size_t start = 0; start < all.size(); start += 12)
        {
            CDText::Pack pack {};
            pack[0] = type;
            pack[1] = track;
            // The sequence number runs on across all calls on one builder, as it does across a
            // whole file, and wraps after 255 as a uint8_t.
            pack[2] = sequence++;
            pack[3] = byte3;
            std::copy_n (all.begin() + (std::ptrdiff_t) start, 12, pack.begin() + 4);
            // sealPack fills the two CRC bytes, so spoilCRCs can later damage exactly those.
            CDText::sealPack (pack);
            bytes.insert (bytes.end(), pack.begin(), pack.end());
        }
        return *this;
    }

    PackFileBuilder& sizeInformation (std::uint8_t characterCode, std::uint8_t language = 9, std::uint8_t block = 0)
    {
        // A 36-byte size block cut into three packs. Byte 0 is the character code and bytes 1 and
        // 2 the first and last track, here 1 and 99; the pack counts per type start at byte 4, so
        // byte 19 counts type 0x8F and records the three size packs; bytes 28 on hold one language
        // per block.
        Bytes info (36, 0);
        info[0] = characterCode;
        info[1] = 1;
        info[2] = 99;
        info[19] = 3;
        info[28 + block] = language;

        // Each of the three packs carries its index 0 to 2 in the track byte, as the writer's own
        // size packs do, and the block number in the high nibble of byte 3.
        for (std::uint8_t i = 0; i < 3; ++i)
            packs (PackType::sizeInformation, i, Bytes (info.begin() + i * 12, info.begin() + i * 12 + 12),
                   (std::uint8_t) (block << 4));
        return *this;
    }

    PackFileBuilder& spoilCRCs (int lastPacks = 1)
    {
        // Flips bits in byte 17, the second CRC byte, of each of the last lastPacks packs, so
        // header and text stay intact and only the CRC check fails; lastPacks must not exceed the
        // packs already written.
        for (int i = 1; i <= lastPacks; ++i)
            bytes[bytes.size() - (std::size_t) i * packSize + 17] ^= 0x5a;
        return *this;
    }

    // Public so tests can tamper with the finished file before importing it.
    Bytes bytes;

private:
    // Shared by every call on one builder, starting at 0.
    std::uint8_t sequence = 0;
};

// External helper that converts between v07t input sheets and pack files; its path is fixed at
// build time.
const juce::File libburnTool { TAVLO_LIBBURN_PACKFILE_PATH };

//==================================================================================================
class CDTextCodec : public ::testing::Test
{
protected:
    // Index 0 rows, used by these tests as pauses, get 150 as the length argument of
    // DiscFixtures::addRow; other rows get 3000.
    IndexItem* addItem (CDItem& target, int track, int index)
    {
        return DiscFixtures::addRow (target, track, index, index == 0 ? 150 : 3000);
    }

    // Adds index 1 of a track, the row that carries the track's texts, and returns it so a test
    // can set further texts.
    IndexItem* addTrack (int track, const juce::String& title = {}, const juce::String& performer = {})
    {
        auto* item = addItem (disc, track, 1);
        item->title = title;
        item->performer = performer;
        return item;
    }

    // A disc with the same rows as disc, and no texts.
    void copyLayout (CDItem& target)
    {
        // Same track and index numbers in the same order, so imported texts land on rows that can
        // be compared one for one with those of disc.
        for (auto* item : disc.items)
            addItem (target, item->trackNumber, item->indexNumber);
    }

    // Exports to the fixture's file and reads it back; a failed export is reported, but whatever
    // bytes the file still holds are returned.
    Bytes exportBytes()
    {
        EXPECT_TRUE (disc.exportCDText (file.getFullPathName()));
        return readBytes (file);
    }

    // Replaces the fixture's file with the given bytes and imports it into disc; errors and
    // warnings end up in ui.
    bool importBytes (const Bytes& bytes)
    {
        writeBytes (file, bytes);
        return disc.importCDText (file.getFullPathName());
    }

    TestHelpers::TempFolder temp;
    ScriptedUserInteraction ui;
    CDItem disc;
    // Every export and import in the fixture goes through this one file inside the test's own
    // temporary folder.
    juce::File file = temp / "CDTEXT.BIN";
};

//==================================================================================================
TEST (CDTextCRC, IsCRC16GSMFromTheBoostTable)
{
    // The usual check value for the ASCII digits 1 to 9 pins down the polynomial, the initial
    // value and the final inversion together.
    const std::string digits = "123456789";
    EXPECT_EQ (CDText::packCRC (reinterpret_cast<const std::uint8_t*> (digits.data()), digits.size()), 0xce3c);

    // The bit-by-bit form of Boost.CRC agrees on arbitrary pack contents.
    juce::Random random (42);
    for (int i = 0; i < 100; ++i)
    {
        CDText::Pack pack {};
        for (auto& byte : pack)
            byte = (std::uint8_t) random.nextInt (256);

        // Polynomial 0x1021, initial value 0, result inverted with 0xffff and no reflection:
        // CRC-16/GSM computed bit by bit, which the table-driven packCRC must match on the first
        // 16 bytes.
        boost::crc_basic<16> reference (0x1021, 0, 0xffff, false, false);
        reference.process_bytes (pack.data(), 16);
        EXPECT_EQ (CDText::packCRC (pack.data(), 16), reference.checksum());

        // After sealing, one flipped bit in the text area must make the check fail.
        CDText::sealPack (pack);
        EXPECT_TRUE (CDText::hasValidCRC (pack));
        pack[7] ^= 1;
        EXPECT_FALSE (CDText::hasValidCRC (pack));
    }
}

// The expected file holds five packs and a closing byte: TITLE, PERFORMER and the three size
// packs.
TEST_F (CDTextCodec, WritesTheOneTrackExampleByteForByte)
{
    disc.title = "Album";
    addTrack (1, "Song");

    const auto expected = fromHex ("80 00 00 00 41 6C 62 75 6D 00 53 6F 6E 67 00 00 81 A9\n"
                                   "81 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 24 CB\n"
                                   "8F 00 02 00 00 01 01 00 01 01 00 00 00 00 00 00 30 E8\n"
                                   "8F 01 03 00 00 00 00 00 00 00 00 03 04 00 00 00 89 E8\n"
                                   "8F 02 04 00 00 00 00 00 00 00 00 00 00 00 00 00 3E E8\n"
                                   "00");
    // 5 x 18 + 1 bytes.
    ASSERT_EQ (expected.size(), 91u);
    EXPECT_EQ (exportBytes(), expected);
    // The counts are known without writing the file, and they must match what was written.
    EXPECT_EQ (disc.getCDTextPackCount(), 5);
    EXPECT_EQ (disc.getCDTextExcessCharacters(), 0);
    EXPECT_TRUE (ui.getCalls().empty()); // the writer never talks to the user
}

// With no items there is nothing to number, so export fails without creating the file.
TEST_F (CDTextCodec, WritesNothingForADiscWithoutItems)
{
    disc.title = "Album";
    EXPECT_FALSE (disc.exportCDText (file.getFullPathName()));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (disc.getCDTextPackCount(), 0);

    // A file already there must survive a refused export unchanged.
    file.replaceWithText ("keep me");
    EXPECT_FALSE (disc.exportCDText (file.getFullPathName()));
    EXPECT_EQ (file.loadFileAsString(), "keep me");
}

// TITLE and PERFORMER packs are written even when every text is empty, each holding only
// terminators.
TEST_F (CDTextCodec, AnEmptyOneTrackDiscGivesFivePacks)
{
    addTrack (1);
    const auto bytes = exportBytes();
    ASSERT_EQ (bytes.size(), 91u);
    EXPECT_EQ (dataOf (packsOf (bytes)[0]), Bytes (12, 0));
    EXPECT_EQ (packsOf (bytes)[1][0], PackType::performer);
    EXPECT_EQ (packsOf (bytes)[2][0], PackType::sizeInformation);
}

TEST_F (CDTextCodec, PacksCarryTheTrackAndPositionOfTheirFirstCharacter)
{
    struct Case
    {
        const char* discTitle;
        const char* trackTitle;
        std::vector<std::pair<int, int>> trackAndPosition; // per TITLE pack
    };

    // Each TITLE pack records the track of the string its first byte belongs to and how far into
    // that string it starts, capped at 15. In the 40-character case the third and fourth packs
    // start 24 and 36 characters in, both stored as 15; in the last case the first pack holds the
    // disc's terminator, so the second starts 11 characters into the track title.
    const Case cases[] = {
        { "ABCDEFGHIJK", "", { { 0, 0 }, { 1, 0 } } }, // 11 characters and terminator fill the first pack
        { "ABCDEFGHIJKL", "", { { 0, 0 }, { 0, 12 } } }, // the terminator spills over
        { "0123456789012345678901234567890123456789", "xy", { { 0, 0 }, { 0, 12 }, { 0, 15 }, { 0, 15 } } },
        { "", "A long track title of 30 chars", { { 0, 0 }, { 1, 11 }, { 1, 15 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.discTitle);
        // A fresh disc for each case, so rows from an earlier case do not add to the track count.
        CDItem fresh;
        fresh.title = c.discTitle;
        addItem (fresh, 1, 1)->title = c.trackTitle;
        ASSERT_TRUE (fresh.exportCDText (file.getFullPathName()));

        const auto titles = packsOfType (readBytes (file), PackType::title);
        ASSERT_EQ (titles.size(), c.trackAndPosition.size());
        for (std::size_t i = 0; i < titles.size(); ++i)
        {
            EXPECT_EQ (titles[i][1], c.trackAndPosition[i].first) << "pack " << i;
            EXPECT_EQ (titles[i][3], c.trackAndPosition[i].second) << "pack " << i;
        }
    }
}

TEST_F (CDTextCodec, TrackNumbersNeverExceedTheLastTrack)
{
    // Tracks not yet renumbered: three starts of track 1.
    addTrack (1);
    addTrack (1);
    addTrack (1, "A title longer than the rest");

    const auto bytes = exportBytes();
    // The title text is three terminators followed by the long title, so the second pack starts in
    // the fourth string; counting strings would give track 3 without the clamp.
    const auto titles = packsOfType (bytes, PackType::title);
    ASSERT_EQ (titles.size(), 3u);
    EXPECT_EQ (titles[1][1], 1); // three terminators in the first pack, yet the last track is 1

    for (const auto& pack : packsOf (bytes))
    {
        // Size packs use byte 1 for their own index 0 to 2, so they are left out of the check.
        if (pack[0] != PackType::sizeInformation)
        {
            EXPECT_LE (pack[1], 1);
        }
    }

    EXPECT_EQ (packsOfType (bytes, PackType::sizeInformation)[0][6], 1); // last track number
}

TEST_F (CDTextCodec, TextsGetQuestionMarksButTheIdentificationKeepsItsLowBits)
{
    // Euro sign, tab and newline, e-acute inside ISO 8859-1, and U+0100 just above it.
    const juce::String odd = juce::String::fromUTF8 ("\xe2\x82\xac") + "\t\n" + juce::String::charToString (0xe9)
                             + juce::String::charToString (0x100);
    disc.title = odd;
    disc.identification = "A" + juce::String::fromUTF8 ("\xe2\x82\xac") + "\tB";
    addTrack (1);

    // The title keeps e-acute and turns the other four characters into question marks, followed by
    // the disc and track terminators; the identification keeps the low byte of each character
    // instead, so U+20AC becomes 0xAC and the tab stays 0x09.
    const auto bytes = exportBytes();
    EXPECT_EQ (dataOf (packsOfType (bytes, PackType::title)[0]), padded (Bytes { '?', '?', '?', 0xe9, '?', 0, 0 }));

    const auto identification = packsOfType (bytes, PackType::identification);
    ASSERT_EQ (identification.size(), 1u);
    EXPECT_EQ (identification[0][1], 0);
    EXPECT_EQ (dataOf (identification[0]), padded (Bytes { 'A', 0xac, 0x09, 'B', 0 }));
}

TEST_F (CDTextCodec, GenrePacksStartWithTheCodeAndCountOnlyTheName)
{
    addTrack (1);

    // Genre code 0 writes no GENRE pack at all.
    disc.genreCode = 0;
    EXPECT_TRUE (packsOfType (exportBytes(), PackType::genre).empty());

    disc.genreCode = 14;
    auto genre = packsOfType (exportBytes(), PackType::genre);
    ASSERT_EQ (genre.size(), 1u);
    // The code comes first as two bytes, high byte first, then the name with its terminator.
    EXPECT_EQ (dataOf (genre[0]), padded (Bytes { 0x00, 14, 'J', 'a', 'z', 'z', 0 }));

    disc.genreCode = 6; // "Contemporary Christian": 2 + 22 + 1 bytes
    const auto bytes = exportBytes();
    genre = packsOfType (bytes, PackType::genre);
    ASSERT_EQ (genre.size(), 3u);
    // Byte 3 counts characters of the name only, without the two code bytes: the second pack
    // starts 10 characters in, the third 22, stored capped at 15.
    EXPECT_EQ (genre[1][3], 10);
    EXPECT_EQ (genre[2][3], 15);
    for (const auto& pack : genre)
        EXPECT_EQ (pack[1], 0);

    EXPECT_EQ (packsOfType (bytes, PackType::sizeInformation)[0][4 + 4 + 7], 3); // count of 0x87
}

TEST_F (CDTextCodec, WritesOptionalTypesOnlyWithText)
{
    addTrack (1);
    addTrack (2)->songwriter = "Writer";
    disc.message = "Liner notes";

    // PERFORMER is written though empty, SONGWRITER because track 2 has one, and MESSAGE in two
    // packs because the 11-character message, its terminator and the two empty track terminators
    // need 14 bytes; the other optional types have no text and are left out.
    const auto bytes = exportBytes();
    std::vector<int> types;
    for (const auto& pack : packsOf (bytes))
        types.push_back (pack[0]);
    EXPECT_EQ (types, (std::vector<int> { 0x80, 0x81, 0x82, 0x85, 0x85, 0x8f, 0x8f, 0x8f }));
    EXPECT_EQ (bytes.size(), 8 * packSize + 1);

    // The size packs follow five text packs, so their sequence numbers are 5, 6 and 7 and their
    // track bytes 0, 1 and 2.
    const auto info = packsOfType (bytes, PackType::sizeInformation);
    EXPECT_EQ (dataOf (info[0]), fromHex ("00 01 02 00 01 01 01 00 00 02 00 00"));
    EXPECT_EQ (dataOf (info[1]), fromHex ("00 00 00 00 00 00 00 03 07 00 00 00"));
    for (std::size_t i = 0; i < info.size(); ++i)
    {
        EXPECT_EQ (info[i][1], i);
        EXPECT_EQ (info[i][2], 5 + i); // sequence numbers run on
    }
}

TEST_F (CDTextCodec, RefusesTextsThatNeedMoreThan256Packs)
{
    addTrack (1);

    // One title pack per 12 characters of "title, terminator, empty track title, terminator", one
    // PERFORMER pack and three size packs: 3022 characters give 256 packs, 3023 give 257.
    disc.title = juce::String::repeatedString ("x", 3022);
    // The count is known before exporting, so a caller can warn before anything is written.
    EXPECT_EQ (disc.getCDTextPackCount(), 256);
    EXPECT_EQ (disc.getCDTextExcessCharacters(), 0);
    const auto full = exportBytes();
    ASSERT_EQ (full.size(), 256 * packSize + 1);
    // The last of 256 packs has sequence number 255, the highest a byte can hold.
    EXPECT_EQ (packsOf (full).back()[2], 255);
    EXPECT_EQ (packsOfType (full, PackType::sizeInformation)[1][4 + 8], 255); // last sequence number

    // One more character adds a 253rd title pack; the excess is reported as a whole pack of 12
    // characters, not the single character added.
    disc.title += "x";
    EXPECT_EQ (disc.getCDTextPackCount(), 257);
    EXPECT_EQ (disc.getCDTextExcessCharacters(), 12);
    EXPECT_FALSE (disc.exportCDText (file.getFullPathName()));
    EXPECT_EQ (readBytes (file), full); // the file already there is left alone
    // Only CDTEXT.BIN exists: the refused export left no temporary file behind.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    // A whole disc of long texts: removing the reported count from one kind of text makes it fit.
    for (int track = 2; track <= 4; ++track)
        addTrack (track, juce::String::repeatedString ("t", 160), juce::String::repeatedString ("p", 160));

    // Three tracks with 160-character titles and performers go far past the limit; dropping the
    // reported excess from the disc title alone brings the count back to exactly 256.
    const auto excess = disc.getCDTextExcessCharacters();
    EXPECT_EQ (excess, (disc.getCDTextPackCount() - 256) * 12);
    disc.title = disc.title.dropLastCharacters (excess);
    EXPECT_EQ (disc.getCDTextPackCount(), 256);
    EXPECT_TRUE (disc.exportCDText (file.getFullPathName()));
}

TEST_F (CDTextCodec, AFileThatCannotBeCreatedIsNotWritten)
{
    addTrack (1, "Song");
    // The parent folder does not exist, so the file cannot be created, and nothing must appear.
    const auto missingFolder = (temp / "missing").getChildFile ("CDTEXT.BIN");
    EXPECT_FALSE (disc.exportCDText (missingFolder.getFullPathName()));
    EXPECT_FALSE (missingFolder.exists());

    const auto folder = temp / "folder";
    folder.createDirectory();
    // A path naming a folder must fail and leave the folder in place.
    EXPECT_FALSE (disc.exportCDText (folder.getFullPathName()));
    EXPECT_TRUE (folder.isDirectory());

    // Replacing a file leaves nothing else behind.
    file.replaceWithText ("old");
    // Overwriting an existing file still gives the one-track disc's 91 bytes.
    EXPECT_EQ (exportBytes().size(), 91u);
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

//==================================================================================================
TEST_F (CDTextCodec, RoundTripRestoresEveryText)
{
    // e-acute and sharp s lie within ISO 8859-1, so they must come back unchanged.
    const auto e = juce::String::charToString (0xe9), sz = juce::String::charToString (0xdf);

    disc.title = "Album " + e;
    disc.performer = "Performer";
    disc.songwriter = "Songwriter";
    disc.composer = "Composer";
    disc.arranger = "Arranger";
    disc.message = "A message longer than one pack of twelve";
    disc.identification = "ID-4711";
    disc.genreCode = 14;
    disc.languageCode = 8;

    auto* one = addTrack (1, "One", "Band");
    one->composer = "Stra" + sz + "e";
    // A pause row before track 2 and an index 2 row after it must get no text and must not shift
    // the texts of tracks 2 and 3.
    addItem (disc, 2, 0);
    auto* two = addTrack (2, "Two has a title longer than fifteen characters", "Band");
    two->arranger = "Arr";
    addItem (disc, 2, 2);
    auto* three = addTrack (3, {}, "Guest");
    three->message = "Bye";
    three->songwriter = "Writer";
    ASSERT_TRUE (disc.exportCDText (file.getFullPathName()));

    CDItem copy;
    copyLayout (copy);
    ASSERT_TRUE (copy.importCDText (file.getFullPathName()));
    EXPECT_TRUE (ui.getCalls().empty());

    // Pointers to members compare every disc-level text in one loop.
    for (auto member : { &CDItem::title, &CDItem::performer, &CDItem::songwriter, &CDItem::composer, &CDItem::arranger,
                         &CDItem::message, &CDItem::identification })
        EXPECT_EQ (copy.*member, disc.*member);

    // Rows are compared one for one, pause and index 2 rows included, which stay empty on both
    // sides.
    for (int row = 0; row < disc.items.size(); ++row)
        for (auto member : { &IndexItem::title, &IndexItem::performer, &IndexItem::songwriter, &IndexItem::composer,
                             &IndexItem::arranger, &IndexItem::message })
            EXPECT_EQ (copy.items[row]->*member, disc.items[row]->*member) << "row " << row;

    EXPECT_EQ (copy.genreCode, 14);
    EXPECT_EQ (copy.languageCode, 8);
}

TEST_F (CDTextCodec, RoundTripRestoresEveryGenreAndLanguage)
{
    addTrack (1, "Song");

    // Every genre code 0 to 28 with a different language code each: 37 is odd, so genre x 37 + 5
    // modulo 128 gives 29 distinct values, e.g. genre 3 gives 116.
    for (int genre = 0; genre <= 28; ++genre)
    {
        disc.genreCode = genre;
        disc.languageCode = (genre * 37 + 5) % 128;
        ASSERT_TRUE (disc.exportCDText (file.getFullPathName()));

        CDItem copy;
        copyLayout (copy);
        ASSERT_TRUE (copy.importCDText (file.getFullPathName()));
        EXPECT_EQ (copy.genreCode, genre);
        EXPECT_EQ (copy.languageCode, disc.languageCode);
    }
    EXPECT_TRUE (ui.getCalls().empty());
}

//==================================================================================================
TEST_F (CDTextCodec, ReportsFilesItCannotRead)
{
    // A missing path and a folder both produce the same 'File not found' error.
    EXPECT_FALSE (disc.importCDText ((temp / "NOWHERE.BIN").getFullPathName()));
    EXPECT_FALSE (disc.importCDText (temp.get().getFullPathName())); // a folder is no file

    // An empty file and one whose first header byte is 0x8F both fail the check for 0x80 at the
    // start.
    EXPECT_FALSE (importBytes ({}));
    EXPECT_FALSE (importBytes ({ 0x8f, 0, 0, 0 }));

    const juce::StringArray expected { "Error!: File not found: NOWHERE.BIN.",
                                       "Error!: File not found: " + temp.get().getFileName() + ".",
                                       "Error!: Invalid first header in CD-Text file, should be 0x80.",
                                       "Error!: Invalid first header in CD-Text file, should be 0x80." };
    EXPECT_EQ (ui.getSummaries().joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Each error is a warning dialog with a single OK button.
    for (const auto& call : ui.getCalls())
    {
        EXPECT_EQ (call.icon, MessageIcon::warning);
        EXPECT_EQ (call.buttons, juce::StringArray { "OK" });
    }
}

TEST_F (CDTextCodec, ReportsAFileItCannotOpen)
{
    // Skipped where neither the chmod nor the kernel attribute yields a file that refuses to open.
    const auto unreadable = unreadableFile (temp);
    if (unreadable == juce::File())
        GTEST_SKIP() << "every file can be read here";

    EXPECT_FALSE (disc.importCDText (unreadable.getFullPathName()));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Error opening file: " + unreadable.getFileName() + "."));
}

TEST_F (CDTextCodec, NeedsABlockInISO8859OrASCII)
{
    // Shorter than a pack, no size information at all.
    EXPECT_FALSE (importBytes ({ 0x80, 0, 0, 0, 'A', 'l' }));

    // Only a block in a character code it cannot read.
    EXPECT_FALSE (
        importBytes (PackFileBuilder().packs (PackType::title, 0, strings ({ "Kanji" })).sizeInformation (0x80).bytes));

    // A six-byte file, too short for one pack, and a file whose only block uses character code
    // 0x80 end with the same error.
    EXPECT_EQ (ui.getSummaries(),
               (juce::StringArray { "Error!: No ASCII or ISO 8859-1 block found in CD Text file.",
                                    "Error!: No ASCII or ISO 8859-1 block found in CD Text file." }));
}

TEST_F (CDTextCodec, ReadsEveryBlockInISO8859OrASCIIInFileOrder)
{
    auto* one = addTrack (1);

    // Three size triples, one per block: block 0 in character code 0x80 is skipped with a warning
    // naming it, and blocks 1 and 2 are kept in file order, so the first readable block becomes
    // the disc's main texts and the next becomes block 1.
    EXPECT_TRUE (importBytes (PackFileBuilder()
                                  .packs (PackType::title, 0, strings ({ "Other", "X" }))
                                  .sizeInformation (0x80)
                                  .packs (PackType::title, 0, strings ({ "Latin", "Y" }))
                                  .sizeInformation (0x00, 9, 1)
                                  .packs (PackType::title, 0, strings ({ "Later", "Z" }))
                                  .sizeInformation (0x00, 8, 2)
                                  .bytes));
    ASSERT_EQ (disc.getCDTextBlockCount(), 2);
    EXPECT_EQ (disc.title, "Latin");
    EXPECT_EQ (one->title, "Y");
    EXPECT_EQ (disc.languageCode, 9); // from the block's own entry
    EXPECT_EQ (disc.getCDTextBlock (1).texts.title, "Later");
    EXPECT_EQ (CDItem::getTrackTexts (*one, 1).title, "Z");
    EXPECT_EQ (disc.getCDTextBlock (1).languageCode, 8);
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Warning!: CD-Text in a character set this program cannot read is left out: "
                                  "block 0 (MS-JIS)."));

    // A second import replaces the blocks read before rather than adding to them, so the count is
    // 2 again; both blocks now use character code 0x01, in which 0xE4 is replaced.
    ui.clear();
    EXPECT_TRUE (importBytes (PackFileBuilder()
                                  .packs (PackType::title, 0, strings ({ "First" }))
                                  .sizeInformation (0x01)
                                  .packs (PackType::title, 0, Bytes { 'S', 'e', 'c', 0xe4, 0 })
                                  .sizeInformation (0x01, 9, 1)
                                  .bytes));
    ASSERT_EQ (disc.getCDTextBlockCount(), 2);
    EXPECT_EQ (disc.title, "First");
    EXPECT_EQ (disc.characterCode, 1);
    EXPECT_EQ (disc.getCDTextBlock (1).texts.title, "Sec?"); // 0xe4 is no ASCII
    EXPECT_EQ (disc.getCDTextBlock (1).characterCode, 1);
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray (
                   "Warning!: Invalid character(s) found in CD text! They will be replaced by a question mark (?)."));
}

TEST_F (CDTextCodec, RefusesMoreBlocksThanADiscCarriesAndChangesNothing)
{
    addTrack (1);
    disc.title = "Kept";
    PackFileBuilder nine;
    // block & 7 numbers the ninth triple 0 again, so the refusal counts size triples, not distinct
    // block numbers.
    for (int block = 0; block < 9; ++block)
        nine.packs (PackType::title, 0, strings ({ "Block" })).sizeInformation (0x00, 9, (std::uint8_t) (block & 7));

    // The refusal comes before anything is applied: the title and the block count stay as they
    // were.
    EXPECT_FALSE (importBytes (nine.bytes));
    EXPECT_EQ (disc.title, "Kept");
    EXPECT_EQ (disc.getCDTextBlockCount(), 1);
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray (
                   "Error!: The CD-Text file holds 9 blocks, more than the 8 a disc can carry: it is damaged."));
}

TEST_F (CDTextCodec, AlignsTextsByTrackNumber)
{
    auto* one = addTrack (1);
    addItem (disc, 2, 0);
    auto* two = addTrack (2);
    auto* three = addTrack (3);
    disc.title = "Old";
    disc.performer = "Kept";
    three->title = "Old";

    // Packs that start at track 1 (no disc string); more strings than tracks, fewer than a
    // performer per track; a pack that claims track 200.
    EXPECT_TRUE (importBytes (PackFileBuilder()
                                  .packs (PackType::title, 1, strings ({ "One", "Two" }))
                                  .packs (PackType::performer, 200, strings ({ "", "" }))
                                  .packs (PackType::composer, 0, strings ({ "Disc", "C1", "C2", "C3", "C4", "C5" }))
                                  .sizeInformation (0x00)
                                  .bytes));
    // A type with any text replaces every text of that type, so the disc and track 3, which got no
    // string, end up empty; PERFORMER, with only empty strings, leaves its texts alone.
    EXPECT_EQ (disc.title, "");
    EXPECT_EQ (one->title, "One");
    EXPECT_EQ (two->title, "Two");
    EXPECT_EQ (three->title, ""); // no line for it
    EXPECT_EQ (disc.performer, "Kept"); // only empty strings: nothing changes
    // Composer strings count from the disc string, so the fourth is track 3's; C4 and C5 have no
    // track to land on.
    EXPECT_EQ (three->composer, "C3");
    EXPECT_EQ (disc.items[1]->title, ""); // a pause carries no text
    EXPECT_TRUE (ui.getCalls().empty());
}

TEST_F (CDTextCodec, ATabRepeatsThePreviousString)
{
    auto* one = addTrack (1);
    auto* two = addTrack (2);

    // A string that is a single TAB takes over the string before it in the same pack type; in the
    // identification a TAB is just an invalid character.
    EXPECT_TRUE (importBytes (PackFileBuilder()
                                  .packs (PackType::title, 0, strings ({ "Disc", "Same", "\t" }))
                                  .packs (PackType::performer, 0, strings ({ "Band", "\t", "Solo" }))
                                  .packs (PackType::identification, 0, strings ({ "ID\t" }))
                                  .sizeInformation (0x00)
                                  .bytes));
    EXPECT_EQ (one->title, "Same");
    EXPECT_EQ (two->title, "Same");
    EXPECT_EQ (one->performer, "Band"); // the first track's TAB repeats the disc's text
    EXPECT_EQ (two->performer, "Solo");
    EXPECT_EQ (disc.identification, "ID?"); // no repeats in the identification
    // The one warning is for the identification's TAB, replaced like any invalid character.
    EXPECT_EQ (ui.getSummaries().size(), 1);
}

TEST_F (CDTextCodec, ChainedTabsCannotGrowWithoutBound)
{
    addTrack (1);
    // 'A', 'B' and 2998 TABs: 250 packs' worth with no terminator.
    Bytes tabs { 'A', 'B' };
    tabs.resize (12 * 250, '\t');

    EXPECT_TRUE (importBytes (PackFileBuilder().packs (PackType::title, 0, tabs).sizeInformation (0x00).bytes));
    // The title grows past 10000 characters but stays within 2 << 20, that is 2,097,152.
    EXPECT_GT (disc.title.length(), 10000);
    EXPECT_LE (disc.title.length(), 2 << 20);
    EXPECT_TRUE (disc.title.startsWith ("ABA"));
}

TEST_F (CDTextCodec, StopsAtDoubleByteTextsKeepingWhatWasRead)
{
    auto* one = addTrack (1);

    // The TITLE packs come before the double-byte PERFORMER packs, so their texts stay on the disc
    // although the import reports failure.
    EXPECT_FALSE (importBytes (PackFileBuilder()
                                   .packs (PackType::title, 0, strings ({ "Album", "Song" }))
                                   .packs (PackType::performer, 0, strings ({ "Band", "Band" }), CDText::doubleByteFlag)
                                   .sizeInformation (0x00)
                                   .bytes));
    EXPECT_EQ (disc.title, "Album");
    EXPECT_EQ (one->title, "Song");
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Double Byte Character Code not supported."));

    // A double-byte flag on the very first pack fails the same way, before any text is taken.
    ui.clear();
    EXPECT_FALSE (importBytes (PackFileBuilder()
                                   .packs (PackType::title, 0, strings ({ "X" }), CDText::doubleByteFlag)
                                   .sizeInformation (0x00)
                                   .bytes));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Double Byte Character Code not supported."));
}

TEST_F (CDTextCodec, WarnsOncePerTypeAboutDamagedPacksAndKeepsTheirText)
{
    auto* one = addTrack (1);
    auto* two = addTrack (2);
    disc.languageCode = 9;

    // All three title packs are damaged, then the last pack of each later group; each damaged text
    // type gets one warning however many of its packs fail, and damaged size information gets a
    // warning with no type. The language byte lies in the third size pack, the one spoiled.
    EXPECT_TRUE (importBytes (PackFileBuilder()
                                  .packs (PackType::title, 0, strings ({ "Album with long title", "Song", "Other" }))
                                  .spoilCRCs (3)
                                  .packs (PackType::performer, 0, strings ({ "", "Band", "" }))
                                  .spoilCRCs()
                                  .packs (PackType::identification, 0, strings ({ "ID" }))
                                  .spoilCRCs()
                                  .packs (PackType::genre, 0, Bytes { 0, 5, 'X', 0 })
                                  .spoilCRCs()
                                  .sizeInformation (0x00, 8)
                                  .spoilCRCs()
                                  .bytes));
    EXPECT_EQ (disc.title, "Album with long title");
    EXPECT_EQ (one->title, "Song");
    EXPECT_EQ (two->title, "Other");
    EXPECT_EQ (one->performer, "Band");
    EXPECT_EQ (disc.identification, "ID");
    EXPECT_EQ (disc.genreCode, 5);
    EXPECT_EQ (disc.languageCode, 9); // not taken from a damaged pack

    EXPECT_EQ (ui.getSummaries(),
               (juce::StringArray { "Warning!: CRC error in CD Text file, please verify the TITLE data.",
                                    "Warning!: CRC error in CD Text file, please verify the PERFORMER data.",
                                    "Warning!: CRC error in CD Text file, please verify the IDENTIFICATION data.",
                                    "Warning!: CRC error in CD Text file, please verify the GENRE data.",
                                    "Warning!: CRC error in CD Text file." }));
}

TEST_F (CDTextCodec, WarnsAboutEveryInvalidCharacter)
{
    addTrack (1);
    EXPECT_TRUE (importBytes (
        PackFileBuilder().packs (PackType::title, 0, strings ({ "A\x01\x7f" })).sizeInformation (0x00).bytes));
    EXPECT_EQ (disc.title, "A??");
    // 0x01 and 0x7F are reported separately: two warnings for one string.
    EXPECT_EQ (ui.getSummaries().size(), 2);
    for (const auto& summary : ui.getSummaries())
        EXPECT_EQ (summary,
                   "Warning!: Invalid character(s) found in CD text! They will be replaced by a question mark (?).");
}

TEST_F (CDTextCodec, TakesKnownGenresAndLanguagesOnly)
{
    struct Case
    {
        std::uint8_t genre, language;
        int expectedGenre, expectedLanguage;
    };

    // 28 and 127 are the highest genre and language accepted; above them both become 0 rather than
    // keeping the earlier 3.
    for (const auto& c : { Case { 28, 127, 28, 127 }, Case { 29, 128, 0, 0 }, Case { 35, 200, 0, 0 } })
    {
        disc.genreCode = disc.languageCode = 3;
        EXPECT_TRUE (importBytes (PackFileBuilder()
                                      .packs (PackType::title, 0, strings ({ "" }))
                                      .packs (PackType::genre, 0, Bytes { 0, c.genre, 0 })
                                      .packs (PackType::genre, 0, Bytes { 0, 7, 0 }) // only the first counts
                                      .sizeInformation (0x00, c.language)
                                      .bytes));
        EXPECT_EQ (disc.genreCode, c.expectedGenre);
        EXPECT_EQ (disc.languageCode, c.expectedLanguage);
    }
    EXPECT_TRUE (ui.getCalls().empty());
}

TEST_F (CDTextCodec, ReadsAFileCutShortAsFarAsItGoes)
{
    disc.title = "Album";
    addTrack (1, "Song", "Band");
    const auto whole = exportBytes();
    ASSERT_EQ (whole.size(), 91u);

    struct Case
    {
        std::size_t size;
        bool languageRead;
    };

    // 90: only the closing byte is missing. 89 to 73: the third size pack is cut; 72: it is missing;
    // 41: only the character code of the first size pack is left.
    for (const auto& c : { Case { 90, true }, Case { 89, false }, Case { 80, false }, Case { 73, false },
                           Case { 72, false }, Case { 41, false } })
    {
        SCOPED_TRACE ((int) c.size);
        ui.clear();
        CDItem copy;
        copyLayout (copy);
        // Language 5 stays unless the third size pack, which holds the language, is read whole and
        // sets the file's 0.
        copy.languageCode = 5;
        writeBytes (file, Bytes (whole.begin(), whole.begin() + (std::ptrdiff_t) c.size));

        // Every truncation still succeeds: the text packs are whole, and a cut or missing size
        // pack only costs the language and raises a CRC warning.
        EXPECT_TRUE (copy.importCDText (file.getFullPathName()));
        EXPECT_EQ (copy.title, "Album");
        EXPECT_EQ (copy.items[0]->title, "Song");
        EXPECT_EQ (copy.items[0]->performer, "Band");
        EXPECT_EQ (copy.languageCode, c.languageRead ? 0 : 5);
        EXPECT_EQ (ui.getSummaries(),
                   c.languageRead ? juce::StringArray() : juce::StringArray ("Warning!: CRC error in CD Text file."));
    }

    // Cut inside the first size pack, before its character code: there is no block to read.
    writeBytes (file, Bytes (whole.begin(), whole.begin() + 40));
    ui.clear();
    // Byte 40 is the first data byte of the first size pack, the character code; without it no
    // block is known.
    EXPECT_FALSE (disc.importCDText (file.getFullPathName()));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: No ASCII or ISO 8859-1 block found in CD Text file."));
}

TEST_F (CDTextCodec, SurvivesHostileSizeInformation)
{
    addTrack (1);

    // A size "triple" whose later packs are titles cut short, with pack counts and sequence
    // numbers that mean nothing.
    auto bytes = PackFileBuilder().packs (PackType::title, 0, strings ({ "Album" })).sizeInformation (0x00).bytes;
    // Byte 26 is the first count in the first size pack's data, the count of TITLE packs, raised
    // to 255 without resealing.
    bytes[18 + 4 + 4] = 0xff; // claims 255 TITLE packs
    // The third size pack, at byte 54, is relabelled as a TITLE pack; cutting 10 bytes off the
    // 72-byte file leaves it 8 bytes long.
    bytes[18 + 2 * packSize] = PackType::title;
    bytes.resize (bytes.size() - 10);

    // The import still succeeds with the real title; the damaged packs bring only a TITLE CRC
    // warning.
    EXPECT_TRUE (importBytes (bytes));
    EXPECT_EQ (disc.title, "Album");
    EXPECT_TRUE (ui.getSummaries().contains ("Warning!: CRC error in CD Text file, please verify the TITLE data."));
}

//==================================================================================================
class LibburnPackFiles : public CDTextCodec
{
protected:
    // libburn turns a Sony v07t input sheet (written in ISO 8859-1) into a pack file.
    juce::File encodeWithLibburn (const juce::String& sheet, int tracks)
    {
        // Written as bytes, so non-ASCII characters reach libburn in ISO 8859-1 as 'Text Code =
        // 8859' declares.
        const auto sheetFile = temp / "sheet.v07t";
        writeBytes (sheetFile, latin1 (sheet));
        const auto packFile = temp / "libburn.cdt";

        juce::String output;
        // The track count is passed on the command line along with the sheet and the output path.
        EXPECT_EQ (TestHelpers::runTool ({ libburnTool.getFullPathName(), "write", sheetFile.getFullPathName(),
                                           juce::String (tracks), packFile.getFullPathName() },
                                         &output),
                   0)
            << output;
        return packFile;
    }

    // libburn's reading of a pack file, as the "key = value" lines of a v07t sheet.
    std::map<juce::String, juce::String> decodeWithLibburn (const juce::File& packFile)
    {
        juce::String output;
        EXPECT_EQ (
            TestHelpers::runTool ({ libburnTool.getFullPathName(), "sheet", packFile.getFullPathName() }, &output), 0)
            << output;

        // Keys are trimmed and values taken from just after ' = ', so an empty value stays an
        // empty string; lines without ' = ' are ignored and a repeated key keeps its last value.
        std::map<juce::String, juce::String> entries;
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.contains (" = "))
                entries[line.upToFirstOccurrenceOf (" = ", false, false).trim()] =
                    line.fromFirstOccurrenceOf (" = ", false, false);
        return entries;
    }
};

TEST_F (LibburnPackFiles, ReadsAFileLibburnWrote)
{
    // a-umlaut, 0xE4, inside ISO 8859-1.
    const auto a = juce::String::charToString (0xe4);
    const auto packFile = encodeWithLibburn ("Input Sheet Version = 0.7T\n"
                                             "Text Code = 8859\n"
                                             "Language Code = German\n"
                                             "Album Title = Weihnachtsalbum\n"
                                             "Artist Name = Die S"
                                                 + a
                                                 + "nger\n"
                                                   "Genre Code = Jazz\n"
                                                   "Genre Information = Jazz\n"
                                                   "Catalog Number = ABC123\n"
                                                   "First Track Number = 1\n"
                                                   "Last Track Number = 3\n"
                                                   "Track 01 Title = Erstes Lied\n"
                                                   "Track 01 Artist = Die S"
                                                 + a
                                                 + "nger\n"
                                                   "Track 02 Title = Zweites\n"
                                                   "Track 02 Artist = Die S"
                                                 + a
                                                 + "nger\n"
                                                   "Track 03 Title = Drittes Lied mit langem Namen\n"
                                                   "Track 03 Artist = Gast\n",
                                             3);

    // libburn writes no closing byte and abbreviates the repeated artist of track 2 by a TAB.
    const auto bytes = readBytes (packFile);
    // Whole packs only, with no closing byte.
    ASSERT_EQ (bytes.size() % packSize, 0u);
    // A TAB somewhere in the file: the abbreviated artist.
    ASSERT_NE (std::find (bytes.begin(), bytes.end(), '\t'), bytes.end());

    // A pause row before track 2 checks that libburn's per-track strings land on the index 1 rows.
    auto* one = addTrack (1);
    addItem (disc, 2, 0);
    auto* two = addTrack (2);
    auto* three = addTrack (3);
    ASSERT_TRUE (disc.importCDText (packFile.getFullPathName()));
    EXPECT_TRUE (ui.getCalls().empty());

    EXPECT_EQ (disc.title, "Weihnachtsalbum");
    EXPECT_EQ (disc.performer, "Die S" + a + "nger");
    EXPECT_EQ (one->title, "Erstes Lied");
    EXPECT_EQ (two->title, "Zweites");
    EXPECT_EQ (three->title, "Drittes Lied mit langem Namen");
    EXPECT_EQ (one->performer, "Die S" + a + "nger");
    EXPECT_EQ (two->performer, "Die S" + a + "nger");
    EXPECT_EQ (three->performer, "Gast");
    EXPECT_EQ (disc.identification, "ABC123");
    // Jazz and German, named in the sheet, arrive as codes 14 and 8.
    EXPECT_EQ (disc.genreCode, 14);
    EXPECT_EQ (disc.languageCode, 8);
}

TEST_F (LibburnPackFiles, ReadsBothBlocksOfAFileWithTwoLanguages)
{
    const auto packFile = encodeWithLibburn ("Input Sheet Version = 0.7T\n"
                                             "Text Code = ASCII\n"
                                             "Language Code = English\n"
                                             "Album Title = English Album\n"
                                             "Track 01 Title = One\n"
                                             "Track 02 Title = Two\n"
                                             "Input Sheet Version = 0.7T\n"
                                             "Text Code = 8859\n"
                                             "Language Code = German\n"
                                             "Album Title = Deutsches Album\n"
                                             "Track 01 Title = Eins\n"
                                             "Track 02 Title = Zwei\n",
                                             2);
    auto* one = addTrack (1);
    auto* two = addTrack (2);
    ASSERT_TRUE (disc.importCDText (packFile.getFullPathName()));
    EXPECT_TRUE (ui.getCalls().empty());

    // The ASCII English block comes first in the file and becomes the disc's main texts with
    // character code 1; the ISO 8859-1 German block becomes block 1 with code 0.
    EXPECT_EQ (disc.title, "English Album");
    EXPECT_EQ (one->title, "One");
    EXPECT_EQ (two->title, "Two");
    EXPECT_EQ (disc.languageCode, 9);
    EXPECT_EQ (disc.characterCode, 1);
    ASSERT_EQ (disc.getCDTextBlockCount(), 2);
    EXPECT_EQ (disc.getCDTextBlock (1).texts.title, "Deutsches Album");
    EXPECT_EQ (CDItem::getTrackTexts (*one, 1).title, "Eins");
    EXPECT_EQ (CDItem::getTrackTexts (*two, 1).title, "Zwei");
    EXPECT_EQ (disc.getCDTextBlock (1).languageCode, 8);
    EXPECT_EQ (disc.getCDTextBlock (1).characterCode, 0);
}

TEST_F (LibburnPackFiles, LibburnReadsWhatTavloWrites)
{
    disc.title = "Album";
    disc.performer = "Band";
    disc.songwriter = "Writer";
    disc.composer = "Composer";
    disc.arranger = "Arranger";
    disc.message = "Thanks to everyone who helped";
    disc.identification = "CAT-0815";
    disc.genreCode = 14;
    disc.languageCode = 9;
    addTrack (1, "First", "Band");
    addItem (disc, 2, 0);
    // Pause and index 2 rows around track 2 as in the round trip, which must not add tracks for
    // libburn.
    auto* two = addTrack (2, "Second title, long enough for two packs", "Guest");
    two->composer = "Someone";
    addItem (disc, 2, 2);
    addTrack (3, "Third", "Band")->message = "Last";
    ASSERT_TRUE (disc.exportCDText (file.getFullPathName()));

    // libburn lists every track field, empty or not, along with the copy protection line, so the
    // expected map names each of them for tracks 1 to 3.
    const std::map<juce::String, juce::String> expected {
        { "Text Code", "8859" },
        { "Language Code", "English" },
        { "Album Title", "Album" },
        { "Artist Name", "Band" },
        { "Songwriter", "Writer" },
        { "Composer", "Composer" },
        { "Arranger", "Arranger" },
        { "Album Message", "Thanks to everyone who helped" },
        { "Catalog Number", "CAT-0815" },
        { "Genre Code", "Jazz" },
        { "Genre Information", "Jazz" },
        { "Text Data Copy Protection", "OFF" },
        { "First Track Number", "1" },
        { "Last Track Number", "3" },
        { "Track 01 Title", "First" },
        { "Track 01 Artist", "Band" },
        { "Track 01 Songwriter", "" },
        { "Track 01 Composer", "" },
        { "Track 01 Arranger", "" },
        { "Track 01 Message", "" },
        { "Track 02 Title", "Second title, long enough for two packs" },
        { "Track 02 Artist", "Guest" },
        { "Track 02 Songwriter", "" },
        { "Track 02 Composer", "Someone" },
        { "Track 02 Arranger", "" },
        { "Track 02 Message", "" },
        { "Track 03 Title", "Third" },
        { "Track 03 Artist", "Band" },
        { "Track 03 Songwriter", "" },
        { "Track 03 Composer", "" },
        { "Track 03 Arranger", "" },
        { "Track 03 Message", "Last" },
    };

    // The version and remarks lines are left out of the comparison.
    auto decoded = decodeWithLibburn (file);
    decoded.erase ("Input Sheet Version");
    decoded.erase ("Remarks");
    EXPECT_EQ (decoded, expected);
}
} // namespace
