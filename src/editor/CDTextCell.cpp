/*
 * Edits one field of the CD-Text sheet inside the view's table. show loads a row and column's text
 * from the sheet and makes the cell read-only where editing is not allowed. Each change goes to
 * the view's typed for a live check, and Return, Tab, the arrows and losing focus commit the text
 * through the view's commit. The view creates and reuses these cells, so row and column change
 * with each show.
 */
#include "editor/CDTextCell.h"

#include "editor/CDTextView.h"

CDTextCell::CDTextCell (CDTextView& view) : owner (view)
{
    setSelectAllWhenFocused (true);
    setEscapeAndReturnKeysConsumed (true);
    // Every change is only checked and marked here; nothing reaches the disc until a commit.
    onTextChange = [this] { owner.typed (row, column, getText()); };
    onReturnKey = [this]
    {
        // The cursor moves down only when the text was accepted, so a refused text keeps the caret
        // in this cell.
        if (owner.commit (row, column, getText()))
            owner.moveBy (1, 0);
    };
    // Escape reloads the disc's text, dropping what was typed and its mark.
    onEscapeKey = [this] { show (row, column); };
    // Leaving the cell by any route, the mouse included, commits what it holds.
    onFocusLost = [this] { takeText(); };
}

void CDTextCell::takeText() { owner.commit (row, column, getText()); }

void CDTextCell::show (int newRow, int newColumn)
{
    row = newRow;
    column = newColumn;
    // No notification, so loading the text does not run onTextChange and check it as if typed.
    setText (owner.sheet.getText (row, column), juce::dontSendNotification);
    setReadOnly (! owner.sheet.isEditable (row, column) || owner.locked());
    mark ({});
}

void CDTextCell::mark (const juce::String& problem)
{
    setColour (juce::TextEditor::outlineColourId,
               problem.isEmpty() ? juce::Colours::transparentBlack : juce::Colours::red);
    setColour (juce::TextEditor::focusedOutlineColourId,
               problem.isEmpty() ? findColour (juce::TextEditor::highlightColourId) : juce::Colours::red);
    setTooltip (problem);
    repaint();
}

void CDTextCell::focusGained (FocusChangeType cause)
{
    owner.selectCell (row, column);
    juce::TextEditor::focusGained (cause);
}

bool CDTextCell::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers();
    const auto move = [this] (int rows, int columns)
    {
        owner.commit (row, column, getText());
        owner.moveBy (rows, columns);
        return true;
    };

    if (code == juce::KeyPress::tabKey)
        return move (0, modifiers.isShiftDown() ? -1 : 1);
    if (code == juce::KeyPress::upKey)
        return move (-1, 0);
    if (code == juce::KeyPress::downKey)
        return move (1, 0);
    // Left and right leave the cell only from its ends with nothing highlighted; elsewhere they
    // move the caret as usual.
    if (code == juce::KeyPress::leftKey && getCaretPosition() == 0 && getHighlightedRegion().isEmpty())
        return move (0, -1);
    if (code == juce::KeyPress::rightKey && getCaretPosition() == getTotalNumChars()
        && getHighlightedRegion().isEmpty())
        return move (0, 1);

    // Undo and redo are the project's, and a block of cells pastes over the sheet.
    if (modifiers.isCommandDown() && (code == 'Z' || code == 'Y'))
        return owner.keyPressed (key);
    if (modifiers.isCommandDown() && code == 'V')
    {
        // Text with tabs or line breaks goes to the view as a block of cells. The key counts as
        // handled even when the view refuses the paste, so the block is never pasted into this one
        // cell.
        const auto clip = juce::SystemClipboard::getTextFromClipboard();
        if (clip.containsAnyOf ("\t\r\n"))
            return owner.pasteText (clip) || true;
    }
    return juce::TextEditor::keyPressed (key);
}
