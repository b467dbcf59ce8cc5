/*
 * Takes a snapshot of every CD-Text block, of both the disc and its tracks, edits it as one value
 * and writes it back. Undo and redo work by applying a whole snapshot. Each track row in
 * trackTexts has one entry per block, and addBlock, removeBlock and moveBlock keep every row in
 * step with blocks. applyTo must get a snapshot taken from the same disc, since it writes through
 * the stored item pointers.
 */
#include "disc/CDTextBlocksEdit.h"

#include <algorithm>

CDTextBlocks CDTextBlocks::of (const CDItem& disc)
{
    CDTextBlocks texts;
    for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
        texts.blocks.push_back (disc.getCDTextBlock (block));

    // Only items with index 1 carry track texts. The pregap item is not among items, so it is
    // never a start.
    for (auto* item : disc.items)
    {
        if (item->indexNumber != 1)
            continue;
        texts.starts.push_back (item);
        auto& ofTrack = texts.trackTexts.emplace_back();
        // Every track gets exactly as many entries as the disc has blocks, even where the item
        // stores fewer.
        for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
            ofTrack.push_back (CDItem::getTrackTexts (*item, block));
    }
    return texts;
}

void CDTextBlocks::applyTo (CDItem& disc) const
{
    // Assumes blocks holds at least block 0. The resize makes room so that setCDTextBlock does not
    // drop the later blocks.
    disc.otherCDTextBlocks.resize (blocks.size() - 1);
    for (size_t block = 0; block < blocks.size(); ++block)
        disc.setCDTextBlock ((int) block, blocks[block]);

    for (size_t i = 0; i < starts.size(); ++i)
    {
        // Clearing first removes texts of blocks that no longer exist. setTrackTexts then regrows
        // the list to the block count.
        starts[i]->otherBlockTexts.clear();
        for (size_t block = 0; block < blocks.size(); ++block)
            CDItem::setTrackTexts (*starts[i], (int) block, trackTexts[i][block]);
    }
}

bool CDTextBlocks::addBlock (int languageCode)
{
    // Refuses once eight blocks exist.
    if ((int) blocks.size() >= CDTextBlock::maximumBlocks)
        return false;

    CDTextBlock block;
    block.languageCode = languageCode;
    blocks.push_back (block);
    for (auto& ofTrack : trackTexts)
        ofTrack.emplace_back();
    return true;
}

bool CDTextBlocks::removeBlock (int block)
{
    // At least one block always stays, so block 0 exists for applyTo.
    if (blocks.size() < 2 || block < 0 || block >= (int) blocks.size())
        return false;

    blocks.erase (blocks.begin() + block);
    for (auto& ofTrack : trackTexts)
        ofTrack.erase (ofTrack.begin() + block);
    return true;
}

bool CDTextBlocks::moveBlock (int block, int places)
{
    const auto to = block + places;
    // Both ends must be valid blocks. A zero move is refused, so a true result always means the
    // order changed.
    if (block < 0 || block >= (int) blocks.size() || to < 0 || to >= (int) blocks.size() || places == 0)
        return false;

    const auto rotate = [&] (auto& list)
    {
        if (to < block)
            std::rotate (list.begin() + to, list.begin() + block, list.begin() + block + 1);
        else
            std::rotate (list.begin() + block, list.begin() + block + 1, list.begin() + to + 1);
    };
    rotate (blocks);
    for (auto& ofTrack : trackTexts)
        rotate (ofTrack);
    return true;
}

bool CDTextBlocks::operator== (const CDTextBlocks& other) const
{
    // Starts compare by pointer, so snapshots of different item objects differ even when their
    // texts match.
    return blocks == other.blocks && starts == other.starts && trackTexts == other.trackTexts;
}

//==================================================================================================
CDTextBlocksChangeAction::CDTextBlocksChangeAction (CDItem* targetDisc, CDTextBlocks textsBefore,
                                                    CDTextBlocks textsAfter, DiscView* view)
    : before (std::move (textsBefore)), after (std::move (textsAfter)), target (targetDisc), screen (view)
{
}

void CDTextBlocksChangeAction::apply (const CDTextBlocks& texts)
{
    // Perform and undo both replace every block wholesale, then refresh the view's rows and disc
    // texts when a view is set.
    texts.applyTo (*target);
    if (screen != nullptr)
    {
        screen->itemsChanged();
        screen->discTextsChanged();
    }
}

bool CDTextBlocksChangeAction::perform()
{
    apply (after);
    return true;
}

bool CDTextBlocksChangeAction::undo()
{
    apply (before);
    return true;
}
