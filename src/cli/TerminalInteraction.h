#pragma once

#include "app/UserInteraction.h"
#include "cli/Console.h"

#include <map>

// The command line's UserInteraction. Messages keep the window's texts ("error: TEXT" on standard
// error); questions are answered by --yes or --no, else asked on the terminal, else answered no,
// which refuses the command. Jobs run on their own threads while the main thread dispatches their
// messages and draws their progress; Ctrl+C asks the running job to stop as its window's Exit does.
// Alerts, choosers and dialogs have no one to answer them: they are cancelled.
class TerminalInteraction : public UserInteraction
{
public:
    enum class Answers
    {
        ask,
        yes,
        no
    };

    TerminalInteraction (Console& console, Answers answers);
    ~TerminalInteraction() override;

    // How the next job is named in the output ("export") and what its progress line says.
    void nameNextJob (const juce::String& name, const juce::String& title);

    // Whether a question was answered no: the command is refused.
    bool wasRefused() const { return refused; }
    // Whether Ctrl+C or SIGTERM stopped the work.
    bool wasInterrupted() const { return interrupted; }

    // How the program's message of that icon and title is shown.
    static Console::Level levelOf (MessageIcon icon, const juce::String& title);

    void showMessage (MessageIcon icon, const juce::String& title, const juce::String& text,
                      const juce::String& button) override;
    bool askOkCancel (MessageIcon icon, const juce::String& title, const juce::String& text,
                      const juce::String& okButton, const juce::String& cancelButton) override;
    AlertReply runAlert (const AlertRequest& request) override;
    void jobStarting (Job& job, const JobWindowOptions& options) override;
    JobResult runJob (Job& job, const JobWindowOptions& options) override;
    void runDialog (const DialogRequest&) override {}
    bool openUrl (const juce::URL&) override { return false; }

protected:
    juce::Array<juce::File> runOpenChooser (const FileChooserRequest&) override { return {}; }
    juce::File runSaveChooser (const FileChooserRequest&) override { return {}; }
    juce::File runFolderChooser (const FileChooserRequest&) override { return {}; }

private:
    bool answer (const juce::String& text);
    bool askOnTerminal (const juce::String& text);
    bool checkInterrupt();

    Console& console;
    const Answers answers;
    juce::String jobName { "job" }, jobTitle { "Working" };
    std::unique_ptr<class ProgressOutput> progress;
    bool refused = false, interrupted = false;
    std::map<juce::String, int> timesAsked;
    juce::CriticalSection askLock; // a job may ask from its own thread
};
