#pragma once

#include "app/StoredSettings.h"

// Settings of one test: set for its lifetime, removed afterwards.
class ScopedSettings
{
public:
    ScopedSettings() = default;
    ~ScopedSettings()
    {
        for (const auto& key : keys)
            StoredSettings::getInstance()->getProps().removeValue (key);
    }

    ScopedSettings& set (const juce::String& key, const juce::var& value)
    {
        keys.addIfNotAlreadyThere (key);
        StoredSettings::getInstance()->getProps().setValue (key, value);
        return *this;
    }

private:
    juce::StringArray keys;
    JUCE_DECLARE_NON_COPYABLE (ScopedSettings)
};
