#include "editor/FieldChanges.h"

#include "disc/TextPatterns.h"
#include "disc/UndoableActions.h"
#include "editor/CDTextSheet.h"
#include "editor/DiscCodes.h"

namespace FieldChanges
{
namespace
{
const juce::String mcnForm { "MCN should be a 13 digit number!" };

// The CD-Text sheet's row of a track: the disc is row 0, each index-1 item a row in list order.
int sheetRow (const CDItem& disc, int track)
{
    int row = 0;
    for (const auto* item : disc.items)
        if (item->indexNumber == 1)
        {
            ++row;
            if (item->trackNumber == track)
                return row;
        }
    return -1;
}

int columnOf (Field field)
{
    switch (field)
    {
        case Field::title:
            return CDTextSheet::titleColumn;
        case Field::performer:
            return CDTextSheet::performerColumn;
        case Field::songwriter:
            return CDTextSheet::songwriterColumn;
        case Field::composer:
            return CDTextSheet::composerColumn;
        case Field::arranger:
            return CDTextSheet::arrangerColumn;
        case Field::message:
            return CDTextSheet::messageColumn;
        case Field::code:
            break;
    }
    return CDTextSheet::isrcColumn;
}

bool isMcnForm (const juce::String& digits)
{
    return digits.isEmpty() || (digits.length() == 13 && digits.containsOnly ("0123456789"));
}
} // namespace

juce::String valueOn (const CDItem& disc, const Change& change)
{
    if (change.track != 0 && disc.getTrackStart (change.track) == nullptr)
        return {};
    if (change.field == Field::code)
        return change.track == 0 ? disc.mcn : disc.getISRC (change.track);

    const auto texts = change.track == 0 ? disc.getCDTextBlock (0).texts
                                         : CDItem::getTrackTexts (*disc.getTrackStart (change.track), 0);
    return texts.all()[(int) change.field];
}

juce::String storedValue (const Change& change)
{
    if (change.field != Field::code)
        return change.value;
    const auto code = change.value.removeCharacters ("-");
    return change.track == 0 ? code : code.toUpperCase();
}

juce::String problemWith (Project& project, const Change& change)
{
    const auto& disc = project.getDisc();
    if (change.track != 0 && disc.getTrackStart (change.track) == nullptr)
        return "The disc has no track " + juce::String (change.track) + ".";

    const auto value = storedValue (change);
    if (change.field == Field::code)
    {
        if (change.track == 0)
            return isMcnForm (value) ? juce::String() : mcnForm;
        return value.isEmpty() || TextPatterns::isValidIsrc (value) ? juce::String() : DiscCodes::invalidIsrcText;
    }

    const auto row = change.track == 0 ? 0 : sheetRow (disc, change.track);
    return CDTextSheet (project).problemWith (row, columnOf (change.field), value);
}

bool apply (Project& project, const std::vector<Change>& changes, UserInteraction& ui)
{
    auto edit = project.beginEdit ("Change texts and codes", ui);
    if (! edit)
        return false;

    std::vector<CDTextSheet::Cell> cells;
    for (const auto& change : changes)
    {
        if (const auto problem = problemWith (project, change); problem.isNotEmpty())
        {
            ui.showError (problem);
            return false;
        }
        if (change.field != Field::code)
            cells.push_back ({ change.track == 0 ? 0 : sheetRow (project.getDisc(), change.track),
                               columnOf (change.field), change.value });
    }

    auto& disc = edit->disc();
    const auto before = CDTextBlocks::of (disc);
    if (const auto after = CDTextSheet (project).textsWith (cells); after.has_value() && *after != before)
        edit->perform (new CDTextBlocksChangeAction (&disc, before, *after, edit->view()));

    for (const auto& change : changes)
    {
        const auto value = storedValue (change);
        if (change.field != Field::code || value == valueOn (disc, change))
            continue;

        if (change.track == 0)
        {
            if (const auto note = DiscCodes::upcCheckNote (value); note.isNotEmpty())
                ui.showWarning (note);
            edit->perform (new DiscCDTextStringChangeAction (&disc.mcn, disc.mcn, value, edit->view()));
            continue;
        }

        auto* first = disc.getTrackFirstItem (change.track);
        auto changed = *first;
        changed.isrc = value;
        edit->perform (new IndexItemChangeAction (first, *first, changed, edit->view()));
    }
    return true;
}
} // namespace FieldChanges
