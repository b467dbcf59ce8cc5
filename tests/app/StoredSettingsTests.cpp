#include "app/StoredSettings.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
class StoredSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoredSettings::deleteInstance();
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        StoredSettings::deleteInstance();
        StoredSettings::setOlderLocationOverride ({});
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    juce::File settingsFile() const { return (home / "Orvane_Inc._(Demo)_Tavlo").getChildFile ("Orvane_Inc.settings"); }

    // The keys and values stored in a settings file, in file order.
    static juce::StringPairArray readFile (const juce::File& file)
    {
        juce::StringPairArray values;
        if (auto xml = juce::parseXML (file))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
        return values;
    }

    static void writeFile (const juce::File& file, const juce::StringPairArray& values)
    {
        juce::PropertiesFile props (file, StoredSettings::getOptions());
        props.clear();
        for (auto& key : values.getAllKeys())
            props.setValue (key, values[key]);
        ASSERT_TRUE (props.save());
    }

    TestHelpers::TempFolder home;
    juce::String previousHome;
};

TEST_F (StoredSettingsTest, TheFileLivesUnderTheHomeFolder)
{
    EXPECT_EQ (StoredSettings::getOptions().getDefaultFile(), settingsFile());
    EXPECT_EQ (StoredSettings::getInstance()->getProps().getFile(), settingsFile());
}

TEST_F (StoredSettingsTest, AFirstRunWritesExactlyTheSevenDefaults)
{
    ASSERT_FALSE (settingsFile().exists());
    StoredSettings::getInstance();
    StoredSettings::deleteInstance();

    const auto stored = readFile (settingsFile());
    EXPECT_EQ (stored.getAllKeys(), juce::StringArray ({ "preroll", "indexoffset", "defaultpause", "defaulttablelayout",
                                                         "timedisplay", "audioDeviceState", "email" }));
    EXPECT_EQ (stored.getAllValues(), juce::StringArray ({ "10", "10", "150", "", "1", "", "" }));
}

TEST_F (StoredSettingsTest, AnOlderFileIsCarriedOverWithoutDefaults)
{
    const auto older = (home / "older").getChildFile ("Orvane_Inc.settings");
    juce::StringPairArray olderValues;
    olderValues.set ("defaultpause", "75");
    olderValues.set ("email", "someone@example.com");
    writeFile (older, olderValues);
    StoredSettings::setOlderLocationOverride (older);

    auto& props = StoredSettings::getInstance()->getProps();
    EXPECT_EQ (props.getValue ("defaultpause"), "75");
    EXPECT_EQ (props.getValue ("email"), "someone@example.com");
    EXPECT_FALSE (props.containsKey ("preroll"));
    EXPECT_EQ (props.getValue ("indexoffset", "10").getIntValue(), 10); // read through the fallback

    StoredSettings::deleteInstance();
    EXPECT_EQ (readFile (settingsFile()), olderValues);
    EXPECT_TRUE (older.existsAsFile());
}

TEST_F (StoredSettingsTest, AnExistingFileIsReadAsItIs)
{
    juce::StringPairArray values;
    values.set ("email", "x@example.com");
    writeFile (settingsFile(), values);

    auto& props = StoredSettings::getInstance()->getProps();
    EXPECT_EQ (props.getAllProperties(), values);
}

TEST_F (StoredSettingsTest, AChangeIsOnDiskThreeSecondsLaterAndAtShutdown)
{
    StoredSettings::getInstance()->flush(); // the defaults are on disk now
    auto& props = StoredSettings::getInstance()->getProps();

    props.setValue ("email", "later@example.com");
    EXPECT_EQ (readFile (settingsFile())["email"], "");
    EXPECT_TRUE (
        TestHelpers::pumpUntil ([this] { return readFile (settingsFile())["email"] == "later@example.com"; }, 4500));

    props.setValue ("defaultpause", "300");
    StoredSettings::deleteInstance();
    EXPECT_EQ (readFile (settingsFile())["defaultpause"], "300");

    // The next run reads what the last one wrote.
    EXPECT_EQ (StoredSettings::getInstance()->getProps().getValue ("defaultpause"), "300");
}

// A plant's installer writes the file while the program runs: what the program did not change
// takes the file's word when the program reads it again, and every save keeps the installer's keys;
// where both changed a key, the program's change is the later one.
TEST_F (StoredSettingsTest, KeysWrittenByOthersWhileTheProgramRunsAreKept)
{
    StoredSettings::getInstance()->flush(); // the defaults are on disk now
    auto& stored = *StoredSettings::getInstance();
    stored.getProps().setValue ("email", "program@example.com");
    stored.getProps().setValue ("timedisplay", "2");

    auto onDisk = readFile (settingsFile());
    onDisk.set ("ftphost", "ftp.plant.example"); // added
    onDisk.set ("preroll", "5"); // changed, untouched by the program
    onDisk.set ("timedisplay", "3"); // changed by both
    onDisk.remove (juce::StringRef ("indexoffset")); // removed
    writeFile (settingsFile(), onDisk);

    stored.reload();
    const auto& props = stored.getProps();
    EXPECT_EQ (props.getValue ("ftphost"), "ftp.plant.example");
    EXPECT_EQ (props.getValue ("preroll"), "5");
    EXPECT_EQ (props.getValue ("timedisplay"), "2");
    EXPECT_FALSE (props.containsKey ("indexoffset"));
    EXPECT_EQ (props.getValue ("email"), "program@example.com");

    // The installer goes on writing; the program saves at shutdown.
    onDisk.set ("ftpport", "2121");
    writeFile (settingsFile(), onDisk);
    StoredSettings::deleteInstance();

    const auto saved = readFile (settingsFile());
    for (const auto& [key, value] : { std::pair<const char*, const char*> { "ftphost", "ftp.plant.example" },
                                      { "ftpport", "2121" },
                                      { "preroll", "5" },
                                      { "timedisplay", "2" },
                                      { "email", "program@example.com" },
                                      { "defaultpause", "150" } })
        EXPECT_EQ (saved[key], value) << key;
    EXPECT_FALSE (saved.containsKey ("indexoffset"));
}

TEST_F (StoredSettingsTest, IncISRCIsNeverWrittenAndReadsAsOne)
{
    auto& props = StoredSettings::getInstance()->getProps();
    EXPECT_EQ (props.getValue ("incISRC", "1").getIntValue(), 1);
    StoredSettings::deleteInstance();
    EXPECT_FALSE (readFile (settingsFile()).containsKey ("incISRC"));
}

TEST_F (StoredSettingsTest, GetInstanceGivesOneInstanceUntilDeleted)
{
    auto* first = StoredSettings::getInstance();
    EXPECT_EQ (StoredSettings::getInstance(), first);
    StoredSettings::deleteInstance();
    StoredSettings::deleteInstance(); // a second delete is harmless
    EXPECT_NE (StoredSettings::getInstance(), nullptr);
}
} // namespace
