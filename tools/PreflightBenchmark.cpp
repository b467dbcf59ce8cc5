// Measures a generated 80-minute disc of 20 WAV tracks through the master analysis of the preflight (loudness, true
// peak, clipping, DC offset and silence per track), and in the same run times ffmpeg's ebur128 filter with true
// peak (ffmpeg -af ebur128=peak=true -f null -) on the same files, joined by its concat demuxer. Prints both times,
// their ratio, the peak memory of the process and both integrated loudness figures.
//   build/src/tavlo_preflight_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                            (default: the temporary folder) and is removed at the
//                                                            end; rounds of ffmpeg and analysis (default 3), the
//                                                            best time of each counts
#include "formats/MasterAnalysis.h"

#include <cmath>
#include <cstdio>

#include "BenchmarkDisc.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;

// ffmpeg over every file as one stream; its integrated loudness, or nothing when it failed.
juce::String ffmpegLoudness (const juce::File& list)
{
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-hide_banner", "-nostats", "-f", "concat", "-safe", "0", "-i",
                                            list.getFullPathName(), "-af", "ebur128=peak=true", "-f", "null", "-" },
                        juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return {};
    const auto output = ffmpeg.readAllProcessOutput();
    ffmpeg.waitForProcessToFinish (-1);
    return output.fromLastOccurrenceOf ("Summary:", false, false)
        .fromFirstOccurrenceOf ("I:", false, false)
        .upToFirstOccurrenceOf ("\n", false, false)
        .trim();
}

juce::File writeList (const juce::File& work, const juce::Array<juce::File>& files)
{
    juce::StringArray lines;
    for (const auto& file : files)
        lines.add ("file '" + file.getFullPathName() + "'");
    const auto list = work.getChildFile ("files.txt");
    list.replaceWithText (lines.joinIntoString ("\n") + "\n");
    return list;
}

int run (const juce::File& work, int rounds)
{
    const auto sources = work.getChildFile ("sources");

    HeadlessInteraction ui;
    CDItem disc;
    const auto files = BenchmarkDisc::makeEightyMinutes (disc, sources);
    if (files.isEmpty())
        return 2;
    const auto list = writeList (work, files);

    // Rounds in turn, the best of each kept: the machine may be busy with other work meanwhile.
    Times ffmpegBest, analysisBest;
    juce::String ffmpegFigure;
    MasterAnalysis::Result result;
    double peakBeforeAnalysis = 0.0;

    for (int round = 1; round <= rounds; ++round)
    {
        std::printf ("Round %d of %d\n  ffmpeg...\n", round, rounds);
        ffmpegBest.keepBest (measure ([&] { ffmpegFigure = ffmpegLoudness (list); }));
        if (round == 1)
            peakBeforeAnalysis = peakMegabytes();

        std::printf ("  analysis...\n");
        analysisBest.keepBest (measure (
            [&]
            {
                result = MasterAnalysis::analyse (
                    disc, [] (double) {}, [] { return false; });
            }));
    }

    const auto measured = result.outcome == MasterAnalysis::Outcome::measured;
    const auto& programme = result.measurements.programme;
    std::printf ("\nIntegrated loudness: ffmpeg %s, analysis %.1f LUFS; true peak %.1f dBTP, %d tracks\n",
                 ffmpegFigure.toRawUTF8(), programme.integrated, programme.truePeak,
                 (int) result.measurements.tracks.size());
    const auto agree = std::abs (ffmpegFigure.getDoubleValue() - programme.integrated) <= 0.15;

    const auto met = printComparison (rounds, { "ffmpeg ebur128=peak=true", ffmpegBest },
                                      { { "Analysis", analysisBest } }, peakBeforeAnalysis, "analysis", 1.2);
    return verdict (measured && agree && ui.getMessages().isEmpty() && met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkDisc::runWithSettings (argc, argv, "tavlo-preflight-benchmark-", run);
}
