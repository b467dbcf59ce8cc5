#pragma once

#include "formats/DDPCipher.h"
#include "upload/MasterUpload.h"

#include "support/DiscFixtures.h"
#include "support/LocalServer.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

// A master as step 3 finds it, exported by the program's own DDP writer with the run's cipher, and
// the plant's FTP servers on 127.0.0.1 to deliver it to.
class DeliveryFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // Two tracks of about 25 seconds, with CD-Text or without.
    juce::File makeMaster (const juce::String& name, bool withCdText);

    // Points the settings at a server's port: its user, no TLS unless asked, two-second stalls, two
    // resumes.
    void useServer (int port, bool tls = false);
    void useServer (const LocalFTPServer& server, bool tls = false);

    // The plain files of a master (control files deciphered), as the plant must receive them.
    juce::StringArray masterFiles() const { return filesIn (master); }
    juce::MemoryBlock plainFile (const juce::String& name) const { return plainFile (master, name); }
    juce::MemoryBlock plainFile (const juce::File& from, const juce::String& name) const;

    // The folder holds exactly the plain set, byte for byte, and md5sum -c passes there.
    void expectDelivered (const juce::File& folder) const;

    // Whether md5sum -c passes in the folder.
    static bool checksumsPass (const juce::File& folder, juce::String* output = nullptr);

    // Names of the files in a folder, sorted.
    static juce::StringArray filesIn (const juce::File& folder);

    TestHelpers::TempFolder sources;
    juce::File master;
    ScriptedUserInteraction ui;
    ScopedSettings settings;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    MasterUpload upload { *cipher };
};
