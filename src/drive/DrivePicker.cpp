#include "drive/DrivePicker.h"

#include "drive/ImageDiscDrive.h"
#include "drive/ImageRecorder.h"

namespace
{
std::unique_ptr<DiscEngine> engineOf (std::unique_ptr<DriveBackend> backend)
{
    std::vector<std::unique_ptr<DriveBackend>> backends;
    backends.push_back (std::move (backend));
    return std::make_unique<DiscEngine> (std::move (backends));
}

// The engine of an "image:" drive name, or null with the reason.
std::unique_ptr<DiscEngine> imageEngine (DrivePicker::Purpose purpose, const juce::String& path, bool paced,
                                         juce::String& problem)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (path.endsWithIgnoreCase (".cue"))
    {
        if (purpose == DrivePicker::Purpose::burn)
            problem = "A CUE sheet is a disc to copy, not a recorder: give image:FOLDER to burn.";
        else if (! file.existsAsFile())
            problem = "There is no CUE sheet " + file.getFullPathName() + ".";
        return problem.isEmpty() ? engineOf (std::make_unique<OneImageDiscBackend> (file)) : nullptr;
    }

    // A copy reads what the recorder wrote; it makes no folder.
    if (purpose == DrivePicker::Purpose::copy && ! file.isDirectory())
    {
        problem = "There is no image recorder folder " + file.getFullPathName() + ".";
        return nullptr;
    }
    return engineOf (std::make_unique<ImageRecorderBackend> (file, paced));
}
} // namespace

DrivePicker::DrivePicker (Purpose pickerPurpose, std::unique_ptr<DiscEngine> discEngine)
    : purpose (pickerPurpose), engine (std::move (discEngine))
{
    if (! engine->initialize())
        problem = "Unable to initialize CD writing engine.";
    else
        listDrives();
}

DrivePicker::~DrivePicker()
{
    device.reset();
    engine->shutdown();
}

std::unique_ptr<DrivePicker> DrivePicker::named (Purpose purpose, const juce::String& driveName, juce::String& problem,
                                                 bool paced)
{
    problem.clear();
    const auto trimmed = driveName.trim();
    const auto usage = "Unknown drive \"" + trimmed + "\": give image:FOLDER, image:SHEET.cue or a drive's number"
                       + " as tavlo drives lists them.";

    std::unique_ptr<DrivePicker> picker;
    int number = 1;
    if (trimmed.startsWithIgnoreCase ("image:"))
    {
        const auto path = trimmed.fromFirstOccurrenceOf (":", false, false);
        if (path.isEmpty())
            problem = usage;
        else if (auto engine = imageEngine (purpose, path, paced, problem))
            picker = std::make_unique<DrivePicker> (purpose, std::move (engine));
    }
    else if (trimmed.containsOnly ("0123456789") && trimmed.getIntValue() > 0)
    {
        number = trimmed.getIntValue();
        picker = std::make_unique<DrivePicker> (purpose);
    }
    else
    {
        problem = usage;
    }

    if (picker == nullptr)
        return nullptr;

    problem = picker->getProblem();
    if (problem.isEmpty() && number > picker->engineDrives)
        problem = "There is no drive " + juce::String (number) + ": tavlo drives lists the drives.";
    else if (problem.isEmpty() && ! picker->driveNumbers.contains (number))
        problem =
            "Drive " + juce::String (number) + (purpose == Purpose::burn ? " cannot burn a CD." : " cannot read a CD.");
    if (problem.isNotEmpty())
        return nullptr;

    picker->select (number);
    return picker;
}

void DrivePicker::listDrives()
{
    auto enumerator = engine->createEnumerator();
    engineDrives = enumerator->getCount();
    if (engineDrives == 0)
    {
        problem = "No CD/DVD/BD devices are available.";
        return;
    }

    // To copy, the list starts on the first drive that holds a disc to copy, not on a blank CD-R.
    int firstChoice = 0, firstDisc = 0;
    for (int i = 0; i < enumerator->getCount(); ++i)
    {
        auto drive = enumerator->createDevice (i, false);
        if (drive == nullptr || ! (purpose == Purpose::burn ? drive->isWriter() : drive->isReader()))
            continue;

        driveNames.add ("(" + drive->getDriveLetter() + ":) - " + drive->getDescription());
        driveNumbers.add (i + 1);
        if (firstChoice == 0)
            firstChoice = i + 1;
        if (purpose == Purpose::copy && firstDisc == 0 && drive->hasDisc() && drive->isCD() && ! drive->isBlank())
            firstDisc = i + 1;
    }
    enumerator.reset();

    if (firstChoice != 0)
        select (firstDisc != 0 ? firstDisc : firstChoice);
}

void DrivePicker::select (int number)
{
    device.reset();
    speed = 0;
    selectedNumber = number;

    if (number <= 0)
        status = "No device selected";
    else if (device = engine->createEnumerator()->createDevice (number - 1, purpose == Purpose::burn);
             device == nullptr)
        status = "Invalid device index";
}

DrivePicker::DriveState DrivePicker::refresh()
{
    if (device == nullptr)
        return { status, false, false };

    const auto freeBlocks = device->getFreeBlocks();
    const auto withDisc = device->hasDisc();
    const auto isCD = withDisc && device->isCD();
    const auto blank = isCD && device->isBlank();
    const auto burning = purpose == Purpose::burn;

    if (! withDisc)
        status = "No disc";
    else if (! isCD)
        status = "Wrong mediatype, insert a CD";
    else if (freeBlocks > 0 && blank)
        status = juce::String::formatted ("%d min free (a blank disc)", freeBlocks / DiscUnits::blocksPerMinute);
    else
        status = burning ? "Insert a blank disc" : "Disc contains data";

    if (withDisc && burning)
    {
        const auto maximumSpeed = device->getMaxWriteSpeed();
        if (speed == 0)
            speed = maximumSpeed;

        // The fastest listed speed between the chosen one and the drive's maximum.
        const auto speeds = device->getWriteSpeeds();
        for (int i = speeds.size(); --i >= 0;)
        {
            if (speed <= speeds[i] && speeds[i] <= maximumSpeed)
            {
                speed = speeds[i];
                break;
            }
        }
    }
    else if (withDisc && speed == 0)
    {
        speed = device->getMaxReadSpeed();
    }

    return { status, true, isCD && (burning ? blank : ! blank) };
}

void DrivePicker::eject (bool open)
{
    if (device != nullptr)
        device->eject (open);
}
