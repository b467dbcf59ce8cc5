/*
 * Builds the command-line parser with CLI11, parses the arguments into one shared Parsed record,
 * and then runs the chosen subcommand's function with a console and a terminal interaction made
 * from the global options. Each subcommand's callback only records its name and function into
 * Parsed. The options write straight into Parsed.options, so parsing must finish before runParsed
 * reads any of them. Help, version and parse errors end the run inside run, and parse errors
 * become ExitCode::usage. runParsed then adjusts the exit code for an interruption or a refused
 * question and, in JSON mode, emits a final result event that carries the command's data.
 */
#include "cli/CommandLine.h"

#include "app/Branding.h"
#include "cli/Command.h"
#include "cli/Terminal.h"
#include "upload/MasterUpload.h"

#include <CLI/CLI.hpp>

#include <functional>

namespace
{
using CommandFunction = std::function<CommandResult (const CommandContext&)>;

// What parsing leaves behind: the values CLI11 writes into options, and the name and function of
// the subcommand whose callback ran. function stays empty until a subcommand is parsed, and
// require_subcommand (1) in run guarantees that one is before runParsed calls it.
struct Parsed
{
    // Shared by every subcommand: each registered option and positional argument writes into a
    // field of this one struct.
    CommandOptions options;
    juce::String name;
    CommandFunction function;
};

// Registers the options on the top-level app; because run sets fallthrough, they are also accepted
// after the subcommand. --no excludes --yes, so giving both is a parse error that ends as a usage
// error, and answersOf never sees both set.
void addGlobalOptions (CLI::App& app, CommandOptions& options)
{
    app.add_flag ("--json", options.json,
                  "Machine output: one JSON object per line on standard output, the result last");
    app.add_flag ("--quiet", options.quiet, "No progress and no information; errors and products still show");
    app.add_flag ("--plain", options.plain, "Progress as plain lines, also on a terminal");
    auto* yes = app.add_flag ("--yes", options.yes, "Answer yes to every question");
    app.add_flag ("--no", options.no, "Answer no to every question")->excludes (yes);
}

// Adds a subcommand whose callback, run by CLI11 only when that subcommand is parsed, copies its
// name and function into parsed. The lambda holds a reference to parsed, so parsed must outlive
// the parse, as it does in run. name is captured as a pointer, which holds here because every
// caller passes a string literal.
CLI::App* addCommand (CLI::App& app, Parsed& parsed, const char* name, const char* description,
                      CommandFunction function)
{
    auto* command = app.add_subcommand (name, description);
    command->callback (
        [&parsed, name, function]
        {
            parsed.name = name;
            parsed.function = function;
        });
    return command;
}

// Adds the required positional input. name is only the label shown in help (MASTER, PROJECT or
// DDP); every label writes into the same options.master.
void addMaster (CLI::App* command, Parsed& parsed, const char* name, const char* description)
{
    command->add_option (name, parsed.options.master, description)->required();
}

// Adds the required positional output; like addMaster, the label only changes the help text, and
// every caller fills options.output.
void addOutput (CLI::App* command, Parsed& parsed, const char* name, const char* description)
{
    command->add_option (name, parsed.options.output, description)->required();
}

// Adds deliver with its server, credential and notification options, all stored in
// options.delivery. An empty string, or a port of zero or less, leaves the stored setting in force
// once applyServerOptions lays these values over the settings.
void addDeliver (CLI::App& app, Parsed& parsed, const char* either)
{
    auto& given = parsed.options.delivery;
    auto* deliver =
        addCommand (app, parsed, "deliver", "Send the master to the plant and tell the plant", Commands::deliver);
    // The footer prints the acknowledgement text itself, so --help shows exactly what --agree
    // agrees to.
    deliver->footer ("The acknowledgement that --agree gives:\n" + MasterUpload::acknowledgement().toStdString());
    addMaster (deliver, parsed, "MASTER", either);
    deliver->add_option ("--job", given.job,
                         "The job number, and after a \"-\" the server number (else the project's)");
    deliver->add_option ("--email", given.email, "The e-mail address the plant answers (else the project's)");
    deliver->add_flag ("--agree", given.agree, "Agree to the acknowledgement below: the master is final");
    deliver->add_option ("--server", given.server, "The plant's FTP server (else ftphost of the settings)");
    deliver->add_option ("--port", given.port, "Its port (else ftpport, or 21)");
    deliver->add_option ("--user", given.user, "The user name (else ftpuser)");
    deliver->add_option ("--password-file", given.passwordFile,
                         "A file whose first line is the password (else ftppassword)");
    deliver->add_option ("--password", given.password, "The password, visible to other users in the list of processes");
    deliver->add_option ("--folder", given.folder, "The remote folder that holds the jobs' folders (else ftpfolder)");
    // CLI11 checks that --security is tls or none; any other value fails the parse and ends with
    // ExitCode::usage.
    deliver->add_option ("--security", given.security, "tls or none (else ftpsecurity, or tls)")
        ->check (CLI::IsMember ({ "tls", "none" }));
    deliver->add_option ("--cafile", given.caFile, "PEM certificates to trust besides the system's (else ftpcafile)");
    deliver->add_option ("--notify-url", given.notifyUrl, "The plant's web service (else remoteactivityurl)");
    deliver->add_flag ("--no-notify", given.noNotify, "Do not tell the plant's web service");
}

// Registers each subcommand with its arguments. either is the help text for inputs that take a
// project or an image folder, and project is the text for inputs that take a project file only.
void addCommands (CLI::App& app, Parsed& parsed)
{
    const auto* either = "A project file (.tavlo) or a DDP image folder";
    const auto* project = "A project file (.tavlo)";

    addMaster (
        addCommand (app, parsed, "info", "Show the master: its tracks, index points, codes and texts", Commands::info),
        parsed, "MASTER", either);

    auto* check =
        addCommand (app, parsed, "check", "Check the disc as Finish does, one finding per line", Commands::check);
    addMaster (check, parsed, "PROJECT", project);
    // --strict is stored for check alone; the other subcommands leave it false.
    check->add_flag ("--strict", parsed.options.strict, "Warnings fail the check too");

    auto* exportCommand = addCommand (app, parsed, "export", "Write the master as a plain DDP image with its MD5 file",
                                      Commands::exportImage);
    addMaster (exportCommand, parsed, "PROJECT", project);
    addOutput (exportCommand, parsed, "OUT", "A new or empty folder");

    addMaster (addCommand (app, parsed, "verify", "Check every file of a DDP image against its MD5 checksums",
                           Commands::verify),
               parsed, "DDP", "A DDP image folder");

    auto* pq = addCommand (app, parsed, "pq", "Write the PQ sheet, with the preflight, as PDF", Commands::pqSheet);
    addMaster (pq, parsed, "MASTER", either);
    addOutput (pq, parsed, "OUT.pdf", "A new PDF file");

    auto* cue = addCommand (app, parsed, "cue", "Write a CUE sheet with the disc's and each track's WAV file",
                            Commands::cueWav);
    addMaster (cue, parsed, "MASTER", either);
    addOutput (cue, parsed, "OUT", "A folder without such files");

    addDeliver (app, parsed, either);

    auto* burn = addCommand (app, parsed, "burn", "Burn a test CD of the master and read it back", Commands::burn);
    addMaster (burn, parsed, "MASTER", either);
    // --drive is required here and for copy, so running either without it is a usage error.
    burn->add_option ("--drive", parsed.options.drive, "image:FOLDER (the disc-image recorder) or a drive's number")
        ->required();
    burn->add_option ("--speed", parsed.options.speed, "The write speed in KB/s (else the drive's fastest)");
    burn->add_flag ("--paced", parsed.options.paced, "The image recorder writes at a real drive's speed");
    burn->add_flag ("--save", parsed.options.save, "Record the test CD in the project file");

    auto* approval = addCommand (app, parsed, "approval-page",
                                 "Write the approval page the client plays the master on and approves it from",
                                 Commands::approvalPage);
    addMaster (approval, parsed, "MASTER", either);
    addOutput (approval, parsed, "OUT", "A new folder for the page");
    approval->add_flag ("--zip", parsed.options.zip, "Pack the folder into OUT.zip as well");

    addCommand (app, parsed, "drives", "List the drives, numbered for --drive, with what their discs allow",
                Commands::drives);

    auto* copy = addCommand (app, parsed, "copy", "Copy an audio CD into a new project and a WAV file beside it",
                             Commands::copy);
    copy->add_option ("--drive", parsed.options.drive,
                      "image:SHEET.cue (a disc image), image:FOLDER (the image recorder's disc) or a drive's "
                      "number from tavlo drives")
        ->required();
    addOutput (copy, parsed, "PROJECT_OUT", "A new project file (.tavlo); the audio goes beside it as a .wav");

    auto* set = addCommand (app, parsed, "set", "Change the disc's or a track's texts and codes in a project file",
                            Commands::set);
    addMaster (set, parsed, "PROJECT", project);
    // The assignments are required, so set without any FIELD=VALUE is a usage error rather than a
    // run that does nothing.
    set->add_option ("FIELD=VALUE", parsed.options.assignments,
                     "disc.FIELD=VALUE or trackN.FIELD=VALUE; FIELD: title, performer, songwriter, composer, arranger, "
                     "message, and mcn (disc) or isrc (track); an empty VALUE clears the field")
        ->required();

    addMaster (addCommand (app, parsed, "edit-again",
                           "File > Edit Again: make a master locked by its test CD editable again",
                           Commands::editAgain),
               parsed, "PROJECT", project);

    addMaster (addCommand (app, parsed, "preflight", "Measure the audio and check the master against the plant's rules",
                           Commands::preflight),
               parsed, "MASTER", either);
}

// --json wins over --plain. Otherwise the live bar is used only when standard error is a terminal,
// because progress is drawn there. Example: --plain on a terminal gives plain, and no flags with
// standard error redirected to a file also gives plain.
Console::Mode modeOf (const CommandOptions& options)
{
    if (options.json)
        return Console::Mode::json;
    return options.plain || ! Terminal::isTerminal (Terminal::Stream::errors) ? Console::Mode::plain
                                                                              : Console::Mode::terminal;
}

// --yes answers every question yes, --no answers no, and neither leaves questions to be asked; the
// parser's exclusion keeps the two from both being set.
TerminalInteraction::Answers answersOf (const CommandOptions& options)
{
    return options.yes  ? TerminalInteraction::Answers::yes
           : options.no ? TerminalInteraction::Answers::no
                        : TerminalInteraction::Answers::ask;
}

// Creates the console and the interaction for this run, keeps the interaction installed while the
// command runs, and turns the command's result into the process exit code.
int runParsed (const Parsed& parsed)
{
    Console console (modeOf (parsed.options), parsed.options.quiet);
    TerminalInteraction ui (console, answersOf (parsed.options));
    const ScopedUserInteraction installed (ui);

    auto result = parsed.function ({ parsed.options, console, ui });
    // An interruption overrides whatever code the command returned. A refused question only turns
    // done into failed, so an existing failure code such as usage is left as it is.
    if (ui.wasInterrupted())
        result.exitCode = ExitCode::interrupted;
    else if (ui.wasRefused() && result.exitCode == ExitCode::done)
        result.exitCode = ExitCode::failed;

    // In JSON mode the last line is a result event. command, ok and exitCode are set first, then
    // every property of result.data is copied over them, so a data key with one of those names
    // replaces it.
    if (console.isJson())
    {
        auto fields = juce::DynamicObject::Ptr (new juce::DynamicObject());
        fields->setProperty ("command", parsed.name);
        fields->setProperty ("ok", result.exitCode == ExitCode::done);
        fields->setProperty ("exitCode", result.exitCode);
        for (const auto& property : result.data->getProperties())
            fields->setProperty (property.name, property.value);
        console.event ("result", fields);
    }
    return result.exitCode;
}
} // namespace

// Sets up the app, registers the options and subcommands, parses, and hands the result to
// runParsed. Help and version requests return CLI11's own exit code after printing.
int CommandLine::run (int argc, const char* const* argv)
{
    CLI::App app { "Prepares, checks and exports audio CD masters without a window.", "tavlo" };
    app.set_version_flag ("--version", std::string (Branding::applicationName) + " " + Branding::applicationVersion);
    // Exactly one subcommand must be given; with none, the parse throws and the run ends as a
    // usage error.
    app.require_subcommand (1);
    app.fallthrough(); // global options may follow the subcommand

    Parsed parsed;
    addGlobalOptions (app, parsed.options);
    addCommands (app, parsed);

    try
    {
        app.parse (argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        return app.exit (e);
    }
    catch (const CLI::CallForAllHelp& e)
    {
        return app.exit (e);
    }
    catch (const CLI::CallForVersion& e)
    {
        return app.exit (e);
    }
    catch (const CLI::ParseError& e)
    {
        // app.exit prints the error and the usage hint, but its return code is dropped so that
        // every parse failure except help and version yields ExitCode::usage.
        app.exit (e);
        return ExitCode::usage;
    }

    return runParsed (parsed);
}
