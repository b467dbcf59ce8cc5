#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The files that make up a master, as its MD5 checksum file describes them: every file the
// checksum file names, then the checksum file itself. Some control files may be kept enciphered
// on disk (our own export); they are named here so that the upload deciphers them on the way.
struct DeliverySet
{
    struct Entry
    {
        juce::File file;
        juce::int64 size = 0;
        bool enciphered = false;
    };

    juce::File folder;
    std::vector<Entry> files; // in sending order

    juce::int64 totalBytes() const;

    // Reads the checksum file in folder. The biggest files go first and the checksum file last, so
    // that the set only looks complete on the server once it is. On failure, nothing and the reason.
    static std::optional<DeliverySet> fromChecksumFile (const juce::File& folder, const juce::String& checksumFileName,
                                                        const juce::StringArray& encipheredNames,
                                                        juce::String& problem);

    // The files of a studio's image, as the studio made them, the biggest first and the checksum
    // files last; a set without any checksum file gets this program's, written into scratchFolder,
    // and the user is told. Nothing when that file could not be written.
    static std::optional<DeliverySet> ofStudioImage (const juce::File& folder, const juce::File& scratchFolder);
};
