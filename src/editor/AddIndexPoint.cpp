#include "editor/AddIndexPoint.h"

#include "disc/UndoableActions.h"
#include "editor/IndexPoints.h"
#include "editor/Project.h"

namespace
{
const char* const timeField = "time";

// The preview's position as a time into the track, when a new point could go there.
juce::String proposedTime (const CDItem& disc, double previewSeconds, int track)
{
    // Seconds become frames at 75 per second. The small epsilon keeps a product that rounding
    // leaves a hair below a whole frame from being floored to the frame before.
    const auto frame = (int) std::floor (previewSeconds * 75.0 + 1.0e-6);
    const auto time = IndexPoints::timeInTrack (disc, track, frame);
    // The proposal is empty when the preview's frame does not fall inside the track.
    return IndexPoints::find (disc, track, time).has_value() ? time.toString() : juce::String();
}

std::optional<juce::String> askForTime (int track, const juce::String& proposal)
{
    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = "Add Index Point";
    request.message = "Where in track " + juce::String (track)
                      + " does the new index point start? Give the time from the start of its index 1, as mm:ss:ff "
                        "or in frames.";
    request.textFields = { { timeField, "Time", proposal } };
    request.buttons = { { "Add", 1, AlertButton::Key::returnKey }, { "Cancel", 0, AlertButton::Key::escapeKey } };

    const auto reply = UserInteraction::current().runAlert (request);
    // Cancel, Escape or any result but 1 ends without a time.
    if (reply.result != 1)
        return std::nullopt;
    return reply.fields[timeField];
}

// The split the typed time asks for, or nothing after telling the user why not.
std::optional<IndexPoints::Split> splitFor (const CDItem& disc, int track, const juce::String& text)
{
    auto& ui = UserInteraction::current();
    CDDuration time;
    if (! CDDuration::convertString (text.trim(), time))
    {
        ui.showError ("Invalid time format, use mm:ss:ff or frames.");
        return std::nullopt;
    }
    // Parsing succeeds for negative times, so they are refused here.
    if (time.getTimeInFrames() < 0)
    {
        ui.showError ("Enter a positive value.");
        return std::nullopt;
    }

    const auto split = IndexPoints::find (disc, track, time);
    if (! split.has_value())
    {
        const auto range = IndexPoints::timesInside (disc, track);
        // The last valid time is one frame before the range end; for example, a range from 0 to
        // 1500 frames offers 0 to 1499.
        const auto last = range.end - CDDuration (1);
        ui.showError ("The index point must lie inside the audio of track " + juce::String (track) + ": from "
                      + range.first.toString() + " to " + last.toString() + ", or "
                      + juce::String (range.first.getTimeInFrames()) + " to " + juce::String (last.getTimeInFrames())
                      + " frames.");
    }
    return split;
}
} // namespace

void AddIndexPoint::run (Project& project, double previewSeconds, int row)
{
    const auto& shown = project.getDisc();
    // The row is checked against the shown disc before an edit is opened, so an out-of-range row
    // opens nothing.
    if (row < 0 || row >= shown.getItemSize() || shown.items.isEmpty())
        return;

    auto edit = project.beginEdit ("Add index point");
    // Without an edit the command ends at once.
    if (! edit)
        return;

    auto& disc = edit->disc();
    // The track number is read from the edit's disc, which the insertion changes.
    const auto track = disc.getItem (row)->trackNumber;
    const auto text = askForTime (track, proposedTime (disc, previewSeconds, track));
    if (! text.has_value())
        return;

    const auto split = splitFor (disc, track, *text);
    if (! split.has_value())
        return;

    // before keeps the items as they stood ahead of the insertion, so the undo action can restore
    // them.
    const auto before = disc.replaceByCopies (disc.items);
    IndexPoints::insert (disc, *split);
    edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
}
