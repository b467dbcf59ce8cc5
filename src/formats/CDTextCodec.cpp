#include "formats/CDTextCodec.h"

#include "app/UserInteraction.h"
#include "disc/CDItem.h"
#include "disc/TextPatterns.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CDText
{
std::uint16_t packCRC (const std::uint8_t* bytes, std::size_t count)
{
    // Boost fills its table once, thread-safely, on the first call from either the writer (export
    // thread) or the reader (message thread).
    const auto& table = boost::detail::crc_table_t<16, CHAR_BIT, 0x1021, false>::get_table();

    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        crc = (std::uint16_t) ((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xff]);

    return (std::uint16_t) (crc ^ 0xffff);
}

void sealPack (Pack& pack)
{
    const auto crc = packCRC (pack.data(), crcOffset);
    pack[crcOffset] = (std::uint8_t) (crc >> 8);
    pack[crcOffset + 1] = (std::uint8_t) (crc & 0xff);
}

bool hasValidCRC (const Pack& pack)
{
    const auto crc = packCRC (pack.data(), crcOffset);
    return pack[crcOffset] == (crc >> 8) && pack[crcOffset + 1] == (crc & 0xff);
}
} // namespace CDText

namespace
{
using namespace CDText;

struct TextKind
{
    std::uint8_t type;
    juce::String CDTextStrings::*text;
    const char* name; // as the CRC warning calls it
};

const TextKind textKinds[] = {
    { PackType::title, &CDTextStrings::title, "TITLE" },
    { PackType::performer, &CDTextStrings::performer, "PERFORMER" },
    { PackType::songwriter, &CDTextStrings::songwriter, "SONGWRITER" },
    { PackType::composer, &CDTextStrings::composer, "COMPOSER" },
    { PackType::arranger, &CDTextStrings::arranger, "ARRANGER" },
    { PackType::message, &CDTextStrings::message, "MESSAGE" },
};

constexpr std::uint8_t tab = 0x09; // a string of its own: the same text as the previous one
constexpr int genreCodeBytes = 2;
constexpr int firstReservedGenre = CDItem::lastGenreCode + 1;
constexpr int firstLanguageByte = 4; // data byte of the third size-information pack: block 0's language
constexpr int maximumBlocks = CDTextBlock::maximumBlocks;

bool startsTrack (const IndexItem& item) { return item.indexNumber == 1; }

juce::String crcWarning (const char* kindName)
{
    return juce::String ("CRC error in CD Text file, please verify the ") + kindName + " data.";
}

//==================================================================================================
// One byte per character, then the terminator. With a block to hold them, what the block's character
// set cannot hold becomes "?"; without, every character keeps its low 8 bits.
void appendString (std::vector<std::uint8_t>& bytes, const juce::String& text, const CDTextBlock* heldBy)
{
    for (auto c : text)
        bytes.push_back (heldBy != nullptr && ! heldBy->canHold (c) ? (std::uint8_t) '?' : (std::uint8_t) (c & 0xff));

    bytes.push_back (0);
}

std::vector<std::uint8_t> textBlock (const CDItem& disc, const CDTextBlock& texts, int block, const TextKind& kind)
{
    std::vector<std::uint8_t> bytes;
    appendString (bytes, texts.texts.*kind.text, &texts);

    for (auto* item : disc.items)
        if (startsTrack (*item))
            appendString (bytes, CDItem::getTrackTexts (*item, block).*kind.text, &texts);

    return bytes;
}

using BlockTable = std::array<std::uint8_t, maximumBlocks>;

// The packs of one block. Sequence numbers count the block's packs from 0, and every header names
// the block.
class PackEncoder
{
public:
    PackEncoder (int lastTrackNumber, int blockNumber) : lastTrack (lastTrackNumber), block (blockNumber) {}

    // Cuts the texts of one type into packs. The first binaryBytes of the block are data, not
    // characters. With followTracks each pack carries the track of its first byte, counted by the
    // terminators before it; otherwise every pack carries track 0.
    void addBlock (std::uint8_t type, std::vector<std::uint8_t> bytes, bool followTracks, std::size_t binaryBytes = 0)
    {
        bytes.resize ((bytes.size() + dataSize - 1) / dataSize * dataSize, 0);

        int track = 0;
        int position = 0;

        for (std::size_t start = 0; start < bytes.size(); start += dataSize)
        {
            Pack pack {};
            pack[0] = type;
            pack[1] = (std::uint8_t) track;
            pack[2] = (std::uint8_t) packs.size(); // one byte: exportCDText refuses a block that would wrap
            pack[3] = (std::uint8_t) ((block << 4) | position);

            int terminators = 0;
            for (std::size_t i = 0; i < (std::size_t) dataSize; ++i)
            {
                const auto byte = bytes[start + i];
                pack[(std::size_t) headerSize + i] = byte;

                if (start + i < binaryBytes)
                    continue;

                if (byte == 0)
                {
                    position = 0;
                    ++terminators;
                }
                else
                {
                    position = std::min (position + 1, maximumCharacterPosition);
                }
            }

            if (followTracks)
                track = std::min (track + terminators, lastTrack);

            add (pack);
        }
    }

    // The block's packs with its three size-information packs, which also name the last sequence
    // number and the language of every block.
    std::vector<Pack> finish (int firstTrack, int characterCode, const BlockTable& lastSequences,
                              const BlockTable& languages)
    {
        packCounts[PackType::sizeInformation - PackType::title] = sizeInformationPacks;

        std::array<std::uint8_t, sizeInformationPacks * dataSize> info {};
        info[0] = (std::uint8_t) characterCode;
        info[1] = (std::uint8_t) firstTrack;
        info[2] = (std::uint8_t) lastTrack;
        info[3] = 0; // no copy protection

        for (std::size_t type = 0; type < packCounts.size(); ++type)
            info[4 + type] = (std::uint8_t) packCounts[type];

        std::copy (lastSequences.begin(), lastSequences.end(), info.begin() + 20);
        std::copy (languages.begin(), languages.end(), info.begin() + 28);

        for (int i = 0; i < sizeInformationPacks; ++i)
        {
            Pack pack {};
            pack[0] = PackType::sizeInformation;
            pack[1] = (std::uint8_t) i;
            pack[2] = (std::uint8_t) packs.size();
            pack[3] = (std::uint8_t) (block << 4);
            std::copy_n (info.begin() + i * dataSize, dataSize, pack.begin() + headerSize);
            add (pack);
        }

        return std::move (packs);
    }

    // The sequence number the block's last pack will have.
    int lastSequenceNumber() const { return (int) packs.size() + sizeInformationPacks - 1; }

private:
    void add (Pack& pack)
    {
        sealPack (pack);
        packs.push_back (pack);
        ++packCounts[(std::size_t) (pack[0] - PackType::title)];
    }

    const int lastTrack, block;
    std::vector<Pack> packs;
    std::array<int, 16> packCounts {}; // per type 0x80 to 0x8f
};

void encodeTexts (const CDItem& disc, int block, PackEncoder& encoder)
{
    const int lastTrack = disc.items.getLast()->trackNumber;
    const auto texts = disc.getCDTextBlock (block);

    for (const auto& kind : textKinds)
    {
        auto bytes = textBlock (disc, texts, block, kind);

        // Every string has its terminator: a block no longer than that holds no text.
        const bool optional = kind.type >= PackType::songwriter;
        if (optional && (int) bytes.size() <= lastTrack + 1)
            continue;

        encoder.addBlock (kind.type, std::move (bytes), true);
    }

    if (texts.identification.isNotEmpty())
    {
        std::vector<std::uint8_t> bytes;
        appendString (bytes, texts.identification, nullptr);
        encoder.addBlock (PackType::identification, std::move (bytes), false);
    }

    if (texts.genreCode != 0 || texts.genreText.isNotEmpty())
    {
        std::vector<std::uint8_t> bytes { 0, (std::uint8_t) (texts.genreCode & 0xff) };
        appendString (bytes, texts.genreText.isNotEmpty() ? texts.genreText : CDItem::getGenreText (texts.genreCode),
                      &texts);
        encoder.addBlock (PackType::genre, std::move (bytes), false, genreCodeBytes);
    }
}

// The packs of every block of the disc, block by block.
std::vector<std::vector<Pack>> encodePacks (const CDItem& disc)
{
    const int blocks = std::min (disc.getCDTextBlockCount(), maximumBlocks);
    std::vector<PackEncoder> encoders;
    BlockTable lastSequences {}, languages {};

    for (int block = 0; block < blocks; ++block)
    {
        encoders.emplace_back (disc.items.getLast()->trackNumber, block);
        encodeTexts (disc, block, encoders.back());
        lastSequences[(size_t) block] = (std::uint8_t) encoders.back().lastSequenceNumber();
        languages[(size_t) block] = (std::uint8_t) disc.getCDTextBlock (block).languageCode;
    }

    std::vector<std::vector<Pack>> packs;
    for (int block = 0; block < blocks; ++block)
        packs.push_back (encoders[(size_t) block].finish (
            disc.items.getFirst()->trackNumber, disc.getCDTextBlock (block).characterCode, lastSequences, languages));
    return packs;
}

bool fitsEveryBlock (const std::vector<std::vector<Pack>>& blocks)
{
    return std::all_of (blocks.begin(), blocks.end(),
                        [] (const auto& packs) { return (int) packs.size() <= CDItem::maximumCDTextPacks; });
}

bool writePackFile (const juce::File& target, const std::vector<std::vector<Pack>>& blocks)
{
    if (target.isDirectory())
        return false;

    // Written beside the target and moved over it only when complete, so that a failed write never
    // leaves a damaged file or touches the one already there.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile(), 32768);
        if (out.failedToOpen())
            return false;

        for (const auto& packs : blocks)
            for (const auto& pack : packs)
                out.write (pack.data(), pack.size());

        out.writeByte (0);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

//==================================================================================================
// The strings of one reading pass, each ended by a line break. Its length is bounded: a hostile
// file of chained TAB repeats would otherwise double it with every byte.
class TextAccumulator
{
public:
    void append (wchar_t c)
    {
        if (text.size() >= maximumLength)
            return;

        if (c == L'\n')
        {
            previousLineStart = lineStart;
            lineStart = text.size() + 1;
        }

        text.push_back (c);
    }

    void endString() { append (L'\n'); }

    // The TAB rule: the text without its last character, from its last line break on, is appended;
    // right after a terminator that repeats the previous string.
    void repeatPrevious()
    {
        if (text.empty() || text.size() >= maximumLength)
            return;

        const auto from = text.back() == L'\n' ? previousLineStart : lineStart;
        const auto length = std::min (text.size() - 1 - from, maximumLength - text.size());

        // Within one line: the repeated part holds no line break.
        text.append (text.substr (from, length));
    }

    juce::String toString() const { return juce::String (text.c_str()); }

    // Far beyond the text a block of 256 packs can carry, even with every track repeating a long one.
    static constexpr std::size_t maximumLength = 1 << 20;

private:
    std::wstring text;
    std::size_t lineStart = 0, previousLineStart = 0;
};

struct StoredPack
{
    Pack bytes {};
    int size = 0; // less than a pack when the file ends inside it

    std::uint8_t type() const { return bytes[0]; }
    int dataBytes() const { return juce::jlimit (0, dataSize, size - headerSize); }
    std::uint8_t data (int index) const { return bytes[(std::size_t) (headerSize + index)]; }
    bool isDoubleByte() const { return (bytes[3] & doubleByteFlag) != 0; }
    int blockNumber() const { return (bytes[3] >> 4) & 0x07; }

    // A pack cut short cannot be checked and counts as damaged.
    bool hasValidCRC() const { return size == packSize && CDText::hasValidCRC (bytes); }
};

class PackFileReader
{
public:
    PackFileReader (CDItem& discToFill, juce::InputStream& source, UserInteraction& userInteraction)
        : disc (discToFill), stream (source), fileSize (source.getTotalLength()), ui (userInteraction)
    {
    }

    // Every block in ISO 8859-1 or ASCII, in file order: the first becomes the disc's block 0.
    bool read()
    {
        if (! findBlocks())
            return false;

        disc.otherCDTextBlocks.assign (blocks.size() - 1, {});
        for (auto* item : disc.items)
            item->otherBlockTexts.clear();

        for (size_t index = 0; index < blocks.size(); ++index)
            if (! readBlock ((int) index))
                return false;

        return true;
    }

private:
    struct Block
    {
        juce::int64 start = 0, end = 0;
        std::uint8_t characterCode = 0;
    };

    // Never reads past end, so a file that stops inside a pack gives what it holds.
    StoredPack packAt (juce::int64 position, juce::int64 end)
    {
        StoredPack pack;
        const auto available = (int) juce::jlimit<juce::int64> (0, packSize, end - position);

        if (available > 0 && stream.setPosition (position))
            pack.size = juce::jmax (0, stream.read (pack.bytes.data(), available));

        return pack;
    }

    // A block ends with the three size-information packs that follow the first of them. Blocks in
    // other character codes (the double-byte ones) are left out with a warning.
    bool findBlocks()
    {
        std::vector<Block> found;
        for (juce::int64 start = 0, position = 0;;)
        {
            const auto pack = packAt (position, fileSize);
            if (pack.dataBytes() < 1)
                break;

            if (pack.type() != PackType::sizeInformation)
            {
                position += packSize;
                continue;
            }

            found.push_back ({ start, std::min (position + sizeInformationPacks * packSize, fileSize), pack.data (0) });
            start = position = found.back().end;
        }

        if (found.size() > (size_t) maximumBlocks)
        {
            ui.showError ("The CD-Text file holds " + juce::String ((int) found.size())
                          + " blocks, more than the 8 a disc can carry: it is damaged.");
            return false;
        }

        juce::StringArray leftOut;
        for (size_t index = 0; index < found.size(); ++index)
        {
            const auto code = found[index].characterCode;
            if (code == CDTextBlock::iso8859_1 || code == CDTextBlock::ascii)
                blocks.push_back (found[index]);
            else
                leftOut.add ("block " + juce::String ((int) index) + " (" + CDTextBlock::characterSetName (code) + ")");
        }

        if (blocks.empty())
        {
            ui.showError ("No ASCII or ISO 8859-1 block found in CD Text file.");
            return false;
        }

        if (! leftOut.isEmpty())
            ui.showWarning ("CD-Text in a character set this program cannot read is left out: "
                            + leftOut.joinIntoString (", ") + ".");
        return true;
    }

    bool readBlock (int index)
    {
        block = blocks[(size_t) index];
        blockIndex = index;
        auto texts = disc.getCDTextBlock (index);
        texts.characterCode = block.characterCode;
        disc.setCDTextBlock (index, texts);

        for (const auto& kind : textKinds)
            if (! readTexts (kind))
                return false;

        if (! readIdentification() || ! readGenre())
            return false;

        readLanguage();
        return true;
    }

    bool isValidCharacter (std::uint8_t byte) const
    {
        return block.characterCode == CDTextBlock::ascii ? isASCIIChar ((wchar_t) byte) : isLatin1Char ((wchar_t) byte);
    }

    // Walks the packs of one type in file order: a double-byte pack stops the reading, bad CRCs
    // are reported once.
    bool readPacks (std::uint8_t type, const juce::String& crcMessage,
                    const std::function<void (const StoredPack&)>& visit)
    {
        bool crcReported = false;

        for (auto position = block.start; position < block.end; position += packSize)
        {
            const auto pack = packAt (position, block.end);
            if (pack.size < headerSize)
                break;

            if (pack.type() != type)
                continue;

            if (pack.isDoubleByte())
            {
                ui.showError ("Double Byte Character Code not supported.");
                return false;
            }

            visit (pack);

            if (! crcReported && ! pack.hasValidCRC())
            {
                ui.showWarning (crcMessage);
                crcReported = true;
            }
        }

        return true;
    }

    // The characters of the pack from data byte `from` on; with firstStringOnly nothing after the
    // first terminator of the text. True when the text has ended so.
    bool appendCharacters (const StoredPack& pack, TextAccumulator& text, bool tabRepeats, int from = 0,
                           bool firstStringOnly = false)
    {
        for (int i = from; i < pack.dataBytes(); ++i)
        {
            const auto byte = pack.data (i);

            if (byte == tab && tabRepeats)
            {
                text.repeatPrevious();
            }
            else if (byte == 0)
            {
                text.endString();
                if (firstStringOnly)
                    return true;
            }
            else if (isValidCharacter (byte))
            {
                text.append ((wchar_t) byte);
            }
            else
            {
                ui.showWarning ("Invalid character(s) found in CD text! They will be replaced by a question mark (?).");
                text.append (L'?');
            }
        }
        return false;
    }

    bool readTexts (const TextKind& kind)
    {
        TextAccumulator text;
        std::optional<int> firstTrack;

        const bool ok = readPacks (kind.type, crcWarning (kind.name),
                                   [&] (const StoredPack& pack)
                                   {
                                       if (! firstTrack.has_value())
                                           firstTrack = pack.bytes[1];

                                       appendCharacters (pack, text, true);
                                   });
        if (! ok)
            return false;

        if (! firstTrack.has_value())
            return true;

        // Line n is track n's string; packs that begin at a track leave the lines before it empty.
        const auto all =
            (juce::String::repeatedString ("\n", *firstTrack) + text.toString()).trimCharactersAtEnd ("\n");
        if (all.isEmpty())
            return true;

        const auto lines = juce::StringArray::fromTokens (all, "\n", "");
        auto texts = disc.getCDTextBlock (blockIndex);
        texts.texts.*kind.text = lines[0];
        disc.setCDTextBlock (blockIndex, texts);

        for (auto* item : disc.items)
            if (startsTrack (*item))
            {
                auto trackTexts = CDItem::getTrackTexts (*item, blockIndex);
                trackTexts.*kind.text = lines[item->trackNumber];
                CDItem::setTrackTexts (*item, blockIndex, trackTexts);
            }

        return true;
    }

    bool readIdentification()
    {
        TextAccumulator text;

        if (! readPacks (PackType::identification, crcWarning ("IDENTIFICATION"),
                         [&] (const StoredPack& pack) { appendCharacters (pack, text, false); }))
            return false;

        auto texts = disc.getCDTextBlock (blockIndex);
        texts.identification = text.toString().trimCharactersAtEnd ("\n");
        disc.setCDTextBlock (blockIndex, texts);
        return true;
    }

    // The code from the first pack; the supplementary text after it, up to its terminator. A text
    // that is just the genre's name is the one the writer gives a genre without text of its own.
    bool readGenre()
    {
        std::optional<int> code;
        TextAccumulator text;
        bool ended = false;

        if (! readPacks (PackType::genre, crcWarning ("GENRE"),
                         [&] (const StoredPack& pack)
                         {
                             const bool first = ! code.has_value();
                             if (first)
                                 code = pack.dataBytes() >= genreCodeBytes ? (int) pack.data (1) : 0;
                             if (! ended)
                                 ended = appendCharacters (pack, text, false, first ? genreCodeBytes : 0, true);
                         }))
            return false;

        auto texts = disc.getCDTextBlock (blockIndex);
        if (code.has_value())
        {
            texts.genreCode = *code >= firstReservedGenre ? 0 : *code;
            const auto supplement = text.toString().upToFirstOccurrenceOf ("\n", false, false);
            texts.genreText = supplement == CDItem::getGenreText (texts.genreCode) ? juce::String() : supplement;
        }
        disc.setCDTextBlock (blockIndex, texts);
        return true;
    }

    // The third size-information pack holds the languages of blocks 0 to 7; the one of the block
    // read is taken.
    void readLanguage()
    {
        bool crcReported = false;

        for (auto position = block.start; position < block.end;)
        {
            const auto pack = packAt (position, block.end);
            if (pack.size < headerSize)
                break;

            if (pack.type() != PackType::sizeInformation)
            {
                position += packSize;
                continue;
            }

            const auto third = packAt (position + (sizeInformationPacks - 1) * packSize, block.end);

            if (third.hasValidCRC())
            {
                const int code = third.data (firstLanguageByte + third.blockNumber());
                auto texts = disc.getCDTextBlock (blockIndex);
                texts.languageCode = CDItem::getLanguageText (code).isEmpty() ? 0 : code;
                disc.setCDTextBlock (blockIndex, texts);
            }
            else if (! crcReported)
            {
                ui.showWarning ("CRC error in CD Text file.");
                crcReported = true;
            }

            position += sizeInformationPacks * packSize;
        }
    }

    CDItem& disc;
    juce::InputStream& stream;
    const juce::int64 fileSize;
    UserInteraction& ui;
    std::vector<Block> blocks;
    Block block;
    int blockIndex = 0;
};
} // namespace

//==================================================================================================
bool CDItem::exportCDText (juce::String path)
{
    if (items.isEmpty())
        return false;

    const auto blocks = encodePacks (*this);
    return fitsEveryBlock (blocks) && writePackFile (juce::File (path), blocks);
}

juce::MemoryBlock CDItem::encodeCDText() const
{
    if (items.isEmpty())
        return {};

    const auto blocks = encodePacks (*this);
    if (! fitsEveryBlock (blocks))
        return {};

    juce::MemoryBlock bytes;
    for (const auto& packs : blocks)
        for (const auto& pack : packs)
            bytes.append (pack.data(), pack.size());
    return bytes;
}

int CDItem::getCDTextPackCount (int block) const
{
    if (items.isEmpty())
        return 0;

    const auto blocks = encodePacks (*this);
    return block >= 0 && block < (int) blocks.size() ? (int) blocks[(size_t) block].size() : 0;
}

int CDItem::getCDTextExcessCharacters() const
{
    if (items.isEmpty())
        return 0;

    size_t most = 0;
    for (const auto& packs : encodePacks (*this))
        most = std::max (most, packs.size());
    return juce::jmax (0, (int) most - maximumCDTextPacks) * dataSize;
}

juce::String CDItem::cdTextTooLongText (int excessCharacters)
{
    return "The CD-Text is too long by " + juce::String (excessCharacters)
           + " characters: it does not fit on the disc. Please shorten the titles, performers or other texts.";
}

bool CDItem::importCDText (juce::String path)
{
    auto& ui = UserInteraction::current();
    const juce::File file (path);

    if (! file.existsAsFile())
    {
        ui.showError ("File not found: " + file.getFileName() + ".");
        return false;
    }

    juce::FileInputStream fileStream (file);
    if (fileStream.failedToOpen())
    {
        ui.showError ("Error opening file: " + file.getFileName() + ".");
        return false;
    }

    juce::BufferedInputStream stream (fileStream, 32768);
    return importCDText (stream);
}

bool CDItem::importCDText (juce::InputStream& stream)
{
    auto& ui = UserInteraction::current();
    std::uint8_t firstByte = 0;
    if (stream.read (&firstByte, 1) != 1 || firstByte != PackType::title)
    {
        ui.showError ("Invalid first header in CD-Text file, should be 0x80.");
        return false;
    }

    return PackFileReader (*this, stream, ui).read();
}
