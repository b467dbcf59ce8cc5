#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Help > Instructions: the instructions shipped with the program in a window of their own, with a
// search field (each press of Return or "Find Next" selects the next place that holds the text)
// and the link to the same instructions on the maker's web site.
class InstructionsView : public juce::Component
{
public:
    InstructionsView();

    void resized() override;

    // The instructions, as shipped with the program.
    static juce::String text();

    // Selects the next place, after the selection, that holds the search text (from the top again
    // at the end); false when no place does.
    bool findNext();

    juce::TextEditor& getSearchField() { return searchField; }
    juce::TextEditor& getTextView() { return textView; }
    juce::TextButton& getFindButton() { return findButton; }
    juce::TextButton& getWebButton() { return webButton; }
    juce::Label& getSearchResult() { return searchResult; }

private:
    bool findFrom (int position);
    void openOnTheWeb();

    juce::Label searchLabel { {}, "Find" }, searchResult;
    juce::TextEditor searchField, textView;
    juce::TextButton findButton { "Find Next" }, webButton { "Instructions on the web..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstructionsView)
};
