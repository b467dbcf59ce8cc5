// Copies a generated 80-minute disc image (a CUE sheet of 20 tracks and its BIN) into a project through the
// copy job the "Copy CD" dialog and `tavlo copy` run, headless, and in the same run times the plain
// baseline: `cp` of the BIN. Prints the median and best times of both, their ratio and the peak memory of the
// process.
//   build/src/tavlo_copy_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                       (default: the temporary folder) and is removed at the
//                                                       end; rounds of baseline and copy (default 3)
#include "app/StoredSettings.h"
#include "drive/CopyJob.h"
#include "drive/DrivePicker.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchmarkAudio.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;
constexpr int trackCount = 20;
constexpr int discBlocks = 80 * 60 * 75;
constexpr int blockBytes = 2352;
constexpr int samplesPerBlock = 588;

bool writeImage (const juce::File& folder)
{
    juce::String sheet ("TITLE \"Benchmark\"\nFILE \"disc.bin\" BINARY\n");
    for (int track = 0; track < trackCount; ++track)
    {
        const int start = track * discBlocks / trackCount;
        sheet << "  TRACK " << juce::String (track + 1).paddedLeft ('0', 2) << " AUDIO\n    INDEX 01 "
              << juce::String::formatted ("%02d:%02d:%02d", start / 4500, start / 75 % 60, start % 75) << "\n";
    }
    if (! folder.getChildFile ("disc.cue").replaceWithText (sheet))
        return false;

    juce::FileOutputStream out (folder.getChildFile ("disc.bin"), 1 << 20);
    std::vector<juce::uint8> block (blockBytes);
    for (juce::int64 sample = 0; sample < (juce::int64) discBlocks * samplesPerBlock; sample += samplesPerBlock)
    {
        for (int i = 0; i < samplesPerBlock; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto value = (juce::uint16) BenchmarkAudio::patternValue (sample + i, channel, 1);
                block[(size_t) (i * 4 + channel * 2)] = (juce::uint8) (value & 0xff);
                block[(size_t) (i * 4 + channel * 2 + 1)] = (juce::uint8) (value >> 8);
            }
        out.write (block.data(), block.size());
    }
    out.flush();
    return out.getStatus().wasOk();
}

// Opens the image as a drive and copies it; copied tells whether the whole disc came over. The time
// is that of the job from its start until the copy is the project's disc, seen within a millisecond:
// opening the drive is no part of the copy and is timed apart, in opening.
Times copyThroughJob (const juce::File& sheet, const juce::File& target, UserInteraction& ui, bool& copied,
                      Times& opening)
{
    std::unique_ptr<DrivePicker> picker;
    juce::String problem;
    opening.keepBest (measure (
        [&]
        {
            picker = DrivePicker::named (DrivePicker::Purpose::copy, "image:" + sheet.getFullPathName(), problem);
            if (picker != nullptr)
                picker->refresh();
        }));
    if (picker == nullptr)
    {
        std::printf ("  %s\n", problem.toRawUTF8());
        return {};
    }

    CDItem disc;
    CopyJob job (target);
    const auto times = measure (
        [&]
        {
            job.setDrive (*picker->getDevice(), picker->getSpeed());
            job.start (&JobStarter::direct(), &ui);
            job.waitUntilEnded();
            if (job.wasCopied())
                job.takeCopy (disc);
        });
    job.showMessages (ui);
    copied = job.wasCopied() && disc.items.size() == trackCount;
    return times;
}

// The WAV file holds the BIN's bytes behind its header.
bool holdsTheBin (const juce::File& wav, const juce::File& bin)
{
    const auto header = wav.getSize() - bin.getSize();
    const auto same = header > 0 && md5Of (wav, header) == md5Of (bin, 0);
    std::printf ("    audio.wav: %lld bytes, its audio %s the BIN\n", (long long) wav.getSize(),
                 same ? "the same as" : "DIFFERENT from");
    return same;
}

int run (const juce::File& work, int rounds)
{
    const auto images = work.getChildFile ("images"), target = work.getChildFile ("project");
    images.createDirectory();

    std::printf ("Generating an 80-minute image in %s...\n", images.getFullPathName().toRawUTF8());
    if (! writeImage (images))
        return 2;

    HeadlessInteraction ui;
    Times openingBest;
    std::optional<double> peakBeforeCopy;
    const auto bin = images.getChildFile ("disc.bin"), copyOfBin = work.getChildFile ("copy.bin");

    const auto cpStep = [&] (int) {
        return std::optional<Times> (timeTool ({ "cp", bin.getFullPathName(), copyOfBin.getFullPathName() }));
    };

    // The copy is checked once, in the last round: reading both files back takes a while.
    const auto copyStep = [&] (int round) -> std::optional<Times>
    {
        if (! peakBeforeCopy)
            peakBeforeCopy = peakMegabytes();
        target.createDirectory();
        bool copied = false;
        const auto times = copyThroughJob (images.getChildFile ("disc.cue"), target, ui, copied, openingBest);
        if (! copied || ! ui.getMessages().isEmpty()
            || (round == rounds && ! holdsTheBin (target.getChildFile ("audio.wav"), bin)))
            return std::nullopt;
        return times;
    };

    Rounds comparison;
    comparison.side ({ copyOfBin }, { { "cp of the BIN", cpStep } })
        .side ({ target }, { { "copy through the job", copyStep } });

    if (! comparison.run (rounds))
        return verdict (false);

    std::printf ("\nOpening the drive (not timed with the copy): best %.3f s wall, %.3f s CPU\n", openingBest.wall,
                 openingBest.cpu);
    const auto met = printRounds (rounds, { "Baseline (cp of the BIN)", comparison["cp of the BIN"] },
                                  { { "Copy into a project", comparison["copy through the job"] } },
                                  peakBeforeCopy.value_or (0.0), "copy");
    return verdict (met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-copy-benchmark-",
                                              [] (const juce::File& work, int rounds)
                                              {
                                                  const juce::ScopedJuceInitialiser_GUI gui;
                                                  const auto result = run (work, rounds);
                                                  StoredSettings::deleteInstance();
                                                  return result;
                                              });
}
