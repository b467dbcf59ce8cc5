/*
 * Turns a master into a report, as aligned text or as a var ready for JSON. Both build a PQ sheet
 * of the disc and walk its rows, one row per index point. The text lists every row under a header
 * line. The var groups consecutive rows of the same track into one object that holds that track's
 * index points.
 */
#include "cli/DiscReport.h"

#include "formats/PQSheet.h"

namespace
{
juce::String yesNo (bool value) { return value ? "yes" : "no"; }

// Times are given as a count of frames, so the JSON carries numbers rather than formatted times.
juce::var timeVar (CDDuration time) { return time.getTimeInFrames(); }

juce::DynamicObject::Ptr object() { return new juce::DynamicObject(); }

// An empty text shows as "-" and any other text in quotes, so an empty title is told apart from
// one made of spaces.
juce::String quoted (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text.quoted(); }
} // namespace

juce::String DiscReport::asText (const MasterInput& master)
{
    const auto& disc = master.disc;
    const auto sheet = PQSheet::of (disc, {}, master.getName());

    juce::StringArray lines;
    // The image folder is added in parentheses only when the master was opened from one.
    lines.add ("Master:       " + master.describeMasterType()
               + (master.getImageFolder() != juce::File() ? " (" + master.getImageFolder().getFullPathName() + ")"
                                                          : juce::String()));
    // The job line appears only when a job number is set.
    if (master.state.jobNumber.isNotEmpty())
        lines.add ("Job:          " + master.state.jobNumber + " (server " + juce::String (master.state.serverNumber)
                   + ", " + master.state.emailAddress + ")");
    lines.add ("Test CD:      " + juce::String (master.state.testCdBurned ? "burned" : "not burned"));
    lines.add ("Locked:       " + yesNo (master.state.locked));
    lines.add ("Title:        " + quoted (disc.title));
    lines.add ("Performer:    " + quoted (disc.performer));
    lines.add ("MCN:          " + (disc.mcn.isEmpty() ? juce::String ("-") : disc.mcn));
    lines.add ("Running time: " + sheet.totalTime.toString());
    lines.add ("Tracks:       " + juce::String (sheet.tracks));
    lines.add ({});
    lines.add ("Track Index Start    Length   ISRC         Flags   Title / Performer");
    for (const auto& row : sheet.rows)
    {
        // The columns line up under the header: the track is right-aligned in 5 characters and the
        // index in 6, and the ISRC and flags are left-aligned in 12 and 7.
        auto line = juce::String (row.track).paddedLeft (' ', 5) + juce::String (row.index).paddedLeft (' ', 6) + " "
                    + row.start.toString() + " " + row.length.toString() + " " + row.isrc.paddedRight (' ', 12) + " "
                    + row.flags.paddedRight (' ', 7);
        // The title and performer appear only on index 1 rows; trimEnd removes the padding left
        // after empty flags.
        if (row.index == 1)
            line << " " << quoted (row.title) << " / " << quoted (row.performer);
        lines.add (line.trimEnd());
    }
    return lines.joinIntoString ("\n");
}

juce::var DiscReport::asVar (const MasterInput& master)
{
    const auto& disc = master.disc;
    const auto sheet = PQSheet::of (disc, {}, master.getName());

    auto tracks = juce::Array<juce::var>();
    juce::DynamicObject::Ptr track;
    juce::Array<juce::var> indexes;
    // Closes the current track by attaching the index points collected for it; before the first
    // track it only clears. It runs whenever the track number changes and once after the loop for
    // the last track.
    const auto endTrack = [&]
    {
        if (track != nullptr)
        {
            track->setProperty ("indexes", indexes);
            tracks.add (juce::var (track.get()));
        }
        indexes.clear();
    };

    for (const auto& row : sheet.rows)
    {
        // A new track object begins whenever the row's track number differs from the current one,
        // so each track's rows must be consecutive. Example: rows of track 1 index 0, track 1
        // index 1 and track 2 index 1 give two objects, the first with two index points.
        if (track == nullptr || (int) track->getProperty ("track") != row.track)
        {
            endTrack();
            track = object();
            track->setProperty ("track", row.track);
        }
        // The track's details are taken from its index 1 row; a track without one keeps only its
        // number and indexes.
        if (row.index == 1)
        {
            track->setProperty ("isrc", row.isrc);
            track->setProperty ("flags", row.flags);
            track->setProperty ("title", row.title);
            track->setProperty ("performer", row.performer);
        }
        auto point = object();
        point->setProperty ("index", row.index);
        point->setProperty ("start", row.start.toString());
        point->setProperty ("startFrames", timeVar (row.start));
        point->setProperty ("lengthFrames", timeVar (row.length));
        indexes.add (juce::var (point.get()));
    }
    endTrack();

    auto result = object();
    result->setProperty ("masterType", master.describeMasterType());
    // The image key is present only for a master opened from an image folder.
    if (master.getImageFolder() != juce::File())
        result->setProperty ("image", master.getImageFolder().getFullPathName());
    result->setProperty ("jobNumber", master.state.jobNumber);
    result->setProperty ("testCdBurned", master.state.testCdBurned);
    result->setProperty ("locked", master.state.locked);
    result->setProperty ("title", disc.title);
    result->setProperty ("performer", disc.performer);
    result->setProperty ("mcn", disc.mcn);
    result->setProperty ("runningTime", sheet.totalTime.toString());
    result->setProperty ("runningFrames", timeVar (sheet.totalTime));
    result->setProperty ("tracks", tracks);
    return juce::var (result.get());
}
