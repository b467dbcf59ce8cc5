#include "formats/SafeFileWrite.h"

juce::String writeFileSafely (const juce::File& target, const juce::MemoryBlock& data)
{
    if (! target.getParentDirectory().isDirectory())
        return "The folder " + target.getParentDirectory().getFullPathName() + " does not exist.";

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    juce::Result result = juce::Result::ok();
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.openedOk())
        {
            out.write (data.getData(), data.getSize());
            out.flush(); // also syncs the file to the disk
        }
        result = out.getStatus();
    }

    // A disk that fills up mid-write may take part of a block without reporting an error.
    if (result.wasOk() && temporary.getFile().getSize() != (juce::int64) data.getSize())
        result = juce::Result::fail ("There is not enough space on the disk.");

    if (result.failed())
        return result.getErrorMessage().isNotEmpty() ? result.getErrorMessage()
                                                     : juce::String ("The file could not be written.");

    if (! temporary.overwriteTargetFileWithTemporary())
        return "The file could not be moved into place.";

    return {};
}
