/*
 * Turns job statuses and progress snapshots into output for the console's mode. status() is
 * reached from the job's thread and from the driver, so it holds statusLock while it compares
 * against lastStatus. lastShown and lastStep throttle progress: by time on a terminal, by tenths
 * in plain output, and by hundredths and time in JSON. finish() ends the terminal's redrawn line.
 */
#include "cli/ProgressOutput.h"

#include "cli/Terminal.h"

namespace
{
constexpr double redrawMilliseconds = 100.0; // ten times a second at most
constexpr int barWidth = 20;

// A negative figure means the time is unknown; it gives an empty text, which callers leave out.
juce::String timeLeft (double seconds)
{
    return seconds < 0.0 ? juce::String() : Job::formatTime (juce::RelativeTime (seconds)) + " left";
}
} // namespace

ProgressOutput::ProgressOutput (Console& out, const juce::String& commandName, const juce::String& lineTitle)
    : console (out), name (commandName), title (lineTitle)
{
}

void ProgressOutput::statusChanged (Job&, const juce::String& text) { status (text); }

void ProgressOutput::status (const juce::String& statusText)
{
    const auto text = Console::oneLine (statusText);
    const juce::ScopedLock sl (statusLock);
    // Empty and repeated statuses are dropped. A terminal gets no status lines here, because its
    // progress line carries the status.
    if (console.isQuiet() || text.isEmpty() || text == lastStatus)
        return;
    lastStatus = text;

    // Plain statuses go to the error stream, as the progress lines do.
    if (console.getMode() == Console::Mode::plain)
        console.errorLine (name + ": " + text);
    else if (console.isJson())
    {
        auto fields = juce::DynamicObject::Ptr (new juce::DynamicObject());
        fields->setProperty ("job", name);
        fields->setProperty ("text", text);
        console.event ("status", fields);
    }
}

void ProgressOutput::show (const Job::Snapshot& snapshot)
{
    if (console.isQuiet())
        return;
    status (snapshot.status);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto fraction = juce::jlimit (0.0, 1.0, snapshot.progress);
    switch (console.getMode())
    {
        case Console::Mode::terminal:
            if (now - lastShown >= redrawMilliseconds)
            {
                lastShown = now;
                console.drawProgress (terminalLine (title, snapshot, Terminal::width()));
            }
            break;

        case Console::Mode::plain:
            // A line for every tenth of the way made: none at its start, which the status announces.
            if (const auto step = (int) (fraction * 10.0); step > lastStep && step > 0 && snapshot.progress >= 0.0)
            {
                lastStep = step;
                console.errorLine (name + ": " + plainProgress (snapshot));
            }
            break;

        case Console::Mode::json:
            // Both a new hundredth and 100 ms since the last event are needed. A step dropped for
            // time is made up by the next snapshot, which reports the fraction then.
            if (const auto step = (int) (fraction * 100.0);
                step > lastStep && snapshot.progress >= 0.0 && now - lastShown >= redrawMilliseconds)
            {
                lastStep = step;
                lastShown = now;
                auto fields = juce::DynamicObject::Ptr (new juce::DynamicObject());
                fields->setProperty ("job", name);
                fields->setProperty ("fraction", fraction);
                fields->setProperty ("elapsed", snapshot.elapsed.inSeconds());
                fields->setProperty (
                    "remaining", snapshot.remainingSeconds < 0.0 ? juce::var() : juce::var (snapshot.remainingSeconds));
                console.event ("progress", fields);
            }
            break;
    }
}

void ProgressOutput::finish()
{
    if (console.getMode() == Console::Mode::terminal && ! console.isQuiet())
        console.finishProgress();
}

juce::String ProgressOutput::terminalLine (const juce::String& lineTitle, const Job::Snapshot& snapshot, int columns)
{
    const auto known = snapshot.progress >= 0.0;
    const auto fraction = juce::jlimit (0.0, 1.0, snapshot.progress);
    // With 0.52, round(10.4) gives 10 "#" and 10 "-". An unknown progress gives a bar of 20 spaces
    // and no percent.
    const auto filled = known ? juce::roundToInt (fraction * barWidth) : 0;
    auto line = lineTitle + "  [" + juce::String::repeatedString ("#", filled)
                + juce::String::repeatedString (known ? "-" : " ", barWidth - filled) + "]";
    if (known)
        line << juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 4) << "%";
    if (snapshot.status.isNotEmpty())
        line << "  " << Console::oneLine (snapshot.status);
    if (const auto left = timeLeft (snapshot.remainingSeconds); left.isNotEmpty())
        line << "  " << left;
    // Cut to one column fewer than the width, but never to less than one character.
    return line.substring (0, juce::jmax (1, columns - 1));
}

juce::String ProgressOutput::plainProgress (const Job::Snapshot& snapshot)
{
    // Truncated, not rounded: 0.999 gives "99%".
    auto text = juce::String ((int) (juce::jlimit (0.0, 1.0, snapshot.progress) * 100.0)) + "%";
    if (const auto left = timeLeft (snapshot.remainingSeconds); left.isNotEmpty())
        text << " (" << left << ")";
    return text;
}
