#pragma once

#include "upload/cURLListener.h"

#include <curl/curl.h>
#include <juce_core/juce_core.h>

#include <map>
#include <memory>

// Runs one libcurl transfer at a time on its own thread and hands every event of it to the
// registered listeners. It holds no protocol logic: the owner sets the address and options, and the
// first listener decides what to do with the bytes. A client can be started again once a transfer
// has ended; the handle keeps its options.
class cURLWrapper : public juce::Thread
{
public:
    explicit cURLWrapper (bool synchronous);
    ~cURLWrapper() override;

    // Creates the easy handle and points its callbacks at this client.
    bool initialize();

    bool setOption (CURLoption option, int value);
    bool setOption (CURLoption option, const juce::String& value);
    bool setOption (CURLoption option, juce::int64 value); // curl_off_t options
    // A list option (commands, headers): the client keeps the list for as long as it holds it.
    bool setOption (CURLoption option, const juce::StringArray& lines);
    // Takes a text or list option back to libcurl's default (no text, no list).
    bool clearOption (CURLoption option);

    // Lets the owner open and close the sockets of its transfers itself, to watch a connection
    // (data is handed back to both callbacks).
    bool setSocketCallbacks (curl_opensocket_callback open, curl_closesocket_callback close, void* data);

    // Reads a number that the last transfer left behind (a response code, a remote size...).
    bool getInfo (CURLINFO info, long& value);
    bool getInfo (CURLINFO info, juce::int64& value); // curl_off_t values

    void addUrlListener (cURLListener* listener);
    void removeUrlListener (cURLListener* listener);

    // Starts the thread unless it is already running; the transfer happens there.
    bool startTransfer();

    juce::String getErrorString() const;
    // libcurl's own words on the last failure, when it has any ("Access denied: 530", the TLS
    // library's reason); empty otherwise.
    juce::String getErrorDetail() const;
    // libcurl's result code of the last transfer (CURLE_OK after a success).
    CURLcode getLastResult() const { return lastResult; }

    juce::InputStream* uploadStream = nullptr; // not owned
    juce::OutputStream* downloadStream = nullptr; // not owned
    int contentLength = 0;

    void run() override;

private:
    static int progressCallback (void* client, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                 curl_off_t ulnow);
    static size_t writeCallback (char* data, size_t size, size_t nmemb, void* client);
    static size_t readCallback (char* buffer, size_t size, size_t nmemb, void* client);
    static size_t headerCallback (char* data, size_t size, size_t nmemb, void* client);
    static int seekCallback (void* client, curl_off_t offset, int origin);

    juce::Array<cURLListener*> snapshotListeners() const;
    cURLListener* firstListener() const;
    void notifyAll (const std::function<void (cURLListener&)>& call);
    bool check (CURLcode code);
    CURLcode perform();

    using List = std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)>;

    juce::CriticalSection listenerLock;
    CURL* handle = nullptr;
    CURLM* multi = nullptr; // keeps the connections between transfers
    std::map<CURLoption, List> lists;
    juce::String errorString;
    juce::Array<cURLListener*> listeners;
    bool synchronous;

    char errorDetail[CURL_ERROR_SIZE] = {};
    std::atomic<CURLcode> lastResult { CURLE_OK };

    JUCE_DECLARE_NON_COPYABLE (cURLWrapper)
};
