#pragma once

#include <juce_core/juce_core.h>

// Where the master goes: the plant's FTP server and its web service, as the plant configures them
// in the settings file. Without a host the build delivers nothing and runs its timed stage.
struct PlantServer
{
    juce::String host;
    int port = 21;
    juce::String user, password;
    juce::String baseFolder; // remote folder that holds one folder per job
    bool explicitTLS = true; // "tls": AUTH TLS on the control and data connections
    juce::String caFile; // PEM certificates to trust besides the system's; empty for none
    juce::String remoteActivityUrl;
    int resumeAttempts = 5; // resumes per file after a dropped connection or a stall
    int stallSeconds = 60; // no progress for this long counts as a dropped connection
    int requestTimeoutSeconds = 600;
    bool readBack = false; // "readback": without a hash command, every file is read back and compared

    bool isConfigured() const { return host.isNotEmpty(); }

    // The name the plant's web service is told: the configured host, else the plant's own name.
    juce::String serverName() const;

    // "ftp://host:port/base/folder/name", each path element escaped.
    juce::String fileAddress (const juce::String& folder, const juce::String& name) const;
    // "ftp://host:port/": the login's own folder.
    juce::String serverAddress() const;

    // From the settings as they are on disk now: a plant's installer may change them while the
    // program runs.
    static PlantServer fromSettings();
};
