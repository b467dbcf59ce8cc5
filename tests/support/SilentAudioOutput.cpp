#include "support/SilentAudioOutput.h"

namespace
{
const juce::String silentTypeName ("Test output"), silentDeviceName ("Silent output");
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

class SilentDevice : public juce::AudioIODevice
{
public:
    SilentDevice() : juce::AudioIODevice (silentDeviceName, silentTypeName) {}
    ~SilentDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* stopped = std::exchange (callback, nullptr))
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class SilentDeviceType : public juce::AudioIODeviceType
{
public:
    SilentDeviceType() : juce::AudioIODeviceType (silentTypeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (silentDeviceName);
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName.isEmpty() || outputName == silentDeviceName ? new SilentDevice() : nullptr;
    }
};
} // namespace

void SilentAudioOutput::install (juce::AudioDeviceManager& deviceManager)
{
    deviceManager.addAudioDeviceType (std::make_unique<SilentDeviceType>());
    deviceManager.setCurrentAudioDeviceType (silentTypeName, true);
}
