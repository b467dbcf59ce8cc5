/*
 * Turns a disc, the plant's rules and the audio measurements into findings on a preflight report.
 * The disc check runs on a copy of the disc behind a recorder that takes down its messages and
 * answers yes to every question. Findings that the plant's own checks restate are dropped. The
 * other checks compare track lengths, CD-Text, ISRCs, the MCN and the audio figures with the plant
 * rules. A finding carries its track, or 0 for the disc, and a disc frame to jump to, or -1 when
 * it has none. Most checks add a single pass finding when nothing failed.
 */
#include "editor/PreflightChecks.h"

#include "disc/TextPatterns.h"
#include "editor/DiscCheck.h"
#include "editor/DiscCodes.h"

#include <cmath>
#include <map>

namespace
{
using Mark = Finding::Mark;

// Takes the disc check's messages down instead of showing them, and accepts every question, so the
// check goes on to its end or to its first error.
class CheckRecorder : public SilentUserInteraction
{
public:
    // isError is true for a shown message and false for a question the check asked.
    struct Message
    {
        bool isError = false;
        juce::String text;
    };

    // Kept in the order the disc check raised them, which is the order they reach the report.
    std::vector<Message> messages;

    void showMessage (MessageIcon, const juce::String&, const juce::String& text, const juce::String&) override
    {
        // Anything the disc check only shows, without asking, counts as an error.
        messages.push_back ({ true, text });
    }

    bool askOkCancel (MessageIcon, const juce::String&, const juce::String& text, const juce::String&,
                      const juce::String&) override
    {
        messages.push_back ({ false, text });
        // Answering yes is taken as "ignore", so the disc check goes on past each question.
        return true;
    }
};

// The preflight's own rules say more of these than the disc check's first-place questions.
bool coveredByPlantRules (const juce::String& text)
{
    // These texts must match the disc check's wording exactly; a message whose wording differs is
    // reported twice, once by the disc check and once by the plant's own check.
    return text.startsWith ("Maximum length is") || text.startsWith ("MCN should be")
           || text.startsWith ("Invalid MCN checksum") || text.contains ("has an ISRC code with an invalid format")
           || text.endsWith ("is shorter than 4 seconds.");
}

// A question's text without the question, on one line.
juce::String asStatement (const juce::String& text)
{
    // For example, "Track 3 ...\n\nUse it?\n\nIgnore?" becomes "Track 3 ... Use it?". The question
    // is cut at "\n\nIgnore?", and each remaining blank line or line break becomes one space.
    return text.upToFirstOccurrenceOf ("\n\nIgnore?", false, false).replace ("\n\n", " ").replace ("\n", " ").trim();
}

// Counts at 44100 samples a second, so 88200 samples read "2.00 s".
juce::String seconds (juce::int64 samples) { return juce::String ((double) samples / 44100.0, 2) + " s"; }

// Integer division: a sample partway into a frame maps to the frame that holds it.
int frameOf (juce::int64 sample) { return (int) (sample / CDDuration::samplesPerFrame); }

juce::String time (int frames) { return CDDuration (frames).toString(); }

// Returns the first non-ASCII character across all the strings, or an empty string when every
// character is ASCII or there are no strings.
juce::String firstOffendingCharacter (const juce::StringArray& texts)
{
    for (const auto& text : texts)
        for (auto c : text)
            if (! isASCIIChar ((wchar_t) c))
                return juce::String::charToString (c);
    return {};
}
} // namespace

PreflightChecks::PreflightChecks (const CDItem& d, const PlantRules& r, PreflightReport& out)
    : disc (d), rules (r), report (out)
{
}

void PreflightChecks::add (Mark mark, const juce::String& subject, int track, int frame, const juce::String& text)
{
    report.add ({ mark, subject, track, frame, text });
}

// -1 when the track has no item, which the report then shows with no time.
int PreflightChecks::firstFrameOf (int track) const
{
    const auto* first = disc.getTrackFirstItem (track);
    return first != nullptr ? first->startTime.getTimeInFrames() : -1;
}

void PreflightChecks::discCheck()
{
    // On a copy: the check may give the disc a language.
    CDItem copy;
    copy.copyContentsFrom (disc);
    CheckRecorder recorder;
    // No callback is passed, so a questioned MCN check digit tells no listener here.
    DiscCheck::check (copy, recorder, nullptr);

    bool any = false;
    for (const auto& [isError, text] : recorder.messages)
    {
        if (coveredByPlantRules (text))
            continue;
        // "Track 12 has ..." gives substring "12 has ...", and getIntValue reads 12. A message
        // that does not start with "Track " belongs to the disc, track 0.
        const auto track = text.startsWith ("Track ") ? text.substring (6).getIntValue() : 0;
        add (isError ? Mark::error : Mark::warning, "Disc check", track, track > 0 ? firstFrameOf (track) : -1,
             asStatement (text));
        any = true;
    }

    // The pass is added only when every message was filtered out or there were none.
    if (! any)
        add (Mark::pass, "Disc check", 0, -1, "The disc keeps to the rules of the audio CD.");
}

void PreflightChecks::runningTime()
{
    // One extra frame is counted when the last item is padded.
    const auto end = disc.items.getLast()->getEndFrame() + (disc.lastItemPadded() ? 1 : 0);
    const auto limit = rules.maxDiscSeconds * CDDuration::framesPerSecond;
    const auto warning = rules.warnDiscSeconds * CDDuration::framesPerSecond;

    // The tests are strict, so a disc exactly at the limit gets the warning, and one exactly at
    // the warning length passes.
    if (end > limit)
        add (Mark::error, "Running time", 0, end,
             "The running time " + time (end) + " is longer than the plant's limit of " + time (limit) + ".");
    else if (end > warning)
        add (Mark::warning, "Running time", 0, end,
             "The running time " + time (end) + " is longer than " + time (warning)
                 + ": not every CD-R and player takes so long a disc.");
    else
        add (Mark::pass, "Running time", 0, end, "The running time is " + time (end) + ".");
}

void PreflightChecks::trackLengths()
{
    const auto shortest = rules.minTrackSeconds * CDDuration::framesPerSecond;
    // An ordered map, so the findings come in track order. Items with the same track number are
    // summed: two items of 2 s and 3 s in track 5 make 5 s, which passes the default 4-second
    // minimum.
    std::map<int, int> lengths;
    for (int row = 0; row < disc.getItemSize(); ++row)
        lengths[disc.getItem (row)->trackNumber] += disc.getItem (row)->duration.getTimeInFrames();

    bool allLongEnough = true;
    for (const auto& [track, frames] : lengths)
        if (frames < shortest)
        {
            add (Mark::error, "Track length", track, firstFrameOf (track),
                 "Track " + juce::String (track) + " is " + time (frames) + " long, shorter than "
                     + juce::String (rules.minTrackSeconds) + " seconds.");
            allLongEnough = false;
        }

    if (allLongEnough)
        add (Mark::pass, "Track length", 0, -1,
             "Every track is at least " + juce::String (rules.minTrackSeconds) + " seconds long.");
}

void PreflightChecks::cdTextCharacters()
{
    // With ASCII allowed, this check adds no finding at all, not even a pass.
    if (! rules.asciiOnly)
        return; // the disc check holds every block to its own character set

    bool allAscii = true;
    for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
    {
        const auto texts = disc.getCDTextBlock (block);
        // Block 0 gets no suffix; later blocks name their number and language.
        const auto inBlock =
            block == 0 ? juce::String() : " in block " + juce::String (block) + " (" + texts.languageName() + ")";
        // Captures allAscii by reference, so any offending string clears the pass.
        const auto check = [&] (int track, const juce::StringArray& strings)
        {
            const auto offending = firstOffendingCharacter (strings);
            if (offending.isEmpty())
                return;
            add (Mark::error, "CD-Text", track, track > 0 ? firstFrameOf (track) : -1,
                 (track > 0 ? "Track " + juce::String (track) : juce::String ("The disc")) + " has CD-Text with \""
                     + offending + "\"" + inBlock + ": the plant takes ASCII characters only.");
            allAscii = false;
        };

        check (0, texts.discTexts());
        // Each item row is checked with its own track number, so a track made of several items is
        // checked once per item.
        for (int row = 0; row < disc.getItemSize(); ++row)
            check (disc.getItem (row)->trackNumber, CDItem::getTrackTexts (*disc.getItem (row), block).all());
    }

    if (allAscii)
        add (Mark::pass, "CD-Text", 0, -1, "Every CD-Text is in ASCII characters.");
}

void PreflightChecks::isrcs()
{
    // The track and ISRC of each track that has a code.
    const auto codes = DiscCodes::trackIsrcs (disc);
    bool allGood = true;
    const auto fail = [&] (Mark mark, int track, const juce::String& text)
    {
        add (mark, "ISRC", track, firstFrameOf (track), text);
        // allGood stays true only while every finding added is a pass.
        allGood = allGood && mark == Mark::pass;
    };

    // Counts from track 1 to the last item's track number.
    if (rules.isrcRequired)
        for (int track = 1; track <= disc.items.getLast()->trackNumber; ++track)
            if (disc.getISRC (track).isEmpty())
                fail (Mark::error, track, "Track " + juce::String (track) + " has no ISRC.");

    for (const auto& [track, isrc] : codes)
    {
        const auto prefix = "Track " + juce::String (track) + ": the ISRC " + isrc;
        // A code that storedIsrc would write differently is reported as not well formed.
        if (DiscCodes::storedIsrc (isrc) != isrc)
            fail (Mark::error, track, prefix + " is not of the form CC-XXX-YY-NNNNN.");
        else if (! rules.isrcCountries.isEmpty() && ! rules.isrcCountries.contains (isrc.substring (0, 2)))
            fail (Mark::error, track,
                  prefix + " has the country code " + isrc.substring (0, 2) + "; the plant takes "
                      + rules.isrcCountries.joinIntoString (", ") + ".");
    }

    // Each repeat is reported on the later track, naming the first track that has the code. It is
    // a warning instead of an error when the plant allows repeats.
    for (const auto& [track, firstTrack, isrc] : DiscCodes::duplicateIsrcs (disc))
        fail (rules.isrcUnique ? Mark::error : Mark::warning, track,
              "Track " + juce::String (track) + " has the ISRC " + isrc + " of track " + juce::String (firstTrack)
                  + ".");

    // Without any ISRC, the pass says so instead of claiming the codes are unique.
    if (allGood)
        add (Mark::pass, "ISRC", 0, -1,
             codes.empty() ? juce::String ("No track has an ISRC.")
                           : juce::String ("Every ISRC is well formed and unique."));
}

void PreflightChecks::upc()
{
    const auto& code = disc.mcn;
    // Only a missing MCN can pass without being checked.
    if (code.isEmpty())
        add (rules.upcRequired ? Mark::error : Mark::pass, "UPC/EAN", 0, -1,
             rules.upcRequired ? "The disc has no UPC/EAN (MCN)."
                               : "The disc has no UPC/EAN (MCN); the plant does not ask for one.");
    else if (code.length() != 13 || ! code.containsOnly ("0123456789"))
        add (Mark::error, "UPC/EAN", 0, -1, "The UPC/EAN (MCN) " + code + " is not 13 digits.");
    else if (! DiscCodes::isValidUpc (code))
        add (Mark::error, "UPC/EAN", 0, -1,
             "The UPC/EAN (MCN) " + code + " ends in " + code.substring (12) + "; its check digit is "
                 + juce::String (DiscCheck::eanCheckDigit (code.substring (0, 12))) + ".");
    else
        add (Mark::pass, "UPC/EAN", 0, -1, "The UPC/EAN (MCN) " + code + " is valid.");
}

void PreflightChecks::audio (const MasterMeasurements* measurements)
{
    // Without measurements there is one warning and no audio findings, so the report cannot be all
    // passed.
    if (measurements == nullptr)
    {
        add (Mark::warning, "Audio", 0, -1, "The audio is still being measured.");
        return;
    }

    // Each track comes first, then the whole programme.
    for (const auto& track : measurements->tracks)
        audioFigures (track);
    audioFigures (measurements->programme);
}

void PreflightChecks::audioFigures (const AudioFigures& figures)
{
    const auto track = figures.track;
    const auto who = track > 0 ? "Track " + juce::String (track) : juce::String ("The disc");
    // Every audio finding except clipping points at the frame where the audio starts.
    const auto at = frameOf (figures.audioStart);

    // Loudness is always a pass; it only reports the figures.
    add (Mark::pass, "Loudness", track, at,
         PreflightReport::decibels (figures.integrated, "LUFS") + " integrated, range "
             + PreflightReport::decibels (figures.range, "LU") + ", momentary up to "
             + PreflightReport::decibels (figures.maxMomentary, "LUFS") + ", short-term up to "
             + PreflightReport::decibels (figures.maxShortTerm, "LUFS") + "; sample peak "
             + PreflightReport::decibels (figures.samplePeak, "dBFS") + "; " + seconds (figures.silenceAtStart)
             + " of digital silence after index 1, " + seconds (figures.silenceAtEnd) + " at the end.");

    // A peak at the limit passes. With the default 0.0 dBTP, a peak of +0.4 dBTP is a warning, or
    // an error when truePeakIsError is set.
    const auto peakMark = figures.truePeak <= rules.maxTruePeak ? Mark::pass
                          : rules.truePeakIsError               ? Mark::error
                                                                : Mark::warning;
    add (peakMark, "True peak", track, at,
         who + " peaks at " + PreflightReport::decibels (figures.truePeak, "dBTP")
             + (peakMark == Mark::pass
                    ? juce::String (".")
                    : ", above the plant's limit of " + PreflightReport::decibels (rules.maxTruePeak, "dBTP") + "."));

    const auto runs = figures.clippedRunCount;
    // With the default of 0 clipped runs, even one run fails: as a warning, or as an error when
    // clippingIsError is set.
    const auto clipMark = runs <= rules.maxClippedRuns ? Mark::pass
                          : rules.clippingIsError      ? Mark::error
                                                       : Mark::warning;
    // The finding points at the first clipped run, not at the audio start; clippedRuns.front() is
    // read only when the count is above zero.
    if (runs > 0)
        add (clipMark, "Clipping", track, frameOf (figures.clippedRuns.front().start),
             who + " has " + juce::String (runs) + (runs == 1 ? " clipped run" : " clipped runs")
                 + " (3 or more samples at full scale), the first at "
                 + time (frameOf (figures.clippedRuns.front().start))
                 + (clipMark == Mark::pass ? juce::String (".")
                                           : "; the plant tolerates " + juce::String (rules.maxClippedRuns) + "."));
    else
        add (Mark::pass, "Clipping", track, at, who + " has no clipped samples.");

    // Only a warning, never an error. With the default -40 dBFS, an offset of -35 dBFS warns and
    // one of -45 dBFS passes.
    const auto offsetMark = figures.dcOffset > rules.maxDcOffset ? Mark::warning : Mark::pass;
    add (offsetMark, "DC offset", track, at,
         who + " has a DC offset of " + PreflightReport::decibels (figures.dcOffset, "dBFS")
             + (offsetMark == Mark::pass ? juce::String (".")
                                         : ", above " + PreflightReport::decibels (rules.maxDcOffset, "dBFS") + "."));
}
