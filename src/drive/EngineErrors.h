#pragma once

// The error codes a drive reports for its last operation (getErrorCode). 1 means a system error,
// whose number getSystemError gives; the rest are the drive's own.
namespace DeviceError
{
constexpr int none = 0;
constexpr int system = 1;
constexpr int noDisc = 0x10;
constexpr int notBlank = 0x11;
constexpr int notEnoughSpace = 0x12;
constexpr int notWritable = 0x13;
constexpr int aborted = 0x14;
constexpr int writeFailed = 0x15;
constexpr int badLayout = 0x16;
constexpr int readFailed = 0x20;
constexpr int addressOutOfRange = 0x21;
constexpr int notSupported = 0x30;
} // namespace DeviceError

// Error codes of an audio-CD or data-disc write (getErrorCode). 1 is a system error; the device-error
// code says that the drive failed and its own error code tells why.
namespace EngineError
{
constexpr int none = 0;
constexpr int system = 1;
constexpr int audioCDDevice = 0x4000002;
constexpr int dataDiscDevice = 0x3000002;
constexpr int noDevice = 0x4000010;
constexpr int noAudioInput = 0x4000011;
constexpr int undecodableInput = 0x4000012;
constexpr int badSession = 0x4000013;
constexpr int aborted = 0x4000014;
} // namespace EngineError
