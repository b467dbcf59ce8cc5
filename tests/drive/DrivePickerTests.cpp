#include "app/StoredSettings.h"
#include "drive/DrivePicker.h"
#include "drive/ImageDiscDrive.h"
#include "drive/ImageRecorder.h"
#include "drive/LibburnDrives.h"

#include "support/CueImages.h"

#include <gtest/gtest.h>

namespace
{
using Purpose = DrivePicker::Purpose;

// 48 x, the fastest speed of the image drives, at 176.4 KB/s for 1 x (75 blocks of 2,352 bytes a second).
const int fastest = juce::roundToInt (48 * 75 * 2352 / 1000.0);

juce::String usage (const juce::String& driveName)
{
    return "Unknown drive \"" + driveName
           + "\": give image:FOLDER, image:SHEET.cue or a drive's number as tavlo drives lists them.";
}

class DrivePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sheet = CueImages::write (temp.get(), "album", CueImages::file + CueImages::track (1, CueImages::index (1, 0)),
                                  300);
        // A recorder's folder holding the disc it wrote.
        ASSERT_TRUE (written.createDirectory().wasOk());
        CueImages::write (written, ImageRecorderDrive::imageName,
                          CueImages::file + CueImages::track (1, CueImages::index (1, 0)), 300);
        // The drives of the settings: the recorder, then the image discs beside it (album.cue).
        auto& settings = StoredSettings::getInstance()->getProps();
        settings.setValue ("imagerecorder", true);
        settings.setValue ("imagerecorderfolder", temp.get().getFullPathName());
    }

    void TearDown() override { StoredSettings::getInstance()->getProps().removeValue ("imagerecorderfolder"); }

    juce::String path (const juce::File& file) const { return file.getFullPathName(); }
    juce::String recorderName (const juce::File& folder) const
    {
        return "(Image:) - Disc Image Recorder (" + path (folder) + ")";
    }

    TestHelpers::TempFolder temp;
    juce::File sheet, written = temp / "written", blank = temp / "blank";
};

TEST_F (DrivePickerTest, ASpecNamesTheDriveToUse)
{
    struct Case
    {
        Purpose purpose;
        juce::String driveName, name, status;
        bool canStart;
    };
    const Case cases[] = {
        { Purpose::burn, "image:" + path (blank), recorderName (blank), "80 min free (a blank disc)", true },
        { Purpose::burn, "image:" + path (written), recorderName (written), "Insert a blank disc", false },
        { Purpose::copy, "image:" + path (written), recorderName (written), "Disc contains data", true },
        { Purpose::copy, " image:" + path (sheet) + " ", "(Image:) - Disc image album.cue", "Disc contains data",
          true },
        { Purpose::burn, "1", recorderName (temp.get()), "80 min free (a blank disc)", true },
        { Purpose::copy, "2", "(Image:) - Disc image album.cue", "Disc contains data", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.driveName);
        juce::String problem = "stale";
        auto picker = DrivePicker::named (c.purpose, c.driveName, problem);
        ASSERT_NE (picker, nullptr) << problem;
        EXPECT_EQ (problem, "");
        EXPECT_EQ (picker->getDriveNames()[picker->getDriveNumbers().indexOf (picker->getSelectedNumber())], c.name);
        ASSERT_NE (picker->getDevice(), nullptr);

        const auto state = picker->refresh();
        EXPECT_EQ (state.status, c.status);
        EXPECT_TRUE (state.hasDevice);
        EXPECT_EQ (state.canStart, c.canStart);
        EXPECT_EQ (picker->getSpeed(), fastest);
    }
    // Burning makes the recorder's folder; copying never does.
    EXPECT_TRUE (blank.isDirectory());
}

TEST_F (DrivePickerTest, ASpecThatNamesNoUsableDriveIsRefused)
{
    const std::tuple<Purpose, juce::String, juce::String> cases[] = {
        { Purpose::burn, "image:" + path (sheet),
          "A CUE sheet is a disc to copy, not a recorder: give image:FOLDER to burn." },
        { Purpose::copy, "image:" + path (temp / "none.cue"),
          "There is no CUE sheet " + path (temp / "none.cue") + "." },
        { Purpose::copy, "image:" + path (temp / "none"),
          "There is no image recorder folder " + path (temp / "none") + "." },
        { Purpose::copy, "image:", usage ("image:") },
        { Purpose::burn, "0", usage ("0") },
        { Purpose::burn, "-1", usage ("-1") },
        { Purpose::copy, "first", usage ("first") },
        { Purpose::copy, "", usage ("") },
        { Purpose::burn, "3", "There is no drive 3: tavlo drives lists the drives." },
        { Purpose::burn, "2", "Drive 2 cannot burn a CD." },
    };

    for (const auto& [purpose, driveName, text] : cases)
    {
        SCOPED_TRACE (driveName);
        juce::String problem;
        EXPECT_EQ (DrivePicker::named (purpose, driveName, problem), nullptr);
        EXPECT_EQ (problem, text);
    }
    EXPECT_FALSE ((temp / "none").exists());
}

TEST_F (DrivePickerTest, WithoutEngineOrDrivesThePickerSaysWhy)
{
    DrivePicker noEngine (Purpose::burn, std::make_unique<DiscEngine> (std::vector<std::unique_ptr<DriveBackend>>()));
    EXPECT_EQ (noEngine.getProblem(), "Unable to initialize CD writing engine.");

    // This machine has no optical drive.
    std::vector<std::unique_ptr<DriveBackend>> realDrivesOnly;
    realDrivesOnly.push_back (std::make_unique<LibburnBackend>());
    DrivePicker noDrives (Purpose::copy, std::make_unique<DiscEngine> (std::move (realDrivesOnly)));
    EXPECT_EQ (noDrives.getProblem(), "No CD/DVD/BD devices are available.");

    for (auto* picker : { &noEngine, &noDrives })
    {
        EXPECT_TRUE (picker->getDriveNames().isEmpty());
        EXPECT_EQ (picker->getDevice(), nullptr);
        EXPECT_FALSE (picker->refresh().hasDevice);
    }
}

TEST_F (DrivePickerTest, EachPurposeListsItsDrivesAndStartsOnAUsefulOne)
{
    // The recorder (1) holds a blank CD-R, the image disc (2) a written CD.
    DrivePicker burn (Purpose::burn), copy (Purpose::copy);
    EXPECT_EQ (burn.getDriveNames(), juce::StringArray (recorderName (temp.get())));
    EXPECT_EQ (burn.getDriveNumbers(), juce::Array<int> (1));
    EXPECT_EQ (burn.getSelectedNumber(), 1);

    EXPECT_EQ (copy.getDriveNames(), juce::StringArray (recorderName (temp.get()), "(Image:) - Disc image album.cue"));
    EXPECT_EQ (copy.getSelectedNumber(), 2);

    copy.eject (true);
    EXPECT_EQ (copy.refresh().status, "No disc");

    const std::pair<int, juce::String> choices[] = { { 0, "No device selected" }, { 7, "Invalid device index" } };
    for (const auto& [number, text] : choices)
    {
        copy.select (number);
        const auto state = copy.refresh();
        EXPECT_EQ (state.status, text);
        EXPECT_FALSE (state.hasDevice);
        EXPECT_FALSE (state.canStart);
        EXPECT_EQ (copy.getDevice(), nullptr);
    }
}
} // namespace
