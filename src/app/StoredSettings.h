#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The program's one persistent key-value store, a process-wide singleton over the user's
// settings file. Others may write the file while the program runs (a plant's installer adds its
// server): reading it again and every save merge the file's keys with the program's, so that a key
// the program did not change keeps what the file says and none is ever dropped.
class StoredSettings
{
public:
    static StoredSettings* getInstance();
    static void deleteInstance();

    juce::PropertiesFile& getProps();

    // Writes pending changes, then reopens the file; fills in the defaults (or carries over the
    // older file) when the settings file does not exist yet.
    void flush();

    // Takes in what was changed in the file since the program last read or wrote it, except where
    // the program changed the same key since.
    void reload();

    static juce::PropertiesFile::Options getOptions();
    static juce::PropertiesFile::Options getOlderLocationOptions();

    // On platforms where the older location coincides with the current one, tests need another
    // place to put an "older" file. An empty file restores the library's rule.
    static void setOlderLocationOverride (const juce::File& file);

    // Key order and values of a first run.
    static const juce::StringPairArray& getDefaults();

    // A program that only reads the settings (the command line, which runs beside the window) never
    // writes the file; what it changes lasts as long as it runs.
    static void setReadOnly (bool readOnly);

private:
    StoredSettings();
    ~StoredSettings();

    class MergingFile;

    std::unique_ptr<juce::PropertiesFile> openOlderFile() const;
    void save();

    std::unique_ptr<juce::PropertiesFile> props;
    juce::StringPairArray lastOnDisk; // the file's values when the program last read or wrote it

    JUCE_DECLARE_NON_COPYABLE (StoredSettings)
};
