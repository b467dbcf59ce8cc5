#include "formats/ProjectSources.h"

#include "app/UserInteraction.h"
#include "disc/SampleLayout.h"

#include <map>

namespace
{
class SourceCheck
{
public:
    explicit SourceCheck (CDItem& scratchDisc) : disc (scratchDisc) {}

    bool check (ProjectSource& source)
    {
        if (problemWith (source.file, source.facts).isEmpty())
            return true;

        if (const auto moved = movedFolders.find (source.file.getParentDirectory().getFullPathName());
            moved != movedFolders.end())
        {
            const auto candidate = juce::File (moved->second).getChildFile (source.file.getFileName());
            if (problemWith (candidate, source.facts).isEmpty())
            {
                moveTo (source, candidate);
                return true;
            }
        }

        return askForNewPlace (source);
    }

private:
    juce::String problemWith (const juce::File& file, const SourceFacts& saved)
    {
        if (! file.existsAsFile())
            return "The file " + file.getFileName() + " that the project uses was not found in "
                   + file.getParentDirectory().getFullPathName() + ".";

        const auto change =
            saved.describeChange (SourceFacts::of (file, saved.audio, saved.rawImage, disc.formatManager));
        if (change.isEmpty())
            return {};

        return "The file " + file.getFileName() + " has changed since the project was saved: " + change;
    }

    bool askForNewPlace (ProjectSource& source)
    {
        auto& ui = UserInteraction::current();
        auto candidate = source.file;

        for (auto problem = problemWith (candidate, source.facts); problem.isNotEmpty();
             problem = problemWith (candidate, source.facts))
        {
            if (! ui.askOkCancel (MessageIcon::warning, "Warning!",
                                  problem
                                      + "\n\nWould you like to show where the file is now? Otherwise the project "
                                        "stays closed.",
                                  "Locate...", "Cancel"))
                return false;

            const auto chosen = ui.chooseFilesToOpen ({ "Where is " + source.file.getFileName() + "?",
                                                        "*" + source.file.getFileExtension(), false,
                                                        source.file.getParentDirectory() });
            if (! chosen.isEmpty())
                candidate = chosen.getFirst();
        }

        movedFolders[source.file.getParentDirectory().getFullPathName()] =
            candidate.getParentDirectory().getFullPathName();
        moveTo (source, candidate);
        return true;
    }

    void moveTo (ProjectSource& source, const juce::File& file)
    {
        const auto oldPath = source.file.getFullPathName();
        const auto retarget = [&] (IndexItem& item)
        {
            if (! item.isSilence() && item.getFullPath() == oldPath)
            {
                item.folder = file.getParentDirectory().getFullPathName();
                item.fileName = file.getFileName();
            }
        };

        retarget (*disc.pregapItem);
        for (auto* list : { &disc.items, &disc.dataItems })
            for (auto* item : *list)
                retarget (*item);

        source.file = file;
    }

    CDItem& disc;
    std::map<juce::String, juce::String> movedFolders; // old folder -> folder where a file of it was found
};
} // namespace

bool ProjectSources::check (CDItem& scratch, std::vector<ProjectSource>& sources)
{
    SourceCheck checker (scratch);
    for (auto& source : sources)
        if (! checker.check (source))
            return false;

    return true;
}

bool ProjectSources::holdTheirItems (CDItem& scratch, const juce::String& projectName)
{
    SampleLayout::fitItems (*scratch.pregapItem, scratch.items);
    std::map<juce::String, juce::int64> samplesOfSource;

    for (int row = 0; row < scratch.getItemSize(); ++row)
    {
        const auto& item = *scratch.getItem (row);
        if (item.isSilence())
            continue;

        const auto path = item.getFullPath();
        if (samplesOfSource.count (path) == 0)
            samplesOfSource[path] =
                SourceFacts::of (juce::File (path), true, item.rawImage, scratch.formatManager).samples;

        const auto first = (juce::int64) item.fileOffset.getTimeInFrames() * CDDuration::samplesPerFrame;
        if (first + item.sourceSamples > samplesOfSource[path])
        {
            UserInteraction::current().showError (
                "The project file " + projectName + " cannot be opened: track " + juce::String (item.trackNumber)
                + " asks for " + juce::String (item.sourceSamples) + " samples of " + item.fileName + " from sample "
                + juce::String (first) + " on, but the file holds " + juce::String (samplesOfSource[path]) + ".");
            return false;
        }
    }

    return true;
}
