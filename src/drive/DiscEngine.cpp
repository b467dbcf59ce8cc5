#include "drive/DiscEngine.h"

#include "app/StoredSettings.h"
#include "drive/ImageDiscDrive.h"
#include "drive/ImageRecorder.h"
#include "drive/LibburnDrives.h"

DeviceEnumerator::DeviceEnumerator (std::vector<DriveBackend*> backends)
{
    for (auto* backend : backends)
        for (int i = 0; i < backend->getDeviceCount(); ++i)
            entries.emplace_back (backend, i);
}

std::unique_ptr<IDevice> DeviceEnumerator::createDevice (int index, bool exclusive)
{
    if (index < 0 || index >= getCount())
        return nullptr;

    const auto& entry = entries[(size_t) index];
    return entry.first->openDevice (entry.second, exclusive);
}

//==================================================================================================
DiscEngine::DiscEngine (std::vector<std::unique_ptr<DriveBackend>> engineBackends)
    : backends (std::move (engineBackends))
{
}

DiscEngine::~DiscEngine() { shutdown(); }

std::unique_ptr<DiscEngine> DiscEngine::create()
{
    std::vector<std::unique_ptr<DriveBackend>> backends;
    backends.push_back (std::make_unique<LibburnBackend>());

    if (auto recorder = ImageRecorderBackend::fromSettings (StoredSettings::getInstance()->getProps()))
    {
        // The other disc images of the recorder's folder can be read as CDs.
        auto images = std::make_unique<ImageDiscBackend> (recorder->getFolder(),
                                                          juce::String (ImageRecorderDrive::imageName) + ".cue");
        backends.push_back (std::move (recorder));
        backends.push_back (std::move (images));
    }

    return std::make_unique<DiscEngine> (std::move (backends));
}

bool DiscEngine::initialize()
{
    shutdown();

    for (auto& backend : backends)
        if (backend->initialize())
            running.push_back (backend.get());

    return ! running.empty();
}

std::unique_ptr<DeviceEnumerator> DiscEngine::createEnumerator()
{
    return std::make_unique<DeviceEnumerator> (running);
}

void DiscEngine::shutdown()
{
    for (auto* backend : running)
        backend->shutdown();

    running.clear();
}
