#pragma once

#include "app/Job.h"
#include "disc/CDItem.h"

// The disc's audio session for checking and other uses: one WAV of the whole disc with a CUE sheet
// that gives its tracks, index points, ISRCs, MCN and CD-Text, the CD-Text's packs as a file the sheet
// names, and one WAV per track. A track file
// holds the frames the sheet gives its track, its pause included, and track 1 starts with the
// disc's first two seconds, so that the track files joined are the disc file, which is the audio
// image of a DDP set.
class CueWavExport : public Job
{
public:
    inline static const juce::String cueName = "Disc.cue", discWavName = "Disc.wav", cdTextName = "Disc.cdt";

    // The disc as last numbered; the files go into folder.
    CueWavExport (CDItem& disc, const juce::File& folder);
    ~CueWavExport() override;

    // "Track 01.wav" and so on.
    static juce::String trackWavName (int track);

    // The CUE sheet of the disc, for its audio in the named WAV file and, when a name is given, its
    // CD-Text packs in the named file. Every text of the disc and its tracks stands in the sheet
    // too, the genre's name as a remark, for readers that take no pack file.
    static juce::String cueSheet (const CDItem& disc, const juce::String& wavName, const juce::String& cdTextName = {});

    // Why the files can not be written, as the user is told: the folder already holds one of the
    // names. Empty when they can.
    juce::String checkBeforeStart() const;

    // Writes every file behind a modal window with a progress bar and Cancel, after the check
    // above. True when all files were written; after a failure or Cancel, none of them is left.
    bool run (JobStarter& starter = JobStarter::direct());

private:
    JobResult work (JobProgress& progress) override;
    juce::StringArray fileNames() const;
    bool writeDiscWav (JobProgress& progress, juce::int64& discBytes);
    juce::Array<juce::int64> trackStarts (juce::int64 discBytes) const;
    bool writeTrackWavs (JobProgress& progress, const juce::Array<juce::int64>& starts);
    void removeWrittenFiles();

    CDItem& disc;
    const juce::File folder;
    const int lastTrack;
    // The packs a test CD of the disc carries; empty when it has no CD-Text or more than fits.
    const juce::MemoryBlock cdTextPacks;
};
