#include "support/DeliveryFixture.h"

using namespace DiscFixtures;

namespace
{
const juce::StringArray controlFiles { "DDPID", "DDPMS", "PQDESCR" };
}

void DeliveryFixture::SetUp()
{
    setIntakeDefaults (150, 10);
    master = makeMaster ("master", true);
    ui.clear();
}

juce::File DeliveryFixture::makeMaster (const juce::String& name, bool withCdText)
{
    CDItem disc;
    addFiles (disc, { makeWav (sources.get(), name + "a.wav", 44100 * 25, 1),
                      makeWav (sources.get(), name + "b.wav", 44100 * 24 + 7, 2) });
    if (withCdText)
    {
        disc.title = "Album";
        disc.items[1]->title = "Song";
    }
    const auto folder = sources / name;
    folder.createDirectory();
    EXPECT_TRUE (disc.exportDDP (folder.getFullPathName(), true, cipher.get()));
    return folder;
}

void DeliveryFixture::useServer (int port, bool tls)
{
    settings.set ("ftphost", "127.0.0.1")
        .set ("ftpport", port)
        .set ("ftpuser", "plant")
        .set ("ftppassword", "secret")
        .set ("ftpsecurity", tls ? "tls" : "none")
        .set ("ftpstalltimeout", 2)
        .set ("ftpresumeattempts", 2);
}

void DeliveryFixture::useServer (const LocalFTPServer& server, bool tls)
{
    ASSERT_TRUE (server.isUp());
    useServer (server.getPort(), tls);
    if (tls)
        settings.set ("ftpcafile", server.certificate().getFullPathName());
}

juce::MemoryBlock DeliveryFixture::plainFile (const juce::File& from, const juce::String& name) const
{
    if (controlFiles.contains (name))
        return decipherFile (from.getChildFile (name), *cipher);
    juce::MemoryBlock data;
    from.getChildFile (name).loadFileAsData (data);
    return data;
}

void DeliveryFixture::expectDelivered (const juce::File& folder) const
{
    EXPECT_EQ (filesIn (folder), masterFiles());
    for (const auto& name : masterFiles())
    {
        juce::MemoryBlock received;
        folder.getChildFile (name).loadFileAsData (received);
        EXPECT_TRUE (received == plainFile (name)) << name;
    }
    juce::String output;
    EXPECT_TRUE (checksumsPass (folder, &output)) << output;
}

bool DeliveryFixture::checksumsPass (const juce::File& folder, juce::String* output)
{
    return TestHelpers::runTool (
               { "sh", "-c", "cd \"$1\" && md5sum -c MD5-Checksum.md5", "sh", folder.getFullPathName() }, output)
           == 0;
}

juce::StringArray DeliveryFixture::filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());
    names.sortNatural();
    return names;
}
