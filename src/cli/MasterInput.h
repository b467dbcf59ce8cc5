#pragma once

#include "formats/ProjectFile.h"

// A master named on the command line: a project file (.tavlo) or a DDP image folder (one that
// holds DDPMS), read as the window opens it and numbered as its table numbers it.
class MasterInput
{
public:
    enum class Kind
    {
        project,
        ddpImage,
        neither
    };

    static Kind kindOf (const juce::File& path);

    // What a command that takes those kinds says of a path of another kind (a usage error).
    static juce::String wrongKindText (const juce::File& path, bool projectAllowed, bool imageAllowed);

    // Reads the master; false after the program's own message (a damaged file, a moved source).
    bool open (const juce::File& path);

    // The DDP image the disc plays from: the folder given, or a studio's image a project holds.
    const juce::File& getImageFolder() const { return imageFolder; }
    // How a report and a PQ sheet name the master.
    juce::String getName() const;
    juce::String describeMasterType() const;

    CDItem disc;
    ProjectState state;

private:
    juce::File imageFolder;
};
