#include "drive/CueImageFiles.h"

#include <filesystem>

namespace CueImageFiles
{
namespace
{
namespace fs = std::filesystem;

fs::path toPath (const juce::String& text) { return fs::u8path (text.toStdString()); }

// A Windows drive ("C:") or a leading separator of either kind: a name from another machine.
bool isAbsoluteName (const juce::String& name)
{
    return name.startsWithChar ('/') || name.startsWithChar ('\\')
           || (name.length() >= 2 && juce::CharacterFunctions::isLetter (name[0]) && name[1] == ':');
}

// Whether the path lies inside the folder, both as the system finds them (links followed).
bool liesInside (const fs::path& folder, const fs::path& path)
{
    std::error_code error;
    const auto base = fs::weakly_canonical (folder, error);
    if (error)
        return false;
    const auto resolved = fs::weakly_canonical (path, error);
    if (error)
        return false;

    const auto relative = resolved.lexically_relative (base);
    return ! relative.empty() && *relative.begin() != ".." && relative != ".";
}
} // namespace

std::optional<juce::File> resolve (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || isAbsoluteName (name))
        return std::nullopt;

    // Sheets written on Windows separate folders with backslashes.
    auto path = toPath (folder.getFullPathName());
    for (const auto& part : juce::StringArray::fromTokens (name, "/\\", ""))
        if (part.isNotEmpty() && part != ".")
            path /= toPath (part);

    if (! liesInside (toPath (folder.getFullPathName()), path))
        return std::nullopt;
    return juce::File (juce::String (juce::CharPointer_UTF8 (path.u8string().c_str())));
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return fs::is_regular_file (toPath (file.getFullPathName()), error);
}

Read readWhole (const juce::File& file, juce::int64 largest, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (! file.existsAsFile())
        return Read::unreadable;
    if (! isRegularFile (file))
        return Read::notRegular;
    if (file.getSize() > largest)
        return Read::tooLarge;

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return Read::unreadable;

    // The file may have grown since it was measured: one byte more than allowed tells.
    in.readIntoMemoryBlock (bytes, (ssize_t) largest + 1);
    if ((juce::int64) bytes.getSize() > largest)
        return Read::tooLarge;
    return in.getStatus().wasOk() ? Read::done : Read::unreadable;
}
} // namespace CueImageFiles
