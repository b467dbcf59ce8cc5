#pragma once

#include "formats/ProjectFile.h"

#include <memory>

// The project as it stands, written after the edits to a file in the application's data folder,
// so that the work survives a crash or a power cut; a clean exit removes it. The writing (which
// also reads every source's length and format) runs on a thread of its own, off the message
// thread; only the newest copy handed over is written.
class RecoveryFile : private juce::Thread
{
public:
    explicit RecoveryFile (const juce::File& location);
    ~RecoveryFile() override; // a write under way is finished first

    // Beside the settings file.
    static juce::File defaultLocation();

    const juce::File& getFile() const { return file; }

    // Hands over a copy of the disc with the project's state and the project file it belongs to
    // (none for a project not saved yet).
    void write (std::unique_ptr<CDItem> snapshot, const ProjectState& state, const juce::File& projectFile);

    // Waits for a write under way and removes the file: the work was closed cleanly.
    void remove();

    // The project file that the recovered work belongs to, as the recovery file names it.
    static juce::File projectFileOf (const juce::File& recoveryFile);

private:
    struct Pending
    {
        std::unique_ptr<CDItem> disc;
        ProjectState state;
        juce::File projectFile;
    };

    void run() override;
    void writeNow (const Pending& job);

    const juce::File file;
    juce::CriticalSection pendingLock, writeLock;
    std::unique_ptr<Pending> pending;
    bool removed = false;

    JUCE_DECLARE_NON_COPYABLE (RecoveryFile)
};
