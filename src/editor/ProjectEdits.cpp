/*
 * Implements the table's row edits on a Project: each opens an edit with project.beginEdit,
 * snapshots the lists it will touch with replaceByCopies, changes the edit's disc in place, then
 * passes the before and after states to edit->perform as undoable actions. When the user cancels
 * or nothing changes, the snapshots are assigned back instead, so the disc ends as it began.
 */
#include "editor/ProjectEdits.h"

#include "disc/UndoableActions.h"
#include "editor/DiscIntake.h"

namespace
{
// Files sorted by name, compared in lower case.
template <typename ElementType>
struct FileNameElementComparator
{
    // Both names are lower-cased first, so "a.wav" and "B.wav" sort alphabetically whatever their
    // case.
    static int compareElements (const ElementType& a, const ElementType& b)
    {
        return a.getFileName().toLowerCase().compare (b.getFileName().toLowerCase());
    }
};
} // namespace

bool ProjectEdits::importTrack (Project& project, int row, juce::Array<juce::File> files)
{
    if (! project.check (ProjectOperation::addFiles))
        return false;
    auto edit = project.beginEdit ("Add file(s)");
    if (! edit)
        return false;

    auto& disc = edit->disc();
    const auto n = disc.getItemSize();
    // The insert position defaults to the end of the audio items.
    auto p = n;

    if (row >= 0)
    {
        const auto track = disc.getItem (row)->trackNumber;
        // A position is searched only when row's track is not the last one: scanning down from the
        // end, p becomes the first index whose predecessor has that track, i.e. just after the
        // track's last item. Example: tracks 1,1,2,2,3 with row 1 give track 1; i=4 and i=3 see
        // track 2, i=2 sees track 1, so p=2.
        if (track != disc.getItem (n - 1)->trackNumber)
            for (int i = n - 1; i >= 2; --i)
                if (disc.getItem (i - 1)->trackNumber == track)
                {
                    p = i;
                    break;
                }
    }

    if (files.isEmpty())
    {
        FileChooserRequest chooser;
        chooser.title = "Open one or more files...";
        chooser.patterns = CDItem::audioFilePatterns;
        chooser.multipleFiles = true;
        files = UserInteraction::current().chooseFilesToOpen (chooser);
    }

    // Nothing given and nothing chosen adds nothing and records no edit.
    if (files.isEmpty())
        return false;

    FileNameElementComparator<juce::File> byName;
    files.sort (byName);

    // Both item lists and both lead values are captured before adding, since DiscIntake::addFiles
    // may change any of them and the undo actions need their old states.
    const auto itemsBefore = disc.replaceByCopies (disc.items);
    const auto dataBefore = disc.replaceByCopies (disc.dataItems);
    const auto leadOutBefore = *disc.audioLeadOut;
    const auto leadInBefore = *disc.dataLeadIn;
    const auto rowsBefore = n + disc.dataItems.size();

    DiscIntake::addFiles (disc, files, p);

    // Success is judged by the total count of audio and data rows, so files that add no row count
    // as nothing added.
    const bool added = disc.getItemSize() + disc.dataItems.size() != rowsBefore;

    if (added)
    {
        edit->perform (new IndexItemChangeAction (disc.audioLeadOut, leadOutBefore, *disc.audioLeadOut, edit->view()));
        edit->perform (new IndexItemChangeAction (disc.dataLeadIn, leadInBefore, *disc.dataLeadIn, edit->view()));
        edit->perform (new IndexItemsChangeAction (&disc.items, itemsBefore, disc.items, edit->view()));
        edit->perform (new IndexItemsChangeAction (&disc.dataItems, dataBefore, disc.dataItems, edit->view()));
    }
    else
    {
        *disc.audioLeadOut = leadOutBefore;
        *disc.dataLeadIn = leadInBefore;
        // Nothing was added: the snapshots are written back so the disc is as before and no empty
        // undo step is recorded.
        disc.items = itemsBefore;
        disc.dataItems = dataBefore;
    }
    return added;
}

void ProjectEdits::deleteIndex (Project& project, int row)
{
    auto& ui = UserInteraction::current();
    if (row < 1)
    {
        ui.showError ("You can not delete this index.");
        return;
    }

    auto edit = project.beginEdit ("Delete index", ui);
    if (! edit || row >= project.getDisc().getItemSize()
        || ! ui.askYesNo ("Are you sure you want to delete this index?"))
        return;

    auto& disc = edit->disc();
    const auto before = disc.replaceByCopies (disc.items);
    disc.removeIndexPoint (row);
    edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
}

void ProjectEdits::deleteTrack (Project& project, int row)
{
    auto& ui = UserInteraction::current();
    const auto question = [] (int track)
    { return "Are you sure you want\n\nto delete track " + juce::String (track) + "?"; };

    // Rows past the audio items stand for the data track.
    const auto audioTrack = row < project.getDisc().getItemSize();
    auto edit = project.beginEdit (audioTrack ? "Delete audio track" : "Delete data track", ui);
    if (! edit)
        return;

    auto& disc = edit->disc();
    if (audioTrack)
    {
        const auto before = disc.replaceByCopies (disc.items);
        const auto track = disc.getItem (row)->trackNumber;

        if (! ui.askYesNo (question (track)))
        {
            // Cancelling assigns the snapshot back, so the items end as they began and nothing is
            // recorded.
            disc.items = before;
            return;
        }

        // Finds the track's first item and how many items it has; removeRange then drops count
        // items from first, which matches the track only while its items lie together.
        int first = -1, count = 0;
        for (int i = 0; i < disc.items.size(); ++i)
            if (disc.items[i]->trackNumber == track)
            {
                first = first < 0 ? i : first;
                ++count;
            }

        if (first >= 0)
            disc.items.removeRange (first, count);

        edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
        return;
    }

    if (disc.dataItems.isEmpty())
        return;

    const auto before = disc.replaceByCopies (disc.dataItems);
    // Whichever data row was clicked, the track of the first data item is the one asked about and
    // removed.
    const auto track = disc.dataItems.getFirst()->trackNumber;

    if (! ui.askYesNo (question (track)))
    {
        disc.dataItems = before;
        return;
    }

    // With the data track gone, the audio lead-out and data lead-in durations become zero, each as
    // its own undoable action recorded before the items change.
    auto leadOut = *disc.audioLeadOut;
    leadOut.duration = CDDuration();
    auto leadIn = *disc.dataLeadIn;
    leadIn.duration = CDDuration();
    edit->perform (new IndexItemChangeAction (disc.audioLeadOut, *disc.audioLeadOut, leadOut, edit->view()));
    edit->perform (new IndexItemChangeAction (disc.dataLeadIn, *disc.dataLeadIn, leadIn, edit->view()));

    disc.dataItems.removeIf ([track] (IndexItem* item) { return item->trackNumber == track; });
    edit->perform (new IndexItemsChangeAction (&disc.dataItems, before, disc.dataItems, edit->view()));
}

void ProjectEdits::addPause (Project& project, int row)
{
    const auto& shown = project.getDisc();
    // Only a track start qualifies: row must be in range, carry index 1 and follow an item of
    // another track; anything else returns without a message.
    if (row < 1 || row >= shown.getItemSize() || shown.getItem (row)->indexNumber != 1
        || shown.getItem (row - 1)->trackNumber == shown.getItem (row)->trackNumber)
        return;

    auto edit = project.beginEdit ("Insert pause");
    if (! edit)
        return;

    auto& disc = edit->disc();
    const auto before = disc.replaceByCopies (disc.items);
    auto& trackStart = *disc.getItem (row);

    // The pause is always 150 frames, and takes over the track's ISRC.
    disc.insertPause (row, trackStart.trackNumber, 150, trackStart.isrc);
    trackStart.isrc = {};
    edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
}
