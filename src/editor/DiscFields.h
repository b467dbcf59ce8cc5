#pragma once

#include "editor/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The disc-level fields of the main screen: album title, performer and MCN/UPC, each with its label
// on the left, and below them the button that opens the CD-Text window. Texts are checked while typed (an invalid one cannot be left; the twelfth MCN digit
// brings the EAN-13 check digit, a wrong one is marked and named in the tooltip) and reach the disc as one undoable edit when a field loses focus.
class DiscFields : public juce::Component, public juce::TextEditor::Listener
{
public:
    // Each changed field is an edit of the project of its own. acceptedText runs whenever a field
    // holds a valid text again.
    DiscFields (Project& project, std::function<void()> acceptedText);

    // The width left of the fields for their labels.
    static constexpr int labelRoom = 150;

    // Shows the disc's texts, or empty fields.
    void show (bool clear);
    void setReadOnly (bool readOnly);
    void selectMcnCheckDigit();

    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    juce::TextEditor& getAlbumTitleEditor() { return albumTitleEditor; }
    juce::TextEditor& getAlbumPerformerEditor() { return albumPerformerEditor; }
    juce::TextEditor& getMcnEditor() { return mcnEditor; }
    juce::TextButton& getCDTextButton() { return cdTextButton; }

private:
    void mcnChanged();
    // What is wrong with the check digit of a complete UPC/EAN; empty when nothing is.
    juce::String mcnCheckNote() const;
    void commitTexts();

    Project& project;
    std::function<void()> acceptedText;

    juce::TextEditor albumTitleEditor, albumPerformerEditor, mcnEditor;
    juce::Label albumTitleLabel, albumPerformerLabel, mcnLabel;
    juce::TextButton cdTextButton { "CD-Text..." };
    // The MCN digits as they stood after the previous change.
    juce::String lastMcnDigits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiscFields)
};
