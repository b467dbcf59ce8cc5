#include "disc/UndoableActions.h"
#include "editor/FieldChanges.h"
#include "editor/Project.h"

#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
// A change of track 1's title through the project's gate; false when the gate refused it.
bool retitle (Project& project, const juce::String& title)
{
    auto edit = project.beginEdit ("Change CD text title data");
    if (! edit)
        return false;
    auto& item = *edit->disc().items[0];
    auto changed = item;
    changed.title = title;
    return edit->perform (new IndexItemChangeAction (&item, item, changed, edit->view()));
}

class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscFixtures::addFiles (project.getDiscToReplace(),
                                { DiscFixtures::makeWav (folder.get(), "a.wav", 588 * 300, 1) });
        project.discReplaced();
    }

    TestHelpers::TempFolder folder;
    ScriptedUserInteraction ui;
    Project project;
};
} // namespace

// The stages as the edits meet them: a finished master is changed (and is no longer finished), a
// test CD locks it until Edit Again, a delivered master stays locked; each refusal with its text.
TEST_F (ProjectTest, EditsFollowTheStageThroughFinishTestCdEditAgainAndDelivery)
{
    project.recordFinished();
    EXPECT_EQ (project.getStage(), ProjectStage::finished);
    ASSERT_TRUE (retitle (project, "One"));
    EXPECT_EQ (project.getStage(), ProjectStage::editing);
    EXPECT_TRUE (project.canUndo());

    project.recordFinished();
    ASSERT_TRUE (project.recordTestCd());
    EXPECT_FALSE (project.recordTestCd());
    EXPECT_FALSE (retitle (project, "Two"));
    EXPECT_FALSE (project.undo());
    EXPECT_EQ (project.getDisc().items[0]->title, "One");
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: A test CD has been burned from this master, so it can "
                                                     "not be changed. To change it, choose \"Edit Again\" in the File "
                                                     "menu."));

    ui.clear();
    ui.answerOkCancel (true);
    ASSERT_TRUE (project.editAgain (ui));
    EXPECT_EQ (project.getStage(), ProjectStage::editing);
    EXPECT_FALSE (project.hasTestCd());
    EXPECT_TRUE (retitle (project, "Three"));

    project.recordDelivery();
    ui.clear();
    EXPECT_FALSE (retitle (project, "Four"));
    EXPECT_FALSE (project.editAgain (ui));
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ({ "Error!: This master has been delivered to the plant, so it can not be changed.",
                                    "Error!: This master has been delivered to the plant, so it can not be changed. To "
                                    "deliver a corrected master, start a new project." }));
    EXPECT_EQ (project.getDisc().items[0]->title, "Three");
}

// While a burn or a copy runs, nothing changes the disc, and quitting stops it.
TEST_F (ProjectTest, RunningWorkRefusesEditsAndIsStoppedForQuitting)
{
    int stops = 0;
    project.workStarted (
        { "A test CD is being burned.", "A test CD is being burned. Stop it and quit?", [&stops] { ++stops; } });
    EXPECT_FALSE (retitle (project, "One"));
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Error!: A test CD is being burned. Please wait until it has finished."));
    EXPECT_EQ (project.getQuitQuestion(), "A test CD is being burned. Stop it and quit?");

    project.stopForQuit();
    EXPECT_EQ (stops, 1);
    project.workEnded();
    EXPECT_TRUE (project.getQuitQuestion().isEmpty());

    // Quitting, every operation is refused without a word.
    ui.clear();
    EXPECT_FALSE (retitle (project, "Two"));
    EXPECT_TRUE (ui.getSummaries().isEmpty());
}

// Texts and codes set by name are one edit, undone as one; one refused change refuses them all.
TEST_F (ProjectTest, FieldsSetByNameAreOneUndoableEditOrNone)
{
    using FieldChanges::Field;
    const auto& disc = project.getDisc();
    ASSERT_TRUE (FieldChanges::apply (project, { { 0, Field::title, "Album" },
                                                 { 0, Field::code, "4006-381333931" },
                                                 { 1, Field::composer, "Someone" },
                                                 { 1, Field::code, "gb-abc-26-00001" } }));
    EXPECT_EQ (disc.title, "Album");
    EXPECT_EQ (disc.mcn, "4006381333931");
    EXPECT_EQ (disc.getTrackStart (1)->composer, "Someone");
    EXPECT_EQ (disc.pregapItem->isrc, "GBABC2600001"); // track 1's first row
    EXPECT_EQ (project.getUndoDescriptions().size(), 1);

    ASSERT_TRUE (project.undo());
    EXPECT_EQ (disc.title + disc.mcn + disc.getTrackStart (1)->composer + disc.getISRC (1), "");

    EXPECT_FALSE (FieldChanges::apply (project, { { 0, Field::title, "Album" }, { 1, Field::code, "GBABC260001" } }));
    EXPECT_EQ (disc.title, "");
    EXPECT_FALSE (project.canUndo());
    EXPECT_EQ (ui.getSummaries().size(), 1);
    EXPECT_TRUE (ui.getSummaries()[0].startsWith ("Error!: Invalid ISRC format, use CCXXXYYNNNNN"));
}
