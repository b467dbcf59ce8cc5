#include "formats/DDPCipher.h"
#include "upload/MasterUpload.h"

#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
const juce::String acknowledgement =
    "By clicking the Upload button I acknowledge that I have thoroughly proofed the Audio Quality, CD-Text (Song Title and Performer, Album Title and Perfomer), and ISRC Code information and I confirm it to be accurate. We do not review the Master content you provide to us. Your Master is deemed to have been supplied to us in final form, which means you have reviewed the content and meta-data thoroughly and confirm it's ready to manufacture as supplied without the requirement of modifications. The discs you are getting manufactured will be exact clones of the Master file which you are uploading here. If there is a problem on your Master it will be transferred to the finished product.";
} // namespace

TEST (Acknowledgement, OnlyAgreedGoesOn)
{
    for (const bool agreed : { true, false })
    {
        ScriptedUserInteraction ui;
        ui.answerOkCancel (agreed);
        EXPECT_EQ (MasterUpload::acknowledge(), agreed);

        const auto box = ui.getCalls ("question").at (0);
        EXPECT_EQ (box.icon, MessageIcon::warning);
        EXPECT_EQ (box.title, "");
        EXPECT_EQ (box.text, acknowledgement);
        EXPECT_EQ (box.buttons, (juce::StringArray { "AGREED", "Cancel" }));
    }
}

// Without a plant server in the settings, this build's transfer stage fills its bar over ten
// seconds and sends nothing.
TEST (TimedTransferStage, FillsItsBarAndCanBeCancelled)
{
    ScriptedUserInteraction ui;
    const auto cipher = DDPCipher::makeRunCipher();
    MasterUpload upload (*cipher);

    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress >= 0.05; });
    EXPECT_FALSE (upload.exportFTP ({}, "AB12345"));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: User abort." });
    EXPECT_EQ (ui.getJobStatuses(), juce::StringArray { "Uploading to server..." });
    EXPECT_EQ (ui.getCalls ("job")[0].title, "Transfer Progress");

    ui.clear();
    EXPECT_TRUE (upload.exportFTP ({}, "AB12345"));
    EXPECT_TRUE (ui.getSummaries().isEmpty());
}
