#pragma once

#include "support/TestHelpers.h"

// A server of the tests' own on 127.0.0.1, run by Debian's python from tests/support/servers. It
// binds port 0 and names its port in a file, which start() waits for (bounded); the destructor
// kills it.
class LocalServer
{
public:
    LocalServer() = default;
    ~LocalServer();

    // script: "ftp_server.py" or "http_server.py"; arguments follow its options. True once the
    // server listens.
    bool start (const juce::String& script, const juce::StringArray& arguments);

    bool isUp() const { return port > 0; }
    bool isRunning() const { return process.isRunning(); }
    int getPort() const { return port; }
    juce::String address() const { return "127.0.0.1:" + juce::String (port); }

    // A folder for the server's files, removed with it.
    const juce::File& folder() const { return scratch.get(); }

    static juce::File scriptsFolder();

private:
    TestHelpers::TempFolder scratch;
    juce::ChildProcess process;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (LocalServer)
};

// The FTP servers the tests run: the tests' own (pyftpdlib, with faults and features to switch on)
// and ProFTPD (Debian's, with its own hash commands and quotas).
enum class FTPServerKind
{
    pyftpdlib,
    proftpd
};

// An FTP server with one user ("plant", "secret") whose root is folder()/root.
class LocalFTPServer : public LocalServer
{
public:
    // Options of ftp_server.py or proftpd_server.py besides its folders; tls: explicit TLS with a
    // certificate of its own.
    explicit LocalFTPServer (const juce::StringArray& options = {}, bool tls = false,
                             FTPServerKind kind = FTPServerKind::pyftpdlib);

    juce::File root() const { return folder().getChildFile ("root"); }
    // The certificate a TLS server made for 127.0.0.1.
    juce::File certificate() const { return folder().getChildFile ("tls/cert.pem"); }
};

// A relay in front of an FTP server's control connection that breaks the link where a test asks
// (ftp_relay.py) and logs the commands that pass.
class LocalFTPRelay : public LocalServer
{
public:
    LocalFTPRelay (int serverPort, const juce::StringArray& faults);

    // The commands the client sent, in order.
    juce::StringArray commands() const;
};

// Writes the settings file that a program run with this home reads, as a plant's installer does:
// the FTP server on 127.0.0.1 (user "plant", no TLS) and the plant's web service. True once saved.
bool writePlantSettings (const juce::File& home, const LocalFTPServer& ftp, const LocalServer& service);
