/*
 * Tests the master analysis against ffmpeg's loudness meter and against files whose clipping,
 * peak, DC offset and silence are known sample by sample, and checks that the background analysis
 * delivers only its latest results. Each fixture test makes audio with sox or writes 16-bit WAVs
 * directly, adds them as tracks of a fresh CDItem, and runs MasterAnalysis::analyse to completion
 * on the calling thread. ffmpegFigures parses ffmpeg's ebur128 log into the same fields, so
 * expectLoudnessAsFfmpeg can compare one by one. The last test drives BackgroundAnalysis through a
 * listener while pumping messages, and checks deliveries by the generation number that each
 * restart returns.
 */
#include "formats/BackgroundAnalysis.h"
#include "formats/MasterAnalysis.h"

#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// Two seconds at 44.1 kHz, 150 CD frames of 588 samples (44100 / 75). The tests expect the first
// track's audio to start this far into the disc.
constexpr juce::int64 pregapSamples = 150 * 588;

// What ffmpeg's ebur128 filter (peak=true) reports of a file: the summary, and the highest
// momentary and short-term loudness of its 100 ms log lines.
struct FfmpegFigures
{
    // The maxima start at minus infinity so that the first log line's value wins. If no frame
    // lines were parsed, they stay there and the comparison fails.
    double integrated = 0.0, range = 0.0, truePeak = 0.0, maxMomentary = -HUGE_VAL, maxShortTerm = -HUGE_VAL;
};

double numberAfter (const juce::String& line, const juce::String& label)
{
    // Takes the text after the first occurrence of the label, skips spaces and reads the leading
    // number. For example, "M: -23.1 S: -22.9" with "M:" gives -23.1. If no number follows,
    // getDoubleValue yields 0.
    return line.fromFirstOccurrenceOf (label, false, false).trimStart().getDoubleValue();
}

FfmpegFigures ffmpegFigures (const juce::File& file)
{
    juce::String output;
    // framelog=info makes the per-100 ms lines print at the level that reaches the output, and "-f
    // null -" discards the decoded audio. A nonzero exit is recorded as a failure, but parsing
    // still goes on.
    EXPECT_EQ (TestHelpers::runTool ({ "ffmpeg", "-hide_banner", "-nostats", "-i", file.getFullPathName(), "-af",
                                       "ebur128=peak=true:framelog=info", "-f", "null", "-" },
                                     &output),
               0)
        << output;

    FfmpegFigures figures;
    // Only the text after the last "Summary:" is searched, because each frame line also carries
    // "I:" and "LRA:" and would otherwise be read as the summary's figures.
    const auto summary = output.fromLastOccurrenceOf ("Summary:", false, false);
    figures.integrated = numberAfter (summary, "I:");
    figures.range = numberAfter (summary, "LRA:");
    figures.truePeak = numberAfter (summary, "Peak:");

    // Frame lines are the ones before the summary that contain " t: ". Each contributes its M: and
    // S: values to the running maxima.
    for (const auto& line : juce::StringArray::fromLines (output.upToLastOccurrenceOf ("Summary:", false, false)))
        if (line.contains (" t: "))
        {
            figures.maxMomentary = juce::jmax (figures.maxMomentary, numberAfter (line, "M:"));
            figures.maxShortTerm = juce::jmax (figures.maxShortTerm, numberAfter (line, "S:"));
        }
    return figures;
}

class MasterAnalysisTest : public ::testing::Test
{
public:
    // Every test starts with these intake defaults. The crafted-files test overrides them before
    // it adds its files.
    MasterAnalysisTest() { DiscFixtures::setIntakeDefaults (0, 0); }

    // Made at 48 kHz and converted to the CD's rate, as masters are: content right up to 22 kHz would
    // leave true peak to each meter's oversampling filter (ffmpeg converts to 48 kHz before it
    // measures), and no converted master has it.
    juce::File sox (const juce::String& name, const juce::StringArray& synthesis)
    {
        const auto file = folder / name;
        // -R makes sox's noise repeatable from run to run, -n gives it no input file so the
        // synthesis effects make the audio, and -D turns off dither so the converted samples carry
        // no added noise.
        juce::StringArray command {
            "sox", "-R", "-r", "48000", "-n", "-c", "2", "-b", "16", "-D", file.getFullPathName()
        };
        command.addArray (synthesis);
        // Appended after the synthesis so that the 48 kHz signal is converted last, with sox's
        // very high quality setting, to the 44.1 kHz that the disc needs.
        command.addArray ({ "rate", "-v", "44100" });
        juce::String output;
        EXPECT_EQ (TestHelpers::runTool (command, &output), 0) << output;
        return file;
    }

    juce::File wav (const juce::String& name, juce::int64 samples,
                    const std::function<int (juce::int64 sample, int channel)>& value)
    {
        const auto file = folder / name;
        // The callback returns each sample's 16-bit integer value for the given channel (0 left, 1
        // right).
        EXPECT_TRUE (TestHelpers::writeWav (file, samples, 44100.0, 2, 16, value));
        return file;
    }

    MasterMeasurements analyse (const juce::Array<juce::File>& files)
    {
        // Appends to the fixture's disc, so a test that analyses more than once must reset the
        // disc in between.
        DiscFixtures::addFiles (disc, files);
        // The progress callback is ignored and the cancel query always answers false, so the
        // analysis runs to the end.
        auto result = MasterAnalysis::analyse (
            disc, [] (double) {}, [] { return false; });
        // Any other outcome is recorded as a failure, but the measurements are returned anyway.
        EXPECT_EQ (result.outcome, MasterAnalysis::Outcome::measured);
        return result.measurements;
    }

    TestHelpers::TempFolder folder;
    ScriptedUserInteraction ui;
    // Declared after ui so that ui exists when this is built and is destroyed after it.
    ScopedUserInteraction scopedUi { ui };
    CDItem disc;
};

void expectLoudnessAsFfmpeg (const AudioFigures& figures, const FfmpegFigures& expected, const juce::String& what)
{
    SCOPED_TRACE (what);
    // ffmpeg prints one decimal.
    constexpr double tolerance = 0.1 + 0.05;
    EXPECT_NEAR (figures.integrated, expected.integrated, tolerance);
    EXPECT_NEAR (figures.range, expected.range, tolerance);
    EXPECT_NEAR (figures.truePeak, expected.truePeak, tolerance);
    EXPECT_NEAR (figures.maxMomentary, expected.maxMomentary, tolerance);
    EXPECT_NEAR (figures.maxShortTerm, expected.maxShortTerm, tolerance);
}

TEST_F (MasterAnalysisTest, LoudnessAndTruePeakAgreeWithFfmpeg)
{
    struct Case
    {
        const char* name;
        juce::StringArray synthesis;
    };
    const Case cases[] = {
        // EBU Tech 3341, case 1: -23.0 LUFS.
        { "sine-23.wav", { "synth", "20", "sine", "1000", "vol", "-23", "dB" } },
        { "pink.wav", { "synth", "30", "pinknoise", "vol", "-14", "dB", "lowpass", "18000" } },
        // A sine at a quarter of the CD's rate, sampled at 45 degrees: every sample at -1.3 dBFS,
        // peaks between them at +1.6 dBTP.
        { "intersample.wav", { "synth", "10", "sine", "11025", "0", "12.5", "vol", "1.2" } },
        // A plucked chord that dies away, and noise that swells and fades.
        { "chord.wav",
          { "synth", "8",   "pl", "G2",  "pl", "B2",  "pl",    "D3", "pl",   "G3", "pl", "D4", "pl",   "G4", "delay",
            "0",     ".05", ".1", ".15", ".2", ".25", "remix", "-",  "fade", "0",  "8",  ".1", "norm", "-1" } },
        { "swell.wav", { "synth", "90", "pinknoise", "lowpass", "2000", "tremolo", "0.07", "50", "vol", "-3", "dB" } },
    };

    for (const auto& c : cases)
    {
        // Each case measures a disc of one track, so the disc left by the previous case is cleared
        // first.
        disc.reset();
        const auto file = sox (c.name, c.synthesis);
        const auto measured = analyse ({ file });
        ASSERT_EQ (measured.tracks.size(), 1u);
        // A track's figures are those of its audio from index 1 on: the file's.
        expectLoudnessAsFfmpeg (measured.tracks[0], ffmpegFigures (file), c.name);

        if (juce::String (c.name) == "sine-23.wav")
        {
            // The nominal -23 LUFS is checked more tightly than the ffmpeg comparison.
            EXPECT_NEAR (measured.tracks[0].integrated, -23.0, 0.05);
        }
        if (juce::String (c.name) == "intersample.wav")
        {
            // Sample peak below -1.2 dBFS with true peak above +1.5 dBTP shows that the meter
            // finds overs between the samples, which a sample peak misses.
            EXPECT_LT (measured.tracks[0].samplePeak, -1.2);
            EXPECT_GT (measured.tracks[0].truePeak, 1.5);
        }
    }
}

TEST_F (MasterAnalysisTest, TheProgrammeIsMeasuredAsOneStretchOfAudio)
{
    const auto sine = sox ("sine.wav", { "synth", "12", "sine", "440", "vol", "-20", "dB" });
    const auto noise = sox ("noise.wav", { "synth", "15", "pinknoise", "vol", "-8", "dB", "lowpass", "18000" });
    // Zero samples as long as the disc's pregap, so that the file ffmpeg measures has the same
    // leading silence as the programme.
    const auto pregap = wav ("pregap.wav", pregapSamples, [] (juce::int64, int) { return 0; });
    const auto whole = folder / "whole.wav";
    // sox concatenates its input files in order into the last one.
    ASSERT_EQ (TestHelpers::runTool ({ "sox", pregap.getFullPathName(), sine.getFullPathName(), noise.getFullPathName(),
                                       whole.getFullPathName() }),
               0);

    const auto measured = analyse ({ sine, noise });
    ASSERT_EQ (measured.tracks.size(), 2u);
    expectLoudnessAsFfmpeg (measured.programme, ffmpegFigures (whole), "the programme");
    // Track 2 starts after the pregap and track 1's 12 seconds: 88200 + 529200 = 617400.
    EXPECT_EQ (measured.tracks[1].start, pregapSamples + 12 * 44100);
    // The programme ends after the pregap plus 12 s of sine and 15 s of noise.
    EXPECT_EQ (measured.programme.end, pregapSamples + 27 * 44100);
}

TEST_F (MasterAnalysisTest, ClippedRunsPeakDCOffsetAndSilenceOfCraftedFiles)
{
    // Left: runs of 2 (too short), 3 and 5 samples at full scale, and 3 full-scale samples that are
    // not one value; right: a run of 4.
    const std::map<juce::int64, std::vector<int>> leftStretches { { 10000, { 32767, 32767 } },
                                                                  { 20000, { 32767, 32767, 32767 } },
                                                                  { 30000, { -32768, -32768, -32768, -32768, -32768 } },
                                                                  { 40000, { 32767, 32767, -32768 } } };
    const auto clipped = wav ("clipped.wav", 88200,
                              [&] (juce::int64 i, int channel)
                              {
                                  // Right channel: a run of 4 at full scale from sample 50000,
                                  // otherwise 100, so no silence is found.
                                  if (channel == 1)
                                      return i >= 50000 && i < 50004 ? 32767 : 100;
                                  // Left channel: the samples of any stretch that covers i,
                                  // otherwise the same 100.
                                  for (const auto& [start, values] : leftStretches)
                                      if (i >= start && i < start + (juce::int64) values.size())
                                          return values[(size_t) (i - start)];
                                  return 100;
                              });

    // Silent for 1000 samples at the start and 2000 at the end; between them the left channel swings
    // around 328 and the right one stays at zero.
    constexpr juce::int64 length = 132300, leading = 1000, trailing = 2000;
    const auto offset = wav ("offset.wav", length,
                             [&] (juce::int64 i, int channel)
                             {
                                 if (channel == 1 || i < leading || i >= length - trailing)
                                     return 0;
                                 return 328 + (i % 2 == 0 ? 900 : -900);
                             });

    // The 150 gives the second track a pause of its own, which is why its audio is expected to
    // start pregapSamples after its start.
    DiscFixtures::setIntakeDefaults (150, 0);
    const auto measured = analyse ({ clipped, offset });
    ASSERT_EQ (measured.tracks.size(), 2u);

    const auto& first = measured.tracks[0];
    // The run of 2 is too short and the run at 40000 mixes values, which leaves the left runs at
    // 20000 and 30000 plus the right run at 50000.
    EXPECT_EQ (first.clippedRunCount, 3);
    ASSERT_EQ (first.clippedRuns.size(), 3u);
    // Start offset in the file, length, and channel (0 left, 1 right). Starts are disc positions,
    // so the pregap is added.
    const std::tuple<juce::int64, int, int> runs[] = { { 20000, 3, 0 }, { 30000, 5, 0 }, { 50000, 4, 1 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (first.clippedRuns[i].start, pregapSamples + std::get<0> (runs[i]));
        EXPECT_EQ (first.clippedRuns[i].length, std::get<1> (runs[i]));
        EXPECT_EQ (first.clippedRuns[i].channel, std::get<2> (runs[i]));
    }
    // -32768 has a magnitude of 32768 / 32768 = 1, which is 0 dBFS.
    EXPECT_DOUBLE_EQ (first.samplePeak, 0.0);
    // Every sample outside the runs is 100, never zero, so no silence is found at either end.
    EXPECT_EQ (first.silenceAtStart, 0);
    EXPECT_EQ (first.silenceAtEnd, 0);

    // The second track has a pause of its own: its silence counts from index 1.
    const auto& second = measured.tracks[1];
    EXPECT_EQ (second.start, pregapSamples + 88200);
    EXPECT_EQ (second.audioStart, second.start + pregapSamples);
    EXPECT_EQ (second.silenceAtStart, leading);
    EXPECT_EQ (second.silenceAtEnd, trailing);
    EXPECT_EQ (second.clippedRunCount, 0);
    // The loudest sample is 328 + 900 = 1228, and 20 log10(1228 / 32768) is about -28.5 dBFS.
    EXPECT_NEAR (second.samplePeak, 20.0 * std::log10 ((328.0 + 900.0) / 32768.0), 1.0e-9);
    // Over the 129300 non-silent samples, an even count, the ±900 swings cancel. That leaves 328
    // averaged over all 132300, about 320.6, or -40.2 dB. The expected value uses the left channel
    // alone.
    const auto mean = 328.0 * (double) (length - leading - trailing) / (double) length;
    EXPECT_NEAR (second.dcOffset, 20.0 * std::log10 (mean / 32768.0), 1.0e-6);

    // The programme holds the first track's three runs, since the second has none, and its
    // trailing silence is the last track's.
    EXPECT_EQ (measured.programme.clippedRunCount, 3);
    EXPECT_EQ (measured.programme.silenceAtEnd, trailing);
}

TEST_F (MasterAnalysisTest, ASourceThatCannotBeReadIsNamedByItsTrackWithoutAMessage)
{
    const auto first = wav ("first.wav", 44100 * 5, nullptr);
    const auto second = wav ("second.wav", 44100 * 5, nullptr);
    DiscFixtures::addFiles (disc, { first, second });
    // Overwritten after being added, so the track refers to a file that is now just a four-byte
    // start of a header.
    ASSERT_TRUE (second.replaceWithData ("RIFF", 4));

    const auto result = MasterAnalysis::analyse (
        disc, [] (double) {}, [] { return false; });
    EXPECT_EQ (result.outcome, MasterAnalysis::Outcome::unreadable);
    // Track numbers count from 1, so the second file is track 2.
    EXPECT_EQ (result.unreadableTrack, 2);
    // The failure is reported only through the result; nothing goes to the user interaction.
    EXPECT_TRUE (ui.getCalls().empty());
}

// Hears what the background analysis delivers.
struct Deliveries : BackgroundAnalysis::Listener
{
    // Records which generations reported progress, not how far they got.
    void analysisProgressed (int generation, double) override { progressed.insert (generation); }
    void analysisFinished (const MasterMeasurements& measurements) override { finished.push_back (measurements); }
    void analysisFailed (int generation, int track) override { failed.push_back ({ generation, track }); }

    std::set<int> progressed;
    std::vector<MasterMeasurements> finished;
    std::vector<std::pair<int, int>> failed;
};

TEST_F (MasterAnalysisTest, ARestartedAnalysisNeverDeliversTheFiguresOfAnOlderTable)
{
    // Two minutes long, so that reading it is still under way when the analysis restarts.
    const auto loud = sox ("loud.wav", { "synth", "120", "sine", "1000", "vol", "-10", "dB" });
    const auto quiet = sox ("quiet.wav", { "synth", "6", "sine", "1000", "vol", "-30", "dB" });
    CDItem older, newer;
    DiscFixtures::addFiles (older, { loud });
    DiscFixtures::addFiles (newer, { quiet });

    BackgroundAnalysis analysis;
    Deliveries heard;
    analysis.addListener (&heard);

    // Cancelled while it reads a long disc, then restarted by a change.
    analysis.restart (older);
    TestHelpers::pumpMessages (100);
    // restart returns the new generation, and the check below takes latest - 1 as the older
    // table's.
    const auto latest = analysis.restart (newer);
    // Cleared after the restart, so only progress delivered from here on counts.
    heard.progressed.clear();
    ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return ! heard.finished.empty(); }, 60000));
    // Pumps on after the first finish, so a late delivery for the older table would show up as a
    // second one.
    TestHelpers::pumpMessages (300);
    ASSERT_EQ (heard.finished.size(), 1u);
    EXPECT_EQ (heard.finished[0].generation, latest);
    // A 1 kHz sine at -30 dB measures about -30 LUFS, so these figures are the quiet table's and
    // not the loud one's.
    EXPECT_NEAR (heard.finished[0].tracks[0].integrated, -30.0, 0.1);
    EXPECT_EQ (heard.progressed.count (latest - 1), 0u) << "progress of the older table arrived after the change";

    // Measured to the end before its figures reach the message thread, then overtaken by a change.
    heard.finished.clear();
    analysis.restart (newer);
    // The thread sleeps without pumping, so the six-second file is measured but its figures cannot
    // reach the message thread before the next restart overtakes them.
    juce::Thread::sleep (1500);
    const auto afterThat = analysis.restart (newer);
    ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return ! heard.finished.empty(); }, 60000));
    TestHelpers::pumpMessages (300);
    ASSERT_EQ (heard.finished.size(), 1u);
    EXPECT_EQ (heard.finished[0].generation, afterThat);

    // Cancelled: nothing more is heard.
    heard.finished.clear();
    analysis.restart (newer);
    // Cancelled straight after a restart, then pumped for 1.5 s to give any stray delivery time to
    // arrive.
    analysis.cancel();
    TestHelpers::pumpMessages (1500);
    EXPECT_TRUE (heard.finished.empty());
    EXPECT_TRUE (heard.failed.empty());
    analysis.removeListener (&heard);
}
} // namespace
