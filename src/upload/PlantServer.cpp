#include "upload/PlantServer.h"

#include "app/Branding.h"
#include "app/StoredSettings.h"

juce::String PlantServer::serverName() const { return isConfigured() ? host : juce::String (Branding::plantFtpHost); }

juce::String PlantServer::fileAddress (const juce::String& folder, const juce::String& name) const
{
    auto elements = juce::StringArray::fromTokens (baseFolder, "/", {});
    elements.add (folder);
    elements.add (name);
    elements.removeEmptyStrings();

    auto address = serverAddress().dropLastCharacters (1);
    for (const auto& element : elements)
        address << "/" << juce::URL::addEscapeChars (element, false);
    return address;
}

juce::String PlantServer::serverAddress() const { return "ftp://" + host + ":" + juce::String (port) + "/"; }

PlantServer PlantServer::fromSettings()
{
    auto& stored = *StoredSettings::getInstance();
    stored.reload();
    const auto& settings = stored.getProps();
    const auto number = [&] (const char* key, int fallback, int minimum)
    { return juce::jmax (minimum, settings.getValue (key, juce::String (fallback)).getIntValue()); };

    PlantServer server;
    server.host = settings.getValue ("ftphost").trim();
    server.port = number ("ftpport", 21, 1);
    server.user = settings.getValue ("ftpuser");
    server.password = settings.getValue ("ftppassword");
    server.baseFolder = settings.getValue ("ftpfolder").trim();
    server.explicitTLS = settings.getValue ("ftpsecurity", "tls").trim().toLowerCase() != "none";
    server.caFile = settings.getValue ("ftpcafile").trim();
    server.remoteActivityUrl = settings.getValue ("remoteactivityurl", Branding::remoteActivityUrl).trim();
    server.resumeAttempts = number ("ftpresumeattempts", 5, 0);
    server.stallSeconds = number ("ftpstalltimeout", 60, 1);
    server.requestTimeoutSeconds = number ("remoteactivitytimeout", 600, 1);
    server.readBack = settings.getValue ("ftpverify", "size").trim().equalsIgnoreCase ("readback");
    return server;
}
