/*
 * Tests the ISRC and UPC/EAN helpers of DiscCodes and the filling of ISRCs over a disc's tracks.
 * In FillIsrcs, rows read through getItem start with the pregap item. The seven rows are therefore
 * the pregap, track 1, track 2 at indexes 1 and 2, track 3 at indexes 0 and 1, and track 4.
 */
#include "editor/DiscCodes.h"
#include "editor/DiscNumbering.h"

#include "support/DiscFixtures.h"
#include "support/ScopedSettings.h"

#include <gtest/gtest.h>

namespace
{
TEST (DiscCodes, TypedIsrcsInTheirStoredForm)
{
    // Hyphens are accepted only between the 2-3-2-5 parts, and lower case is raised to upper case.
    // A wrong length, a digit in the country code or a letter in the year gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        { "DEA123400001", "DEA123400001" },
        { "DE-A12-34-00001", "DEA123400001" },
        { "de-a12-34-00001", "DEA123400001" },
        { "DE-A1234-00001", "" },
        { "DEA12340001", "" },
        { "DEA1234000012", "" },
        { "D1A123400001", "" },
        { "DEA12X400001", "" },
        { "", "" },
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ (DiscCodes::storedIsrc (typed), juce::String (stored)) << typed;
}

TEST (DiscCodes, UpcCheckDigit)
{
    const std::pair<const char*, bool> cases[] = {
        { "0000000000000", true },  { "0000000000017", true }, { "0000000000010", false }, { "4006381333931", true },
        { "4006381333932", false }, { "400638133393", false }, { "400638133393A", false },
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ (DiscCodes::isValidUpc (code), valid) << code;
}

class FillIsrcs : public ::testing::Test
{
public:
    FillIsrcs()
    {
        // Four tracks; track 3 with a pause, and an index point in track 2.
        DiscFixtures::addRow (disc, 1, 1, 300);
        DiscFixtures::addRow (disc, 2, 1, 300);
        DiscFixtures::addRow (disc, 2, 2, 300)->isrc = "XXA110000009";
        DiscFixtures::addRow (disc, 3, 0, 150);
        DiscFixtures::addRow (disc, 3, 1, 300)->isrc = "XXA110000009";
        DiscFixtures::addRow (disc, 4, 1, 300);
        DiscNumbering::renumber (disc);
    }

    juce::StringArray isrcs() const
    {
        juce::StringArray codes;
        for (int row = 0; row < disc.getItemSize(); ++row)
            codes.add (disc.getItem (row)->isrc);
        return codes;
    }

    CDItem disc;
};

TEST_F (FillIsrcs, FromATrackOnTheFollowingTracksCountUpAsOneUndoableEdit)
{
    // DiscCodes::fillIsrcsFrom is called with step 10 from track 2, whose code has year 99 and
    // designation 99990. Track 3 reaches 100000, which wraps to 00000 with the year kept, and
    // track 4 gets 00010. Each track's first row takes the code and its other rows are cleared.
    disc.items[1]->isrc = "DEA129999990";
    const auto before = isrcs();

    juce::UndoManager undo;
    undo.beginNewTransaction();
    // The action is released into the undo manager, which owns it from then on.
    undo.perform (DiscCodes::fillIsrcsFrom (disc, 2, 10, nullptr).release());
    EXPECT_EQ (isrcs().joinIntoString (","), ",,DEA129999990,,DEA129900000,,DEA129900010");

    undo.undo();
    EXPECT_EQ (isrcs(), before);
}

TEST_F (FillIsrcs, WithoutACodeTheFollowingTracksLoseTheirsAndTheLastTrackHasNoneToFill)
{
    auto action = DiscCodes::fillIsrcsFrom (disc, 1, 1, nullptr);
    ASSERT_NE (action, nullptr);
    action->perform();
    EXPECT_EQ (isrcs(), juce::StringArray ({ "", "", "", "", "", "", "" }));
    // Track 4 is the last track, so there is nothing to fill and no action.
    EXPECT_EQ (DiscCodes::fillIsrcsFrom (disc, 4, 1, nullptr), nullptr);
}

TEST_F (FillIsrcs, TheStepFollowsTheIncIsrcSetting)
{
    // Settings 1 to 3 give steps of 1, 10 and 100; the setting 7 gives 1.
    const std::pair<const char*, int> cases[] = { { "1", 1 }, { "2", 10 }, { "3", 100 }, { "7", 1 } };
    for (const auto& [setting, step] : cases)
    {
        ScopedSettings settings;
        settings.set ("incISRC", setting);
        EXPECT_EQ (DiscCodes::designationStep(), step) << setting;
    }
}

TEST_F (FillIsrcs, DuplicatesNameTheFirstTrackHoldingTheCode)
{
    // The pregap item carries track 1's code, so tracks 3 and 4 are reported against track 1.
    disc.pregapItem->isrc = "DEA120000001";
    disc.items[3]->isrc = "DEA120000001"; // track 3's pause, its first row
    disc.items[5]->isrc = "DEA120000001";
    const auto duplicates = DiscCodes::duplicateIsrcs (disc);
    ASSERT_EQ (duplicates.size(), 2u);
    EXPECT_EQ (duplicates[0].track, 3);
    EXPECT_EQ (duplicates[0].firstTrack, 1);
    EXPECT_EQ (duplicates[1].track, 4);
    EXPECT_EQ (duplicates[1].firstTrack, 1);
}
} // namespace
