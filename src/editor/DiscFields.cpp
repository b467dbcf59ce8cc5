#include "editor/DiscFields.h"

#include "disc/TextPatterns.h"
#include "disc/UndoableActions.h"
#include "editor/DiscCheck.h"
#include "editor/DiscCodes.h"

namespace
{
juce::Colour defaultOutline()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TextEditor::focusedOutlineColourId);
}

const juce::Colour invalidOutline = juce::Colours::red, doubtfulOutline = juce::Colours::orange;

bool isMarkedInvalid (const juce::TextEditor& field)
{
    return field.findColour (juce::TextEditor::focusedOutlineColourId) == invalidOutline;
}

void markValid (juce::TextEditor& field, bool valid)
{
    field.setColour (juce::TextEditor::focusedOutlineColourId, valid ? defaultOutline() : invalidOutline);
}

bool isDigits (const juce::String& text, int count)
{
    return text.length() == count && text.containsOnly ("0123456789");
}
} // namespace

DiscFields::DiscFields (Project& edited, std::function<void()> accepted)
    : project (edited), acceptedText (std::move (accepted))
{
    // Clicks beside the fields go to the screen behind them, which takes the keyboard focus.
    setInterceptsMouseClicks (false, true);

    const auto attach = [this] (juce::TextEditor& field, juce::Label& label, const char* caption)
    {
        field.setMultiLine (false);
        addAndMakeVisible (field);
        field.addListener (this);
        label.setText (caption, juce::dontSendNotification);
        label.attachToComponent (&field, true);
    };

    attach (albumTitleEditor, albumTitleLabel, "Album Title");
    attach (albumPerformerEditor, albumPerformerLabel, "Performer");
    attach (mcnEditor, mcnLabel, "MCN/UPC");
    addAndMakeVisible (cdTextButton);
}

void DiscFields::resized()
{
    albumTitleEditor.setBounds (labelRoom, 0, 120, 24);
    albumPerformerEditor.setBounds (labelRoom, 30, 120, 24);
    mcnEditor.setBounds (labelRoom, 60, 120, 24);
    cdTextButton.setBounds (labelRoom, 88, 120, 22);
}

void DiscFields::show (bool clear)
{
    const auto show = [] (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, false);
        field.setCaretPosition (0);
        field.setTooltip (text);
    };

    const auto& disc = project.getDisc();
    show (albumTitleEditor, clear ? juce::String() : disc.title);
    show (albumPerformerEditor, clear ? juce::String() : disc.performer);
    show (mcnEditor, clear ? juce::String() : disc.mcn);
}

void DiscFields::setReadOnly (bool readOnly)
{
    for (auto* field : { &albumTitleEditor, &albumPerformerEditor, &mcnEditor })
        field->setReadOnly (readOnly);
}

void DiscFields::selectMcnCheckDigit() { mcnEditor.setHighlightedRegion ({ 12, 13 }); }

//==================================================================================================
void DiscFields::textEditorTextChanged (juce::TextEditor& field)
{
    if (&field == &mcnEditor)
    {
        mcnChanged();
        return;
    }

    // The fields show block 0: its character set decides, as in the table and the CD-Text window.
    const auto text = field.getText();
    const bool valid = TextPatterns::fitsCDTextLength (text) && project.getDisc().getCDTextBlock (0).canHoldText (text);
    markValid (field, valid);
    if (valid)
        acceptedText();
}

void DiscFields::mcnChanged()
{
    const auto digits = mcnEditor.getText().removeCharacters ("-");

    if (digits.isEmpty() || isDigits (digits, 13))
    {
        // A wrong check digit may be left for now (the disc check asks about it), but shows.
        const auto note = mcnCheckNote();
        markValid (mcnEditor, true);
        if (note.isNotEmpty())
            mcnEditor.setColour (juce::TextEditor::focusedOutlineColourId, doubtfulOutline);
        mcnEditor.setTooltip (note.isNotEmpty() ? note : mcnEditor.getText());
        acceptedText();
        lastMcnDigits = digits;
        return;
    }

    markValid (mcnEditor, false);
    const bool twelfthJustTyped = isDigits (digits, 12) && lastMcnDigits.length() <= 11;
    lastMcnDigits = digits;

    if (twelfthJustTyped)
    {
        // The EAN-13 check digit completes the number; it is selected so that the user sees it.
        mcnEditor.setText (digits + juce::String (DiscCheck::eanCheckDigit (digits)), true);
        selectMcnCheckDigit();
    }
}

void DiscFields::textEditorFocusLost (juce::TextEditor& field)
{
    if (isMarkedInvalid (field))
    {
        field.grabKeyboardFocus(); // an invalid text cannot be left
        return;
    }

    commitTexts();

    if (&field == &mcnEditor)
        field.setHighlightedRegion ({ 0, 0 });
    const auto note = &field == &mcnEditor ? mcnCheckNote() : juce::String();
    field.setTooltip (note.isNotEmpty() ? note : field.getText());
}

void DiscFields::commitTexts()
{
    // A field the project does not let change shows the disc's text again.
    const auto commit = [this] (juce::TextEditor& editor, juce::String CDItem::*field, const char* name)
    {
        const auto& stored = project.getDisc().*field;
        if (editor.getText() == stored)
            return;
        if (auto edit = project.beginEdit (name))
        {
            auto& target = edit->disc().*field;
            edit->perform (new DiscCDTextStringChangeAction (&target, target, editor.getText(), edit->view()));
        }
        else
        {
            editor.setText (stored, false);
        }
    };

    commit (albumTitleEditor, &CDItem::title, "Change disc title");
    commit (albumPerformerEditor, &CDItem::performer, "Change disc performer");
    commit (mcnEditor, &CDItem::mcn, "Change disc MCN");
}

juce::String DiscFields::mcnCheckNote() const
{
    return DiscCodes::upcCheckNote (mcnEditor.getText().removeCharacters ("-"));
}

// Return leaves the field for the screen, which commits its text.
void DiscFields::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (auto* screen = getParentComponent())
        screen->grabKeyboardFocus();
}
