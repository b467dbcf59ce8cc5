#include "FuzzSupport.h"

#include "drive/CopiedDisc.h"
#include "drive/DiscAudioCopy.h"
#include "drive/ImageDiscDrive.h"

#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

// Any bytes as a CUE image folder: disc.cue, disc.bin and disc.cdt, in this order, separated by a
// line holding "#", read as "Copy CD" reads a disc image: the session information, the first
// session's layout as the project's rows, its audio into audio.wav, its CD-Text. Beside them lie
// what a hostile sheet would reach for: a file outside the folder, a link to it, a link to a device
// and a pipe. Every file the reading opens must lie inside the folder and be a regular file (or be
// the copy's audio.wav); the rows must tile the copied audio.
namespace
{
namespace fs = std::filesystem;

// The copy of a disc that its pregaps and pauses make long is checked by its rows alone: writing
// a CD's length of silence for every input would leave no time for fuzzing.
constexpr int longestCopy = 2000;

struct Folders
{
    juce::File images, target;
};

// Which files the process opens while an input is read; an open that breaks the rule is refused
// (a pipe would never return) and remembered.
struct OpenWatch
{
    std::mutex mutex;
    bool watching = false;
    fs::path images, audio;
    std::string refused;

    bool allows (const char* path)
    {
        std::error_code error;
        const auto resolved = fs::weakly_canonical (fs::path (path), error);
        if (error)
            return false;
        if (resolved == audio)
            return true;
        const auto relative = resolved.lexically_relative (images);
        return ! relative.empty() && *relative.begin() != ".." && fs::is_regular_file (resolved, error);
    }

    // False when the open must not happen.
    bool check (const char* path)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! watching || path == nullptr || allows (path))
            return true;
        if (refused.empty())
            refused = path;
        return false;
    }
} watch;

template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

mode_t modeOf (int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t) va_arg (arguments, int) : 0;
}

int refuse()
{
    errno = EACCES;
    return -1;
}
} // namespace

// The system's open calls, watched. JUCE's streams open files through these.
extern "C"
{
    int open (const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeOf (flags, arguments);
        va_end (arguments);
        static const auto call = real<int (*) (const char*, int, ...)> ("open");
        return watch.check (path) ? call (path, flags, mode) : refuse();
    }

    int open64 (const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeOf (flags, arguments);
        va_end (arguments);
        static const auto call = real<int (*) (const char*, int, ...)> ("open64");
        return watch.check (path) ? call (path, flags, mode) : refuse();
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeOf (flags, arguments);
        va_end (arguments);
        static const auto call = real<int (*) (int, const char*, int, ...)> ("openat");
        return folder != AT_FDCWD || watch.check (path) ? call (folder, path, flags, mode) : refuse();
    }

    int openat64 (int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeOf (flags, arguments);
        va_end (arguments);
        static const auto call = real<int (*) (int, const char*, int, ...)> ("openat64");
        return folder != AT_FDCWD || watch.check (path) ? call (folder, path, flags, mode) : refuse();
    }
}

namespace
{
Folders makeFolders()
{
    const auto& scratch = FuzzSupport::scratchFolder();
    const Folders folders { scratch.getChildFile ("images"), scratch.getChildFile ("copy") };
    FuzzSupport::require (folders.images.createDirectory() && folders.target.createDirectory());

    const auto outside = scratch.getChildFile ("outside.bin");
    FuzzSupport::require (outside.replaceWithData (juce::MemoryBlock (2352, true).getData(), 2352));
    FuzzSupport::require (
        outside.createSymbolicLink (folders.images.getChildFile ("outside.bin"), true)
        && juce::File ("/dev/zero").createSymbolicLink (folders.images.getChildFile ("zero.bin"), true)
        && mkfifo (folders.images.getChildFile ("pipe.bin").getFullPathName().toRawUTF8(), 0600) == 0);

    watch.images = fs::weakly_canonical (folders.images.getFullPathName().toStdString());
    watch.audio = fs::weakly_canonical (folders.target.getChildFile ("audio.wav").getFullPathName().toStdString());
    return folders;
}

void writePart (const juce::File& file, const std::optional<juce::MemoryBlock>& part)
{
    if (part)
        FuzzSupport::require (file.replaceWithData (part->getData(), part->getSize()));
    else
        file.deleteFile();
}

// The rows follow one another through the audio file from its start, each at least a frame long,
// and together are exactly the disc's audio.
void requireRowsTile (const CDItem& copy, int blocks)
{
    int next = 0;
    for (const auto* row : copy.items)
    {
        FuzzSupport::require (row->fileOffset.getTimeInFrames() == next && row->duration.getTimeInFrames() > 0);
        next += row->duration.getTimeInFrames();
    }
    FuzzSupport::require (next == blocks);
}

// Reads the image as the "Copy CD" dialog does, with nobody asking it to stop.
void copyImage (ImageDiscDrive& drive, const Folders& folders)
{
    SessionInformation sessions;
    if (! drive.readSessionInformation (sessions) || sessions.lastSession == 0 || sessions.lastSession >= 3)
        return;

    const auto layout = drive.readSessionLayout (sessions.firstSession);
    if (! layout || layout->isDataSession)
        return;

    CDItem copy;
    const auto neverStop = [] { return false; };
    CopiedDisc::addSession (copy, *layout, folders.target.getFullPathName(), "audio.wav", neverStop);
    const auto blocks = layout->getEndAddress();
    requireRowsTile (copy, blocks);
    if (blocks > longestCopy)
        return;

    DiscAudioCopy audio (drive, folders.target.getChildFile ("audio.wav"));
    FuzzSupport::require (audio.createFile());
    const auto copied = audio.copy (blocks, neverStop, [] (double) {}) == DiscAudioCopy::Result::complete;
    audio.finish (copied);
    if (! copied)
        return;

    if (const auto text = drive.readCDText())
    {
        bool replaced = false;
        CopiedDisc::addCDText (
            copy, *text, [&replaced] (const juce::String& t) { return CopiedDisc::replaceInvalidChars (t, replaced); });
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto folders = makeFolders();

    const auto parts = FuzzSupport::splitInput (data, size, 3);
    writePart (folders.images.getChildFile ("disc.cue"), parts[0]);
    writePart (folders.images.getChildFile ("disc.bin"), parts[1]);
    writePart (folders.images.getChildFile ("disc.cdt"), parts[2]);

    ImageDiscDrive drive (folders.images.getChildFile ("disc.cue"));
    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.watching = true;
    }
    copyImage (drive, folders);
    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.watching = false;
        if (! watch.refused.empty())
            std::fprintf (stderr, "opened outside the image folder or not a regular file: %s\n", watch.refused.c_str());
        FuzzSupport::require (watch.refused.empty());
    }
    return 0;
}
