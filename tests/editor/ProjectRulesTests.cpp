/*
 * Checks ProjectRules::refusal as a table, with one row per operation and one column per project
 * situation. Each cell holds a short key into texts, and an empty text means the operation is
 * allowed. Each row must give exactly one key per column, in the same order as columns. For
 * example, editAgain when delivered gives R2e, which points to a new project, while editDisc there
 * gives the plain R2.
 */
#include "editor/ProjectRules.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The key "" stands for allowed. texts.at throws for a key that is not listed, so a mistyped cell
// fails the test loudly instead of comparing with an empty text.
const std::map<juce::String, juce::String> texts {
    { "", "" },
    { "R1", "A test CD has been burned from this master, so it can not be changed. To change it, choose \"Edit "
            "Again\" in the File menu." },
    { "R2", "This master has been delivered to the plant, so it can not be changed." },
    { "R2e", "This master has been delivered to the plant, so it can not be changed. To deliver a corrected "
             "master, start a new project." },
    { "R3", "A studio's DDP image is delivered as the studio made it, so it can not be changed." },
    { "R4", "A test CD is being burned. Please wait until it has finished." },
    { "R5", "Stop the preview to change the master." },
    { "R6", "A test CD has already been burned from this master." },
    { "R7", "Audio files can only be added to a master of individual files." },
    { "R9", "The master can already be changed." },
};

struct Column
{
    const char* name;
    // The fields follow the column names: stage, master type, whether a test CD exists, whether a
    // preview plays, and the running work's text. Only "burn runs" sets that text, and it is
    // refused everywhere with R4.
    ProjectSituation situation;
};

// The order here is the order of the header comment and of every row's expected keys.
const std::vector<Column> columns {
    { "editing", { ProjectStage::editing, MasterType::files, false, false, {} } },
    { "finished", { ProjectStage::finished, MasterType::files, false, false, {} } },
    { "test CD burned", { ProjectStage::testCdBurned, MasterType::files, true, false, {} } },
    { "delivered", { ProjectStage::delivered, MasterType::files, false, false, {} } },
    { "delivered with a test CD", { ProjectStage::delivered, MasterType::files, true, false, {} } },
    { "studio image", { ProjectStage::editing, MasterType::ddpImage, false, false, {} } },
    { "studio image burned", { ProjectStage::testCdBurned, MasterType::ddpImage, true, false, {} } },
    { "copied CD", { ProjectStage::editing, MasterType::audioCD, false, false, {} } },
    { "preview plays", { ProjectStage::editing, MasterType::files, false, true, {} } },
    { "burn runs", { ProjectStage::editing, MasterType::files, false, false, "A test CD is being burned." } },
};

struct Row
{
    const char* name;
    ProjectOperation operation;
    std::vector<const char*> expected; // one per column
};

TEST (ProjectRules, EveryOperationInEveryStageIsAllowedOrRefusedWithItsText)
{
    const std::vector<Row> rows {
        // clang-format off
        //                                                    edit  fini  test   deliv  dTest  studio stBurn  cd    prev  job
        { "editDisc", ProjectOperation::editDisc,           { "",   "",   "R1",  "R2",  "R2",  "R3",  "R3",  "",   "R5", "R4" } },
        { "addFiles", ProjectOperation::addFiles,           { "",   "",   "R1",  "R2",  "R2",  "R7",  "R7",  "R7", "R5", "R4" } },
        { "loadMaster", ProjectOperation::loadMaster,       { "",   "",   "R1",  "R2",  "R2",  "",    "",    "",   "",   "R4" } },
        { "replaceProject", ProjectOperation::replaceProject, { "", "",   "",    "",    "",    "",    "",    "",   "",   "R4" } },
        { "finishMaster", ProjectOperation::finishMaster,   { "",   "",   "",    "",    "",    "",    "",    "",   "",   "R4" } },
        { "burnTestCd", ProjectOperation::burnTestCd,       { "",   "",   "R6",  "",    "R6",  "",    "R6",  "",   "",   "R4" } },
        { "deliver", ProjectOperation::deliver,             { "",   "",   "",    "",    "",    "",    "",    "",   "",   "R4" } },
        { "editAgain", ProjectOperation::editAgain,         { "R9", "R9", "",    "R2e", "R2e", "R9",  "",    "R9", "R9", "R4" } },
        { "exportCopies", ProjectOperation::exportCopies,   { "",   "",   "",    "",    "",    "",    "",    "",   "",   "R4" } },
        // clang-format on
    };

    for (const auto& row : rows)
    {
        // The ASSERT ends the test before columns[c] could be paired with a missing key.
        ASSERT_EQ (row.expected.size(), columns.size()) << row.name;
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ (ProjectRules::refusal (row.operation, columns[c].situation), texts.at (row.expected[c]))
                << row.name << " when " << columns[c].name;
    }
}
} // namespace
