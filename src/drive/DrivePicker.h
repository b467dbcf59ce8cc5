#pragma once

#include "drive/DiscEngine.h"

// The drive half of the burn and copy windows, and of the command line's burn and copy: the
// engine, the drives that serve the purpose (recorders to burn, readers to copy), the chosen drive,
// what its disc allows and the speed to use. Message thread only; while a job uses the drive, nobody
// asks the picker about it.
class DrivePicker
{
public:
    enum class Purpose
    {
        burn,
        copy
    };

    explicit DrivePicker (Purpose purpose, std::unique_ptr<DiscEngine> engine = DiscEngine::create());
    ~DrivePicker();

    // A picker holding the one drive a name gives: "image:FOLDER" (the disc-image recorder in that
    // folder, paced like a real drive when asked), "image:SHEET.cue" (a disc image to copy) or "N",
    // a drive's number as getDriveNumbers() counts them. Null, with the reason, when the name gives
    // no drive that can serve the purpose.
    static std::unique_ptr<DrivePicker> named (Purpose purpose, const juce::String& driveName, juce::String& problem,
                                               bool paced = false);

    // Why no drive can be used at all ("Unable to initialize CD writing engine.", "No CD/DVD/BD
    // devices are available."); empty when drives are listed.
    juce::String getProblem() const { return problem; }

    // The drives that serve the purpose, "(X:) - description", in the engine's order, and their
    // numbers: the engine's index plus one, the same for both purposes.
    juce::StringArray getDriveNames() const { return driveNames; }
    juce::Array<int> getDriveNumbers() const { return driveNumbers; }
    // The chosen drive's number (0 for none): to burn the first recorder, to copy the first drive
    // holding a written CD.
    int getSelectedNumber() const { return selectedNumber; }

    // Chooses the drive of that number; "No device selected" for none, "Invalid device index" when
    // it cannot be opened. The speed is chosen afresh.
    void select (int number);
    void selectDevice (int number) { select (number); }

    struct DriveState
    {
        juce::String status;
        bool hasDevice = false; // a drive is open: its controls can be used
        bool canStart = false; // its disc can be burned (a blank CD) or copied (a written CD)
    };
    // Asks the drive about its disc afresh and chooses the speed for it.
    DriveState refresh();
    DriveState UpdateDeviceInformation() { return refresh(); }

    // The chosen drive, lent to a job while it runs; null when none could be opened.
    IDevice* getDevice() const { return device.get(); }
    // KB/s: to burn, the fastest listed write speed up to the drive's maximum; to copy, the
    // drive's maximum read speed; 0 until a disc has been seen.
    int getSpeed() const { return speed; }
    void eject (bool open);

private:
    void listDrives();

    const Purpose purpose;
    std::unique_ptr<DiscEngine> engine;
    std::unique_ptr<IDevice> device;
    juce::String problem, status;
    juce::StringArray driveNames;
    juce::Array<int> driveNumbers;
    int engineDrives = 0;
    int selectedNumber = 0;
    int speed = 0;

    JUCE_DECLARE_NON_COPYABLE (DrivePicker)
};
