#include "upload/cURLWrapper.h"

#include <mutex>

namespace
{
// libcurl's global set-up is not thread-safe before 7.84 and must include TLS for FTPS: once per
// process, everything.
void initializeLibcurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_ALL); });
}

cURLWrapper* clientFrom (void* pointer) { return static_cast<cURLWrapper*> (pointer); }
} // namespace

cURLWrapper::cURLWrapper (bool isSynchronous) : juce::Thread ("cURL thread"), synchronous (isSynchronous) {}

cURLWrapper::~cURLWrapper()
{
    stopThread (-1);
    if (handle != nullptr)
        curl_easy_cleanup (handle);
    if (multi != nullptr)
        curl_multi_cleanup (multi);

    const juce::ScopedLock lock (listenerLock);
    listeners.clear();
}

bool cURLWrapper::initialize()
{
    initializeLibcurlOnce();
    if (handle == nullptr)
        handle = curl_easy_init();
    if (multi == nullptr)
        multi = curl_multi_init();
    if (handle == nullptr || multi == nullptr)
        return false;

    return check (curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L))
           && check (curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &cURLWrapper::progressCallback))
           && check (curl_easy_setopt (handle, CURLOPT_XFERINFODATA, this))
           && check (curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &cURLWrapper::writeCallback))
           && check (curl_easy_setopt (handle, CURLOPT_WRITEDATA, this))
           && check (curl_easy_setopt (handle, CURLOPT_READFUNCTION, &cURLWrapper::readCallback))
           && check (curl_easy_setopt (handle, CURLOPT_READDATA, this))
           && check (curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, &cURLWrapper::headerCallback))
           && check (curl_easy_setopt (handle, CURLOPT_HEADERDATA, this))
           && check (curl_easy_setopt (handle, CURLOPT_SEEKFUNCTION, &cURLWrapper::seekCallback))
           && check (curl_easy_setopt (handle, CURLOPT_SEEKDATA, this))
           && check (curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, errorDetail));
}

bool cURLWrapper::check (CURLcode code)
{
    if (code == CURLE_OK)
        return true;

    errorString = curl_easy_strerror (code);
    return false;
}

bool cURLWrapper::setOption (CURLoption option, int value)
{
    return handle != nullptr && check (curl_easy_setopt (handle, option, (long) value));
}

bool cURLWrapper::setOption (CURLoption option, const juce::String& value)
{
    // libcurl copies strings it is given.
    return handle != nullptr && check (curl_easy_setopt (handle, option, value.toRawUTF8()));
}

bool cURLWrapper::setOption (CURLoption option, juce::int64 value)
{
    return handle != nullptr && check (curl_easy_setopt (handle, option, (curl_off_t) value));
}

bool cURLWrapper::setOption (CURLoption option, const juce::StringArray& lines)
{
    List list (nullptr, &curl_slist_free_all);
    for (const auto& line : lines)
    {
        auto* longer = curl_slist_append (list.get(), line.toRawUTF8());
        if (longer == nullptr)
        {
            errorString = curl_easy_strerror (CURLE_OUT_OF_MEMORY);
            return false;
        }
        list.release();
        list.reset (longer);
    }

    if (handle == nullptr || ! check (curl_easy_setopt (handle, option, list.get())))
        return false;
    lists.insert_or_assign (option, std::move (list));
    return true;
}

bool cURLWrapper::clearOption (CURLoption option)
{
    if (handle == nullptr || ! check (curl_easy_setopt (handle, option, nullptr)))
        return false;
    lists.erase (option);
    return true;
}

bool cURLWrapper::setSocketCallbacks (curl_opensocket_callback open, curl_closesocket_callback close, void* data)
{
    return handle != nullptr && check (curl_easy_setopt (handle, CURLOPT_OPENSOCKETFUNCTION, open))
           && check (curl_easy_setopt (handle, CURLOPT_OPENSOCKETDATA, data))
           && check (curl_easy_setopt (handle, CURLOPT_CLOSESOCKETFUNCTION, close))
           && check (curl_easy_setopt (handle, CURLOPT_CLOSESOCKETDATA, data));
}

bool cURLWrapper::getInfo (CURLINFO info, long& value)
{
    return handle != nullptr && check (curl_easy_getinfo (handle, info, &value));
}

bool cURLWrapper::getInfo (CURLINFO info, juce::int64& value)
{
    curl_off_t number = 0;
    if (handle == nullptr || ! check (curl_easy_getinfo (handle, info, &number)))
        return false;
    value = (juce::int64) number;
    return true;
}

juce::String cURLWrapper::getErrorDetail() const { return juce::String::fromUTF8 (errorDetail).trim(); }

void cURLWrapper::addUrlListener (cURLListener* listener)
{
    const juce::ScopedLock lock (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void cURLWrapper::removeUrlListener (cURLListener* listener)
{
    const juce::ScopedLock lock (listenerLock);
    listeners.removeFirstMatchingValue (listener);
}

bool cURLWrapper::startTransfer()
{
    if (synchronous)
        run();
    else if (! isThreadRunning())
        startThread();
    return true;
}

juce::String cURLWrapper::getErrorString() const { return errorString; }

//==================================================================================================
juce::Array<cURLListener*> cURLWrapper::snapshotListeners() const
{
    const juce::ScopedLock lock (listenerLock);
    return listeners;
}

cURLListener* cURLWrapper::firstListener() const
{
    for (auto* listener : snapshotListeners())
        if (listener != nullptr)
            return listener;
    return nullptr;
}

void cURLWrapper::notifyAll (const std::function<void (cURLListener&)>& call)
{
    for (auto* listener : snapshotListeners())
        if (listener != nullptr)
            call (*listener);
}

void cURLWrapper::run()
{
    if (handle == nullptr)
    {
        errorString = "CURL not initialized";
        lastResult = CURLE_FAILED_INIT;
        notifyAll ([] (cURLListener& listener) { listener.transferEnd (true); });
        return;
    }

    notifyAll ([] (cURLListener& listener) { listener.transferStart(); });

    errorDetail[0] = 0;
    const auto result = perform();
    lastResult = result;
    if (result != CURLE_OK)
        errorString = curl_easy_strerror (result);

    notifyAll ([result] (cURLListener& listener) { listener.transferEnd (result != CURLE_OK); });
}

// The transfer runs in a loop of our own: libcurl 7.88's easy interface may sleep a whole second
// (its longest wait) when an FTP server's passive-mode reply arrives with the command's own step
// and the data connection is not yet among the sockets it watches. This loop never sleeps longer
// than a few milliseconds without asking libcurl to go on.
CURLcode cURLWrapper::perform()
{
    constexpr long longestWaitMs = 5;

    if (curl_multi_add_handle (multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;

    auto result = CURLE_OK;
    for (int running = 1; running != 0;)
    {
        if (curl_multi_perform (multi, &running) != CURLM_OK)
        {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0)
            break;

        long timeout = -1;
        curl_multi_timeout (multi, &timeout);
        curl_multi_poll (multi, nullptr, 0, (int) (timeout < 0 ? longestWaitMs : juce::jmin (timeout, longestWaitMs)),
                         nullptr);
    }

    int queued = 0;
    while (auto* message = curl_multi_info_read (multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;

    curl_multi_remove_handle (multi, handle);
    return result;
}

//==================================================================================================
int cURLWrapper::progressCallback (void* pointer, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                   curl_off_t ulnow)
{
    auto* client = clientFrom (pointer);
    if (client == nullptr || client->threadShouldExit())
        return -1;

    auto* listener = client->firstListener();
    if (listener == nullptr)
        return -1;

    return listener->progress (client, (double) dltotal, (double) dlnow, (double) ultotal, (double) ulnow);
}

size_t cURLWrapper::writeCallback (char* data, size_t size, size_t nmemb, void* pointer)
{
    auto* client = clientFrom (pointer);
    auto* listener = client != nullptr ? client->firstListener() : nullptr;
    return listener != nullptr ? listener->write (data, size, nmemb, client) : 0;
}

size_t cURLWrapper::readCallback (char* buffer, size_t size, size_t nmemb, void* pointer)
{
    auto* client = clientFrom (pointer);
    if (client != nullptr && client->threadShouldExit())
        return (size_t) -1; // more than was asked for: libcurl ends the transfer with a read error

    auto* listener = client != nullptr ? client->firstListener() : nullptr;
    return listener != nullptr ? listener->read (buffer, size, nmemb, client) : 0;
}

size_t cURLWrapper::headerCallback (char* data, size_t size, size_t nmemb, void* pointer)
{
    auto* client = clientFrom (pointer);
    auto* listener = client != nullptr ? client->firstListener() : nullptr;
    return listener != nullptr ? listener->header (data, size, nmemb, client) : 0;
}

int cURLWrapper::seekCallback (void* pointer, curl_off_t offset, int origin)
{
    // A resumed upload starts at the size the server already holds.
    auto* client = clientFrom (pointer);
    if (client == nullptr || client->uploadStream == nullptr || origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;

    return client->uploadStream->setPosition ((juce::int64) offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}
