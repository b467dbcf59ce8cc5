#include "upload/DeliverJob.h"
#include "upload/NotifyJob.h"

#include "support/DeliveryFixture.h"

namespace
{
using DeliverJobTest = DeliveryFixture;

// Stops the job its way once a tenth of the set has gone out.
class StopWhenUnderWay : public Job::Watcher
{
public:
    explicit StopWhenUnderWay (bool abandonIt) : abandon (abandonIt) {}

    void statusChanged (Job&, const juce::String&) override {}
    void progressChanged (Job& job, double progress) override
    {
        if (progress >= 0.1)
            abandon ? job.abandon() : job.cancel();
    }

private:
    const bool abandon;
};

std::optional<DeliverySet> setOf (const juce::File& master)
{
    juce::String problem;
    auto set = DeliverySet::fromChecksumFile (master, "MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR" }, problem);
    EXPECT_TRUE (set.has_value()) << problem;
    return set;
}
} // namespace

// The job alone, without a window or a project: the plant's folder ends with the plain set, which
// md5sum -c accepts there; it has nothing to say, and quitting would ask about the upload.
TEST_F (DeliverJobTest, DeliversTheSetOnItsOwnThread)
{
    LocalFTPServer server;
    useServer (server);
    const auto set = setOf (master);
    ASSERT_TRUE (set.has_value());

    DeliverJob job (PlantServer::fromSettings(), *set, "AB12345", cipher.get());
    ASSERT_TRUE (JobStarter::direct().startJob (job));
    ASSERT_TRUE (job.waitUntilEnded (120000));

    EXPECT_EQ (job.getResult(), JobResult::succeeded) << job.getProblem();
    EXPECT_TRUE (job.getMessages().empty());
    expectDelivered (server.root().getChildFile ("AB12345"));
    EXPECT_EQ (job.getActivity(), "The master is being uploaded.");
    EXPECT_EQ (job.getQuitQuestion(), "Stop the upload and quit?");
}

// Stopped on a slow link, by Cancel or for quitting: nothing counts as delivered and its own
// temporary files are gone from the server; only Cancel says "User abort.".
TEST_F (DeliverJobTest, StoppedItLeavesNothingOnTheServer)
{
    for (const bool abandon : { false, true })
    {
        LocalFTPServer server ({ "--throttle", "300000" });
        useServer (server);
        const auto set = setOf (master);
        ASSERT_TRUE (set.has_value());

        DeliverJob job (PlantServer::fromSettings(), *set, "AB12345", cipher.get());
        StopWhenUnderWay stopper (abandon);
        job.setWatcher (&stopper);
        ASSERT_TRUE (JobStarter::direct().startJob (job));
        ASSERT_TRUE (job.waitUntilEnded (120000));

        EXPECT_EQ (job.getResult(), JobResult::cancelled) << abandon;
        EXPECT_EQ (job.wasAbandoned(), abandon);
        job.showMessages (ui);
        EXPECT_EQ (ui.getSummaries(), abandon ? juce::StringArray() : juce::StringArray { "Ready!: User abort." });
        ui.clear();

        const auto folder = server.root().getChildFile ("AB12345");
        EXPECT_TRUE (
            folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no)
                .isEmpty())
            << filesIn (folder).joinIntoString (", ");
    }
}

// A plant's web service that never answers: the notice stops at once when asked, with nothing to tell.
TEST (NotifyJob, ASilentServiceIsLeftWhenStopped)
{
    LocalServer service;
    ASSERT_TRUE (service.start ("http_server.py", { "--status", "200", "--body", "late", "--delay", "3600" }));
    PlantServer server;
    server.remoteActivityUrl = "http://" + service.address() + "/startremoteactivity.php";

    NotifyJob job (server, { "AB12345", 2, "me@studio.example" });
    ASSERT_TRUE (JobStarter::direct().startJob (job));
    juce::Thread::sleep (500);
    const auto stopped = juce::Time::getMillisecondCounter();
    job.cancel();
    ASSERT_TRUE (job.waitUntilEnded (10000));

    EXPECT_LT (juce::Time::getMillisecondCounter() - stopped, 3000u);
    EXPECT_EQ (job.getResult(), JobResult::cancelled);
    EXPECT_TRUE (job.getMessages().empty());
    EXPECT_EQ (job.getQuitQuestion(), "Stop the upload and quit?");
}
