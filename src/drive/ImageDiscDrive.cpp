#include "drive/ImageDiscDrive.h"

namespace
{
constexpr int readSpeedInX = 48;
} // namespace

int readThroughCallback (DiscReader& reader, IDeviceCallback* callback, int address, int blockCount, void* destination)
{
    if (callback != nullptr && ! callback->OnContinueReading())
        return DeviceError::aborted;
    if (! reader.readRaw (address, blockCount, destination))
        return DeviceError::readFailed;
    if (callback != nullptr)
        callback->OnRead (address, address + blockCount - 1, address + blockCount - 1, (unsigned) blockCount);
    return DeviceError::none;
}

//==================================================================================================
ImageDiscDrive::ImageDiscDrive (juce::File sheet) : cueFile (sheet), reader (sheet) {}

int ImageDiscDrive::getMaxReadSpeed() { return juce::roundToInt (readSpeedInX * DiscUnits::cdSpeedFactor); }

bool ImageDiscDrive::eject (bool open)
{
    clearError();
    reader.forgetDisc();
    trayOpen = open;
    return true;
}

bool ImageDiscDrive::readSessionInformation (SessionInformation& information)
{
    clearError();
    if (! hasDisc())
        return fail (DeviceError::noDisc);
    return reader.readSessionInformation (information) || fail (DeviceError::readFailed);
}

std::optional<CDSession> ImageDiscDrive::readSessionLayout (int session)
{
    clearError();
    auto layout = reader.readSessionLayout (session);
    if (! layout)
        fail (DeviceError::readFailed);
    return layout;
}

bool ImageDiscDrive::readRaw (int address, int blockCount, void* destination)
{
    clearError();
    const int error = readThroughCallback (reader, callback, address, blockCount, destination);
    return error == DeviceError::none || fail (error);
}

std::optional<ImageFileRegion> ImageDiscDrive::findFileRegion (int address, int maxBlocks)
{
    if (! hasDisc())
        return std::nullopt;
    return reader.findFileRegion (address, maxBlocks);
}

std::unique_ptr<ICDText> ImageDiscDrive::readCDText()
{
    clearError();
    return reader.readCDText();
}

juce::String ImageDiscDrive::getErrorText (int code) const
{
    return code == DeviceError::readFailed && reader.getErrorText().isNotEmpty() ? reader.getErrorText()
                                                                                 : IDevice::getErrorText (code);
}

//==================================================================================================
ImageDiscBackend::ImageDiscBackend (juce::File imageFolder, juce::String recorderSheet)
    : folder (std::move (imageFolder)), recorderSheetName (std::move (recorderSheet))
{
}

bool ImageDiscBackend::initialize()
{
    sheets.clear();
    for (const auto& sheet : folder.findChildFiles (juce::File::findFiles, false, "*.cue;*.CUE"))
        if (! sheet.getFileName().equalsIgnoreCase (recorderSheetName))
            sheets.add (sheet);

    struct ByName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName());
        }
    } byName;
    sheets.sort (byName);
    return ! sheets.isEmpty();
}

std::unique_ptr<IDevice> ImageDiscBackend::openDevice (int index, bool)
{
    if (! juce::isPositiveAndBelow (index, sheets.size()))
        return nullptr;
    return std::make_unique<ImageDiscDrive> (sheets[index]);
}
