#pragma once

#include "disc/CDItem.h"
#include "disc/DiscView.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Every CD-Text block of the disc and of its tracks at one moment: what an edit of several texts or
// blocks at once changes, and what its undo brings back.
struct CDTextBlocks
{
    std::vector<CDTextBlock> blocks; // the disc's part of each block, block 0 first
    std::vector<IndexItem*> starts; // the disc's index-1 items
    std::vector<std::vector<CDTextStrings>> trackTexts; // per start, per block

    static CDTextBlocks of (const CDItem& disc);
    void applyTo (CDItem& disc) const;

    // A new empty block at the end, in that language and ISO 8859-1; false when the disc has the
    // eight blocks a CD can carry.
    bool addBlock (int languageCode);
    // False when it is the only block.
    bool removeBlock (int block);
    // Moves a block one place up (towards block 0) or down; false when it cannot move that way.
    bool moveBlock (int block, int places);

    bool operator== (const CDTextBlocks& other) const;
    bool operator!= (const CDTextBlocks& other) const { return ! operator== (other); }
};

class CDTextBlocksChangeAction : public juce::UndoableAction
{
public:
    CDTextBlocksChangeAction (CDItem* target, CDTextBlocks before, CDTextBlocks after, DiscView* screen);

    bool perform() override;
    bool undo() override;

private:
    void apply (const CDTextBlocks& texts);

    CDTextBlocks before, after;
    CDItem* target;
    DiscView* screen;
};
