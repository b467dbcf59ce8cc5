/*
 * Holds the commands that read a master without changing it (info, check, verify) and the DDP
 * export, together with the scratch and output folders that commands write into. Each command
 * resolves its path through masterPath, which checks the master's kind against what the command
 * accepts, and openMaster reads it. A wrong kind gives the usage exit code; a failed read gives a
 * plain failure. check runs the disc check against a FindingList, so its messages become output
 * lines and JSON entries instead of dialogs. OutputFolder removes a folder it created unless
 * keep() was called.
 */
#include "cli/Command.h"
#include "cli/DiscReport.h"
#include "cli/MasterInput.h"
#include "editor/DiscCheck.h"
#include "formats/DDPChecksums.h"
#include "formats/DDPCipher.h"

namespace
{
// Takes down what the disc check says instead of showing it: every question is answered yes, so
// that the check goes on to its end or to its first error.
class FindingList : public SilentUserInteraction
{
public:
    // One message of the check, with its level worked out from the icon and title.
    struct Item
    {
        Console::Level level;
        juce::String text;
    };

    void showMessage (MessageIcon icon, const juce::String& title, const juce::String& text,
                      const juce::String&) override
    {
        // The fourth argument, the button text, is not kept.
        items.push_back ({ TerminalInteraction::levelOf (icon, title), text });
    }

    bool askOkCancel (MessageIcon, const juce::String&, const juce::String& text, const juce::String&,
                      const juce::String&) override
    {
        // A question counts as a warning, and answering true lets the check carry on past it.
        items.push_back ({ Console::Level::warning, text });
        return true;
    }

    std::vector<Item> items;
};

} // namespace

// The folder is named by a random token under the temporary directory. If it cannot be made, ready
// becomes false and the error goes to the current UserInteraction.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (DDPCipher::makeRandomToken()))
{
    ready = folder.createDirectory().wasOk();
    if (! ready)
        UserInteraction::current().showError ("The folder " + folder.getFullPathName() + " could not be made.");
}

// The output option is resolved against the working directory. madeHere records whether the folder
// was missing before the body creates it, so a folder that already existed is used as it is and
// never deleted.
OutputFolder::OutputFolder (const CommandContext& context)
    : folder (juce::File::getCurrentWorkingDirectory().getChildFile (context.options.output)),
      madeHere (! folder.exists())
{
    if (madeHere && ! folder.createDirectory().wasOk())
    {
        ready = false;
        context.ui.showError ("The folder " + folder.getFullPathName() + " could not be made.");
    }
}

// A folder that existed before the command is not removed here, whatever was written into it.
OutputFolder::~OutputFolder()
{
    // Nothing half-written is left, not even the folder the command made.
    if (madeHere && ! kept)
        folder.deleteRecursively();
}

std::optional<juce::File> Commands::masterPath (const CommandContext& context, bool projectAllowed, bool imageAllowed)
{
    // A relative path is resolved against the working directory.
    const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (context.options.master));
    const auto kind = MasterInput::kindOf (path);
    if (kind == MasterInput::Kind::neither || (kind == MasterInput::Kind::project && ! projectAllowed)
        || (kind == MasterInput::Kind::ddpImage && ! imageAllowed))
    {
        // For example, check allows projects only, so a DDP folder gets "... is not a project file
        // (...)."
        context.console.message (Console::Level::error, "Error!",
                                 MasterInput::wrongKindText (path, projectAllowed, imageAllowed));
        return std::nullopt;
    }
    return path;
}

CommandResult Commands::openMaster (const CommandContext& context, MasterInput& master, bool projectAllowed,
                                    bool imageAllowed)
{
    const auto path = masterPath (context, projectAllowed, imageAllowed);
    if (! path.has_value())
        return failedWith (ExitCode::usage);
    // open has already shown its own message on failure, so failedWith carries no text.
    return master.open (*path) ? CommandResult() : failedWith();
}

CommandResult Commands::info (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    // The text goes to standard output and the same report goes under "disc" in JSON.
    context.console.product (DiscReport::asText (master));
    result.data->setProperty ("disc", DiscReport::asVar (master));
    return result;
}

CommandResult Commands::check (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, false);
    if (result.exitCode != ExitCode::done)
        return result;

    FindingList findings;
    // The check passes when it returns nonzero. Its findings were gathered by FindingList, not
    // shown.
    const auto passed = DiscCheck::check (master.disc, findings, {}) != 0;

    juce::Array<juce::var> list;
    int errors = 0, warnings = 0;
    for (const auto& item : findings.items)
    {
        (item.level == Console::Level::error ? errors : warnings) += 1;
        context.console.product (Console::levelName (item.level) + ": " + Console::oneLine (item.text));
        auto finding = juce::DynamicObject::Ptr (new juce::DynamicObject());
        finding->setProperty ("level", Console::levelName (item.level));
        finding->setProperty ("text", item.text);
        list.add (juce::var (finding.get()));
    }

    // Only the summary, such as "1 error, 2 warnings", is left out under --quiet; the findings are
    // still printed.
    if (! context.options.quiet)
        context.console.product (juce::String (errors) + (errors == 1 ? " error, " : " errors, ")
                                 + juce::String (warnings) + (warnings == 1 ? " warning" : " warnings"));
    result.data->setProperty ("findings", list);
    // --strict turns any warning into a failed exit.
    result.exitCode = ! passed || (context.options.strict && warnings > 0) ? ExitCode::failed : ExitCode::done;
    return result;
}

CommandResult Commands::exportImage (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, false);
    if (result.exitCode != ExitCode::done)
        return result;

    // The check runs before the output folder exists, so a failing check leaves no folder behind.
    if (DiscCheck::check (master.disc, context.ui, {}) == 0)
        return failedWith();

    OutputFolder folder (context);
    if (! folder.isReady())
        return failedWith();

    context.ui.nameNextJob ("export", "Writing the DDP image");
    // CD-Text is written only when the disc has some.
    if (! master.disc.exportDDP (folder.get().getFullPathName(), master.disc.hasCDText(), nullptr))
        return failedWith();

    // keep() comes only after the export succeeded. On any earlier return the destructor removes a
    // folder the command made.
    folder.keep();
    context.console.message (Console::Level::information, "Ready",
                             "The DDP image and its checksum file were written to " + folder.get().getFullPathName()
                                 + ".");
    result.data->setProperty ("folder", folder.get().getFullPathName());
    return result;
}

CommandResult Commands::verify (const CommandContext& context)
{
    // Only the checksums are read: a set that lost a file is still verified.
    const auto folder = masterPath (context, false, true);
    if (! folder.has_value())
        return failedWith (ExitCode::usage);

    CommandResult result;
    context.ui.nameNextJob ("verify", "Verifying the checksums");
    const auto report = DDPChecksums::verify (*folder, nullptr);
    if (! report.has_value())
        return failedWith();

    if (report->hasChecksums())
        context.console.product (report->describe());
    const auto verdict = report->verdict();
    // The verdict is shown through the interaction even when there are no checksums to describe.
    context.ui.showMessage (verdict.icon, verdict.title, verdict.text, "OK");

    juce::Array<juce::var> files;
    for (const auto& file : report->files)
    {
        auto entry = juce::DynamicObject::Ptr (new juce::DynamicObject());
        entry->setProperty ("name", file.name);
        entry->setProperty ("status", DDPChecksums::statusText (file.status));
        files.add (juce::var (entry.get()));
    }
    result.data->setProperty ("files", files);
    result.data->setProperty ("unlisted", report->unlisted);
    result.data->setProperty ("checksumFiles", report->checksumFiles);
    // A folder without checksum files fails, as does any mismatch.
    result.exitCode = report->hasChecksums() && report->allMatch() ? ExitCode::done : ExitCode::failed;
    return result;
}
