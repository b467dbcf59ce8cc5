#pragma once

#include "cli/Console.h"
#include "cli/TerminalInteraction.h"
#include "editor/PreflightReport.h"

#include <optional>
#include <string>
#include <vector>

// What every command is given: its options as parsed, where it writes and who answers for the user.
struct CommandOptions
{
    bool json = false, quiet = false, plain = false, yes = false, no = false;
    bool strict = false; // check: warnings fail too
    bool zip = false; // approval-page: a .zip of the page's folder beside it
    std::string drive; // burn, copy: image:FOLDER, image:SHEET.cue (copy) or a drive's number
    int speed = 0; // burn: KB/s, else the drive's fastest
    bool paced = false; // burn: the image recorder writes at a real drive's speed
    bool save = false; // burn: the project file records the test CD
    std::string master, output; // the master named and where a product goes
    std::vector<std::string> assignments; // set: FIELD=VALUE each

    // deliver: the job, and the plant's server on top of the settings
    struct Delivery
    {
        std::string job, email, server, user, passwordFile, password, folder, security, caFile, notifyUrl;
        int port = 0;
        bool agree = false, noNotify = false;
    } delivery;
};

namespace ExitCode
{
constexpr int done = 0, failed = 1, usage = 2, interrupted = 130;
}

// A command's end: its exit code and the data its result event carries.
struct CommandResult
{
    int exitCode = ExitCode::done;
    juce::DynamicObject::Ptr data { new juce::DynamicObject() };
};

inline CommandResult failedWith (int exitCode = ExitCode::failed)
{
    CommandResult result;
    result.exitCode = exitCode;
    return result;
}

struct CommandContext
{
    const CommandOptions& options;
    Console& console;
    TerminalInteraction& ui;
};

class MasterInput;

// A folder of its own in the temporary folder, for a master written on the way; removed with
// everything in it. The user is told when it cannot be made.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder() { folder.deleteRecursively(); }

    bool isReady() const { return ready; }
    const juce::File& get() const { return folder; }

private:
    const juce::File folder;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

// The folder a command writes its product into, given as its output: made when it is new, and
// removed again at the end unless the product was kept.
class OutputFolder
{
public:
    explicit OutputFolder (const CommandContext& context);
    ~OutputFolder();

    bool isReady() const { return ready; }
    const juce::File& get() const { return folder; }
    void keep() { kept = true; }

private:
    const juce::File folder;
    const bool madeHere;
    bool ready = true, kept = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFolder)
};

namespace Commands
{
// The master the options name, when it is of a kind the command takes; otherwise none, after a
// usage error.
std::optional<juce::File> masterPath (const CommandContext& context, bool projectAllowed, bool imageAllowed);

// The master the options name, opened; a usage error when the path is of a kind the command does
// not take, a failure when it cannot be read. The master is only set when the result is done.
CommandResult openMaster (const CommandContext& context, MasterInput& master, bool projectAllowed, bool imageAllowed);

CommandResult info (const CommandContext& context);
CommandResult check (const CommandContext& context);
CommandResult exportImage (const CommandContext& context);
CommandResult verify (const CommandContext& context);
CommandResult pqSheet (const CommandContext& context);
CommandResult cueWav (const CommandContext& context);
CommandResult preflight (const CommandContext& context);
CommandResult deliver (const CommandContext& context);
CommandResult burn (const CommandContext& context);
CommandResult approvalPage (const CommandContext& context);
CommandResult drives (const CommandContext& context);
CommandResult copy (const CommandContext& context);
CommandResult set (const CommandContext& context);
CommandResult editAgain (const CommandContext& context);

// Whether a studio's image may be burned or sent: not when a file differs from its checksum.
bool studioImageMayGo (const CommandContext& context, const juce::File& image);

// The preflight of a master, its audio measured first; nothing when the user stopped it.
std::optional<PreflightReport> preflightOf (const CommandContext& context, const MasterInput& master);
} // namespace Commands
