#pragma once

#include <juce_core/juce_core.h>

// Where the command line writes: results and data on standard output, messages and progress on
// standard error; with --json every line of standard output is one JSON object and standard
// error stays silent. Safe to call from a job's thread.
class Console
{
public:
    enum class Mode
    {
        terminal, // a progress bar redrawn in place
        plain, // a line for every status and every tenth of the way
        json // NDJSON events on standard output
    };

    enum class Level
    {
        error,
        warning,
        information
    };

    Console (Mode mode, bool quiet);

    Mode getMode() const { return mode; }
    bool isJson() const { return mode == Mode::json; }
    bool isQuiet() const { return quiet; }

    // What the command was asked for (a listing, a report): standard output, whatever --quiet says;
    // nothing with --json, whose result event carries it.
    void product (const juce::String& text);

    // A message of the program with the window's text: "error: TEXT" and "warning: TEXT" on
    // standard error, information on standard output unless quiet; a message event with --json.
    void message (Level level, const juce::String& title, const juce::String& text);

    // A question and how it was answered (already printed where it was asked).
    void question (const juce::String& text, bool answer);

    // One JSON object as a line of standard output.
    void event (const juce::String& kind, juce::DynamicObject::Ptr fields);

    // The terminal's progress line, redrawn in place; finishProgress ends it.
    void drawProgress (const juce::String& line);
    void finishProgress();

    // A line on standard error.
    void errorLine (const juce::String& line);

    // A text of the program's windows as lines: its line breaks kept, each following line
    // indented by two spaces under the first.
    static juce::String indented (const juce::String& prefix, const juce::String& text);
    // A text of the program's windows on one line: its line breaks become spaces.
    static juce::String oneLine (const juce::String& text);
    static juce::String levelName (Level level);

private:
    void write (FILE* stream, const juce::String& text);
    void clearProgress();

    const Mode mode;
    const bool quiet;
    juce::CriticalSection lock;
    int progressWidth = 0; // characters of the progress line on screen
};
