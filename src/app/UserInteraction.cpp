#include "app/UserInteraction.h"

#include "app/Job.h"
#include "app/StoredSettings.h"

#include <atomic>

namespace
{
std::atomic<UserInteraction*> currentInteraction { nullptr };

const char* const lastFolderKey = "lastfolder";

juce::File lastFolder()
{
    const juce::File folder (StoredSettings::getInstance()->getProps().getValue (lastFolderKey));
    return folder.isDirectory() ? folder : juce::File();
}

void rememberFolder (const juce::File& folder)
{
    if (folder != juce::File())
        StoredSettings::getInstance()->getProps().setValue (lastFolderKey, folder.getFullPathName());
}

FileChooserRequest startingInLastFolder (FileChooserRequest request)
{
    if (request.initialLocation == juce::File())
        request.initialLocation = lastFolder();
    return request;
}
} // namespace

juce::Array<juce::File> UserInteraction::chooseFilesToOpen (const FileChooserRequest& request)
{
    const auto files = runOpenChooser (startingInLastFolder (request));
    if (! files.isEmpty())
        rememberFolder (files.getFirst().getParentDirectory());
    return files;
}

juce::File UserInteraction::chooseFileToSave (const FileChooserRequest& request)
{
    const auto file = runSaveChooser (startingInLastFolder (request));
    if (file != juce::File())
        rememberFolder (file.getParentDirectory());
    return file;
}

// A folder is chosen from its parent: the next chooser starts beside it.
juce::File UserInteraction::chooseFolder (const FileChooserRequest& request)
{
    const auto folder = runFolderChooser (startingInLastFolder (request));
    if (folder != juce::File())
        rememberFolder (folder.getParentDirectory());
    return folder;
}

juce::File UserInteraction::proposedFile (const juce::String& name)
{
    const auto folder = lastFolder();
    return (folder != juce::File() ? folder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
        .getChildFile (juce::File::createLegalFileName (name));
}

void UserInteraction::showError (const juce::String& text) { showMessage (MessageIcon::warning, "Error!", text, "OK"); }

void UserInteraction::showWarning (const juce::String& text)
{
    showMessage (MessageIcon::warning, "Warning!", text, "OK");
}

bool UserInteraction::askYesNo (const juce::String& text)
{
    return askOkCancel (MessageIcon::question, {}, text, juce::translate ("Yes"), juce::translate ("No"));
}

JobResult SilentUserInteraction::runJob (Job& job, const JobWindowOptions&)
{
    job.cancel();
    job.waitUntilEnded();
    return job.getResult();
}

bool isWellFormedWebAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme();
    return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty()
           && ! url.toString (true).containsAnyOf (" \t\r\n");
}

UserInteraction* UserInteraction::installed() { return currentInteraction.load(); }

UserInteraction& UserInteraction::current()
{
    auto* interaction = installed();
    jassert (interaction != nullptr); // the application or the test installs one before use
    return *interaction;
}

void UserInteraction::setCurrent (UserInteraction* interaction) { currentInteraction = interaction; }

ScopedUserInteraction::ScopedUserInteraction (UserInteraction& interaction)
    : previous (currentInteraction.exchange (&interaction))
{
}

ScopedUserInteraction::~ScopedUserInteraction() { currentInteraction = previous; }
