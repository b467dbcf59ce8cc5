#pragma once

#include "formats/ProjectFile.h"

// What a user may do with a project.
enum class ProjectOperation
{
    editDisc, // a cell, a drop, the disc fields, the context menu, undo and redo
    addFiles,
    loadMaster, // copy a CD or open a DDP image
    replaceProject, // New, Open
    finishMaster,
    burnTestCd,
    deliver,
    editAgain,
    exportCopies // CUE/WAV, PQ sheet, Keep Master
};

// Where the project stands.
struct ProjectSituation
{
    ProjectStage stage = ProjectStage::editing;
    MasterType masterType = MasterType::files;
    bool testCdBurned = false;
    bool previewPlaying = false;
    juce::String runningActivity; // the running job's sentence; empty while none runs
};

// The rules of the project's stages, in one place: the windows disable what they refuse and the
// edits themselves are refused with the same texts.
namespace ProjectRules
{
// Why the operation is refused, as the user is told; empty when it is allowed. A running job is
// checked first, then the kind of master, then the stage, then the preview.
juce::String refusal (ProjectOperation operation, const ProjectSituation& situation);
} // namespace ProjectRules
