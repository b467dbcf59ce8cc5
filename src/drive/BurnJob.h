#pragma once

#include "app/Job.h"
#include "disc/CDItem.h"
#include "drive/DiscEngine.h"
#include "drive/ReadBackCheck.h"
#include "drive/TestCDDataSession.h"

// Burns the disc onto a blank CD: its audio rendered into one temporary WAV file, written at once
// with the layout of tracks, pauses and index points, ISRCs, MCN and CD-Text, then read back and
// compared with the master; a data session follows when the disc has one. The rendered audio and
// the session are kept from one start to the next, so a second try after a failed write does not
// render again. A stopped burn counts as not burned; the recorder removes what it had written.
class BurnJob : public Job, private IAudioCDCallback, private IDataDiscCallback14
{
public:
    explicit BurnJob (CDItem& disc);
    ~BurnJob() override;

    // The drive to write on, lent for the next run, and its speed (0: the drive's fastest).
    void setDrive (IDevice& drive, int writeSpeed);

    bool wasBurned() const { return burned; }
    // The folder of the program's own that holds the burn's temporary files.
    juce::File getTemporaryFolder() const { return temporaryFolder; }
    // The drive's figures, sampled on the job's thread while it writes.
    double getBufferFill() const { return bufferFill; }
    juce::String getSpeedText() const;

    // What the burn has to tell once it has ended: its messages and, after a good burn, the
    // closing box with the read-back's verdict. Nothing when it was abandoned.
    void report (UserInteraction& ui) const;
    const ReadBackCheck::Outcome& getReadBack() const { return readBack; }
    // The disc image the recorder wrote, when the drive is one.
    juce::File getImageFolder() const { return imageFolder; }

    bool doBurn();
    CDSession CreateAudioSession();
    void SetCDText (ICDText* text);
    bool cleanTempFiles();
    void checkAudioSuccess (IAudioCD* audio, IDevice* drive);
    void checkDataSuccess (IDataDisc* data, IDevice* drive);
    static juce::String TranslateAudioCDStatus (EAudioCDStatus status);
    static juce::String TranslateDataDiscStatus (EDataDiscStatus status);

private:
    JobResult work (JobProgress& progress) override;

    void OnProgress (unsigned position, unsigned total) override;
    void OnStatus (EAudioCDStatus status) override { setText (TranslateAudioCDStatus (status)); }
    void OnTrackStatus (int, int) override {}
    bool OnContinueBurn() override { return ! shouldStop(); }
    void OnProgress (unsigned long long position, unsigned long long total) override;
    void OnStatus (EDataDiscStatus status) override { setText (TranslateDataDiscStatus (status)); }
    void OnFileStatus (int, const juce::String&, int) override {}

    bool prepare();
    bool renderAudio();
    bool burnAudio();
    bool prepareDataSession();
    bool burnDataSession();
    bool verify();
    bool finishBurn();

    void setText (const juce::String& text);
    void setProgress (double value);
    void showProgress (double done, double total);
    void sampleDriveFigures();
    juce::File temporaryFile (const juce::String& name) const { return temporaryFolder.getChildFile (name); }

    CDItem& disc;
    IDevice* device = nullptr;
    int writeSpeed = 0;
    JobProgress* progressNow = nullptr; // while the work runs

    std::unique_ptr<IAudioCD> audioDisc;
    TestCDDataSession dataSession;
    CDSession session;
    bool prepared = false;
    const bool burnCDText;
    const juce::File temporaryFolder;

    std::atomic<bool> burned { false };
    std::atomic<double> bufferFill { 0.0 };
    juce::uint32 lastFiguresUpdate = 0; // on the job's thread
    mutable juce::CriticalSection figuresLock;
    juce::String speedText { "0.0 x" };
    ReadBackCheck::Outcome readBack;
    juce::File imageFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BurnJob)
};
