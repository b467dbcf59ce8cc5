/*
 * Measures a disc's audio by running the DDP export's own writer into an output stream that
 * measures the samples instead of storing them. analyse builds one span per track from the disc's
 * rows. It then has DiscAudioWriter write each track, through a RawAudioFormatWriter, into
 * MeasuringStream. The stream gathers the bytes into whole stereo frames and hands each run of
 * frames to the current track's loudness meter (or its pause meter before index 1) and to its
 * SampleScan. It moves to the next track when the position reaches that span's start. finish
 * closes the last track and joins every meter and scan into the programme's figures.
 */
#include "formats/MasterAnalysis.h"

#include "formats/DiscAudioWriter.h"
#include "formats/LoudnessMeter.h"
#include "formats/SampleScan.h"

#include <limits>

namespace MasterAnalysis
{
namespace
{
// Frame times multiplied by this give stereo sample positions, the unit of every position and span
// below.
constexpr juce::int64 perFrame = CDDuration::samplesPerFrame;
// The staging buffer holds this many stereo frames of two int16 each, so 65536 bytes.
constexpr int stagingFrames = 16384;
// 882000 samples, 20 s at 44.1 kHz, between two progress reports.
constexpr juce::int64 progressInterval = 44100 * 20; // samples

// Sample positions of a track's first row and of its index 1; audioStart stays -1 until an index-1
// row is seen.
struct TrackSpan
{
    int track = 0;
    juce::int64 start = 0, audioStart = -1;
};

// Rows are taken in table order, and a span starts wherever the track number changes. For example,
// track 1 index 0 at frame 0 and index 1 at frame 150 give the span { 1, 0, 150 * perFrame }.
std::vector<TrackSpan> spansOf (const CDItem& disc)
{
    std::vector<TrackSpan> spans;
    for (int row = 0; row < disc.getItemSize(); ++row)
    {
        const auto& item = *disc.getItem (row);
        const auto at = item.startTime.getTimeInFrames() * perFrame;
        if (spans.empty() || spans.back().track != item.trackNumber)
            spans.push_back ({ item.trackNumber, at });
        // Only a track's first index-1 row sets its audio start; later index-1 rows of the same
        // track are passed over.
        if (item.indexNumber == 1 && spans.back().audioStart < 0)
            spans.back().audioStart = at;
    }

    // A track without an index-1 row counts all its rows as audio: start equals audioStart, so
    // startTrack gives it no pause meter.
    for (auto& span : spans)
        if (span.audioStart < 0)
            span.audioStart = span.start;
    return spans;
}

// Takes the raw CD audio that the export's writer lays out and measures it, switching tracks at
// their first samples. A write fails once the caller wants the analysis stopped.
class MeasuringStream : public juce::OutputStream
{
public:
    // total is at least 1, so the progress share never divides by zero. spans must not be empty
    // because startTrack reads spans[0]; analyse returns early for a disc without rows.
    MeasuringStream (std::vector<TrackSpan> trackSpans, juce::int64 expectedSamples,
                     const std::function<void (double)>& progressCallback, const std::function<bool()>& stopQuery)
        : spans (std::move (trackSpans)), total (juce::jmax ((juce::int64) 1, expectedSamples)),
          progress (progressCallback), shouldStop (stopQuery)
    {
        staging.malloc ((size_t) stagingFrames * 2);
        startTrack();
    }

    // Copies at most the room left in staging, measures the whole frames it now holds, and moves
    // the 0 to 3 leftover bytes to the front to join the next bytes. For example, 10 bytes into an
    // empty buffer measure 2 frames and keep 2 bytes. The stop query is asked once for each chunk
    // of up to 65536 bytes.
    bool write (const void* data, size_t bytes) override
    {
        const auto* in = static_cast<const char*> (data);
        auto* buffer = reinterpret_cast<char*> (staging.get());
        constexpr size_t capacity = (size_t) stagingFrames * 4;

        while (bytes > 0)
        {
            const auto n = juce::jmin (bytes, capacity - staged);
            std::memcpy (buffer + staged, in, n);
            in += n;
            bytes -= n;
            staged += n;

            const auto wholeFrames = staged / 4;
            measure (staging.get(), (int) wholeFrames);
            std::memmove (buffer, buffer + wholeFrames * 4, staged % 4);
            staged %= 4;

            // Asked after every chunk, so a stop takes effect within 16384 frames of audio;
            // returning false makes this write fail.
            if (shouldStop())
            {
                stopped = true;
                return false;
            }
        }
        return true;
    }

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    // Counts only whole frames already measured; bytes still staged are not included.
    juce::int64 getPosition() override { return position * 4; }

    bool wasStopped() const { return stopped; }

    // Spans the audio never reached still get an empty meter and scan each, so tracks ends with
    // one entry for every span.
    MasterMeasurements finish()
    {
        finishTrack();
        while (++current < spans.size()) // tracks the audio never reached (an unnumbered disc)
        {
            startTrack();
            finishTrack();
        }

        MasterMeasurements result;
        result.tracks = std::move (tracks);
        result.programme = programmeFigures (result.tracks);
        return result;
    }

private:
    // Cuts the frames at every meter boundary so that each add reaches exactly one meter. The
    // continue checks again after a switch, so spans that start at the same position are passed
    // through one by one, each finished empty.
    void measure (const juce::int16* frames, int count)
    {
        while (count > 0)
        {
            if (current + 1 < spans.size() && position >= spans[current + 1].start)
            {
                finishTrack();
                ++current;
                startTrack();
                continue;
            }

            // The boundary is always ahead of position here, so every pass takes at least one
            // frame.
            const auto n = (int) juce::jmin ((juce::int64) count, framesToNextBoundary());
            meterAt (position).add (frames, n);
            scan->add (frames, n, position);
            frames += 2 * n;
            count -= n;
            position += n;
        }

        // Checked once per call rather than per frame, so reports come roughly every 20 s of
        // audio.
        if (position >= nextProgress)
        {
            progress (juce::jmin (1.0, (double) position / (double) total));
            nextProgress = position + progressInterval;
        }
    }

    // A track's pause has a meter of its own: the track's loudness is that of its audio from index 1
    // on, while the programme's takes in the pauses too.
    void startTrack()
    {
        // pauseMeter is null here: either the previous track had no pause, or finishTrack has
        // already moved its pause meter into meters.
        const auto& span = spans[current];
        if (span.start < span.audioStart)
            pauseMeter = std::make_unique<LoudnessMeter>();
        meters.push_back (std::make_unique<LoudnessMeter>());
        scan = std::make_unique<SampleScan> (span.audioStart);
    }

    LoudnessMeter& meterAt (juce::int64 at)
    {
        // Frames before index 1 go to the pause meter only while one exists; otherwise every frame
        // of the span goes to the track's own meter.
        return pauseMeter != nullptr && at < spans[current].audioStart ? *pauseMeter : *meters.back();
    }

    // Frames up to the next boundary of a meter: the next track's start, or this track's index 1.
    juce::int64 framesToNextBoundary() const
    {
        // While inside the pause, the next boundary is index 1; after that it is the next track's
        // start, or never for the last track.
        if (pauseMeter != nullptr && position < spans[current].audioStart)
            return spans[current].audioStart - position;
        return current + 1 < spans.size() ? spans[current + 1].start - position
                                          : std::numeric_limits<juce::int64>::max();
    }

    void finishTrack()
    {
        auto& meter = *meters.back();
        meter.finish();
        scan->finish();

        AudioFigures figures;
        figures.track = spans[current].track;
        figures.start = spans[current].start;
        // If the audio ended before index 1, the audio start is clamped to the end, e.g.
        // audioStart 5000 with position 3000 gives 3000.
        figures.audioStart = juce::jmin (spans[current].audioStart, position);
        figures.end = position;
        figures.integrated = meter.integrated();
        figures.range = meter.range();
        figures.maxMomentary = meter.maxMomentary();
        figures.maxShortTerm = meter.maxShortTerm();
        figures.truePeak = meter.truePeak();
        if (pauseMeter != nullptr)
        {
            // Audio hidden in a pause still reaches the player's converter.
            pauseMeter->finish();
            figures.truePeak = juce::jmax (figures.truePeak, pauseMeter->truePeak());
            // Inserted just before the track's meter, which stays last so that meters.back() in
            // finishTrack still names the track's meter.
            meters.insert (meters.end() - 1, std::move (pauseMeter));
        }
        scan->fill (figures);
        tracks.push_back (std::move (figures));

        // Appended after fill, so the programme scan sees the tracks in disc order.
        programmeScan.append (*scan);
    }

    // Integrated loudness and range come from every meter, pauses included, measured as one
    // programme. The peaks are the largest values among the tracks, and each track's true peak
    // already takes in its pause.
    AudioFigures programmeFigures (const std::vector<AudioFigures>& trackFigures) const
    {
        AudioFigures figures;
        figures.audioStart = trackFigures.empty() ? 0 : trackFigures.front().audioStart;
        figures.end = position;

        std::vector<const LoudnessMeter*> all;
        for (const auto& meter : meters)
            all.push_back (meter.get());
        figures.integrated = LoudnessMeter::integratedOf (all);
        figures.range = LoudnessMeter::rangeOf (all);

        // Blocks across a boundary between meters are not measured: four of the 400 ms blocks, and two
        // or three of the 3 s blocks of the loudness range, at each track and pause.
        figures.maxMomentary = figures.maxShortTerm = figures.truePeak = -HUGE_VAL;
        // Starting from minus infinity, a disc with no track figures reports minus infinity for
        // all three.
        for (const auto& track : trackFigures)
        {
            figures.maxMomentary = juce::jmax (figures.maxMomentary, track.maxMomentary);
            figures.maxShortTerm = juce::jmax (figures.maxShortTerm, track.maxShortTerm);
            figures.truePeak = juce::jmax (figures.truePeak, track.truePeak);
        }

        programmeScan.fill (figures);
        return figures;
    }

    std::vector<TrackSpan> spans;
    size_t current = 0;
    juce::int64 position = 0, total, nextProgress = 0;
    // Held by reference, so the caller's functions must outlive the stream, which analyse's writer
    // deletes when analyse returns.
    const std::function<void (double)>& progress;
    const std::function<bool()>& shouldStop;
    bool stopped = false;

    juce::HeapBlock<juce::int16> staging;
    size_t staged = 0;

    std::vector<std::unique_ptr<LoudnessMeter>> meters; // every track's, its pause's before it
    std::unique_ptr<LoudnessMeter> pauseMeter; // of the track under way, while it has a pause
    std::unique_ptr<SampleScan> scan;
    SampleScan programmeScan;
    std::vector<AudioFigures> tracks;
};

// One past the last row's end frame, in samples; it serves only as the progress total and needs at
// least one row.
juce::int64 programmeSamples (const CDItem& disc)
{
    return ((juce::int64) disc.items.getLast()->getEndFrame() + 1) * perFrame;
}
} // namespace

Result analyse (CDItem& disc, const std::function<void (double)>& progress, const std::function<bool()>& shouldStop)
{
    Result result;
    // An empty disc counts as measured, with default (empty) measurements.
    if (disc.items.isEmpty())
    {
        result.outcome = Outcome::measured;
        return result;
    }

    const auto spans = spansOf (disc);
    auto* stream = new MeasuringStream (spans, programmeSamples (disc), progress, shouldStop);
    RawAudioFormatWriter out (stream, 44100.0, 2u); // owns the stream
    DiscAudioWriter audio (disc, false);

    // One writeTrack call per span, in disc order. A failure after a stop request reports stopped;
    // any other failure reports unreadable and names the track.
    for (const auto& span : spans)
    {
        if (! audio.writeTrack (span.track, out))
        {
            result.outcome = stream->wasStopped() ? Outcome::stopped : Outcome::unreadable;
            result.unreadableTrack = span.track;
            return result;
        }
    }

    result.measurements = stream->finish();
    result.outcome = Outcome::measured;
    return result;
}
} // namespace MasterAnalysis
