#include "drive/IDevice.h"

#include <cstring>
#include <vector>

bool AudioBlockSource::skipLeadInPregap()
{
    std::vector<char> pause ((size_t) DiscUnits::leadInPregapBlocks * DiscUnits::blockBytes);
    return readBlocks (pause.data(), DiscUnits::leadInPregapBlocks);
}

juce::String IDevice::getErrorText (int code) const
{
    switch (code)
    {
        case DeviceError::none:
            return "No error.";
        case DeviceError::system:
            return "System error " + juce::String (systemError) + ": " + systemErrorReason (systemError) + ".";
        case DeviceError::noDisc:
            return "There is no disc in the drive.";
        case DeviceError::notBlank:
            return "The disc is not blank.";
        case DeviceError::notEnoughSpace:
            return "The disc has not enough free space.";
        case DeviceError::notWritable:
            return "The disc cannot be written in this drive.";
        case DeviceError::aborted:
            return "The operation was stopped.";
        case DeviceError::writeFailed:
            return "The drive failed to write the disc.";
        case DeviceError::badLayout:
            return "The drive cannot write this track layout.";
        case DeviceError::readFailed:
            return "The drive failed to read the disc.";
        case DeviceError::addressOutOfRange:
            return "The address lies outside the disc.";
        case DeviceError::notSupported:
            return "The drive does not support this operation.";
        case EngineError::aborted:
            return "User abort.";
        default:
            return "Unknown device error " + juce::String::toHexString (code) + ".";
    }
}

juce::String systemErrorReason (int systemErrorNumber) { return std::strerror (systemErrorNumber); }

juce::String describeDeviceFailure (const IDevice& drive)
{
    const auto code = drive.getErrorCode();
    const auto head = code == DeviceError::system
                          ? juce::String::formatted ("System Error: 0x%06x", drive.getSystemError())
                          : juce::String::formatted ("IDevice Error: 0x%06x", code);
    return head + "\n" + drive.getErrorText (code);
}

bool IDevice::fail (int code, int systemErrorNumber)
{
    errorCode = code;
    systemError = systemErrorNumber;
    return false;
}
