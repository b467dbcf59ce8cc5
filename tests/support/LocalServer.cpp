#include "support/LocalServer.h"

#include "app/StoredSettings.h"

bool LocalServer::start (const juce::String& script, const juce::StringArray& arguments)
{
    const auto portFile = scratch.get().getChildFile ("port");
    juce::StringArray command { "/usr/bin/python3", scriptsFolder().getChildFile (script).getFullPathName(),
                                "--port-file", portFile.getFullPathName() };
    command.addArray (arguments);

    // No output wanted: it goes nowhere, so the server can never block on a full pipe.
    if (! process.start (command, 0))
        return false;

    for (int waited = 0; waited < 15000 && port == 0 && process.isRunning(); waited += 20)
    {
        juce::Thread::sleep (20);
        if (portFile.existsAsFile())
            port = portFile.loadFileAsString().getIntValue();
    }
    return port > 0;
}

LocalServer::~LocalServer()
{
    if (process.isRunning())
        process.kill();
    process.waitForProcessToFinish (5000);
}

juce::File LocalServer::scriptsFolder() { return juce::File (TAVLO_TEST_SERVERS_FOLDER); }

//==================================================================================================
LocalFTPServer::LocalFTPServer (const juce::StringArray& options, bool tls, FTPServerKind kind)
{
    root().createDirectory();
    juce::StringArray arguments { "--root", root().getFullPathName() };
    if (tls)
    {
        certificate().getParentDirectory().createDirectory();
        arguments.addArray ({ "--tls-folder", certificate().getParentDirectory().getFullPathName() });
    }
    arguments.addArray (options);
    start (kind == FTPServerKind::proftpd ? "proftpd_server.py" : "ftp_server.py", arguments);
}

//==================================================================================================
LocalFTPRelay::LocalFTPRelay (int serverPort, const juce::StringArray& faults)
{
    juce::StringArray arguments { "--target", juce::String (serverPort), "--log",
                                  folder().getChildFile ("commands.log").getFullPathName() };
    arguments.addArray (faults);
    start ("ftp_relay.py", arguments);
}

juce::StringArray LocalFTPRelay::commands() const
{
    juce::StringArray lines;
    lines.addLines (folder().getChildFile ("commands.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

//==================================================================================================
bool writePlantSettings (const juce::File& home, const LocalFTPServer& ftp, const LocalServer& service)
{
    juce::PropertiesFile settings (home.getChildFile ("Orvane_Inc._(Demo)_Tavlo").getChildFile ("Orvane_Inc.settings"),
                                   StoredSettings::getOptions());
    settings.setValue ("ftphost", "127.0.0.1");
    settings.setValue ("ftpport", ftp.getPort());
    settings.setValue ("ftpuser", "plant");
    settings.setValue ("ftppassword", "secret");
    settings.setValue ("ftpsecurity", "none");
    settings.setValue ("remoteactivityurl", "http://" + service.address() + "/startremoteactivity.php");
    return settings.save();
}
