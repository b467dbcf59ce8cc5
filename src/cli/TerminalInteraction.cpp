/*
 * Implements the command line's UserInteraction over a Console. Questions go through answer(),
 * which applies the ask, yes or no mode under askLock, counts repeats of each text and sets
 * refused on any no. Jobs get a ProgressOutput named by the last nameNextJob call. They are polled
 * every loopMilliseconds until they end, and an interrupt becomes a single cancel.
 */
#include "cli/TerminalInteraction.h"

#include "cli/Interrupt.h"
#include "cli/ProgressOutput.h"
#include "cli/Terminal.h"

#include <iostream>

namespace
{
// How often the progress is drawn and Ctrl+C looked for; the wait itself ends as soon as the job does.
constexpr int loopMilliseconds = 50;
// With --yes, the same text is answered yes this many times; the fourth and every later asking of
// it gets no.
constexpr int mostRepeatedYes = 3;
} // namespace

// A title starting with "Error" is an error whatever the icon; warning and question icons are
// warnings, and the rest are information.
Console::Level TerminalInteraction::levelOf (MessageIcon icon, const juce::String& title)
{
    if (title.startsWith ("Error"))
        return Console::Level::error;
    return icon == MessageIcon::warning || icon == MessageIcon::question ? Console::Level::warning
                                                                         : Console::Level::information;
}

TerminalInteraction::TerminalInteraction (Console& out, Answers given) : console (out), answers (given) {}

TerminalInteraction::~TerminalInteraction() = default;

void TerminalInteraction::nameNextJob (const juce::String& name, const juce::String& title)
{
    jobName = name;
    jobTitle = title;
}

void TerminalInteraction::showMessage (MessageIcon icon, const juce::String& title, const juce::String& text,
                                       const juce::String&)
{
    console.message (levelOf (icon, title), title, text);
}

bool TerminalInteraction::askOkCancel (MessageIcon, const juce::String&, const juce::String& text,
                                       const juce::String& okButton, const juce::String&)
{
    // A button that goes on to a chooser ("Locate...") needs an answer the command line cannot give.
    if (okButton.endsWith ("..."))
    {
        const juce::ScopedLock sl (askLock);
        // The refusal is recorded so the command fails even though no question was answered.
        refused = true;
        console.message (Console::Level::error, "Error!", text);
        return false;
    }
    return answer (text);
}

// Chooses yes or no from the answers mode, reports it through console.question, and any no sets
// refused for good. Example with --yes: the same text asked four times gives yes, yes, yes, then
// no.
bool TerminalInteraction::answer (const juce::String& text)
{
    const juce::ScopedLock sl (askLock);
    bool yes = false;
    switch (answers)
    {
        case Answers::yes:
            // A question asked again and again ("Tell Again") gets its yes a few times, never for ever.
            yes = ++timesAsked[text] <= mostRepeatedYes;
            if (! console.isJson())
                console.message (yes ? Console::Level::warning : Console::Level::error, yes ? "Warning!" : "Error!",
                                 text.trimEnd() + (yes ? " (answered yes)" : " (answered no: asked too often)"));
            break;
        case Answers::no:
            if (! console.isJson())
                console.message (Console::Level::error, "Error!", text.trimEnd() + " (answered no)");
            break;
        case Answers::ask:
            // Asks interactively only outside JSON mode and only when both input and errors are
            // terminals; otherwise the answer stays no.
            if (! console.isJson() && Terminal::isTerminal (Terminal::Stream::input)
                && Terminal::isTerminal (Terminal::Stream::errors))
                yes = askOnTerminal (text);
            else if (! console.isJson())
                console.message (Console::Level::error, "Error!",
                                 text.trimEnd() + " (answered no; give --yes to go on)");
            break;
    }
    console.question (text, yes);
    refused = refused || ! yes;
    return yes;
}

bool TerminalInteraction::askOnTerminal (const juce::String& text)
{
    console.errorLine (Console::indented ({}, text).trimEnd() + " [y/N] ");
    std::string reply;
    // End of input or a read failure counts as no.
    if (! std::getline (std::cin, reply))
        return false;
    const auto trimmed = juce::String (reply).trim().toLowerCase();
    return trimmed == "y" || trimmed == "yes";
}

AlertReply TerminalInteraction::runAlert (const AlertRequest& request)
{
    // The alerts ask for what a command takes from its options: they are cancelled.
    for (const auto& button : request.buttons)
        if (button.key == AlertButton::Key::escapeKey)
            return { button.result, {}, 0.0 };
    return {};
}

void TerminalInteraction::jobStarting (Job& job, const JobWindowOptions&)
{
    progress = std::make_unique<ProgressOutput> (console, jobName, jobTitle);
    job.setWatcher (progress.get());
}

JobResult TerminalInteraction::runJob (Job& job, const JobWindowOptions&)
{
    // runJob can be reached without jobStarting, so the progress output is made here in that case.
    if (progress == nullptr)
        jobStarting (job, {});

    bool stopAsked = false;
    while (job.isRunning())
    {
        job.waitUntilEnded (loopMilliseconds);
        // cancel is sent only once, however long the job takes to stop after the interrupt.
        if (checkInterrupt() && ! stopAsked)
        {
            stopAsked = true;
            job.cancel();
        }
        progress->show (job.getSnapshot());
    }

    progress->show (job.getSnapshot()); // where it ended
    progress->finish();
    // The watcher is cleared before progress is destroyed, so the job keeps no pointer to the
    // freed output.
    job.setWatcher (nullptr);
    progress.reset();
    return job.getResult();
}

bool TerminalInteraction::checkInterrupt()
{
    if (! Interrupt::wasRequested())
        return false;
    // "Stopping..." is printed only for the first interrupt seen, and never in JSON mode.
    if (! interrupted && ! console.isJson())
        console.errorLine ("Stopping...");
    interrupted = true;
    return true;
}
