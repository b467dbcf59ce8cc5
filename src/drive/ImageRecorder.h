#pragma once

#include "drive/CueImageReader.h"
#include "drive/DiscEngine.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// A recorder that writes what it is given as a disc image any burning program can burn: in its
// folder, NAME.cue (the sheet), NAME.bin (raw CD audio, little-endian, 2,352-byte blocks, from
// address 0 on: the disc's first pause is never in a CUE image), NAME.cdt (the CD-Text packs of the
// lead-in) and, for an Enhanced CD, NAME.iso (the data session, relocated to its start address,
// which the sheet notes). A written disc is read back through its sheet, as other readers read it.
//
// The folder is the drive: without NAME.cue it holds a blank 80-minute CD-R, with it a written
// disc. Opening the tray takes a written disc out: its files move into a subfolder of their own,
// named after the time, and a blank disc is ready again.
class ImageRecorderDrive : public IDevice
{
public:
    static constexpr const char* imageName = "TestCD";

    // A recorder whose folder could not be made holds no disc and names the problem in its
    // description.
    ImageRecorderDrive (juce::File folder, bool paced, juce::String folderProblem = {});

    juce::File getImageFile (const juce::String& extension) const;

    bool isWriter() override { return true; }
    bool isReader() override { return true; }
    juce::String getDriveLetter() override { return "Image"; }
    juce::String getDescription() override;
    bool supportsCDText() override { return true; }

    bool hasDisc() override { return ! trayOpen && folderProblem.isEmpty(); }
    bool isCD() override { return hasDisc(); }
    bool isDVD() override { return false; }
    bool isBlank() override;
    int getFreeBlocks() override;
    int getNextWritableAddress() override;

    int getMaxWriteSpeed() override;
    int getMaxReadSpeed() override { return getMaxWriteSpeed(); }
    int getCurrentSpeed() override { return currentSpeed; }
    juce::Array<int> getWriteSpeeds() override;
    bool setWriteSpeed (int kilobytesPerSecond) override;
    bool setReadSpeed (int kilobytesPerSecond) override;

    int getBufferSize() override { return bufferBytes; }
    int getBufferFill() override { return bufferFill; }

    bool eject (bool open) override;
    juce::File getLastDiscTakenOut() const override { return lastDiscTakenOut; }

    bool readSessionInformation (SessionInformation& information) override;
    std::optional<CDSession> readSessionLayout (int session) override;
    bool readRaw (int address, int blockCount, void* destination) override;
    std::optional<ImageFileRegion> findFileRegion (int address, int maxBlocks) override;
    std::unique_ptr<ICDText> readCDText() override;

    bool recordAudioSession (const AudioSessionRecording& recording, IAudioCDCallback* progress) override;
    bool recordDataSession (const juce::File& image, int startAddress, IDataDiscCallback14* progress) override;
    juce::String getErrorText (int code) const override;

    static constexpr int bufferBytes = 4 << 20;

private:
    class Transfer;

    // What the sheet says about the sessions after the audio.
    struct DiscState
    {
        bool written = false;
        int audioEnd = 0; // first address after the audio session
        int nextSession = -1; // where an open disc continues; -1 once closed
        bool hasDataSession = false;
    };

    DiscState readState() const;
    CueImageReader& sheetReader();
    bool takeDiscOut();
    bool removeImageFiles (int code, int systemErrorNumber = 0, const juce::File& written = {});
    bool failOn (const juce::File& file, const juce::String& doing, int systemErrorNumber);

    const juce::File folder;
    const juce::String folderProblem;
    const bool paced;
    bool trayOpen = false;
    int writeSpeed = 0;
    std::atomic<int> currentSpeed { 0 }, bufferFill { 0 };
    std::unique_ptr<CueImageReader> reader; // the written disc's sheet, read as a disc; made afresh for each disc
    juce::File lastDiscTakenOut;
    juce::File failedFile; // and what was done to it, when the system failed
    juce::String failedDoing;
};

// Lists the one image recorder when the settings allow it ("imagerecorder" not 0), with its folder
// from "imagerecorderfolder" and its pace from "imagerecorderpaced".
class ImageRecorderBackend : public DriveBackend
{
public:
    ImageRecorderBackend (juce::File folder, bool paced);

    // Null when the settings turn the recorder off.
    static std::unique_ptr<ImageRecorderBackend> fromSettings (juce::PropertiesFile& settings);
    static juce::File getDefaultFolder();

    const juce::File& getFolder() const { return folder; }

    bool initialize() override;
    int getDeviceCount() override { return 1; }
    std::unique_ptr<IDevice> openDevice (int index, bool exclusive) override;

private:
    const juce::File folder;
    const bool paced;
    juce::String folderProblem;
};
