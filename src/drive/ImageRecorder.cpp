#include "drive/ImageRecorder.h"

#include "drive/CueImageFiles.h"
#include "drive/CueSheet.h"
#include "drive/ImageDiscDrive.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
constexpr int chunkBlocks = 448; // about 1 MB, whole blocks
constexpr int chunkBytes = chunkBlocks * DiscUnits::blockBytes;
constexpr int ringChunks = 4;
constexpr int speedsInX[] = { 4, 8, 16, 24, 32, 40, 48 };

int toKilobytesPerSecond (int x) { return juce::roundToInt (x * DiscUnits::cdSpeedFactor); }

bool writeTextFile (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    if (out.failedToOpen() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    out.writeText (text, false, false, nullptr);
    out.flush();
    return out.getStatus().wasOk();
}
// A new, empty image file; none when it cannot be made. New rather than emptied: file systems push a
// file rewritten in place to the disk when it is closed (ext4 does), which would keep the recording
// waiting for the disk.
std::unique_ptr<juce::FileOutputStream> createImageFile (const juce::File& file)
{
    if (! file.deleteFile())
        return nullptr;

    auto out = std::make_unique<juce::FileOutputStream> (file, 0);
    return out->openedOk() ? std::move (out) : nullptr;
}
} // namespace

// Moves bytes from a source to the image at full speed or at the chosen write speed, through a ring
// of chunks that stands for the drive's buffer, reporting after each chunk. As a host feeds a drive,
// a thread of its own fills the ring from the source while the caller's thread writes it out.
class ImageRecorderDrive::Transfer
{
public:
    using Reader = std::function<bool (char*, int)>;
    using Reporter = std::function<bool (juce::int64, juce::int64)>; // false stops

    Transfer (ImageRecorderDrive& recorder, juce::int64 totalBytes) : drive (recorder), total (totalBytes)
    {
        for (auto& chunk : ring)
            chunk.malloc ((size_t) chunkBytes);
    }

    // 0 when every byte was written, else the device error.
    int run (juce::FileOutputStream& out, const Reader& read, const Reporter& report)
    {
        std::thread filler ([this, &read] { fill (read); });
        const auto result = drain (out, report);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        filler.join();
        return result;
    }

    // The system's reason for the last failed write, taken before anything else can change it.
    int systemError = 0;

private:
    // The host's side: reads the source into each free chunk in turn.
    void fill (const Reader& read)
    {
        juce::int64 readBytes = 0;
        for (int slot = 0; readBytes < total; slot = (slot + 1) % ringChunks)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return stopping || readyChunks < ringChunks; });
                if (stopping)
                    return;
            }

            const auto size = (int) juce::jmin ((juce::int64) chunkBytes, total - readBytes);
            const auto ok = read (ring[slot].get(), size);
            {
                const std::lock_guard<std::mutex> lock (mutex);
                sizes[slot] = size;
                sourceFailed = ! ok;
                if (ok)
                {
                    ++readyChunks;
                    readyBytes += size;
                }
            }
            changed.notify_all();

            if (! ok)
                return;
            readBytes += size;
        }
    }

    // The drive's side: writes each chunk once it is full; 0 when every byte was written, else the
    // device error.
    int drain (juce::FileOutputStream& out, const Reporter& report)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::int64 written = 0;

        for (int slot = 0; written < total; slot = (slot + 1) % ringChunks)
        {
            int size = 0;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return sourceFailed || readyChunks > 0; });
                if (readyChunks == 0)
                    return DeviceError::writeFailed;
                size = sizes[slot];
                drive.bufferFill = (int) readyBytes;
            }

            if (! writeChunk (out, ring[slot].get(), size))
                return DeviceError::system;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                --readyChunks;
                readyBytes -= size;
                drive.bufferFill = (int) readyBytes;
            }
            changed.notify_all();

            written += size;
            pace (started, written);

            if (! report (written, total))
                return DeviceError::aborted;
        }

        // Every chunk went straight to the system (the stream holds no buffer); like the copy a
        // user makes, the image reaches the disk in the system's own time.
        return out.getStatus().wasOk() ? DeviceError::none : systemFailure();
    }

    int systemFailure()
    {
        systemError = errno;
        return DeviceError::system;
    }

    // A short write (a disk filling up) gives no reason; writing the rest again makes the system
    // tell it.
    bool writeChunk (juce::FileOutputStream& out, const char* data, int size)
    {
        const auto before = out.getPosition();
        if (out.write (data, (size_t) size))
            return true;

        const auto done = (int) (out.getPosition() - before);
        errno = 0;
        if (out.getStatus().wasOk() && done > 0 && done < size && out.write (data + done, (size_t) (size - done)))
            return true;

        systemFailure();
        return false;
    }

    void pace (double started, juce::int64 written)
    {
        const auto elapsedMs = juce::jmax (1.0, juce::Time::getMillisecondCounterHiRes() - started);
        const auto bytesPerMs = drive.writeSpeed; // KB/s is bytes per millisecond

        if (drive.paced && bytesPerMs > 0)
        {
            const auto dueMs = (double) written / bytesPerMs;
            if (dueMs > elapsedMs)
                juce::Thread::sleep ((int) (dueMs - elapsedMs));
        }

        const auto nowMs = juce::jmax (1.0, juce::Time::getMillisecondCounterHiRes() - started);
        drive.currentSpeed = (int) ((double) written / nowMs);
    }

    ImageRecorderDrive& drive;
    const juce::int64 total;
    juce::HeapBlock<char> ring[ringChunks];

    // The ring's state, shared by both sides.
    std::mutex mutex;
    std::condition_variable changed;
    int sizes[ringChunks] = {};
    int readyChunks = 0;
    juce::int64 readyBytes = 0;
    bool sourceFailed = false, stopping = false;
};

//==================================================================================================
ImageRecorderDrive::ImageRecorderDrive (juce::File recorderFolder, bool pacedWriting, juce::String problem)
    : folder (std::move (recorderFolder)), folderProblem (std::move (problem)), paced (pacedWriting),
      writeSpeed (getMaxWriteSpeed())
{
}

juce::File ImageRecorderDrive::getImageFile (const juce::String& extension) const
{
    return folder.getChildFile (juce::String (imageName) + extension);
}

juce::String ImageRecorderDrive::getDescription()
{
    const auto name = "Disc Image Recorder (" + folder.getFullPathName() + ")";
    return folderProblem.isEmpty() ? name : name + ": unusable, its folder cannot be made (" + folderProblem + ")";
}

ImageRecorderDrive::DiscState ImageRecorderDrive::readState() const
{
    DiscState state;
    const auto cue = getImageFile (".cue");
    if (trayOpen || ! cue.existsAsFile())
        return state;

    state.written = true;
    state.audioEnd = (int) (getImageFile (".bin").getSize() / DiscUnits::blockBytes);

    // The folder is the user's: whatever lies there under the sheet's name is read as a sheet can be.
    juce::MemoryBlock sheet;
    CueImageFiles::readWhole (cue, ParsedCueSheet::largestBytes, sheet);
    juce::StringArray lines;
    lines.addLines (sheet.toString());
    for (const auto& line : lines)
    {
        if (line.startsWith (CueSheet::nextSessionNote))
            state.nextSession = line.fromFirstOccurrenceOf (CueSheet::nextSessionNote, false, false).getIntValue();
        else if (line.startsWith (CueSheet::dataSessionNote))
            state.hasDataSession = true;
    }

    if (state.hasDataSession)
        state.nextSession = -1;

    return state;
}

bool ImageRecorderDrive::isBlank() { return hasDisc() && ! readState().written; }

int ImageRecorderDrive::getFreeBlocks()
{
    if (! hasDisc())
        return 0;

    const auto state = readState();
    if (! state.written)
        return DiscUnits::blankDiscBlocks;

    return state.nextSession < 0 ? 0 : juce::jmax (0, DiscUnits::blankDiscBlocks - state.nextSession);
}

int ImageRecorderDrive::getNextWritableAddress()
{
    if (! hasDisc())
        return -1;

    const auto state = readState();
    return state.written ? state.nextSession : 0;
}

int ImageRecorderDrive::getMaxWriteSpeed() { return toKilobytesPerSecond (speedsInX[std::size (speedsInX) - 1]); }

juce::Array<int> ImageRecorderDrive::getWriteSpeeds()
{
    juce::Array<int> speeds;
    for (auto x : speedsInX)
        speeds.add (toKilobytesPerSecond (x));
    return speeds;
}

bool ImageRecorderDrive::setWriteSpeed (int kilobytesPerSecond)
{
    if (kilobytesPerSecond <= 0)
        return fail (DeviceError::notSupported);

    writeSpeed = juce::jmin (kilobytesPerSecond, getMaxWriteSpeed());
    return true;
}

bool ImageRecorderDrive::setReadSpeed (int kilobytesPerSecond) { return kilobytesPerSecond > 0; }

bool ImageRecorderDrive::eject (bool open)
{
    clearError();

    if (open && ! trayOpen && readState().written && ! takeDiscOut())
        return false;

    reader.reset();
    trayOpen = open;
    return true;
}

bool ImageRecorderDrive::takeDiscOut()
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    auto shelf = folder.getChildFile (juce::String (imageName) + " " + stamp);
    for (int n = 2; shelf.exists(); ++n)
        shelf = folder.getChildFile (juce::String (imageName) + " " + stamp + " (" + juce::String (n) + ")");

    if (! shelf.createDirectory())
        return failOn (shelf, "make the folder", errno);

    for (const auto* extension : { ".bin", ".cdt", ".iso", ".cue" })
    {
        const auto file = getImageFile (extension);
        if (file.existsAsFile() && ! file.moveFileTo (shelf.getChildFile (file.getFileName())))
            return failOn (file, "move", errno);
    }

    lastDiscTakenOut = shelf;
    return true;
}

//==================================================================================================
bool ImageRecorderDrive::readSessionInformation (SessionInformation& information)
{
    clearError();
    const auto state = readState();
    if (! state.written)
        return fail (DeviceError::noDisc);

    information.firstSession = 1;
    information.lastSession = state.hasDataSession ? 2 : 1;
    return true;
}

std::optional<CDSession> ImageRecorderDrive::readSessionLayout (int session)
{
    clearError();
    if (! readState().written)
    {
        fail (DeviceError::noDisc);
        return std::nullopt;
    }

    auto layout = sheetReader().readSessionLayout (session);
    if (! layout)
        fail (DeviceError::readFailed);
    return layout;
}

std::unique_ptr<ICDText> ImageRecorderDrive::readCDText()
{
    clearError();
    return readState().written ? sheetReader().readCDText() : nullptr;
}

CueImageReader& ImageRecorderDrive::sheetReader()
{
    if (reader == nullptr)
        reader = std::make_unique<CueImageReader> (getImageFile (".cue"));
    return *reader;
}

juce::String ImageRecorderDrive::getErrorText (int code) const
{
    if (code == DeviceError::readFailed && reader != nullptr && reader->getErrorText().isNotEmpty())
        return reader->getErrorText();
    if (code == DeviceError::system && failedFile != juce::File())
        return "The image recorder could not " + failedDoing + " " + failedFile.getFullPathName() + ": "
               + systemErrorReason (getSystemError()) + ".";
    return IDevice::getErrorText (code);
}

bool ImageRecorderDrive::readRaw (int address, int blockCount, void* destination)
{
    clearError();
    const auto state = readState();
    if (! state.written)
        return fail (DeviceError::noDisc);

    if (address < 0 || blockCount < 0 || address + blockCount > state.audioEnd)
        return fail (DeviceError::addressOutOfRange);

    const int error = readThroughCallback (sheetReader(), callback, address, blockCount, destination);
    return error == DeviceError::none || fail (error);
}

std::optional<ImageFileRegion> ImageRecorderDrive::findFileRegion (int address, int maxBlocks)
{
    const auto state = readState();
    if (! state.written || address < 0 || address >= state.audioEnd)
        return std::nullopt;
    return sheetReader().findFileRegion (address, juce::jmin (maxBlocks, state.audioEnd - address));
}

//==================================================================================================
bool ImageRecorderDrive::failOn (const juce::File& file, const juce::String& doing, int systemErrorNumber)
{
    failedFile = file;
    failedDoing = doing;
    return fail (DeviceError::system, systemErrorNumber);
}

bool ImageRecorderDrive::removeImageFiles (int code, int systemErrorNumber, const juce::File& written)
{
    for (const auto* extension : { ".cue", ".bin", ".cdt" })
        getImageFile (extension).deleteFile();

    currentSpeed = 0;
    bufferFill = 0;
    return code == DeviceError::system ? failOn (written, "write", systemErrorNumber) : fail (code);
}

bool ImageRecorderDrive::recordAudioSession (const AudioSessionRecording& recording, IAudioCDCallback* progress)
{
    clearError();

    if (! hasDisc())
        return fail (DeviceError::noDisc);
    if (! isBlank())
        return fail (DeviceError::notBlank);

    const auto blocks = recording.session.getEndAddress();
    if (blocks > getFreeBlocks())
        return fail (DeviceError::notEnoughSpace);
    if (recording.audio->getTotalBlocks() != blocks + DiscUnits::leadInPregapBlocks
        || ! recording.audio->skipLeadInPregap())
        return fail (DeviceError::badLayout);

    if (progress != nullptr)
        progress->OnStatus (audioCDWriting);

    reader.reset();
    {
        const auto bin = createImageFile (getImageFile (".bin"));
        if (bin == nullptr)
            return removeImageFiles (DeviceError::system, errno, getImageFile (".bin"));

        Transfer transfer (*this, (juce::int64) blocks * DiscUnits::blockBytes);
        const auto result = transfer.run (
            *bin,
            [&] (char* data, int size) { return recording.audio->readBlocks (data, size / DiscUnits::blockBytes); },
            [&] (juce::int64 done, juce::int64 total)
            {
                if (progress == nullptr)
                    return true;
                progress->OnProgress ((unsigned) (done / DiscUnits::blockBytes),
                                      (unsigned) (total / DiscUnits::blockBytes));
                return progress->OnContinueBurn();
            });

        if (result != DeviceError::none)
            return removeImageFiles (result, transfer.systemError, getImageFile (".bin"));
    }

    if (progress != nullptr)
        progress->OnStatus (audioCDWritingLeadOut);

    const auto hasText = ! recording.cdTextPacks.isEmpty();
    if (hasText
        && ! getImageFile (".cdt").replaceWithData (recording.cdTextPacks.getData(), recording.cdTextPacks.getSize()))
        return removeImageFiles (DeviceError::system, errno, getImageFile (".cdt"));

    auto sheet = CueSheet::write (recording.session, getImageFile (".bin").getFileName(),
                                  hasText ? getImageFile (".cdt").getFileName() : juce::String());
    if (! recording.closeDisc)
        sheet << CueSheet::nextSessionLine (recording.session.getEndAddress() + DiscUnits::sessionGapBlocks);

    // The sheet comes last: only a complete image makes the disc a written one.
    if (! writeTextFile (getImageFile (".cue"), sheet))
        return removeImageFiles (DeviceError::system, errno, getImageFile (".cue"));

    currentSpeed = 0;
    bufferFill = 0;
    return true;
}

bool ImageRecorderDrive::recordDataSession (const juce::File& image, int startAddress, IDataDiscCallback14* progress)
{
    clearError();

    const auto state = readState();
    if (! state.written || state.nextSession < 0)
        return fail (state.written ? DeviceError::notWritable : DeviceError::noDisc);
    if (startAddress != state.nextSession)
        return fail (DeviceError::badLayout);

    const auto size = image.getSize();
    if (size <= 0 || size % DiscUnits::dataSectorBytes != 0)
        return fail (DeviceError::badLayout);
    if (startAddress + size / DiscUnits::dataSectorBytes > DiscUnits::blankDiscBlocks)
        return fail (DeviceError::notEnoughSpace);

    juce::FileInputStream in (image);
    if (! in.openedOk())
        return failOn (image, "read", errno);

    if (progress != nullptr)
        progress->OnStatus (dataDiscWritingLeadIn);

    const auto iso = getImageFile (".iso");
    int result = DeviceError::none;
    int systemErrorNumber = 0;
    {
        const auto out = createImageFile (iso);
        if (out == nullptr)
            return failOn (iso, "write", errno);

        if (progress != nullptr)
            progress->OnStatus (dataDiscWriting);

        Transfer transfer (*this, size);
        result = transfer.run (
            *out, [&] (char* data, int count) { return in.read (data, count) == count; },
            [&] (juce::int64 done, juce::int64 total)
            {
                if (progress == nullptr)
                    return true;
                progress->OnProgress ((unsigned long long) done, (unsigned long long) total);
                return progress->OnContinueBurn();
            });
        systemErrorNumber = transfer.systemError;
    }

    currentSpeed = 0;
    bufferFill = 0;

    if (result == DeviceError::none)
    {
        if (progress != nullptr)
            progress->OnStatus (dataDiscWritingLeadOut);

        auto sheet = getImageFile (".cue").loadFileAsString();
        sheet << CueSheet::dataSessionLine (iso.getFileName(), startAddress);
        if (writeTextFile (getImageFile (".cue"), sheet))
            return true;

        iso.deleteFile();
        return failOn (getImageFile (".cue"), "write", errno);
    }

    iso.deleteFile();
    return result == DeviceError::system ? failOn (iso, "write", systemErrorNumber) : fail (result);
}

//==================================================================================================
ImageRecorderBackend::ImageRecorderBackend (juce::File recorderFolder, bool pacedWriting)
    : folder (std::move (recorderFolder)), paced (pacedWriting)
{
}

juce::File ImageRecorderBackend::getDefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Tavlo Disc Images");
}

std::unique_ptr<ImageRecorderBackend> ImageRecorderBackend::fromSettings (juce::PropertiesFile& settings)
{
    if (! settings.getBoolValue ("imagerecorder", true))
        return nullptr;

    const auto path = settings.getValue ("imagerecorderfolder");
    const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : getDefaultFolder();
    return std::make_unique<ImageRecorderBackend> (folder, settings.getBoolValue ("imagerecorderpaced", false));
}

// The recorder is listed even when its folder cannot be made, with the reason: the system's, or the
// file that stands where a folder of the path should be (which the system tells as "File exists").
bool ImageRecorderBackend::initialize()
{
    const auto made = folder.createDirectory();
    folderProblem = made.wasOk() ? juce::String() : made.getErrorMessage();
    for (auto part = folder; ! made.wasOk() && part != part.getParentDirectory(); part = part.getParentDirectory())
        if (part.existsAsFile())
            folderProblem = part.getFullPathName() + " is a file";
    return true;
}

std::unique_ptr<IDevice> ImageRecorderBackend::openDevice (int index, bool)
{
    return index == 0 ? std::make_unique<ImageRecorderDrive> (folder, paced, folderProblem) : nullptr;
}
