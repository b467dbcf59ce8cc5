#pragma once

#include "editor/CDTextSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The CD-Text window's choice of block: which block the sheet shows (its number, language and
// character set), the character set of the block shown, and the buttons that add a block, remove
// the one shown or move it up (towards block 0) or down. Every change is an undoable edit of the
// sheet's disc.
class CDTextBlockBar : public juce::Component
{
public:
    struct Callbacks
    {
        std::function<void()> beforeChange; // what was typed last reaches the disc
        std::function<void()> changed; // the sheet shows another block, or the blocks changed
        std::function<void (const juce::String&)> refused; // why a change was not made
        std::function<bool()> isLocked;
    };

    CDTextBlockBar (CDTextSheet& sheet, Callbacks callbacks);

    // Shows the disc's blocks anew.
    void refresh();

    juce::ComboBox& getBlockChoice() { return blockChoice; }
    juce::ComboBox& getCharacterSetChoice() { return characterSetChoice; }
    juce::TextButton& getAddButton() { return addButton; }
    juce::TextButton& getRemoveButton() { return removeButton; }
    juce::TextButton& getMoveUpButton() { return moveUpButton; }
    juce::TextButton& getMoveDownButton() { return moveDownButton; }

    // How the block choice names a block: "Block 1: German (ASCII)".
    static juce::String blockName (const CDTextSheet& sheet, int block);

    void resized() override;

private:
    void act (const std::function<bool()>& edit);

    CDTextSheet& sheet;
    Callbacks callbacks;
    juce::ComboBox blockChoice, characterSetChoice;
    juce::Label characterSetLabel { {}, "Character set:" };
    juce::TextButton addButton { "Add Block" }, removeButton { "Remove Block" }, moveUpButton { "Move Up" },
        moveDownButton { "Move Down" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CDTextBlockBar)
};
