#include "formats/CDTextReader.h"

#include "app/UserInteraction.h"
#include "disc/CDItem.h"
#include "formats/CDTextAccumulator.h"

#include <optional>

using namespace CDText;

namespace
{
constexpr std::uint8_t tab = 0x09; // a string of its own: the same text as the previous one
constexpr int firstReservedGenre = CDItem::lastGenreCode + 1;
constexpr int firstLanguageByte = 4; // data byte of the third size-information pack: block 0's language
constexpr int maximumBlocks = CDTextBlock::maximumBlocks;

juce::String crcWarning (const char* kindName)
{
    return juce::String ("CRC error in CD Text file, please verify the ") + kindName + " data.";
}
} // namespace

struct CDTextReader::StoredPack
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

CDTextReader::CDTextReader (CDItem& discToFill, juce::InputStream& source, UserInteraction& userInteraction)
    : disc (discToFill), stream (source), fileSize (source.getTotalLength()), ui (userInteraction)
{
}

// Every block in ISO 8859-1 or ASCII, in file order: the first becomes the disc's block 0.
bool CDTextReader::read()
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

// Never reads past end, so a file that stops inside a pack gives what it holds.
CDTextReader::StoredPack CDTextReader::packAt (juce::int64 position, juce::int64 end)
{
    StoredPack pack;
    const auto available = (int) juce::jlimit<juce::int64> (0, packSize, end - position);

    if (available > 0 && stream.setPosition (position))
        pack.size = juce::jmax (0, stream.read (pack.bytes.data(), available));

    return pack;
}

// A block ends with the three size-information packs that follow the first of them. Blocks in
// other character codes (the double-byte ones) are left out with a warning.
bool CDTextReader::findBlocks()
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
        ui.showWarning (
            "CD-Text in a character set this program cannot read is left out: " + leftOut.joinIntoString (", ") + ".");
    return true;
}

bool CDTextReader::readBlock (int index)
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

// Walks the packs of one type in file order: a double-byte pack stops the reading, bad CRCs
// are reported once.
bool CDTextReader::readPacks (std::uint8_t type, const juce::String& crcMessage,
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
bool CDTextReader::appendCharacters (const StoredPack& pack, CDTextAccumulator& text, bool tabRepeats, int from,
                                     bool firstStringOnly)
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
        else if (CDTextBlock::isInCharacterSet (block.characterCode, byte))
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

bool CDTextReader::readTexts (const TextKind& kind)
{
    CDTextAccumulator text;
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
    const auto all = (juce::String::repeatedString ("\n", *firstTrack) + text.toString()).trimCharactersAtEnd ("\n");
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

bool CDTextReader::readIdentification()
{
    CDTextAccumulator text;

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
bool CDTextReader::readGenre()
{
    std::optional<int> code;
    CDTextAccumulator text;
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
void CDTextReader::readLanguage()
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

//==================================================================================================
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

    return CDTextReader (*this, stream, ui).read();
}
