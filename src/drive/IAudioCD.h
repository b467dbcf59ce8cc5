#pragma once

#include "drive/IDevice.h"

enum class WriteMethod
{
    trackAtOnce = 2,
    sessionAtOnce = 4
};

// An audio CD written at once: one or more WAV files (44.1 kHz, 16 bits, stereo) played back to back
// from the start of track 1's first pregap (address -150), a session layout that places the tracks, pregaps and index points over that audio,
// and optionally CD-Text.
class IAudioCD
{
public:
    IAudioCD() = default;
    virtual ~IAudioCD() = default;

    void setDevice (IDevice* newDevice) { device = newDevice; }
    IDevice* getDevice() const { return device; }
    void setSettings (int, int) {} // ignored; kept for the callers' set-up order
    void setCallback (IAudioCDCallback* newCallback) { callback = newCallback; }

    // Only session-at-once writing is offered: pregaps and index points need it.
    bool setWriteMethod (WriteMethod method) { return method == WriteMethod::sessionAtOnce; }

    // The decoders this engine needs are built in.
    bool defaultPluginsLoaded() const { return true; }

    void addAudioInput (const juce::File& wavFile) { inputs.add (wavFile); }
    void setSession (CDSession newSession) { session = std::move (newSession); }
    // Null writes no CD-Text.
    void setCDText (std::unique_ptr<ICDText> newText) { cdText = std::move (newText); }
    void setCloseDisc (bool close) { closeDisc = close; }

    // Writes the session onto the device's blank disc. False with the reason in the error codes.
    bool write();

    int getErrorCode() const { return errorCode; }
    int getSystemError() const { return systemError; }
    juce::String getErrorText (int code) const;

    // What the failed write says to the user: the engine's code and, when the drive failed, its
    // words.
    juce::String getFailureText() const;

private:
    bool fail (int code, int systemErrorNumber = 0);
    bool sessionFitsAudio (int audioBlocks) const;

    IDevice* device = nullptr;
    IAudioCDCallback* callback = nullptr;
    juce::Array<juce::File> inputs;
    CDSession session;
    std::unique_ptr<ICDText> cdText;
    bool closeDisc = true;
    int errorCode = EngineError::none;
    int systemError = 0;
};

// A data session after the audio: an ISO 9660 image, already relocated to the session start,
// written track-at-once.
class IDataDisc
{
public:
    IDataDisc() = default;
    virtual ~IDataDisc() = default;

    void setDevice (IDevice* newDevice) { device = newDevice; }
    void setSettings (int, int) {} // ignored; kept for the callers' set-up order
    void setCallback (IDataDiscCallback14* newCallback) { callback = newCallback; }
    void setSessionStartAddress (int address) { startAddress = address; }
    bool setWriteMethod (WriteMethod method) { return method == WriteMethod::trackAtOnce; }

    bool writeImage (const juce::File& image);

    int getErrorCode() const { return errorCode; }
    int getSystemError() const { return systemError; }
    juce::String getFailureText() const;

private:
    IDevice* device = nullptr;
    IDataDiscCallback14* callback = nullptr;
    int startAddress = 0;
    int errorCode = EngineError::none;
    int systemError = 0;
};
