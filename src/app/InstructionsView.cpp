#include "app/InstructionsView.h"

#include "app/Branding.h"
#include "app/UserInteraction.h"

#include <BinaryData.h>

namespace
{
constexpr int gap = 8;
constexpr int rowHeight = 24;
} // namespace

InstructionsView::InstructionsView()
{
    searchLabel.attachToComponent (&searchField, true);
    searchField.setTextToShowWhenEmpty ("a word to look for", juce::Colours::grey);
    searchField.onReturnKey = [this] { findNext(); };
    // Typing looks again from where the last find began, so the selection grows with the word.
    searchField.onTextChange = [this] { findFrom (textView.getHighlightedRegion().getStart()); };
    findButton.onClick = [this] { findNext(); };
    webButton.onClick = [this] { openOnTheWeb(); };

    textView.setMultiLine (true, true);
    textView.setReadOnly (true);
    textView.setScrollbarsShown (true);
    textView.setCaretVisible (false);
    textView.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    textView.setText (text(), false);

    for (auto* part :
         std::initializer_list<juce::Component*> { &searchField, &findButton, &searchResult, &textView, &webButton })
        addAndMakeVisible (part);

    setSize (720, 600);
}

juce::String InstructionsView::text()
{
    return juce::String::createStringFromData (BinaryData::Instructions_txt, BinaryData::Instructions_txtSize);
}

void InstructionsView::resized()
{
    auto area = getLocalBounds().reduced (gap);
    auto search = area.removeFromTop (rowHeight);
    search.removeFromLeft (50); // the label's room
    searchField.setBounds (search.removeFromLeft (240));
    search.removeFromLeft (gap);
    findButton.setBounds (search.removeFromLeft (90));
    search.removeFromLeft (gap);
    searchResult.setBounds (search);

    auto bottom = area.removeFromBottom (rowHeight);
    webButton.setBounds (bottom.removeFromRight (200));
    area.removeFromBottom (gap);
    area.removeFromTop (gap);
    textView.setBounds (area);
}

bool InstructionsView::findNext() { return findFrom (textView.getHighlightedRegion().getEnd()); }

bool InstructionsView::findFrom (int position)
{
    const auto wanted = searchField.getText().trim();
    searchResult.setText ({}, juce::dontSendNotification);
    if (wanted.isEmpty())
        return false;

    const auto all = textView.getText();
    auto at = all.indexOfIgnoreCase (position, wanted);
    if (at < 0)
        at = all.indexOfIgnoreCase (wanted);

    if (at < 0)
    {
        searchResult.setText ("Not found", juce::dontSendNotification);
        return false;
    }

    textView.setHighlightedRegion ({ at, at + wanted.length() });
    return true;
}

// Without a browser the address is shown, so that the user can open it elsewhere.
void InstructionsView::openOnTheWeb()
{
    auto& ui = UserInteraction::current();
    const juce::URL instructions (Branding::instructionsUrl);
    if (isWellFormedWebAddress (instructions) && ! ui.openUrl (instructions))
        ui.showWarning ("The instructions could not be opened: no web browser was found.\n\nThey are at "
                        + instructions.toString (true));
}
