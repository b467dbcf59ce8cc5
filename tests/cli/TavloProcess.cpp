/*
 * Starts the command-line program as a child process with posix_spawn. Its environment has HOME
 * set to the given folder and TMPDIR set to a tmp folder inside it; standard input comes from
 * /dev/null, and standard output and error go to tavlo.out and tavlo.err in the same folder. start
 * must be called before signal or wait do anything. wait polls until the child ends, kills it with
 * SIGKILL if the time runs out, and then reads both files back. run does start and wait in one
 * call.
 */
#include "cli/TavloProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

TavloProcess::TavloProcess (const juce::StringArray& args, const juce::File& homeFolder)
    : arguments (args), home (homeFolder), outFile (homeFolder.getChildFile ("tavlo.out")),
      errFile (homeFolder.getChildFile ("tavlo.err"))
{
}

TavloProcess::~TavloProcess()
{
    // A zero timeout puts the deadline at once, so a child that is still running is killed with
    // SIGKILL and reaped rather than left behind.
    if (child > 0)
        wait (0);
}

bool TavloProcess::start()
{
    const auto temporary = home.getChildFile ("tmp");
    // If the temporary folder cannot be made, nothing is spawned and start returns false.
    if (! temporary.createDirectory().wasOk())
        return false;

    // Everything of this process's environment but the two folders.
    juce::StringArray environment;
    // Both variables are dropped before the new values are added, so the child sees only one HOME
    // and one TMPDIR.
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (! juce::String (*variable).startsWith ("HOME=") && ! juce::String (*variable).startsWith ("TMPDIR="))
            environment.add (*variable);
    environment.add ("HOME=" + home.getFullPathName());
    environment.add ("TMPDIR=" + temporary.getFullPathName());

    juce::StringArray commandLine { TAVLO_CLI_PATH };
    commandLine.addArray (arguments);

    // Each pointer points into a string held by commandLine or environment, so both arrays must
    // outlive the posix_spawn call. The closing nullptr ends each list as posix_spawn requires.
    const auto pointers = [] (const juce::StringArray& strings)
    {
        std::vector<char*> list;
        for (const auto& s : strings)
            list.push_back (const_cast<char*> (s.toRawUTF8()));
        list.push_back (nullptr);
        return list;
    };
    auto argv = pointers (commandLine);
    auto envp = pointers (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC empties the files left by an earlier run in the same home, so wait reads only this
    // run's output.
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    // Setting child to -1 makes signal, wait and the destructor do nothing after a failed spawn.
    if (spawned != 0)
        child = -1;
    return spawned == 0;
}

void TavloProcess::signal (int number)
{
    if (child > 0)
        kill (child, number);
}

TavloProcess::Outcome TavloProcess::wait (int timeoutMs)
{
    Outcome outcome;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;
    while (child > 0)
    {
        if (waitpid (child, &status, WNOHANG) == child)
        {
            // A normal exit gives its own status. A child ended by a signal gives 128 plus the
            // signal's number, so SIGINT (2) gives 130.
            outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            child = -1;
        }
        else if (juce::Time::getMillisecondCounter() > deadline)
        {
            // After the kill, outcome.exitCode stays -1. The blocking waitpid reaps the killed
            // child so it leaves no zombie.
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            child = -1;
        }
        else
            juce::Thread::sleep (10);
    }
    // The files are read only after the child has ended, so they hold everything it wrote, even
    // when it was killed.
    outcome.out = outFile.loadFileAsString();
    outcome.err = errFile.loadFileAsString();
    return outcome;
}

// Reads tavlo.err while the child may still be running, for example to see how far it got before a
// signal is sent.
juce::String TavloProcess::errorsSoFar() const { return errFile.loadFileAsString(); }

TavloProcess::Outcome TavloProcess::run (const juce::StringArray& arguments, const juce::File& home, int timeoutMs)
{
    TavloProcess process (arguments, home);
    // If start fails, run returns the default Outcome: exit code -1 and empty out and err.
    if (! process.start())
        return {};
    return process.wait (timeoutMs);
}
