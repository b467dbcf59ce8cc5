#pragma once

#include <juce_core/juce_core.h>

// The states an audio-CD write passes through, in order. Plain enums: a status the receiver does not
// know must still be representable.
enum EAudioCDStatus : int
{
    audioCDInitializing = 0,
    audioCDInitializingDecoder = 1,
    audioCDInitializingDevice = 2,
    audioCDDecoding = 3,
    audioCDWriting = 4,
    audioCDWritingLeadOut = 5
};

enum EDataDiscStatus : int
{
    dataDiscBuildingImageHeader = 0,
    dataDiscWritingImageHeader = 1,
    dataDiscWritingImage = 2,
    dataDiscCachingSmallFiles = 3,
    dataDiscCachingNetworkFiles = 4,
    dataDiscCachingCDROMFiles = 5,
    dataDiscWritingLeadIn = 6,
    dataDiscWriting = 7,
    dataDiscWritingLeadOut = 8
};

// What an audio-CD write tells its owner. Called on the thread that runs the write; a false
// OnContinueBurn stops the write, which then fails.
class IAudioCDCallback
{
public:
    virtual ~IAudioCDCallback() = default;
    virtual void OnProgress (unsigned position, unsigned total) = 0; // blocks
    virtual void OnStatus (EAudioCDStatus status) = 0;
    virtual void OnTrackStatus (int track, int percent) = 0;
    virtual bool OnContinueBurn() = 0;
};

// What a data-session write tells its owner (progress in bytes).
class IDataDiscCallback14
{
public:
    virtual ~IDataDiscCallback14() = default;
    virtual void OnProgress (unsigned long long position, unsigned long long total) = 0;
    virtual void OnStatus (EDataDiscStatus status) = 0;
    virtual void OnFileStatus (int fileNumber, const juce::String& fileName, int percent) = 0;
    virtual bool OnContinueBurn() = 0;
};

// What a drive tells its reader while it reads blocks. A false OnContinueReading stops the read.
class IDeviceCallback
{
public:
    virtual ~IDeviceCallback() = default;
    virtual void OnRead (int first, int last, int current, unsigned blocksRead) = 0;
    virtual bool OnContinueReading() = 0;
};
