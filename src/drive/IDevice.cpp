#include "drive/IDevice.h"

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
            return "System error " + juce::String (systemError) + ".";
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

bool IDevice::fail (int code, int systemErrorNumber)
{
    errorCode = code;
    systemError = systemErrorNumber;
    return false;
}
