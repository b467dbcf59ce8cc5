/*
 * Encodes the disc's CD-Text blocks into packs and turns them into a pack file, a memory block, a
 * pack count per block or an excess character count. encodePacks first fills one encoder per
 * block, gathering each block's last sequence number and language. Only then does it finish them
 * all, since every block's size information lists those values for all blocks. Each public method
 * encodes anew, and a disc without items gives false, empty or zero.
 */
#include "disc/CDItem.h"
#include "formats/CDTextPackEncoder.h"

#include <algorithm>
#include <vector>

// Writes the disc's CD-Text as a pack file (CDTEXT.BIN): every block in turn, each ended by its
// size information.
namespace
{
using namespace CDText;

constexpr int maximumBlocks = CDTextBlock::maximumBlocks;

// One byte per character, then the terminator. With a block to hold them, what the block's character
// set cannot hold becomes "?"; without, every character keeps its low 8 bits.
void appendString (std::vector<std::uint8_t>& bytes, const juce::String& text, const CDTextBlock* heldBy)
{
    // c & 0xff keeps the low byte only, e.g. U+0141 becomes 0x41 when no block judges the
    // character.
    for (auto c : text)
        bytes.push_back (heldBy != nullptr && ! heldBy->canHold (c) ? (std::uint8_t) '?' : (std::uint8_t) (c & 0xff));

    bytes.push_back (0);
}

std::vector<std::uint8_t> textBlock (const CDItem& disc, const CDTextBlock& texts, int block, const TextKind& kind)
{
    std::vector<std::uint8_t> bytes;
    // The disc's string comes first, then each index-1 item's in item order, so the terminators
    // the encoder counts give each pack its track.
    appendString (bytes, texts.texts.*kind.text, &texts);

    for (auto* item : disc.items)
        if (startsTrack (*item))
            appendString (bytes, CDItem::getTrackTexts (*item, block).*kind.text, &texts);

    return bytes;
}

void encodeTexts (const CDItem& disc, int block, CDTextPackEncoder& encoder)
{
    // The last item's track number caps the track numbers in the pack headers.
    const int lastTrack = disc.items.getLast()->trackNumber;
    const auto texts = disc.getCDTextBlock (block);

    for (const auto& kind : textKinds)
    {
        auto bytes = textBlock (disc, texts, block, kind);

        // Every string has its terminator: a block no longer than that holds no text.
        const bool optional = kind.type >= PackType::songwriter;
        // Title and performer are always written. E.g. a disc with tracks 1 to 10 has 11 strings,
        // so 11 bytes mean all of them are empty.
        if (optional && (int) bytes.size() <= lastTrack + 1)
            continue;

        encoder.addBlock (kind.type, std::move (bytes), true);
    }

    if (texts.identification.isNotEmpty())
    {
        std::vector<std::uint8_t> bytes;
        appendString (bytes, texts.identification, nullptr);
        // Identification is one disc-wide string: its packs carry track 0, and its characters are
        // not checked against the block's set.
        encoder.addBlock (PackType::identification, std::move (bytes), false);
    }

    if (texts.genreCode != 0 || texts.genreText.isNotEmpty())
    {
        // The genre code in two bytes, high byte 0; binaryBytes keeps them out of the character
        // positions.
        std::vector<std::uint8_t> bytes { 0, (std::uint8_t) (texts.genreCode & 0xff) };
        // Without text of its own the genre's name is written, and the reader drops that name
        // again on import.
        appendString (bytes, texts.genreText.isNotEmpty() ? texts.genreText : CDItem::getGenreText (texts.genreCode),
                      &texts);
        encoder.addBlock (PackType::genre, std::move (bytes), false, genreCodeBytes);
    }
}

// The packs of every block of the disc, block by block.
std::vector<std::vector<Pack>> encodePacks (const CDItem& disc)
{
    // Blocks past the eighth are not encoded.
    const int blocks = std::min (disc.getCDTextBlockCount(), maximumBlocks);
    std::vector<CDTextPackEncoder> encoders;
    CDTextPackEncoder::BlockTable lastSequences {}, languages {};

    // First pass: the sequence numbers and languages of all blocks must be known before any block
    // is finished.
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
    // Each block is measured alone; the limit is per block, not on their sum.
    return std::all_of (blocks.begin(), blocks.end(),
                        [] (const auto& packs) { return (int) packs.size() <= CDItem::maximumCDTextPacks; });
}

bool writePackFile (const juce::File& target, const std::vector<std::vector<Pack>>& blocks)
{
    // A directory target is refused before any temporary file is made.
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

        // One zero byte follows the last pack, so the file is one byte longer than its packs.
        out.writeByte (0);
        out.flush();

        // Checked after the flush so that buffered write errors are caught. The scope closes the
        // stream before the temporary file replaces the target.
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

//==================================================================================================
bool CDItem::exportCDText (juce::String path)
{
    if (items.isEmpty())
        return false;

    const auto blocks = encodePacks (*this);
    // Nothing is written when any block exceeds maximumCDTextPacks.
    return fitsEveryBlock (blocks) && writePackFile (juce::File (path), blocks);
}

juce::MemoryBlock CDItem::encodeCDText() const
{
    if (items.isEmpty())
        return {};

    const auto blocks = encodePacks (*this);
    if (! fitsEveryBlock (blocks))
        return {};

    // Unlike the file, these bytes end with the last pack, with no zero byte after it.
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
    // Any block number out of range, including one past the eighth, gives 0.
    return block >= 0 && block < (int) blocks.size() ? (int) blocks[(size_t) block].size() : 0;
}

int CDItem::getCDTextExcessCharacters() const
{
    if (items.isEmpty())
        return 0;

    size_t most = 0;
    for (const auto& packs : encodePacks (*this))
        most = std::max (most, packs.size());
    // Packs over the limit in the fullest block, at 12 data bytes each, e.g. 3 packs over gives
    // 36.
    return juce::jmax (0, (int) most - maximumCDTextPacks) * dataSize;
}

juce::String CDItem::cdTextTooLongText (int excessCharacters)
{
    return "The CD-Text is too long by " + juce::String (excessCharacters)
           + " characters: it does not fit on the disc. Please shorten the titles, performers or other texts.";
}
