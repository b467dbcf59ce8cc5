/*
 * Builds an HTML approval page for a CD master. describe gathers the PQ sheet, job number,
 * checksums, optional loudness measurements and the data tracks' spans into a Master. pageData
 * turns that Master into a JSON tree, and html inserts the JSON, the page's CSS and its script
 * into the HTML template through fill. trackSpans turns the same track bounds into sample ranges.
 * masterNameOf and checksumsOf supply the master's name and checksums.
 */
#include "formats/ApprovalPage.h"

#include "app/UserInteraction.h"
#include "formats/DDPRecords.h"

#include <ApprovalPageResources.h>

namespace
{
constexpr double framesPerSecond = 75.0;

// At 75 frames a second, 150 frames give 2.0 seconds.
double seconds (const CDDuration& time) { return time.getTimeInFrames() / framesPerSecond; }

juce::String escapedHtml (const juce::String& text)
{
    // The ampersand is replaced first, so the entities added by the later replacements are not
    // escaped again.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String resource (const char* data, int size) { return juce::String::fromUTF8 (data, size); }

// The template with each "{{NAME}}" replaced by its value; values are never searched again.
juce::String fill (const juce::String& pageTemplate, const juce::StringPairArray& values)
{
    juce::String out;
    auto rest = pageTemplate;
    // With "<h1>{{TITLE}}</h1>" and TITLE "A", "<h1>" and "A" are written and rest becomes
    // "</h1>". An unknown name inserts an empty string. A "{{" without a closing "}}" ends the
    // loop, and the remainder is copied as it stands.
    for (auto at = rest.indexOf ("{{"); at >= 0; at = rest.indexOf ("{{"))
    {
        const auto end = rest.indexOf (at, "}}");
        if (end < 0)
            break;
        out << rest.substring (0, at) << values[rest.substring (at + 2, end)];
        rest = rest.substring (end + 2);
    }
    return out + rest;
}

// Each track's row that starts it (index 1), and its first row (its pause, when it has one).
struct TrackBounds
{
    const PQSheet::Row* start = nullptr;
    CDDuration firstRow;
};

std::vector<TrackBounds> boundsOf (const PQSheet& sheet)
{
    // Every row's track must lie between 1 and sheet.tracks. seen keeps the first row's start for
    // each track, and each track needs an index-1 row, since trackData and trackSpans dereference
    // start.
    std::vector<TrackBounds> bounds ((size_t) sheet.tracks);
    std::vector<bool> seen ((size_t) sheet.tracks);
    for (const auto& row : sheet.rows)
    {
        const auto t = (size_t) row.track - 1;
        if (! seen[t])
            bounds[t].firstRow = row.start;
        seen[t] = true;
        if (row.index == 1)
            bounds[t].start = &row;
    }
    return bounds;
}

CDDuration endOf (const std::vector<TrackBounds>& bounds, size_t track, const PQSheet& sheet)
{
    // A track ends where the next track's first row, its pause, begins, and the last track ends at
    // the total time. A track starting at 150 whose successor's pause begins at 15000 is 14850
    // frames long.
    return track + 1 < bounds.size() ? bounds[track + 1].firstRow : sheet.totalTime;
}

juce::var trackData (const ApprovalPage::Master& master, const std::vector<TrackBounds>& bounds, size_t t)
{
    const auto& sheet = master.sheet;
    const auto& start = *bounds[t].start;
    const auto end = endOf (bounds, t, sheet);
    auto* track = new juce::DynamicObject();
    track->setProperty ("number", start.track);
    track->setProperty ("title", start.title);
    track->setProperty ("performer", start.performer);
    track->setProperty ("isrc", start.isrc);
    track->setProperty ("start", start.start.toString());
    track->setProperty ("startSeconds", seconds (start.start));
    // The time at which the track's first row begins; without a pause this equals its start.
    track->setProperty ("pauseSeconds", seconds (bounds[t].firstRow));
    track->setProperty ("length", (end - start.start).toString());
    track->setProperty ("lengthSeconds", seconds (end - start.start));
    track->setProperty ("preEmphasis", start.flags.contains ("PRE"));

    juce::Array<juce::var> indexes;
    for (const auto& row : sheet.rows)
    {
        // Only index 2 and above are listed, because the pause and index 1 are already given by
        // pauseSeconds and start.
        if (row.track != start.track || row.index < 2)
            continue;
        auto* index = new juce::DynamicObject();
        index->setProperty ("number", row.index);
        index->setProperty ("time", row.start.toString());
        indexes.add (juce::var (index));
    }
    track->setProperty ("indexes", indexes);

    if (master.measurements.has_value())
    {
        for (const auto& figures : master.measurements->tracks)
        {
            // When several measurements carry this track number, the last one wins.
            if (figures.track == start.track)
            {
                track->setProperty ("loudness", figures.integrated);
                track->setProperty ("truePeak", figures.truePeak);
            }
        }
    }
    return juce::var (track);
}

juce::var pageData (const ApprovalPage::Master& master)
{
    const auto& sheet = master.sheet;
    auto* data = new juce::DynamicObject();
    data->setProperty ("masterName", sheet.masterName);
    data->setProperty ("job", master.jobNumber);
    data->setProperty ("title", sheet.title);
    data->setProperty ("performer", sheet.performer);
    data->setProperty ("upc", sheet.mcn);
    data->setProperty ("runningTime", sheet.totalTime.toString());
    data->setProperty ("totalSeconds", seconds (sheet.totalTime));
    data->setProperty ("audio", ApprovalPage::audioName);
    data->setProperty ("levels", ApprovalPage::levelsName);
    data->setProperty ("stripHeight", LevelOverview::stripHeight);
    data->setProperty ("madeBy", sheet.madeBy);
    data->setProperty ("date", sheet.date);

    const auto bounds = boundsOf (sheet);
    juce::Array<juce::var> tracks;
    for (size_t t = 0; t < bounds.size(); ++t)
        tracks.add (trackData (master, bounds, t));
    data->setProperty ("tracks", tracks);

    juce::Array<juce::var> dataTracks;
    for (const auto& d : master.dataTracks)
    {
        auto* track = new juce::DynamicObject();
        track->setProperty ("number", d.track);
        track->setProperty ("start", d.start.toString());
        track->setProperty ("length", d.length.toString());
        track->setProperty ("size", juce::File::descriptionOfSizeInBytes (d.bytes));
        dataTracks.add (juce::var (track));
    }
    data->setProperty ("dataTracks", dataTracks);

    if (master.measurements.has_value())
    {
        const auto& whole = master.measurements->programme;
        // The programme figures appear only when measurements were given.
        auto* programme = new juce::DynamicObject();
        programme->setProperty ("loudness", whole.integrated);
        programme->setProperty ("range", whole.range);
        programme->setProperty ("truePeak", whole.truePeak);
        data->setProperty ("programme", juce::var (programme));
    }

    auto* sums = new juce::DynamicObject();
    sums->setProperty ("audioImage", master.checksums.audioImageName);
    sums->setProperty ("audioImageMD5", master.checksums.audioImageDigest);
    sums->setProperty ("checksumFile", master.checksums.checksumFileName);
    sums->setProperty ("checksumFileMD5", master.checksums.checksumFileDigest);
    data->setProperty ("checksums", juce::var (sums));
    return juce::var (data);
}
} // namespace

namespace ApprovalPage
{
juce::String audioImageOf (const CDItem& disc)
{
    // The file name of the first item that is not silence; empty when every item is silence.
    for (const auto* item : disc.items)
        if (! item->isSilence())
            return item->fileName;
    return {};
}

Master describe (const CDItem& disc, const MasterChecksums& checksums, const juce::String& jobNumber,
                 const juce::String& masterName, const MasterMeasurements* measurements)
{
    Master master;
    master.sheet = PQSheet::of (disc, {}, masterName);
    master.jobNumber = jobNumber;
    master.checksums = checksums;
    if (measurements != nullptr)
        master.measurements = *measurements;

    // A data track from its index 1 (after its pregap) to its end.
    for (const auto* item : disc.dataItems)
    {
        // Data items are grouped by track number in order, and a new entry starts whenever the
        // number changes.
        const auto startsTrack = master.dataTracks.empty() || master.dataTracks.back().track != item->trackNumber;
        if (startsTrack)
            master.dataTracks.push_back ({ item->trackNumber, item->startTime, {}, 0 });
        auto& track = master.dataTracks.back();
        // An index-0 item is the pregap, so the start moves to its end, which is where index 1
        // begins.
        if (item->indexNumber == 0)
            track.start = CDDuration (item->getEndFrame());
        // The length is recomputed for each item, so after the track's last item it reaches the
        // track's end. The byte size is those frames times the data sector size.
        track.length = CDDuration (item->getEndFrame()) - track.start;
        track.bytes = (juce::int64) track.length.getTimeInFrames() * DDPRecords::dataSectorSize;
    }
    return master;
}

std::vector<LevelOverview::Span> trackSpans (const Master& master)
{
    // 588 samples per frame is 44100 samples a second divided by 75 frames. Each span runs from
    // index 1 to the start of the next track's first row.
    constexpr juce::int64 samplesPerFrame = 588;
    const auto bounds = boundsOf (master.sheet);
    std::vector<LevelOverview::Span> spans;
    for (size_t t = 0; t < bounds.size(); ++t)
        spans.push_back ({ bounds[t].start->start.getTimeInFrames() * samplesPerFrame,
                           endOf (bounds, t, master.sheet).getTimeInFrames() * samplesPerFrame });
    return spans;
}

// The title uses the master name when the disc has no title, and appends " / " and the performer
// when there is one. Only the title is HTML-escaped; the JSON, CSS and script are inserted as they
// stand.
juce::String html (const Master& master)
{
    using namespace ApprovalPageResources;
    // Inside a script element "</" would end it early.
    const auto data = juce::JSON::toString (pageData (master), true).replace ("</", "<\\/");
    const auto& sheet = master.sheet;
    const auto title = "Approval: " + (sheet.title.isNotEmpty() ? sheet.title : sheet.masterName)
                       + (sheet.performer.isNotEmpty() ? " / " + sheet.performer : juce::String());

    juce::StringPairArray values;
    values.set ("TITLE", escapedHtml (title));
    values.set ("STYLE", resource (page_css, page_cssSize));
    values.set ("DATA", data);
    values.set ("SCRIPT", resource (page_js, page_jsSize));
    return fill (resource (page_html, page_htmlSize), values);
}
juce::String masterNameOf (const juce::File& studioImage, const juce::String& jobNumber, const juce::String& title)
{
    // The studio image folder's name comes first, then "Job" with the job number, then the title,
    // and "Master" when all are empty. With no image and job "12", the name is "Job 12".
    return studioImage != juce::File() ? studioImage.getFileName()
           : jobNumber.isNotEmpty()    ? "Job " + jobNumber
           : title.isNotEmpty()        ? title
                                       : juce::String ("Master");
}

std::optional<MasterChecksums> checksumsOf (const juce::File& setFolder, const CDItem& disc)
{
    // When the sums cannot be read, the user is told and the empty optional is returned.
    const auto sums = MasterChecksums::of (setFolder, audioImageOf (disc));
    if (! sums.has_value())
        UserInteraction::current().showError ("The audio image of the master in " + setFolder.getFullPathName()
                                              + " could not be read.");
    return sums;
}
} // namespace ApprovalPage
