/*
 * Binds the block bar's controls to the sheet. Every change from a control calls beforeChange,
 * changes the sheet, then changed, in that order, so typed text is saved before the shown block
 * moves. refresh rebuilds the choices from the sheet without notifications, so redrawing never
 * triggers an edit. Item ids are index + 1 and code + 1 because a ComboBox uses id 0 for no
 * selection.
 */
#include "editor/CDTextBlockBar.h"

#include <algorithm>

namespace
{
// Character sets a block can be written in, as the choice lists them (item id = code + 1).
constexpr int writableSets[] = { CDTextBlock::iso8859_1, CDTextBlock::ascii };

// The language a new block starts with: the first of the common ones no block has yet.
int suggestedLanguage (const CDTextSheet& sheet)
{
    // The result is 0 when all six languages are already used.
    constexpr int english = 0x09, german = 0x08, french = 0x0f, spanish = 0x0a, italian = 0x15, dutch = 0x1d;
    for (const auto code : { english, german, french, spanish, italian, dutch })
    {
        bool used = false;
        for (int block = 0; block < sheet.getBlockCount(); ++block)
            used = used || sheet.getBlock (block).languageCode == code;
        if (! used)
            return code;
    }
    return 0;
}
} // namespace

CDTextBlockBar::CDTextBlockBar (CDTextSheet& sheetToEdit, Callbacks actions)
    : sheet (sheetToEdit), callbacks (std::move (actions))
{
    blockChoice.onChange = [this]
    {
        // An empty selection, or choosing the block already shown, makes no edit.
        if (blockChoice.getSelectedItemIndex() < 0 || blockChoice.getSelectedItemIndex() == sheet.getShownBlock())
            return;
        callbacks.beforeChange();
        sheet.showBlock (blockChoice.getSelectedItemIndex());
        callbacks.changed();
    };

    for (const auto code : writableSets)
        characterSetChoice.addItem (CDTextBlock::characterSetName (code), code + 1);
    characterSetChoice.onChange = [this]
    {
        const auto code = characterSetChoice.getSelectedId() - 1;
        // An id of 0 gives a code of -1, which means no selection.
        if (code < 0 || code == sheet.getBlock (sheet.getShownBlock()).characterCode)
            return;
        callbacks.beforeChange();
        // changed runs even after a refusal, so the bar and the sheet show the block as it
        // actually stands.
        const auto problem = sheet.setCharacterSet (code);
        callbacks.changed();
        if (problem.isNotEmpty())
            callbacks.refused ("The block cannot be written in " + CDTextBlock::characterSetName (code) + ". "
                               + problem);
    };

    // act runs each edit between the two callbacks, and its bool result is not used.
    addButton.onClick = [this] { act ([this] { return sheet.addBlock (suggestedLanguage (sheet)); }); };
    removeButton.onClick = [this] { act ([this] { return sheet.removeShownBlock(); }); };
    moveUpButton.onClick = [this] { act ([this] { return sheet.moveShownBlock (-1); }); };
    moveDownButton.onClick = [this] { act ([this] { return sheet.moveShownBlock (1); }); };

    for (auto* child :
         std::initializer_list<juce::Component*> { &blockChoice, &characterSetLabel, &characterSetChoice, &addButton,
                                                   &removeButton, &moveUpButton, &moveDownButton })
        addAndMakeVisible (child);
    refresh();
}

juce::String CDTextBlockBar::blockName (const CDTextSheet& sheet, int block)
{
    const auto texts = sheet.getBlock (block);
    return "Block " + juce::String (block) + ": " + texts.languageName() + " ("
           + CDTextBlock::characterSetName (texts.characterCode) + ")";
}

void CDTextBlockBar::refresh()
{
    // Notifications are suppressed so that filling the lists does not fire the onChange handlers
    // above.
    blockChoice.clear (juce::dontSendNotification);
    for (int block = 0; block < sheet.getBlockCount(); ++block)
        blockChoice.addItem (blockName (sheet, block), block + 1);
    blockChoice.setSelectedItemIndex (sheet.getShownBlock(), juce::dontSendNotification);

    const auto shown = sheet.getBlock (sheet.getShownBlock());
    const bool writable =
        std::find (std::begin (writableSets), std::end (writableSets), shown.characterCode) != std::end (writableSets);
    // A block in a character set outside writableSets shows no selection.
    characterSetChoice.setSelectedId (writable ? shown.characterCode + 1 : 0, juce::dontSendNotification);

    const bool editable = ! callbacks.isLocked();
    const auto block = sheet.getShownBlock(), count = sheet.getBlockCount();
    // The block choice stays enabled while locked, so other blocks can still be viewed.
    characterSetChoice.setEnabled (editable);
    // For example, with 3 blocks and block 2 shown, Move Down is disabled and Move Up is enabled.
    addButton.setEnabled (editable && count < CDTextBlock::maximumBlocks);
    removeButton.setEnabled (editable && count > 1);
    moveUpButton.setEnabled (editable && block > 0);
    moveDownButton.setEnabled (editable && block < count - 1);
}

void CDTextBlockBar::act (const std::function<bool()>& edit)
{
    // A lock ends the edit before beforeChange runs, so nothing is saved or changed.
    if (callbacks.isLocked())
        return;
    callbacks.beforeChange();
    edit();
    callbacks.changed();
}

void CDTextBlockBar::resized()
{
    constexpr int gap = 6;
    auto area = getLocalBounds();
    blockChoice.setBounds (area.removeFromLeft (260));
    area.removeFromLeft (gap);
    characterSetLabel.setBounds (area.removeFromLeft (95));
    characterSetChoice.setBounds (area.removeFromLeft (120));
    for (auto* button : { &addButton, &removeButton, &moveUpButton, &moveDownButton })
    {
        area.removeFromLeft (gap);
        // The remove button gets 120 pixels and the others 100, each after a 6-pixel gap.
        button->setBounds (area.removeFromLeft (button == &removeButton ? 120 : 100));
    }
}
