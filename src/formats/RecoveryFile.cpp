#include "formats/RecoveryFile.h"

#include "app/StoredSettings.h"
#include "formats/SafeFileWrite.h"

namespace
{
const char* const projectFileAttribute = "recoveredProjectFile";
}

RecoveryFile::RecoveryFile (const juce::File& location) : juce::Thread ("project recovery"), file (location)
{
    startThread (juce::Thread::Priority::low);
}

RecoveryFile::~RecoveryFile()
{
    signalThreadShouldExit();
    notify();
    stopThread (10000);
}

juce::File RecoveryFile::defaultLocation()
{
    return StoredSettings::getInstance()->getProps().getFile().getSiblingFile ("Recovered project.tavlo");
}

void RecoveryFile::write (std::unique_ptr<CDItem> snapshot, const ProjectState& state, const juce::File& projectFile)
{
    {
        const juce::ScopedLock scoped (pendingLock);
        pending = std::make_unique<Pending> (Pending { std::move (snapshot), state, projectFile });
        removed = false;
    }
    notify();
}

void RecoveryFile::remove()
{
    const juce::ScopedLock writing (writeLock);
    const juce::ScopedLock scoped (pendingLock);
    pending.reset();
    removed = true;
    file.deleteFile();
}

juce::File RecoveryFile::projectFileOf (const juce::File& recoveryFile)
{
    const auto xml = ProjectFile::parse (recoveryFile);
    const auto path = xml != nullptr ? xml->getStringAttribute (projectFileAttribute) : juce::String();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void RecoveryFile::run()
{
    for (;;)
    {
        std::unique_ptr<Pending> job;
        {
            const juce::ScopedLock scoped (pendingLock);
            job = std::move (pending);
        }

        if (job == nullptr)
        {
            if (threadShouldExit())
                return;
            wait (-1);
            continue;
        }

        const juce::ScopedLock writing (writeLock);
        if (! removed)
            writeNow (*job);
    }
}

void RecoveryFile::writeNow (const Pending& job)
{
    auto xml = ProjectFile::toXml (*job.disc, job.state, file.getParentDirectory());
    if (job.projectFile != juce::File())
        xml->setAttribute (projectFileAttribute, job.projectFile.getFullPathName());

    // A failed write leaves the previous copy; the next edit tries again.
    const auto text = xml->toString();
    file.getParentDirectory().createDirectory();
    writeFileSafely (file, { text.toRawUTF8(), text.getNumBytesAsUTF8() });
}
