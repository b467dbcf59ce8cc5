#pragma once

// What a transfer of a cURLWrapper reports, called on the client's "cURL thread". Each call gets
// the client as `client`; byte counts offered are size x nmemb.
class cURLListener
{
public:
    virtual void transferStart() = 0;
    virtual void transferEnd (bool error) = 0;

    // Anything but 0 aborts the transfer.
    virtual int progress (void* client, double dltotal, double dlnow, double ultotal, double ulnow) = 0;

    // Body bytes received: the number taken; any other number aborts.
    virtual unsigned long write (void* data, unsigned long size, unsigned long nmemb, void* client) = 0;

    // Bytes wanted for an upload: the number placed in buffer; 0 ends the upload, 0x10000000 aborts.
    virtual unsigned long read (void* buffer, unsigned long size, unsigned long nmemb, void* client) = 0;

    // One received header line (for FTP: one line of the server's reply): the number taken.
    virtual unsigned long header (void* data, unsigned long size, unsigned long nmemb, void* client) = 0;

protected:
    // Listeners are never deleted through this interface.
    ~cURLListener() = default;
};
