#pragma once

#include "upload/ClientInformation.h"
#include "upload/DeliverJob.h"
#include "upload/DeliverySet.h"
#include "upload/NotifyJob.h"
#include "upload/PlantServer.h"

// Step 3: the binding acknowledgement, the transfer of the finished master to the plant and the
// notice to the plant's web service. With a plant server in the settings the transfer delivers the
// master's file set (a DeliverJob); without one this demo build shows its timed transfer stage.
// The notice is a NotifyJob. Each job runs behind "Transfer Progress" with Cancel, started through
// the starter (the project, which refuses jobs while the program quits). Every operation has shown
// its message when it returns false, except for work stopped for quitting, which says nothing.
class MasterUpload
{
public:
    // The cipher that the master's control files are kept in (lent, the run's own).
    explicit MasterUpload (const juce::BlowFish& runCipher, JobStarter& starter = JobStarter::direct());

    // The customer confirms that the master is final: true only for "AGREED".
    static bool acknowledge();
    // What the customer confirms.
    static juce::String acknowledgement();

    // Sends the DDP image that the export wrote into folder (its control files enciphered with the
    // run's cipher) into the remote folder, or runs the timed stage.
    bool exportFTP (const juce::File& folder, const juce::String& remoteFolder);

    // Sends any set of files that an MD5 file describes, byte for byte, deciphering the named ones.
    bool deliver (const DeliverySet& set, const juce::String& remoteFolder);

    // The same, or the timed stage when no plant server is set.
    bool deliverOrRunStage (const DeliverySet& set, const juce::String& remoteFolder);

    // Puts a text file beside the remote folder of a master (not inside it, where the checksum file
    // names every file), checking its size on the server. Nothing is sent when no plant server is set.
    bool deliverBeside (const juce::String& remoteFolder, const juce::String& name, const juce::String& text);

    // Tells the plant's web service which job was uploaded; shows its reply.
    bool startRemoteActivity (const ClientDetails& client);

    // After the master has arrived: tells the plant's web service, and while that fails, says that
    // the master is there but the plant has not been told and offers to try again (the master is
    // not sent again). True once the plant has been told.
    bool tellThePlant (const ClientDetails& client);

    // How long the timed stage takes to fill its bar.
    static constexpr int timedStageMilliseconds = 10000;

private:
    bool runTimedStage();
    // Runs the job behind the transfer window; false when it did not succeed.
    bool runInTransferWindow (Job& job);
    void showNoticeEnd (const NotifyJob& notice) const;

    const juce::BlowFish& cipher;
    JobStarter& jobStarter;
    bool masterSent = false; // the last transfer sent a master (not the timed stage)
    bool stopped = false; // the last job was refused by its starter or stopped for quitting: nothing more is said
    JUCE_DECLARE_NON_COPYABLE (MasterUpload)
};
