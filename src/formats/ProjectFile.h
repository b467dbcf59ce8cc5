#pragma once

#include "disc/CDItem.h"
#include "formats/ClientApproval.h"
#include "formats/SourceFacts.h"

#include <vector>

// What the master is made from; the numbers are those the project file's state has always used.
enum class MasterType
{
    files = 0,
    audioCD = 1,
    ddpImage = 2
};

// How far the work on a master has gone.
enum class ProjectStage
{
    editing,
    finished, // the master has been made and checked; an edit makes it again
    testCdBurned,
    delivered
};

// What a project keeps besides the disc: the kind of master, the client's details and how far the
// work has gone.
struct ProjectState
{
    int masterType = 0; // 0: audio files, 1: an audio CD, 2: a DDP image
    juce::String jobNumber;
    int serverNumber = 0;
    juce::String emailAddress;
    bool testCdBurned = false;
    ProjectStage stage = ProjectStage::editing;
    std::optional<ClientApproval> approval = std::nullopt; // the client's, as recorded
    // Whether a project read from a file is locked (ProjectFile::isLocked of what was read), for
    // those that report it; saving writes what the stage says.
    bool locked = false;
};

// A source file that the items of a read project refer to, as the project file described it.
struct ProjectSource
{
    juce::File file; // where it was found: relative to the project's folder, else its absolute path
    SourceFacts facts; // as saved
};

// The project file: the whole disc with its state, as versioned XML (the README lists its elements).
// Source files are named relative to the project's folder where they can be and absolutely
// besides, each with its length and format, so that opening notices a moved or changed source.
namespace ProjectFile
{
constexpr int formatVersion = 1;
inline const juce::String fileExtension { ".tavlo" };

// The project as XML; relative source paths start from baseFolder.
std::unique_ptr<juce::XmlElement> toXml (const CDItem& disc, const ProjectState& state, const juce::File& baseFolder);

// The text of the project file, relative to the file's own folder.
juce::MemoryBlock toBytes (const CDItem& disc, const ProjectState& state, const juce::File& file);

// Whether the master of a project in that state is no longer edited: a test CD has been burned from
// it, it has been delivered, or it is a studio's image.
bool isLocked (const ProjectState& state);

// Writes the project through a temporary file beside the target. A failure is reported, and the
// file that was there stays whole.
bool save (const juce::File& file, const CDItem& disc, const ProjectState& state);

// The XML of a project or recovery file; null when the file cannot be read or holds no plain XML
// (PlainXml) of at most a project's depth.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

// Reads a project file into an empty scratch disc and the state, and lists its source files
// (unchecked). A file that is damaged, of another program or of a newer format is reported.
bool read (const juce::File& file, CDItem& scratch, ProjectState& state, std::vector<ProjectSource>& sources);

// Reads the project and checks its sources (ProjectSources::check); only then are the disc and the
// state replaced. After a failure, reported or chosen by the user, both are as they were.
bool open (const juce::File& file, CDItem& disc, ProjectState& state);
} // namespace ProjectFile
