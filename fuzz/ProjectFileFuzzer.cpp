#include "FuzzSupport.h"
#include "ProjectSourceFiles.h"

#include "editor/DiscNumbering.h"
#include "formats/ProjectFile.h"
#include "formats/RecoveryFile.h"

#include <set>
#include <utility>

// Any bytes as a project file opened by the user, or as the recovery file read at start-up, in a
// folder that holds the sources the seeds name. What the reader takes is checked against its
// sources (every question is answered "Cancel") and, once opened, numbered as the table does.
namespace
{
juce::File makeProjectFolder()
{
    const auto folder = FuzzSupport::scratchFolder().getChildFile ("project");
    FuzzSupport::require (ProjectSourceFiles::write (folder));
    return folder;
}

// Whatever the reader accepts lies in the ranges it promises, and every item with audio or data
// names one of the listed sources.
void requireSound (const CDItem& disc, const ProjectState& state, const std::vector<ProjectSource>& sources)
{
    std::set<std::pair<juce::String, juce::String>> listed; // folder and name, as items keep them
    for (const auto& source : sources)
        listed.insert ({ source.file.getParentDirectory().getFullPathName(), source.file.getFileName() });

    const auto requireItem = [&] (const IndexItem& item)
    {
        FuzzSupport::require (item.trackNumber >= 0 && item.trackNumber <= 99 && item.indexNumber >= 0
                              && item.indexNumber <= 99 && item.indexOffset >= 0 && item.duration.getTimeInFrames() >= 0
                              && item.fileOffset.getTimeInFrames() >= 0 && item.extraSamples >= 0
                              && item.extraSamples < CDDuration::samplesPerFrame);
        FuzzSupport::require (item.isSilence() || listed.count ({ item.folder, item.fileName }) == 1);
    };

    requireItem (*disc.pregapItem);
    for (const auto* list : { &disc.items, &disc.dataItems })
        for (const auto* item : *list)
            requireItem (*item);

    FuzzSupport::require (state.masterType >= 0 && state.masterType <= 2 && state.serverNumber >= 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto folder = makeProjectFolder();
    const auto file = folder.getChildFile (ProjectSourceFiles::projectName);
    FuzzSupport::require (FuzzSupport::writeInput (file, data, size));

    RecoveryFile::projectFileOf (file);

    CDItem scratch;
    ProjectState state;
    std::vector<ProjectSource> sources;
    if (! ProjectFile::read (file, scratch, state, sources))
        return 0;
    requireSound (scratch, state, sources);

    CDItem disc;
    if (ProjectFile::open (file, disc, state))
        DiscNumbering::renumber (disc);
    return 0;
}
