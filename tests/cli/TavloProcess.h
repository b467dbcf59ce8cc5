#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// The command line run as a script runs it: a child process with a home and a temporary folder of
// its own (HOME, TMPDIR), no input, and its standard output and error taken down in files.
class TavloProcess
{
public:
    struct Outcome
    {
        int exitCode = -1; // the signal's number plus 128 when one ended it
        juce::String out, err;
    };

    // home: the child's HOME; its TMPDIR and the output files go inside it.
    TavloProcess (const juce::StringArray& arguments, const juce::File& home);
    ~TavloProcess();

    bool start();
    // Sends the signal (SIGINT: Ctrl+C).
    void signal (int number);
    // Waits for the end; the child is killed, and the exit code is -1, when the time runs out.
    Outcome wait (int timeoutMs = 120000);
    // What the child wrote so far.
    juce::String errorsSoFar() const;

    // Runs the command line to its end.
    static Outcome run (const juce::StringArray& arguments, const juce::File& home, int timeoutMs = 120000);

private:
    const juce::StringArray arguments;
    const juce::File home, outFile, errFile;
    pid_t child = -1;
};
