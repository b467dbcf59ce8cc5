#include "upload/cURLWrapper.h"

#include "support/LocalServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Counts what reaches it; takes every byte offered.
class CountingListener : public cURLListener
{
public:
    void transferStart() override { ++starts; }
    void transferEnd (bool error) override
    {
        ++ends;
        lastError = error;
    }
    int progress (void*, double, double, double, double) override
    {
        ++progressCalls;
        return 0;
    }
    unsigned long write (void*, unsigned long size, unsigned long nmemb, void*) override
    {
        received += size * nmemb;
        return size * nmemb;
    }
    unsigned long read (void*, unsigned long, unsigned long, void*) override
    {
        ++reads;
        return 0;
    }
    unsigned long header (void*, unsigned long size, unsigned long nmemb, void*) override
    {
        ++headers;
        return size * nmemb;
    }

    std::atomic<int> starts { 0 }, ends { 0 }, progressCalls { 0 }, reads { 0 }, headers { 0 };
    std::atomic<unsigned long> received { 0 };
    std::atomic<bool> lastError { false };
};

class TransferClientTest : public ::testing::Test
{
protected:
    // A server that answers "hello" after the delay.
    void startServer (double delaySeconds = 0.0)
    {
        ASSERT_TRUE (server.start ("http_server.py", { "--body", "hello", "--delay", juce::String (delaySeconds) }));
        ASSERT_TRUE (client.initialize());
        ASSERT_TRUE (client.setOption (CURLOPT_URL, "http://" + server.address() + "/x"));
    }

    void runToEnd()
    {
        ASSERT_TRUE (client.startTransfer());
        ASSERT_TRUE (client.waitForThreadToExit (20000));
    }

    LocalServer server;
    cURLWrapper client { false };
};
} // namespace

TEST_F (TransferClientTest, OnlyTheFirstListenerHandlesDataButEveryOneHearsStartAndEnd)
{
    startServer();
    CountingListener first, second;
    client.addUrlListener (&first);
    client.addUrlListener (&second);
    client.addUrlListener (&first); // no duplicates
    runToEnd();

    for (auto* listener : { &first, &second })
    {
        EXPECT_EQ (listener->starts, 1);
        EXPECT_EQ (listener->ends, 1);
        EXPECT_FALSE (listener->lastError);
    }
    EXPECT_EQ (first.received, 5u);
    EXPECT_GT (first.headers, 0);
    EXPECT_GT (first.progressCalls, 0);
    EXPECT_EQ (second.received, 0u);
    EXPECT_EQ (second.headers, 0);
    EXPECT_EQ (second.progressCalls, 0);
    EXPECT_EQ (client.getLastResult(), CURLE_OK);

    // Once the first is gone, the second takes the data of the next transfer: the client starts
    // again with its options.
    client.removeUrlListener (&first);
    runToEnd();
    EXPECT_EQ (second.received, 5u);
    EXPECT_EQ (second.starts, 2);
    EXPECT_EQ (first.starts, 1);
}

TEST_F (TransferClientTest, WithoutAListenerTheTransferAbortsAtTheFirstProgress)
{
    startServer();
    runToEnd();
    EXPECT_EQ (client.getLastResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ (client.getErrorString(), curl_easy_strerror (CURLE_ABORTED_BY_CALLBACK));
}

TEST_F (TransferClientTest, AStartWhileRunningStartsNothingNew)
{
    startServer (1.0);
    CountingListener listener;
    client.addUrlListener (&listener);
    ASSERT_TRUE (client.startTransfer());
    EXPECT_TRUE (client.startTransfer());
    ASSERT_TRUE (client.waitForThreadToExit (20000));
    EXPECT_EQ (listener.starts, 1);
    EXPECT_EQ (listener.ends, 1);
    EXPECT_EQ (listener.received, 5u);
}

TEST_F (TransferClientTest, AStopRequestAbortsTheTransfer)
{
    startServer (3600.0);
    CountingListener listener;
    client.addUrlListener (&listener);
    ASSERT_TRUE (client.startTransfer());
    ASSERT_TRUE (client.stopThread (20000));
    EXPECT_EQ (listener.ends, 1);
    EXPECT_TRUE (listener.lastError);
    EXPECT_EQ (client.getLastResult(), CURLE_ABORTED_BY_CALLBACK);
}

TEST (TransferClient, WithoutInitialisingEveryListenerHearsTheFailure)
{
    cURLWrapper client (false);
    CountingListener first, second;
    client.addUrlListener (&first);
    client.addUrlListener (&second);
    EXPECT_FALSE (client.setOption (CURLOPT_URL, "http://127.0.0.1/"));
    ASSERT_TRUE (client.startTransfer());
    ASSERT_TRUE (client.waitForThreadToExit (20000));

    EXPECT_EQ (client.getErrorString(), "CURL not initialized");
    for (auto* listener : { &first, &second })
    {
        EXPECT_EQ (listener->starts, 0);
        EXPECT_EQ (listener->ends, 1);
        EXPECT_TRUE (listener->lastError);
    }
}

TEST (TransferClient, ARefusedOptionGivesLibcurlsText)
{
    cURLWrapper client (false);
    ASSERT_TRUE (client.initialize());
    EXPECT_FALSE (client.setOption (CURLOPT_USE_SSL, 99));
    EXPECT_EQ (client.getErrorString(), curl_easy_strerror (CURLE_BAD_FUNCTION_ARGUMENT));
}
