/*
 * Maps CD-Text block numbers onto where each block is stored. Block 0 of the disc is built from
 * the disc's own fields and written back to them. Later blocks live in otherCDTextBlocks, and a
 * track's texts sit on its index-1 item. Reading past the end gives empty texts, and the disc
 * ignores writes past its end.
 */
#include "disc/CDItem.h"

CDTextBlock CDItem::getCDTextBlock (int block) const
{
    if (block > 0)
        return block < getCDTextBlockCount() ? otherCDTextBlocks[(size_t) block - 1] : CDTextBlock();

    CDTextBlock first;
    first.texts = CDTextStrings::of (*this);
    first.identification = identification;
    first.genreCode = genreCode;
    first.genreText = genreText;
    first.languageCode = languageCode;
    first.characterCode = characterCode;
    return first;
}

void CDItem::setCDTextBlock (int block, const CDTextBlock& texts)
{
    if (block > 0)
    {
        if (block < getCDTextBlockCount())
            otherCDTextBlocks[(size_t) block - 1] = texts;
        return;
    }

    texts.texts.applyTo (*this);
    identification = texts.identification;
    genreCode = texts.genreCode;
    genreText = texts.genreText;
    languageCode = texts.languageCode;
    characterCode = texts.characterCode;
}

void CDItem::copyDiscFieldsFrom (const CDItem& other)
{
    // Block 0 lives in this disc's fields, so it goes through setCDTextBlock. The later blocks are
    // copied as a whole.
    setCDTextBlock (0, other.getCDTextBlock (0));
    otherCDTextBlocks = other.otherCDTextBlocks;
    mcn = other.mcn;
}

CDTextStrings CDItem::getTrackTexts (const IndexItem& start, int block)
{
    if (block == 0)
        return CDTextStrings::of (start);
    // An item that was never given texts for a later block reads back as empty texts.
    return block <= (int) start.otherBlockTexts.size() ? start.otherBlockTexts[(size_t) block - 1] : CDTextStrings();
}

void CDItem::setTrackTexts (IndexItem& start, int block, const CDTextStrings& texts)
{
    if (block == 0)
    {
        texts.applyTo (start);
        return;
    }

    // Unlike the disc, a track grows to reach the block, filling any skipped blocks with empty
    // texts. Setting block 3 on an empty list makes three entries and sets only the last.
    if (block > (int) start.otherBlockTexts.size())
        start.otherBlockTexts.resize ((size_t) block);
    start.otherBlockTexts[(size_t) block - 1] = texts;
}
