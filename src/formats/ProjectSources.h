#pragma once

#include "formats/ProjectFile.h"

// The source files of a project being opened, checked against what the project file says of them.
namespace ProjectSources
{
// A source that is missing, or whose length or format changed, is reported by name with what
// changed, and the user may point to the file's new place or keep the project closed (false).
// Once one file is found in another folder, the other missing files of its old folder are looked
// for there first. The items of the scratch disc follow every file found elsewhere.
bool check (CDItem& scratch, std::vector<ProjectSource>& sources);

// Whether every audio item of the (checked) scratch disc finds as many samples in its source, from
// its file offset on, as it stands for; the first that does not is reported, naming the file, as a
// reason the project file cannot be opened. The items are fitted to their samples on the way, as
// numbering fits them.
bool holdTheirItems (CDItem& scratch, const juce::String& projectName);
} // namespace ProjectSources
