#include "OpenedFiles.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> guarding { false };
std::string guardedFolder, guardedArea; // real paths: the folder and its parent

bool lies (const std::string& path, const std::string& folder)
{
    return path == folder
           || (path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0
               && path[folder.size()] == '/');
}

// The path made absolute, its ".", ".." and repeated slashes resolved by its text alone.
std::string byText (const char* path)
{
    std::string full;
    if (path[0] != '/')
    {
        char folder[PATH_MAX];
        if (getcwd (folder, sizeof (folder)) != nullptr)
            full = folder;
    }
    full += '/';
    full += path;

    std::vector<std::string> parts;
    for (size_t start = 0; start < full.size();)
    {
        const auto end = std::min (full.find ('/', start), full.size());
        const auto part = full.substr (start, end - start);
        if (part == "..")
        {
            if (! parts.empty())
                parts.pop_back();
        }
        else if (! part.empty() && part != ".")
        {
            parts.push_back (part);
        }
        start = end + 1;
    }

    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

void check (const char* path, bool forReading)
{
    if (! guarding.load())
        return;

    char resolved[PATH_MAX];
    const std::string real = realpath (path, resolved) != nullptr ? resolved : "";
    if (! lies (byText (path), guardedArea) && ! (real.size() > 0 && lies (real, guardedArea)))
        return;

    struct stat info;
    const auto regular = stat (path, &info) == 0 && S_ISREG (info.st_mode);
    const auto slash = real.rfind ('/');
    const auto inFolder = slash != std::string::npos && real.substr (0, slash) == guardedFolder;
    if (forReading && regular && inFolder)
        return;

    std::fprintf (stderr, "Opened against the rules of the guarded folder: %s\n", path);
    std::abort();
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

bool readsOnly (int flags) { return (flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0; }

bool readsOnly (const char* mode) { return mode[0] == 'r' && std::strchr (mode, '+') == nullptr; }

int checkedOpen (const char* function, const char* path, int flags, va_list arguments)
{
    const auto mode =
        (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (arguments, unsigned int) : 0;
    check (path, readsOnly (flags));
    return next<int (*) (const char*, int, ...)> (function) (path, flags, mode);
}

FILE* checkedFopen (const char* function, const char* path, const char* mode)
{
    check (path, readsOnly (mode));
    return next<FILE* (*) (const char*, const char*)> (function) (path, mode);
}
} // namespace

extern "C" int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const auto result = checkedOpen ("open", path, flags, arguments);
    va_end (arguments);
    return result;
}

extern "C" FILE* fopen (const char* path, const char* mode) { return checkedFopen ("fopen", path, mode); }

// On 64-bit systems the large-file names are the same functions.
extern "C" int open64 (const char* path, int flags, ...) __attribute__ ((alias ("open")));
extern "C" FILE* fopen64 (const char* path, const char* mode) __attribute__ ((alias ("fopen")));

namespace OpenedFiles
{
void guard (const juce::File& folder)
{
    char resolved[PATH_MAX];
    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        std::abort();

    guardedFolder = resolved;
    guardedArea = guardedFolder.substr (0, guardedFolder.rfind ('/'));
    guarding = true;
}

void release() { guarding = false; }
} // namespace OpenedFiles
