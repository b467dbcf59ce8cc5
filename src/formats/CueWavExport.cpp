/*
 * Exports the disc as one WAV with a CUE sheet, an optional CD-Text pack file and one WAV per
 * track. work writes the disc WAV first, with a placeholder header that is rewritten once the
 * audio size is known. It then cuts every track WAV out of that file by byte ranges from
 * trackStarts, and writes the pack file and the sheet last. The first failure, or a stop, deletes
 * every name fileNames gives. run refuses a disc without tracks and a folder that already holds
 * one of the names before it starts the job.
 */
#include "formats/CueWavExport.h"

#include "disc/RawAudioFormat.h"
#include "formats/CDAudioBytes.h"
#include "formats/DDPRecords.h"
#include "formats/DiscAudioWriter.h"

#include <utility>

namespace
{
// Track copying skips this many bytes of the disc WAV, so it must equal the size of the header
// CDAudioBytes::wavHeader writes.
constexpr int wavHeaderSize = 44;
// Size of each copy chunk, 1 MiB, and of the output streams' buffers, 256 KiB.
constexpr int copyBlock = 1 << 20;
constexpr size_t streamBuffer = 1 << 18;

// CUE texts are quoted: a quote inside one would end it.
juce::String quoted (const juce::String& text) { return "\"" + text.replaceCharacter ('"', '\'') + "\""; }

// The six texts of the disc or of a track, those that are not empty.
template <typename Texts>
void addTexts (juce::String& cue, const juce::String& indent, const Texts& texts)
{
    // The keywords come out in this fixed order for the disc and for every track, and empty texts
    // are skipped.
    const std::pair<const char*, juce::String> lines[] {
        { "TITLE", texts.title },       { "PERFORMER", texts.performer }, { "SONGWRITER", texts.songwriter },
        { "COMPOSER", texts.composer }, { "ARRANGER", texts.arranger },   { "MESSAGE", texts.message }
    };
    for (const auto& [keyword, text] : lines)
        if (text.isNotEmpty())
            cue << indent << keyword << " " << quoted (text) << "\r\n";
}

// Copies exactly count bytes from position. A failed seek, a short read or a failed write gives
// false, and a count of zero gives true after the seek.
bool copyRange (juce::FileInputStream& in, juce::int64 position, juce::int64 count, juce::OutputStream& out)
{
    if (! in.setPosition (position))
        return false;

    juce::HeapBlock<char> buffer ((size_t) copyBlock);
    while (count > 0)
    {
        // wanted is never more than copyBlock, so the int cast cannot overflow.
        const auto wanted = (int) juce::jmin ((juce::int64) copyBlock, count);
        if (in.read (buffer.get(), wanted) != wanted || ! out.write (buffer.get(), (size_t) wanted))
            return false;
        count -= wanted;
    }
    return true;
}

bool flushedOk (juce::FileOutputStream& out)
{
    // The stream is flushed first so that a failed write still held in its buffer shows in the
    // status.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

CueWavExport::CueWavExport (CDItem& discToExport, const juce::File& targetFolder)
    : Job ("CUE and WAV export", "The CUE sheet and the WAV files are being written."), disc (discToExport),
      folder (targetFolder), lastTrack (disc.items.isEmpty() ? 0 : disc.items.getLast()->trackNumber),
      cdTextPacks (disc.hasCDText() ? disc.encodeCDText() : juce::MemoryBlock())
{
}

// Waits for any running work to end before the members it uses are destroyed.
CueWavExport::~CueWavExport() { waitUntilEnded(); }

juce::String CueWavExport::trackWavName (int track)
{
    // 3 gives "Track 03.wav"; numbers of two or more digits stay as they are.
    return "Track " + juce::String (track).paddedLeft ('0', 2) + ".wav";
}

juce::String CueWavExport::cueSheet (const CDItem& disc, const juce::String& wavName, const juce::String& cdTextName)
{
    juce::String cue;
    // A genre code of 0 writes no genre remark.
    if (disc.genreCode != 0)
        cue << "REM GENRE " << quoted (CDItem::getGenreText (disc.genreCode)) << "\r\n";
    // An MCN that mcnForImage turns into an empty text writes no CATALOG line.
    const auto mcn = DDPRecords::mcnForImage (disc.mcn);
    if (mcn.isNotEmpty())
        cue << "CATALOG " << mcn << "\r\n";
    if (cdTextName.isNotEmpty())
        cue << "CDTEXTFILE " << quoted (cdTextName) << "\r\n";
    addTexts (cue, {}, disc);
    cue << "FILE " << quoted (wavName) << " WAVE\r\n";

    const auto points = DDPRecords::indexPoints (disc);
    // Starting from 0 makes the first point open a track. A new TRACK block begins whenever the
    // number changes, so each track's points must come together.
    int track = 0;
    for (const auto* point : points)
    {
        if (point->trackNumber != track)
        {
            track = point->trackNumber;
            cue << "  TRACK " << juce::String (track).paddedLeft ('0', 2) << " AUDIO\r\n";
            const auto* start = disc.getTrackStart (track);
            if (start != nullptr)
                addTexts (cue, "    ", *start);
            if (const auto isrc = disc.getISRC (track); isrc.isNotEmpty())
                cue << "    ISRC " << isrc << "\r\n";
            if (start != nullptr && start->getFlagsText().isNotEmpty())
                cue << "    FLAGS " << start->getFlagsText() << "\r\n";
        }
        cue << "    INDEX " << juce::String (point->indexNumber).paddedLeft ('0', 2) << " "
            << point->startTime.toString() << "\r\n";
    }
    return cue;
}

juce::StringArray CueWavExport::fileNames() const
{
    // This one list is what checkBeforeStart tests and removeWrittenFiles deletes. The pack file
    // name is in it only when there are packs.
    juce::StringArray names { cueName, discWavName };
    if (! cdTextPacks.isEmpty())
        names.add (cdTextName);
    for (int track = 1; track <= lastTrack; ++track)
        names.add (trackWavName (track));
    return names;
}

juce::String CueWavExport::checkBeforeStart() const
{
    for (const auto& name : fileNames())
        if (folder.getChildFile (name).exists())
            return "The folder " + folder.getFullPathName() + " already holds " + name + ": choose an empty folder.";
    return {};
}

bool CueWavExport::run (JobStarter& starter)
{
    auto& ui = UserInteraction::current();
    // A disc without tracks writes nothing and returns false without a message.
    if (lastTrack == 0)
        return false;

    if (const auto problem = checkBeforeStart(); problem.isNotEmpty())
    {
        ui.showError (problem);
        return false;
    }

    const auto window = JobWindowOptions::cancellableExport();

    const auto result = runJob (starter, *this, window, ui);
    showMessages (ui);
    return result == JobResult::succeeded;
}

JobResult CueWavExport::work (JobProgress& progress)
{
    juce::int64 discBytes = 0;
    // An empty name writes neither a pack file nor a CDTEXTFILE line.
    const auto cdTextFile = cdTextPacks.isEmpty() ? juce::String() : cdTextName;
    // && stops at the first failure. The disc WAV must come before the track WAVs, which are read
    // from it. The stop check at the end makes a Cancel after the last write still undo
    // everything.
    if (writeDiscWav (progress, discBytes) && writeTrackWavs (progress, trackStarts (discBytes))
        && (cdTextFile.isEmpty()
            || folder.getChildFile (cdTextFile).replaceWithData (cdTextPacks.getData(), cdTextPacks.getSize()))
        && folder.getChildFile (cueName).replaceWithText (cueSheet (disc, discWavName, cdTextFile), false, false,
                                                          nullptr)
        && ! shouldStop())
        return JobResult::succeeded;

    // The folder held none of these names at the start, so deleting every name removes only this
    // job's files.
    removeWrittenFiles();
    if (shouldStop())
    {
        note ({ MessageIcon::warning, "Ready", "User abort." });
        return JobResult::cancelled;
    }
    noteError ("The CUE sheet and WAV files could not be written to " + folder.getFullPathName() + ".");
    return JobResult::failed;
}

// A track's audio runs from the PQ start of its first index (its pause, if any) to the next
// track's, as the sheet gives it; the disc's bytes end the last track.
juce::Array<juce::int64> CueWavExport::trackStarts (juce::int64 discBytes) const
{
    juce::Array<juce::int64> starts;
    // Only the first point of each track is kept, in order. For points of track 1 at index 0 and 1
    // and of track 2 at index 1, two starts are added, each frames times the sector size.
    for (const auto* point : DDPRecords::indexPoints (disc))
        if (point->trackNumber == starts.size() + 1)
            starts.add ((juce::int64) point->startTime.getTimeInFrames() * DDPRecords::audioSectorSize);

    // The disc's byte count closes the last track, so starts[track] minus starts[track - 1] is
    // each track's length.
    starts.add (discBytes);
    return starts;
}

bool CueWavExport::writeDiscWav (JobProgress& progress, juce::int64& discBytes)
{
    const auto file = folder.getChildFile (discWavName);
    progress.setStatusMessage ("Writing " + discWavName + "...");

    {
        auto stream = file.createOutputStream (streamBuffer);
        if (stream == nullptr || stream->failedToOpen())
            return false;
        // The size 0 is a placeholder; after the audio is written, the header is written again
        // with the real size.
        const auto header = CDAudioBytes::wavHeader (0); // sizes follow once known
        if (! stream->write (header.getData(), header.getSize()))
            return false;

        // The pointer is taken before release because the writer owns the stream from here on, and
        // its status is still read below.
        const auto* fileStream = stream.get();
        RawAudioFormatWriter out (stream.release(), 44100.0, 2u);
        DiscAudioWriter audio (disc);

        for (int track = 1; track <= lastTrack; ++track)
        {
            if (progress.shouldExit())
                return false;
            // The disc WAV takes the first half of the progress bar and the track files take the
            // second half.
            progress.setProgress (0.5 * (track - 1) / lastTrack);
            if (! audio.writeTrack (track, out))
                return false;
        }

        // This counts the audio bytes only, without the header.
        discBytes = out.getBytesWritten();
        // The scope ends here, so the writer and its stream close the file before it is opened
        // again for the header.
        if (! out.flush() || fileStream->getStatus().failed())
            return false;
    }

    // The existing file is opened again, and setPosition (0) moves to its start to overwrite the
    // placeholder header.
    juce::FileOutputStream patch (file);
    const auto header = CDAudioBytes::wavHeader (discBytes);
    return patch.openedOk() && patch.setPosition (0) && patch.write (header.getData(), header.getSize())
           && flushedOk (patch);
}

bool CueWavExport::writeTrackWavs (JobProgress& progress, const juce::Array<juce::int64>& starts)
{
    juce::FileInputStream discWav (folder.getChildFile (discWavName));
    if (! discWav.openedOk())
        return false;

    for (int track = 1; track <= lastTrack; ++track)
    {
        if (progress.shouldExit())
            return false;

        const auto name = trackWavName (track);
        progress.setStatusMessage ("Writing " + name + "...");
        progress.setProgress (0.5 + 0.5 * (track - 1) / lastTrack);

        // With starts [0, 1000, 5000], track 2 starts at byte 1000 of the audio and is 4000 bytes
        // long.
        const auto start = starts[track - 1], bytes = starts[track] - start;
        const auto header = CDAudioBytes::wavHeader (bytes);
        juce::FileOutputStream out (folder.getChildFile (name), streamBuffer);
        // The disc WAV's header is skipped, so the audio offsets line up with the file.
        if (! out.openedOk() || ! out.write (header.getData(), header.getSize())
            || ! copyRange (discWav, wavHeaderSize + start, bytes, out) || ! flushedOk (out))
            return false;
    }
    return true;
}

void CueWavExport::removeWrittenFiles()
{
    for (const auto& name : fileNames())
        folder.getChildFile (name).deleteFile();
}
