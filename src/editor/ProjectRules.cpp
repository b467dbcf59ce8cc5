/*
 * Turns a ProjectOperation and a ProjectSituation into the refusal text shown to the user, or an
 * empty string when it is allowed. A running activity refuses everything; otherwise each operation
 * maps to a helper: changeOfMaster chains a master-type refusal, a locked stage and a playing
 * preview, while burns and Edit Again test the stage on their own.
 */
#include "editor/ProjectRules.h"

namespace
{
const juce::String burned { "A test CD has been burned from this master, so it can not be changed. To change it, "
                            "choose \"Edit Again\" in the File menu." };
const juce::String delivered { "This master has been delivered to the plant, so it can not be changed." };
const juce::String studioImage { "A studio's DDP image is delivered as the studio made it, so it can not be changed." };
const juce::String previewPlays { "Stop the preview to change the master." };
const juce::String alreadyBurned { "A test CD has already been burned from this master." };
const juce::String filesOnly { "Audio files can only be added to a master of individual files." };
const juce::String changeable { "The master can already be changed." };

// The refusal of a locked stage; empty while the master may change.
juce::String lockedStage (ProjectStage stage)
{
    switch (stage)
    {
        case ProjectStage::testCdBurned:
            return burned;
        case ProjectStage::delivered:
            return delivered;
        case ProjectStage::editing:
        case ProjectStage::finished:
            break;
    }
    return {};
}

juce::String changeOfMaster (const ProjectSituation& situation, const juce::String& masterRefusal)
{
    if (masterRefusal.isNotEmpty())
        return masterRefusal;
    if (auto locked = lockedStage (situation.stage); locked.isNotEmpty())
        return locked;
    return situation.previewPlaying ? previewPlays : juce::String();
}

juce::String burnRefusal (const ProjectSituation& situation)
{
    // A delivered project counts as burned only when testCdBurned is set, so delivering without a
    // test CD still leaves a burn allowed.
    const auto burnedAlready = situation.stage == ProjectStage::testCdBurned
                               || (situation.stage == ProjectStage::delivered && situation.testCdBurned);
    return burnedAlready ? alreadyBurned : juce::String();
}

juce::String editAgainRefusal (ProjectStage stage)
{
    // Edit Again is allowed only from testCdBurned; editing and finished are refused as already
    // changeable, delivered with a hint to start a new project.
    switch (stage)
    {
        case ProjectStage::editing:
        case ProjectStage::finished:
            return changeable;
        case ProjectStage::delivered:
            return delivered + " To deliver a corrected master, start a new project.";
        case ProjectStage::testCdBurned:
            break;
    }
    return {};
}
} // namespace

juce::String ProjectRules::refusal (ProjectOperation operation, const ProjectSituation& situation)
{
    if (situation.runningActivity.isNotEmpty())
        return situation.runningActivity + " Please wait until it has finished.";

    const auto studio = situation.masterType == MasterType::ddpImage;
    switch (operation)
    {
        case ProjectOperation::editDisc:
            return changeOfMaster (situation, studio ? studioImage : juce::String());
        case ProjectOperation::addFiles:
            // Adding files is refused for audio CD and DDP image masters alike, before any stage
            // check.
            return changeOfMaster (situation, situation.masterType != MasterType::files ? filesOnly : juce::String());
        case ProjectOperation::loadMaster:
            // Apart from a running activity, loading is never refused for a DDP image master;
            // other masters get their locked stage's refusal, and the preview is not consulted.
            return studio ? juce::String() : lockedStage (situation.stage);
        case ProjectOperation::burnTestCd:
            return burnRefusal (situation);
        case ProjectOperation::editAgain:
            return editAgainRefusal (situation.stage);
        case ProjectOperation::replaceProject:
        case ProjectOperation::finishMaster:
        case ProjectOperation::deliver:
        case ProjectOperation::exportCopies:
            // These operations are refused only by a running activity.
            break;
    }
    return {};
}
