/*
 * Moves whole tracks by dragging rows of the track table and keeps the preview's position in step
 * with the selected row. While a drag hovers, moveDropMarkerTo stores a drop row in the model, and
 * the model paints that row as a red line. A drop then reorders the disc's items between the first
 * selected row and that marker, repairs track 1's pause and its ISRC, renumbers the disc and
 * records the change as one edit of the project. Row 0 is the pregap item and always stays first.
 */
#include "editor/CustomGrid.h"

#include "app/StoredSettings.h"
#include "disc/SampleLayout.h"
#include "disc/UndoableActions.h"
#include "editor/CustomGridModel.h"
#include "editor/Project.h"
#include "playback/PreviewController.h"

CustomGrid::CustomGrid (CustomGridModel* gridModel, CDItem* discShown)
    : juce::TableListBox ({}, gridModel), model (gridModel), disc (discShown)
{
}

void CustomGrid::selectedRowsChanged (int row)
{
    // Rows past the disc's items (the data rows) have no start time to seek to.
    if (row < 0 || row >= disc->getItemSize())
        return;

    auto& preview = model->getPreview();
    if (! preview.updatePositionNeeded())
        return;

    // 75 frames make one second of CD audio, so a start of 150 frames puts the preview at 2.0 s.
    if (model->isPlaying())
        preview.setPosition (-1.0);
    else
        preview.setPosition (disc->getItem (row)->startTime.getTimeInFrames() / 75.0);
}

//==================================================================================================
bool CustomGrid::isInterestedInDragSource (const SourceDetails&)
{
    const auto first = getSelectedRow (0);
    return first >= 0 && first < disc->getItemSize() && model->isFilesMaster() && ! model->getLocked();
}

void CustomGrid::moveDropMarkerTo (juce::Point<int> position)
{
    const auto n = disc->getItemSize();
    const auto i = getInsertionIndexForPosition (position.x, position.y);
    // A marker inside a track, between two of its indexes, is ignored and the previous marker
    // stays in place.
    const bool atTrackBoundary =
        i < 1 || i >= n || disc->getItem (i)->trackNumber != disc->getItem (i - 1)->trackNumber;

    if (atTrackBoundary && i != model->getDropRow())
    {
        model->setDropRow (i);
        repaint();
    }
}

void CustomGrid::itemDragMove (const SourceDetails& details)
{
    moveDropMarkerTo (details.localPosition);

    if (auto* scroller = getViewport())
    {
        const auto inViewport = scroller->getLocalPoint (this, details.localPosition);
        // Scrolls the table when the pointer comes within 10 pixels of the viewport's edge.
        scroller->autoScroll (inViewport.x, inViewport.y, 10, 10);
    }
}

void CustomGrid::itemDragExit (const SourceDetails&)
{
    model->setDropRow (-1);
    repaint();
}

void CustomGrid::itemDropped (const SourceDetails&) { dropSelectedTracks(); }

//==================================================================================================
void CustomGrid::insertPauseOrIsrc (int row, int pauseLength, const juce::String& isrc)
{
    // A track that leaves or reaches the top takes over a pause of its own, carrying the ISRC that
    // track 1 keeps on the pregap item; without a pause its first item takes the ISRC.
    auto* item = disc->getItem (row);
    // An item that is already a pause (index 0), or a default pause of 0, only takes the ISRC. A
    // row past the end changes nothing.
    if (item != nullptr && item->indexNumber != 0 && pauseLength != 0)
    {
        disc->insertPause (row, item->trackNumber, pauseLength, isrc);
    }
    else if (item != nullptr)
    {
        item->isrc = isrc;
    }
}

void CustomGrid::dropSelectedTracks()
{
    model->focusScreen(); // a cell being edited commits its text first

    const auto s = getSelectedRow (0);
    const auto k = getNumSelectedRows();
    const auto dropRow = model->getDropRow();

    // A drop changes the disc: it is refused as any other edit.
    auto edit = s == dropRow || dropRow == -1 ? std::nullopt : model->getProject().beginEdit ("Drop tracks");
    if (! edit)
    {
        model->setDropRow (-1);
        repaint();
        return;
    }

    const auto n = disc->getItemSize();
    // The pregap item in row 0 never moves. A selection that starts there moves only the rows
    // after it, and a drop at row 0 lands at row 1.
    const auto src = s == 0 ? 1 : s;
    const auto count = s == 0 ? k - 1 : k;
    const auto dst = juce::jmin (dropRow == 0 ? 1 : dropRow, n);

    // The pregap item is changed only in this copy, and the first undo action below applies it.
    auto keptPregap = *disc->pregapItem;
    const auto before = disc->replaceByCopies (disc->items);

    // After each insert the next selected item is still at src + j. For example, with [P,A,B,C,D],
    // src 3, count 2 and dst 1, the loop gives [P,C,A,B,D] and then [P,C,D,A,B].
    if (src > dst)
    {
        for (int j = 0; j < count; ++j)
            disc->insertItem (dst + j, disc->removeItem (src + j));
    }
    else
    {
        // Each removal shifts the marker back by one, so every item goes to dst - 1. For example,
        // with src 1, count 2 and dst 4, [P,A,B,C,D] becomes [P,C,A,B,D].
        for (int j = 0; j < count; ++j)
            disc->insertItem (dst - 1, disc->removeItem (src));
    }

    const auto pause = StoredSettings::getInstance()->getProps().getValue ("defaultpause", "150").getIntValue();

    // When the first track moves away, its block now starts at dst - count. When the drop lands at
    // the top, the former first track now sits at count + 1.
    if (src == 1)
        insertPauseOrIsrc (dst - count, pause, disc->pregapItem->isrc);
    if (dst == 1)
        insertPauseOrIsrc (count + 1, pause, disc->pregapItem->isrc);

    if (auto* first = disc->getItem (1); first != nullptr && first->isrc.isNotEmpty())
    {
        keptPregap.isrc = first->isrc;
        first->isrc = {};
    }

    if (auto* first = disc->getItem (1); first != nullptr && first->indexNumber == 0)
    {
        // The new first track brought a pause of its own: the pregap item is track 1's pause.
        if (first->duration.getTimeInFrames() > 150 && first->fileName.isNotEmpty())
        {
            // The leading 150 frames of the pause's file are dropped to become the pregap. A pause
            // that is shorter or has no file is removed.
            first->fileOffset += CDDuration (150);
            SampleLayout::resizeBy (*first, -150);
            first->trackNumber = 1;
        }
        else
        {
            disc->removeItem (1);
        }
    }

    model->renumberItems();
    updateContent();
    model->setDropRow (-1);
    // Selects the moved block's first row after an upward move, or its last row after a downward
    // move.
    selectRow (src > dst ? dst : dst - 1, false, true);

    edit->perform (new IndexItemChangeAction (disc->pregapItem, *disc->pregapItem, keptPregap, edit->view()));
    edit->perform (new IndexItemsChangeAction (&disc->items, before, disc->items, edit->view()));
    repaint();
}
