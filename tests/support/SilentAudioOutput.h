#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An audio output for a machine without a sound card: it opens as a real device would, prepares
// its callback and stops it, but never asks it for audio, so that the tests render the preview
// block by block themselves.
namespace SilentAudioOutput
{
// Adds the device type to the manager and opens its one device as the current output.
void install (juce::AudioDeviceManager& deviceManager);
} // namespace SilentAudioOutput
