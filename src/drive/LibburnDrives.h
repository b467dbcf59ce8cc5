#pragma once

#include "drive/DiscEngine.h"

// The system's real recorders, through libburn. Kept to what burning a test CD needs: the drive
// list, the medium, speeds and buffer, session-at-once audio with pregaps, index points, ISRCs, MCN
// and CD-Text, then a track-at-once data session at the next writable address.
class LibburnBackend : public DriveBackend
{
public:
    LibburnBackend();
    ~LibburnBackend() override;

    bool initialize() override;
    int getDeviceCount() override;
    std::unique_ptr<IDevice> openDevice (int index, bool exclusive) override;
    void shutdown() override;

    // libburn's mode of an audio track: audio, with the track's pre-emphasis and copy flags.
    static int audioTrackMode (const CDTrack& track);

private:
    struct State;
    std::unique_ptr<State> state;
};
