#include "editor/TableEditor.h"

#include "disc/UndoableActions.h"
#include "editor/CustomGridModel.h"
#include "editor/Project.h"

// The cell editor's edits of a track's control flags: typed into the track's flags cell, or ticked
// in the context menu.

namespace
{
// Typed flags: PRE and DCP in any order and case, apart by spaces or commas; nothing clears them.
bool parseFlags (const juce::String& text, bool& preEmphasis, bool& copyPermitted)
{
    preEmphasis = copyPermitted = false;
    for (const auto& word : juce::StringArray::fromTokens (text.toUpperCase(), " ,", {}))
    {
        if (word == "PRE")
            preEmphasis = true;
        else if (word == "DCP")
            copyPermitted = true;
        else if (word.isNotEmpty())
            return false;
    }
    return true;
}
} // namespace

void TableEditor::commitFlags()
{
    bool preEmphasis = false, copyPermitted = false;
    if (! parseFlags (getText(), preEmphasis, copyPermitted))
    {
        UserInteraction::current().showError (
            "Invalid flags, use PRE (pre-emphasis), DCP (digital copy permitted), both or none.");
        return;
    }

    changeFlags (item(), preEmphasis, copyPermitted);
}

void TableEditor::changeFlags (IndexItem& trackStart, bool preEmphasis, bool copyPermitted)
{
    auto changed = trackStart;
    changed.preEmphasis = preEmphasis;
    changed.copyPermitted = copyPermitted;
    perform (new IndexItemChangeAction (&trackStart, trackStart, changed, view()), "Change track flags", true);
}

// The index-1 item of the selected audio row's track, which carries the track's flags.
IndexItem* TableEditor::selectedTrackStart() const
{
    const auto s = table->getSelectedRow (0);
    return s >= 0 && s < audioRows() ? disc->getTrackStart (disc->getItem (s)->trackNumber) : nullptr;
}

void TableEditor::addFlagItems (juce::PopupMenu& menu) const
{
    const auto* start = selectedTrackStart();
    menu.addSeparator();
    menu.addItem (preEmphasisItem, "Pre-emphasis", start != nullptr, start != nullptr && start->preEmphasis);
    menu.addItem (copyPermittedItem, "Digital Copy Permitted", start != nullptr,
                  start != nullptr && start->copyPermitted);
}

void TableEditor::toggleFlag (int itemId)
{
    if (auto* start = selectedTrackStart())
        changeFlags (*start, start->preEmphasis != (itemId == preEmphasisItem),
                     start->copyPermitted != (itemId == copyPermittedItem));
}
