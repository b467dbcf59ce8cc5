#include "app/Branding.h"
#include "formats/DDPCipher.h"
#include "upload/MasterUpload.h"

#include "support/LocalServer.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
const ClientDetails client { "AB12345", 2, "me@studio.example" };

class RemoteActivityTest : public ::testing::Test
{
protected:
    // The plant's web service, answering with this status and body after the delay.
    bool startService (int status, const juce::String& body, double delaySeconds = 0.0)
    {
        if (! service.start ("http_server.py", { "--status", juce::String (status), "--body", body, "--delay",
                                                 juce::String (delaySeconds), "--log", log().getFullPathName() }))
            return false;
        settings.set ("remoteactivityurl", "http://" + service.address() + "/tavlo/startremoteactivity.php");
        return true;
    }

    juce::File log() const { return service.folder().getChildFile ("requests.log"); }
    juce::String received() const { return log().loadFileAsString().trim(); }

    ScriptedUserInteraction ui;
    ScopedSettings settings;
    LocalServer service;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    MasterUpload upload { *cipher };
};
} // namespace

TEST_F (RemoteActivityTest, TheTrimmedReplyIsShownAndTheRequestCarriesTheOrder)
{
    ASSERT_TRUE (startService (200, "\r\n\r\n   Upload of AB12345 registered.  \n\n"));
    EXPECT_TRUE (upload.startRemoteActivity (client));

    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: Upload of AB12345 registered." });
    EXPECT_EQ (ui.getCalls ("message")[0].icon, MessageIcon::information);
    EXPECT_EQ (ui.getCalls ("job")[0].title, "Transfer Progress");
    EXPECT_EQ (ui.getJobStatuses(), juce::StringArray { "Waiting for remote server..." });
    EXPECT_EQ (received(), "/tavlo/startremoteactivity.php?jobnr=AB12345&server="
                               + juce::String (Branding::plantFtpHost) + "&email=me%40studio.example");
}

TEST_F (RemoteActivityTest, EveryValueIsEscaped)
{
    ASSERT_TRUE (startService (200, "ok"));
    settings.set ("ftphost", "ftp.plant.example");
    EXPECT_TRUE (upload.startRemoteActivity ({ "A&B C", 1, "x+y@a.example" }));
    EXPECT_EQ (received(),
               "/tavlo/startremoteactivity.php?jobnr=A%26B%20C&server=ftp.plant.example&email=x%2By%40a.example");
}

TEST_F (RemoteActivityTest, AnErrorStatusIsAnErrorWithItsReply)
{
    for (const int status : { 404, 500 })
    {
        ui.clear();
        LocalServer failing;
        ASSERT_TRUE (failing.start ("http_server.py", { "--status", juce::String (status), "--body", " Not here. " }));
        settings.set ("remoteactivityurl", "http://" + failing.address() + "/startremoteactivity.php");

        EXPECT_FALSE (upload.startRemoteActivity (client));
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray { "Error!: The plant's web service answered with status " + juce::String (status)
                                       + ": the upload was not registered.\n\nNot here." });
    }
}

TEST_F (RemoteActivityTest, AServiceThatNeverAnswersTimesOut)
{
    ASSERT_TRUE (startService (200, "late", 3600.0));
    settings.set ("remoteactivitytimeout", 2);
    EXPECT_FALSE (upload.startRemoteActivity (client));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Error!: Timeout was reached" });
}

TEST_F (RemoteActivityTest, CancelEndsTheRequest)
{
    ASSERT_TRUE (startService (200, "late", 3600.0));
    ui.dismissJobWhen ([] (const juce::String& status, double) { return status == "Waiting for remote server..."; });
    EXPECT_FALSE (upload.startRemoteActivity (client));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: User abort." });
}

TEST_F (RemoteActivityTest, NoServiceIsAnErrorWithLibcurlsText)
{
    settings.set ("remoteactivityurl", "http://127.0.0.1:1/startremoteactivity.php");
    EXPECT_FALSE (upload.startRemoteActivity (client));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Error!: Couldn't connect to server" });
}
