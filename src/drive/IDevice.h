#pragma once

#include "drive/DiscLayout.h"
#include "drive/EngineCallbacks.h"
#include "drive/EngineErrors.h"
#include "drive/ICDText.h"

#include <memory>
#include <optional>

// The audio of a session, as a recorder consumes it: raw CD audio blocks (2,352 bytes, 16-bit
// stereo little-endian) from the start of track 1's first pregap (address -150) on, as a DDP image
// holds them.
class AudioBlockSource
{
public:
    virtual ~AudioBlockSource() = default;
    virtual int getTotalBlocks() const = 0;
    // Reads the next count blocks; false when the input fails or ends early.
    virtual bool readBlocks (void* destination, int count) = 0;

    // Passes over the blocks of the disc's first pause (addresses -150 to -1), which a recorder
    // writes itself and a disc image never holds; false when they cannot be read.
    bool skipLeadInPregap();
};

// One audio session to be written at once: the layout, the CD-Text packs for the lead-in (empty for
// none), and whether the disc is closed afterwards or left open for a data session.
struct AudioSessionRecording
{
    CDSession session;
    juce::MemoryBlock cdTextPacks;
    bool closeDisc = true;
    AudioBlockSource* audio = nullptr;
};

// One optical drive, or something that behaves as one. Opened through the engine's enumerator.
// Every operation that can fail leaves its reason in getErrorCode / getSystemError.
class IDevice
{
public:
    virtual ~IDevice() = default;

    //==============================================================================================
    // What the drive is.
    virtual bool isWriter() = 0;
    virtual bool isReader() = 0;
    // Where the system finds it: a drive letter, a device path or a name.
    virtual juce::String getDriveLetter() = 0;
    virtual juce::String getDescription() = 0;
    virtual bool supportsCDText() = 0;

    //==============================================================================================
    // The medium, asked afresh each time.
    virtual bool hasDisc() = 0;
    virtual bool isCD() = 0;
    virtual bool isDVD() = 0;
    virtual bool isBlank() = 0;
    virtual int getFreeBlocks() = 0;
    // The address where the next session can start (-1 when none can).
    virtual int getNextWritableAddress() = 0;

    //==============================================================================================
    // Speeds in KB/s; the write speeds from slowest to fastest.
    virtual int getMaxWriteSpeed() = 0;
    virtual int getMaxReadSpeed() = 0;
    virtual int getCurrentSpeed() = 0;
    virtual juce::Array<int> getWriteSpeeds() = 0;
    virtual bool setWriteSpeed (int kilobytesPerSecond) = 0;
    virtual bool setReadSpeed (int kilobytesPerSecond) = 0;

    // The drive's write buffer in bytes.
    virtual int getBufferSize() = 0;
    virtual int getBufferFill() = 0;

    // Opens (true) or closes the tray.
    virtual bool eject (bool open) = 0;

    // Where the disc that the last opening of the tray gave out lies, for drives whose discs are
    // files; none for a real drive.
    virtual juce::File getLastDiscTakenOut() const { return {}; }

    //==============================================================================================
    // Reading a written disc. The callback, when set, hears of every raw read and may stop it.
    void setCallback (IDeviceCallback* newCallback) { callback = newCallback; }

    virtual bool readSessionInformation (SessionInformation& information) = 0;
    // Session numbers count from 1.
    virtual std::optional<CDSession> readSessionLayout (int session) = 0;
    // Reads blocks of raw audio (2,352 bytes, 16-bit stereo little-endian) starting at address.
    virtual bool readRaw (int address, int blockCount, void* destination) = 0;
    // Where blocks from address on lie unchanged in a file of a disc image (at most maxBlocks of
    // them); none for a real drive.
    virtual std::optional<ImageFileRegion> findFileRegion (int, int) { return std::nullopt; }
    // Null when the disc has no CD-Text or the drive cannot read it.
    virtual std::unique_ptr<ICDText> readCDText() = 0;

    //==============================================================================================
    // Recording, called by IAudioCD and IDataDisc with the callback of their owner (may be null).
    virtual bool recordAudioSession (const AudioSessionRecording& recording, IAudioCDCallback* progress) = 0;
    // Writes an ISO 9660 image, already relocated to startAddress, as a track-at-once data session
    // that closes the disc.
    virtual bool recordDataSession (const juce::File& image, int startAddress, IDataDiscCallback14* progress) = 0;

    //==============================================================================================
    int getErrorCode() const { return errorCode; }
    int getSystemError() const { return systemError; }
    virtual juce::String getErrorText (int code) const;

protected:
    // Records the reason of a failure and returns false, for `return fail (...)`.
    bool fail (int code, int systemErrorNumber = 0);
    void clearError() { errorCode = DeviceError::none, systemError = 0; }

    IDeviceCallback* callback = nullptr;

private:
    int errorCode = DeviceError::none;
    int systemError = 0;
};

// The system's words for one of its error numbers.
juce::String systemErrorReason (int systemErrorNumber);

// A drive's failure as the engine reports it ("System Error: 0x%06x" with the system's error, or
// "IDevice Error: 0x%06x" with the drive's code), then on a line of its own what the drive says of
// it.
juce::String describeDeviceFailure (const IDevice& drive);
