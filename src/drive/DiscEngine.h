#pragma once

#include "drive/IAudioCD.h"

#include <vector>

// A source of drives: the real recorders of the system, or the disc-image recorder.
class DriveBackend
{
public:
    virtual ~DriveBackend() = default;
    virtual bool initialize() = 0;
    virtual int getDeviceCount() = 0;
    // Null when the drive cannot be opened (or, exclusively, is in use elsewhere).
    virtual std::unique_ptr<IDevice> openDevice (int index, bool exclusive) = 0;
    virtual void shutdown() {}
};

// The drives present when it was made, real recorders first, numbered from 0.
class DeviceEnumerator
{
public:
    explicit DeviceEnumerator (std::vector<DriveBackend*> backends);

    int getCount() const { return (int) entries.size(); }
    std::unique_ptr<IDevice> createDevice (int index, bool exclusive);

private:
    std::vector<std::pair<DriveBackend*, int>> entries;
};

// Where drive access starts: made, initialised, asked for an enumerator, shut down. What it offers
// follows the settings: real recorders (when the system has any) and the disc-image recorder
// (unless turned off), in that order.
class DiscEngine
{
public:
    explicit DiscEngine (std::vector<std::unique_ptr<DriveBackend>> backends);
    ~DiscEngine();

    // The engine the settings ask for.
    static std::unique_ptr<DiscEngine> create();

    // True when at least one backend could start.
    bool initialize();
    std::unique_ptr<DeviceEnumerator> createEnumerator();
    void shutdown();

private:
    std::vector<std::unique_ptr<DriveBackend>> backends;
    std::vector<DriveBackend*> running;

    JUCE_DECLARE_NON_COPYABLE (DiscEngine)
};
