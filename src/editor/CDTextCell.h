#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CDTextView;

// A text cell of the CD-Text window's sheet: shows its cell's text, hands what is typed to the view
// to be checked and marked, and moves as the track table's cells do (Return, Tab, the arrows).
class CDTextCell : public juce::TextEditor
{
public:
    explicit CDTextCell (CDTextView& view);

    // What the cell holds reaches the disc, when the sheet takes it.
    void takeText();

    // Shows the cell's text anew, unmarked; read-only where the sheet or the project allows no edit.
    void show (int newRow, int newColumn);

    // Outlines the cell and names the problem in its tooltip; an empty problem clears the mark.
    void mark (const juce::String& problem);

    void focusGained (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    CDTextView& owner;
    int row = 0, column = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CDTextCell)
};
