#pragma once

#include "drive/CueImageReader.h"
#include "drive/DiscEngine.h"

// A CUE sheet with its BIN in the image folder, other than the recorder's own disc, as an audio CD
// in a drive of its own: a reader that cannot write. Disc images made by other programs are copied
// through it like a CD.
class ImageDiscDrive : public IDevice
{
public:
    explicit ImageDiscDrive (juce::File cueFile);

    bool isWriter() override { return false; }
    bool isReader() override { return true; }
    juce::String getDriveLetter() override { return "Image"; }
    juce::String getDescription() override { return "Disc image " + cueFile.getFileName(); }
    bool supportsCDText() override { return true; }

    bool hasDisc() override { return ! trayOpen && cueFile.existsAsFile(); }
    bool isCD() override { return hasDisc(); }
    bool isDVD() override { return false; }
    bool isBlank() override { return false; }
    int getFreeBlocks() override { return 0; }
    int getNextWritableAddress() override { return -1; }

    int getMaxWriteSpeed() override { return 0; }
    int getMaxReadSpeed() override;
    int getCurrentSpeed() override { return 0; }
    juce::Array<int> getWriteSpeeds() override { return {}; }
    bool setWriteSpeed (int) override { return fail (DeviceError::notWritable); }
    bool setReadSpeed (int kilobytesPerSecond) override { return kilobytesPerSecond >= 0; }
    int getBufferSize() override { return 0; }
    int getBufferFill() override { return 0; }
    bool eject (bool open) override;

    bool readSessionInformation (SessionInformation& information) override;
    std::optional<CDSession> readSessionLayout (int session) override;
    bool readRaw (int address, int blockCount, void* destination) override;
    std::optional<ImageFileRegion> findFileRegion (int address, int maxBlocks) override;
    std::unique_ptr<ICDText> readCDText() override;

    bool recordAudioSession (const AudioSessionRecording&, IAudioCDCallback*) override
    {
        return fail (DeviceError::notWritable);
    }
    bool recordDataSession (const juce::File&, int, IDataDiscCallback14*) override
    {
        return fail (DeviceError::notWritable);
    }

    juce::String getErrorText (int code) const override;

private:
    const juce::File cueFile;
    CueImageReader reader;
    bool trayOpen = false;
};

// The CUE sheets of the image folder other than the recorder's own, one drive each, in name order.
class ImageDiscBackend : public DriveBackend
{
public:
    ImageDiscBackend (juce::File folder, juce::String recorderSheetName);

    bool initialize() override;
    int getDeviceCount() override { return sheets.size(); }
    std::unique_ptr<IDevice> openDevice (int index, bool exclusive) override;

private:
    const juce::File folder;
    const juce::String recorderSheetName;
    juce::Array<juce::File> sheets;
};

// One CUE sheet as the only drive: a disc image named by the user.
class OneImageDiscBackend : public DriveBackend
{
public:
    explicit OneImageDiscBackend (juce::File cueFile) : sheet (std::move (cueFile)) {}

    bool initialize() override { return true; }
    int getDeviceCount() override { return 1; }
    std::unique_ptr<IDevice> openDevice (int index, bool) override
    {
        return index == 0 ? std::make_unique<ImageDiscDrive> (sheet) : nullptr;
    }

private:
    const juce::File sheet;
};

// A read by a drive's reader with the drive's callback asked first and told after. The device
// error it ends in: none, aborted or readFailed.
int readThroughCallback (DiscReader& reader, IDeviceCallback* callback, int address, int blockCount, void* destination);
