#include "app/StoredSettings.h"

#include "app/Branding.h"

#include <atomic>

namespace
{
juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

StoredSettings* instance = nullptr;
bool creatingInstance = false;
std::atomic<bool> readOnlyFile { false };

juce::File& olderLocationOverride()
{
    static juce::File file;
    return file;
}

juce::StringPairArray valuesOnDisk (const juce::File& file)
{
    return juce::PropertiesFile (file, StoredSettings::getOptions()).getAllProperties();
}

// The program's values take in the file's, three ways: a key the program has not changed since
// `base` (the file as last read or written) takes the file's value, or goes with it.
void merge (juce::StringPairArray& ours, const juce::StringPairArray& base, const juce::StringPairArray& theirs)
{
    juce::StringArray keys (ours.getAllKeys());
    keys.mergeArray (theirs.getAllKeys());

    for (const auto& key : keys)
    {
        const bool changedHere =
            base.containsKey (key) ? ! ours.containsKey (key) || ours[key] != base[key] : ours.containsKey (key);
        if (changedHere)
            continue;
        if (theirs.containsKey (key))
            ours.set (key, theirs[key]);
        else
            ours.remove (juce::StringRef (key));
    }
}
} // namespace

// Saves merged, also when the library's save timer fires.
class StoredSettings::MergingFile : public juce::PropertiesFile
{
public:
    MergingFile (StoredSettings& settings, const Options& fileOptions)
        : juce::PropertiesFile (fileOptions), owner (settings)
    {
    }

private:
    void timerCallback() override { owner.save(); }

    StoredSettings& owner;
};

StoredSettings* StoredSettings::getInstance()
{
    const juce::ScopedLock sl (instanceLock());

    if (instance == nullptr && ! creatingInstance)
    {
        creatingInstance = true;
        instance = new StoredSettings();
        creatingInstance = false;
    }

    return instance;
}

void StoredSettings::deleteInstance()
{
    const juce::ScopedLock sl (instanceLock());
    auto* old = instance;
    instance = nullptr;
    delete old;
}

StoredSettings::StoredSettings() { flush(); }

StoredSettings::~StoredSettings()
{
    flush();
    if (readOnlyFile) // the defaults a first run fills in stay unwritten too
        props->setNeedsToBeSaved (false);
    props.reset();
}

juce::PropertiesFile& StoredSettings::getProps() { return *props; }

juce::PropertiesFile::Options StoredSettings::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::String (Branding::applicationName).replaceCharacter (' ', '_');
    options.folderName = options.applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::PropertiesFile::Options StoredSettings::getOlderLocationOptions()
{
    auto options = getOptions();
    options.osxLibrarySubFolder = "Preferences";
    return options;
}

void StoredSettings::setOlderLocationOverride (const juce::File& file) { olderLocationOverride() = file; }

const juce::StringPairArray& StoredSettings::getDefaults()
{
    static const juce::StringPairArray defaults = []
    {
        juce::StringPairArray d;
        d.set ("preroll", "10");
        d.set ("indexoffset", "10");
        d.set ("defaultpause", "150");
        d.set ("defaulttablelayout", "");
        d.set ("timedisplay", "1");
        d.set ("audioDeviceState", "");
        d.set ("email", "");
        return d;
    }();
    return defaults;
}

std::unique_ptr<juce::PropertiesFile> StoredSettings::openOlderFile() const
{
    if (olderLocationOverride() != juce::File())
        return std::make_unique<juce::PropertiesFile> (olderLocationOverride(), getOlderLocationOptions());

    return std::make_unique<juce::PropertiesFile> (getOlderLocationOptions());
}

void StoredSettings::reload()
{
    const auto theirs = valuesOnDisk (props->getFile());
    const juce::ScopedLock lock (props->getLock());
    merge (props->getAllProperties(), lastOnDisk, theirs);
    lastOnDisk = theirs;
}

void StoredSettings::setReadOnly (bool readOnly) { readOnlyFile = readOnly; }

void StoredSettings::save()
{
    if (readOnlyFile)
    {
        props->setNeedsToBeSaved (false);
        return;
    }

    reload();
    props->save();
    const juce::ScopedLock lock (props->getLock());
    lastOnDisk = props->getAllProperties();
}

void StoredSettings::flush()
{
    if (props != nullptr && props->needsToBeSaved())
        save();
    props.reset();
    props = std::make_unique<MergingFile> (*this, getOptions());
    lastOnDisk = props->getAllProperties();

    if (props->getFile().existsAsFile())
        return;

    auto older = openOlderFile();

    if (older->getFile().existsAsFile())
    {
        props->addAllPropertiesFrom (*older);
        return;
    }

    const auto& defaults = getDefaults();
    for (int i = 0; i < defaults.size(); ++i)
        props->setValue (defaults.getAllKeys()[i], defaults.getAllValues()[i]);
}
