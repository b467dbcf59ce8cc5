/*
 * Edits the cells of the track table in place and turns typed text into undoable changes of the
 * disc. focusGained records the text and the project's generation. When the text has changed and
 * the generation still matches, focusLost opens one project edit through editWith and dispatches
 * by column to a commit method. Each commit method sends its actions through perform into that
 * edit, and the table is then rebuilt from the disc. On read-only cells the mouse selects whole
 * tracks, starts drags and runs the context menu, whose items also wrap their changes in editWith
 * or call project edit helpers.
 */
#include "editor/TableEditor.h"

#include "app/UserInteraction.h"
#include "disc/SampleLayout.h"
#include "disc/TextPatterns.h"
#include "disc/UndoableActions.h"
#include "editor/AddIndexPoint.h"
#include "editor/CustomGrid.h"
#include "editor/CustomGridModel.h"
#include "editor/DiscCodes.h"
#include "editor/ProjectEdits.h"
#include "playback/PreviewController.h"

namespace
{
bool isAudioFileName (const juce::String& fileName)
{
    // Lower-casing first lets "Take.WAV" match as well as "take.wav".
    const auto lower = fileName.toLowerCase();
    for (auto* ending : { ".wav", ".aif", ".aiff", ".aifc", ".flac" })
        if (lower.endsWith (ending))
            return true;
    return false;
}

// A title proposed from a file name: the name without its ending, and without a track number in
// front ("01 ", "01 - ", "01. ", "1_"), which the disc gives the track anyway.
juce::String titleFromFileName (const juce::String& fileName)
{
    const auto name = fileName.upToLastOccurrenceOf (".", false, false);
    const auto digits = name.initialSectionContainingOnly ("0123456789");
    // Only one or two leading digits count as a track number, so "123 Song" stays whole.
    if (digits.isEmpty() || digits.length() > 2)
        return name;

    auto rest = name.substring (digits.length());
    // For "01 - Intro", rest is " - Intro": it is spaced, trims to "- Intro", and the dash is
    // dropped, giving "Intro". For "2Pac", rest is "Pac": it has no space and no separator, so the
    // name is kept.
    const bool spaced = juce::CharacterFunctions::isWhitespace (rest[0]);
    rest = rest.trimStart();
    if (rest.startsWithChar ('-') || rest.startsWithChar ('.') || rest.startsWithChar ('_')
        || rest.startsWithChar (')'))
        rest = rest.substring (1).trimStart();
    else if (! spaced)
        return name; // a name that starts with a number, as "2Pac"

    // A name that is only a number and a separator, such as "01 -", keeps its whole name.
    return rest.isNotEmpty() ? rest : name;
}
} // namespace

TableEditor::TableEditor (juce::TableListBox* owningTable, const juce::String& name, const juce::String&,
                          CDItem* discShown)
    : juce::TextEditor (name, 0), table (owningTable),
      model (dynamic_cast<CustomGridModel*> (owningTable != nullptr ? owningTable->getModel() : nullptr)),
      disc (discShown)
{
}

bool TableEditor::perform (juce::UndoableAction* action, const juce::String& name, bool newTransaction)
{
    // An edit is open only while editWith runs its change. The first action of a commit passes
    // newTransaction and names the edit; later actions pass false and leave that name.
    jassert (edit.has_value());
    if (newTransaction)
        edit->rename (name);
    return edit->perform (action);
}

void TableEditor::editWith (const juce::String& name, const std::function<void()>& change)
{
    // beginEdit gives an empty optional when the project refuses edits, and then the change does
    // not run. The edit is reset either way, so no action can reach it afterwards.
    edit = model->getProject().beginEdit (name);
    if (edit)
        change();
    edit.reset();
}

//==================================================================================================
void TableEditor::paint (juce::Graphics& g)
{
    juce::TextEditor::paint (g);

    // Read-only cells never show a selection.
    if (isReadOnly() && ! getHighlightedRegion().isEmpty())
        setHighlightedRegion ({});
}

void TableEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    // Tabbing into a read-only cell hands focus on to the next sibling, so Tab moves only between
    // editable cells.
    if (isReadOnly() && cause == focusChangedByTabKey)
    {
        moveKeyboardFocusToSibling (true);
        return;
    }

    textAtFocus = getText();
    // These are what focusLost compares against; without a model the generation is zero.
    generationAtFocus = model != nullptr ? model->getProject().getGeneration() : 0;
    proposedTitle = {};

    if (isReadOnly() || getText().isNotEmpty())
        return;

    // An empty title cell on row 1 is filled from an audio file name. proposedTitle then remembers
    // exactly what was proposed, so commitTitle can tell an accepted proposal from a typed title.
    if (column == CustomGridModel::titleColumn && row == 1 && isAudioFileName (item().fileName))
        setText (titleFromFileName (item().fileName), false);

    proposedTitle = getText();
}

void TableEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    // An unchanged cell commits nothing, so merely visiting a cell leaves the undo history alone.
    if (getText() == textAtFocus || model == nullptr)
        return;

    // A cell typed before another project was opened belongs to none of its rows; a project that
    // does not allow edits refuses it as any other edit. Either way the cell shows the disc again.
    if (generationAtFocus == model->getProject().getGeneration())
        editWith ({}, [this] { commitCell(); });

    // Rebuilds the cells from the disc, so a refused text gives way to the stored value.
    table->updateContent();
}

void TableEditor::commitCell()
{
    switch (column)
    {
        case CustomGridModel::durationColumn:
            commitDuration();
            // The model renumbers its items after every duration commit, whether or not a change
            // was performed.
            model->renumberItems();
            break;
        case CustomGridModel::isrcColumn:
            commitIsrc();
            break;
        case CustomGridModel::titleColumn:
            commitTitle();
            break;
        case CustomGridModel::performerColumn:
            commitPerformer();
            break;
        case CustomGridModel::flagsColumn:
            commitFlags();
            break;
        default:
            break;
    }
}

//==================================================================================================
void TableEditor::commitDuration()
{
    auto& ui = UserInteraction::current();

    // The last audio row and every data row have no following item to trade samples with, so their
    // duration stays.
    if (disc->items.isEmpty() || row >= audioRows() - 1)
        return;

    CDDuration length;
    if (! CDDuration::convertString (getText(), length))
    {
        ui.showError ("Invalid time format, use mm:ss:ff or frames.");
        return;
    }
    if (length.getTimeInFrames() < 0)
    {
        ui.showError ("Enter a positive value.");
        return;
    }

    auto& current = item();

    // An index-0 item (a pause) simply takes the new length. When it refers to a file, declining
    // the question leaves it unchanged, and accepting drops the file name.
    if (current.indexNumber < 1)
    {
        auto changed = current;
        changed.duration = length;
        changed.extraSamples = 0; // a pause is whole frames

        if (current.fileName.isNotEmpty())
        {
            if (! ui.askYesNo ("Changing the duration of this index will discard the reference to " + current.fileName
                               + ".\n\nContinue?"))
                return;
            changed.fileName = {};
        }

        perform (new IndexItemChangeAction (&current, current, changed, view()), "Change track duration", true);
        return;
    }

    // Index 1 or more: the boundary to the next item of the track moves, and as many samples of
    // the source change sides; no other item's samples move.
    auto& next = *disc->getItem (row + 1);
    // The limit is the current length plus the frames the next item owns. For example, 150 frames
    // plus 300 gives 450, so typing 500 frames is refused.
    const CDDuration limit = current.duration + CDDuration (SampleLayout::framesOfOwnSamples (next));

    if (length.getTimeInFrames() > limit.getTimeInFrames())
    {
        ui.showError ("Duration must be lower than " + limit.toString() + " or "
                      + juce::String (limit.getTimeInFrames()) + " frames.");
        return;
    }

    // Typing 200 frames for a 150-frame item gives a delta of 50. The next item shrinks by 50 and
    // its fileOffset moves 50 frames later, while this item grows by 50.
    const auto delta = length - current.duration;
    auto nextChanged = next;
    SampleLayout::resizeBy (nextChanged, -delta.getTimeInFrames());
    nextChanged.fileOffset += delta;
    auto changed = current;
    SampleLayout::resizeBy (changed, delta.getTimeInFrames());

    // The next item's change opens the named transaction and this item's change joins it.
    perform (new IndexItemChangeAction (&next, next, nextChanged, view()), "Change track duration", true);
    perform (new IndexItemChangeAction (&current, current, changed, view()), {}, false);
}

void TableEditor::commitIsrc()
{
    auto& ui = UserInteraction::current();
    // "us-abc-12-34567" becomes "USABC1234567"; an empty text clears the code.
    const auto code = getText().removeCharacters ("-").toUpperCase();

    if (code.isNotEmpty() && ! TextPatterns::isValidIsrc (code))
    {
        ui.showError (DiscCodes::invalidIsrcText);
        return;
    }

    auto& current = item();
    auto changed = current;
    changed.isrc = code;
    perform (new IndexItemChangeAction (&current, current, changed, view()), "Change ISRC code(s)", true);

    // The last audio row's track number tells whether a second track exists. Only a change on row
    // 0 of such a disc offers to fill the other tracks.
    const bool severalTracks = disc->getItem (audioRows() - 1)->trackNumber > 1;
    if (row != 0 || ! severalTracks)
        return;

    if (ui.askYesNo (code.isNotEmpty() ? "Apply incrementing ISRC for all tracks?"
                                       : "Delete ISRC codes for all tracks?"))
        applyIsrcToAllTracks();
}

// fillIsrcsFrom may give no action, and then nothing more is performed; otherwise its action joins
// the transaction of the row-0 change.
void TableEditor::applyIsrcToAllTracks()
{
    // Row 0 already holds the typed code, through the change before.
    if (auto action = DiscCodes::fillIsrcsFrom (*disc, 1, DiscCodes::designationStep(), view()))
        perform (action.release(), {}, false);
}

bool TableEditor::checkCDText (const juce::String& text)
{
    auto& ui = UserInteraction::current();

    // Both checks run before any change is made, and a refusal shows its reason and leaves the
    // disc as it was.
    if (! TextPatterns::fitsCDTextLength (text))
    {
        ui.showError ("Expression too long, 160 characters allowed.");
        return false;
    }

    // The table shows block 0: its character set decides.
    if (const auto problem = disc->getCDTextBlock (0).problemWith (text); problem.isNotEmpty())
    {
        ui.showError (problem);
        return false;
    }

    return true;
}

// The field is a member pointer, so titles and performers share one check and one change. False
// means refused, and then callers skip their offer for all tracks.
bool TableEditor::commitItemText (juce::String IndexItem::*field, const juce::String& text, const char* transaction)
{
    if (! checkCDText (text))
        return false;

    auto& current = item();
    auto changed = current;
    changed.*field = text;
    perform (new IndexItemChangeAction (&current, current, changed, view()), transaction, true);
    return true;
}

void TableEditor::commitTitle()
{
    const auto text = getText();
    // The all-tracks offer comes only for row 1 and only when there are at least three audio rows.
    if (! commitItemText (&IndexItem::title, text, "Change CD text title data") || row != 1 || audioRows() < 3)
        return;

    const bool clearing = text.isEmpty();
    // A typed title other than the proposal stays on its own track. Only clearing, or keeping the
    // file-name proposal unchanged, leads to the question.
    if (! clearing && text != proposedTitle)
        return;

    if (! UserInteraction::current().askYesNo (clearing ? "Delete titles for all tracks?"
                                                        : "Apply filenames as title for all tracks?"))
        return;

    const auto firstTrack = item().trackNumber;
    // The items are changed in place after replaceByCopies. Its result is passed to the action as
    // the state before, and disc->items as the state after.
    const auto before = disc->replaceByCopies (disc->items);

    // Only index-1 items of the other tracks change. When filling, an item whose file name is not
    // an audio file keeps its title.
    for (auto* each : disc->items)
        if (each->indexNumber == 1 && each->trackNumber != firstTrack)
        {
            if (clearing)
                each->title = {};
            else if (isAudioFileName (each->fileName))
                each->title = titleFromFileName (each->fileName);
        }

    perform (new IndexItemsChangeAction (&disc->items, before, disc->items, view()), {}, false);
}

void TableEditor::commitPerformer()
{
    const auto text = getText();
    if (! commitItemText (&IndexItem::performer, text, "Change CD text performer data") || row != 1 || audioRows() < 3)
        return;

    if (! UserInteraction::current().askYesNo (text.isNotEmpty() ? "Apply this performer name for all tracks?"
                                                                 : "Delete performers for all tracks?"))
        return;

    // The same in-place change as for titles. The disc's own performer is set to the same text in
    // the same transaction.
    const auto before = disc->replaceByCopies (disc->items);
    for (auto* each : disc->items)
        if (each->indexNumber == 1)
            each->performer = text;

    perform (new IndexItemsChangeAction (&disc->items, before, disc->items, view()), {}, false);
    perform (new DiscCDTextStringChangeAction (&disc->performer, disc->performer, text, view()), {}, false);
}

//==================================================================================================
bool TableEditor::opensContextMenu() const
{
    // The context menu opens only when the model exists, is not locked and reports a files master.
    return model != nullptr && ! model->getLocked() && model->isFilesMaster();
}

juce::PopupMenu TableEditor::createContextMenu() const
{
    // s is the first selected row, or -1 when none is selected.
    const auto s = table->getSelectedRow (0);
    // Add Pause is enabled only on an index-1 audio row whose previous row belongs to another
    // track, so row 0 never qualifies.
    const bool startsTrackWithoutPause = s > 0 && s < audioRows() && disc->getItem (s)->indexNumber == 1
                                         && disc->getItem (s - 1)->trackNumber != disc->getItem (s)->trackNumber;

    juce::PopupMenu menu;
    menu.addItem (deleteIndexItem, "Delete Index");
    menu.addItem (deleteTrackItem, "Delete Track");
    menu.addItem (addPauseItem, "Add Pause Index", startsTrackWithoutPause);
    menu.addItem (addIndexPointItem, "Add Index Point", s >= 0 && s < audioRows() && ! disc->items.isEmpty());
    addFlagItems (menu);

    // The ISRCs of the following tracks counted on from this track's.
    if (s >= 0 && s < audioRows())
    {
        const auto track = disc->getItem (s)->trackNumber;
        // The fill item is always listed but is enabled only when later tracks exist and this
        // track has an ISRC.
        const bool tracksFollow = disc->getItem (audioRows() - 1)->trackNumber > track;
        menu.addSeparator();
        menu.addItem (fillIsrcsItem, "Fill ISRCs from track " + juce::String (track),
                      tracksFollow && disc->getISRC (track).isNotEmpty());
    }
    return menu;
}

void TableEditor::performMenuItem (int itemId)
{
    const auto s = table->getSelectedRow (0);
    auto& project = model->getProject();
    const bool playing = model->isPlaying();
    // hasRows counts data rows too, so Delete Track and Add Pause also work on a data row, while
    // the other items need an audio row.
    const bool hasRows = ! disc->items.isEmpty() || ! disc->dataItems.isEmpty();

    // Every item is ignored while playing. A dismissed menu returns 0, which matches no item.
    if (itemId == deleteIndexItem && s >= 0 && s < audioRows() && ! playing)
        ProjectEdits::deleteIndex (project, s);
    else if (itemId == deleteTrackItem && hasRows && s >= 0 && ! playing)
        ProjectEdits::deleteTrack (project, s);
    else if (itemId == addPauseItem && hasRows && s >= 0 && ! playing)
        ProjectEdits::addPause (project, s);
    else if (itemId == addIndexPointItem && s >= 0 && s < audioRows() && ! playing)
        AddIndexPoint::run (project, model->getPreview().getTransport().getCurrentPosition(), s);
    else if ((itemId == preEmphasisItem || itemId == copyPermittedItem) && ! playing)
        editWith ({}, [this, itemId] { toggleFlag (itemId); });
    else if (itemId == fillIsrcsItem && s >= 0 && s < audioRows() && ! playing)
        editWith ("Fill ISRCs",
                  [this, s]
                  {
                      if (auto action = DiscCodes::fillIsrcsFrom (*disc, disc->getItem (s)->trackNumber,
                                                                  DiscCodes::designationStep(), view()))
                          perform (action.release(), "Fill ISRCs", true);
                  });
}

//==================================================================================================
void TableEditor::selectWholeTrack()
{
    // Multiple selection is switched on only for this press; mouseUp switches it off again.
    table->setMultipleSelectionEnabled (true);
    table->selectRow (row, true, true);

    // A click on a data row selects every data row.
    if (row >= audioRows())
    {
        for (int r = audioRows(); r < audioRows() + disc->dataItems.size(); ++r)
            table->selectRow (r, true, false);
        return;
    }

    const auto track = disc->getItem (row)->trackNumber;
    // Rows are extended both ways while the track number matches. For track 3 on rows 4 to 6, a
    // click on row 5 selects rows 4, 5 and 6.
    for (int r = row + 1; r < audioRows() && disc->getItem (r)->trackNumber == track; ++r)
        table->selectRow (r, true, false);
    for (int r = row - 1; r >= 0 && disc->getItem (r)->trackNumber == track; --r)
        table->selectRow (r, true, false);
}

void TableEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isReadOnly())
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    if (e.mods.isPopupMenu())
    {
        // show() blocks until the menu closes and returns the chosen item id.
        if (opensContextMenu())
            performMenuItem (createContextMenu().show());
        return;
    }

    dragStarted = false;

    // On a locked table a click selects only the clicked audio row; a data row selects nothing.
    if (model != nullptr && model->getLocked())
    {
        if (row < audioRows())
            table->selectRow (row, true, true);
        return;
    }

    selectWholeTrack();
}

void TableEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! isReadOnly())
    {
        juce::TextEditor::mouseUp (e);
        return;
    }

    table->setMultipleSelectionEnabled (false);

    // A click that did not drag, while playback is stopped, ends with only its own row selected.
    // The whole-track selection made on mouseDown therefore lasts only for a drag.
    if (! dragStarted && (model == nullptr || ! model->isPlaying()))
        table->selectRow (row, true, true);
}

void TableEditor::mouseDrag (const juce::MouseEvent& e)
{
    // dragStarted is set when a drag begins and cleared on mouseDown, so each press starts at most
    // one drag.
    if (! isEnabled() || model == nullptr || model->getLocked() || ! e.mouseWasDraggedSinceMouseDown() || dragStarted)
        return;

    const auto rows = table->getSelectedRows();
    if (rows.isEmpty())
        return;

    const auto description = model->getDragSourceDescription (rows);
    // An empty description means the selected rows cannot be dragged.
    if (description.toString().isEmpty())
        return;

    dragStarted = true;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        int x = 0, y = 0;
        // x and y receive the snapshot's position within the table. The offset places the image
        // relative to the pointer, and the alpha of 0.6 makes it translucent.
        const auto snapshot = table->createSnapshotOfRows (rows, x, y);
        auto image = snapshot.getImage().createCopy();
        image.multiplyAllAlphas (0.6f);

        const auto offset = juce::Point<int> (x, y) - e.getEventRelativeTo (table).position.toInt();
        container->startDragging (description, table, juce::ScaledImage (image, snapshot.getScale()), true, &offset,
                                  &e.source);
    }
}
