#pragma once

#include "app/Job.h"
#include "disc/CDItem.h"
#include "drive/DiscAudioCopy.h"

#include <atomic>

// Copies the audio CD in a drive in one pass: its table of contents as the rows of a new disc, the
// whole audio programme as one WAV file in the target folder, the codes and the CD-Text. A copy
// that fails or is stopped leaves no audio file, and nothing else is touched: whoever started it
// takes the copy only when it succeeded.
class CopyJob : public Job, private IDeviceCallback, private Job::Listener
{
public:
    explicit CopyJob (juce::File targetFolder, juce::String audioFileName = "audio.wav");
    ~CopyJob() override;

    // The drive to read and its speed (0: the drive's fastest), before each start. The drive is
    // the job's until it has ended.
    void setDrive (IDevice& device, int readSpeed);

    // Whether the last run copied the whole disc; then getCopy() is the disc, its rows reading
    // getAudioFile().
    bool wasCopied() const { return copied; }
    const CDItem& getCopy() const { return copy; }
    juce::File getAudioFile() const { return targetFolder.getChildFile (audioFileName); }

    // Gives a new disc the copy's texts, codes and rows.
    void takeCopy (CDItem& disc) const;

    juce::String replaceInvalidChars (juce::String text);
    void checkSuccess (IDevice* drive);

private:
    enum class Outcome
    {
        copied,
        failed, // the drive says why
        refused, // the disc cannot be copied, as told
        stopped,
        writeFailed // told already
    };

    JobResult work (JobProgress& progress) override;
    JobResult doRip (JobProgress& progress);
    Outcome readDisc (DiscAudioCopy& audio, JobProgress& progress);
    Outcome copyAudio (DiscAudioCopy& audio, const CDSession& session, int sessions, JobProgress& progress);
    Outcome writeFailed (const DiscAudioCopy& audio);
    void readCDText (JobProgress& progress);
    void jobEnded (Job&) override;

    void OnRead (int first, int last, int current, unsigned blocksRead) override;
    bool OnContinueReading() override { return ! shouldStop(); }

    const juce::File targetFolder;
    const juce::String audioFileName;
    IDevice* device = nullptr;
    int readSpeed = 0;
    // Built on the job's thread; read by others only once the job has ended.
    CDItem copy;
    std::atomic<bool> copied { false };
    bool charactersReplaced = false;
};
