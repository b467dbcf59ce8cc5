/*
 * Implements the `set` and edit-again commands on a project file. `set` first turns every
 * FIELD=VALUE argument into a FieldChanges::Change, and stops on the first one that names no field
 * before any file is read. It then opens the project as the window does and applies all changes in
 * one call. It compares each field on a copy of the disc taken beforehand, reports only the fields
 * whose value moved, and saves only when at least one did. Both commands share openProject and
 * saveProject.
 */
#include "cli/Command.h"
#include "cli/MasterInput.h"
#include "editor/FieldChanges.h"

namespace
{
using FieldChanges::Field;

// Ties a field name, as typed after the dot, to the field it sets.
struct FieldName
{
    const char* name;
    Field field;
};

// The text fields that either owner may set. The code field is matched apart, because its name
// depends on the owner: mcn for the disc, isrc for a track.
const FieldName textFields[] = { { "title", Field::title },           { "performer", Field::performer },
                                 { "songwriter", Field::songwriter }, { "composer", Field::composer },
                                 { "arranger", Field::arranger },     { "message", Field::message } };

juce::String usageText (const juce::String& assignment)
{
    return "\"" + assignment
           + "\" is not a field to set: give disc.FIELD=VALUE or trackN.FIELD=VALUE, FIELD one of title, performer, "
             "songwriter, composer, arranger, message, and mcn for the disc or isrc for a track.";
}

// "disc.title=Blue", "track2.isrc=GB-ABC-26-00001"; none when the text names no field.
std::optional<FieldChanges::Change> parseAssignment (const juce::String& assignment)
{
    // Without an "=" there is no value at all. "disc.title=" passes and sets an empty value.
    if (! assignment.containsChar ('='))
        return std::nullopt;
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false);
    // For "track2.isrc=X", owner is "track2" and fieldName is "isrc". With no dot, fieldName is
    // empty and matches nothing, so "disc=X" is refused.
    const auto owner = name.upToFirstOccurrenceOf (".", false, false);
    const auto fieldName = name.fromFirstOccurrenceOf (".", false, false);

    FieldChanges::Change change;
    // Everything after the first "=" is the value, so "disc.title=a=b" sets "a=b".
    change.value = assignment.fromFirstOccurrenceOf ("=", false, false);
    if (owner.startsWith ("track"))
    {
        // One or two digits worth at least 1 are allowed, so "track07" is track 7. "track",
        // "track0", "trackx" and "track100" are refused.
        const auto number = owner.substring (5);
        if (number.isEmpty() || ! number.containsOnly ("0123456789") || number.length() > 2 || number.getIntValue() < 1)
            return std::nullopt;
        change.track = number.getIntValue();
    }
    else if (owner != "disc")
        return std::nullopt;

    // The disc is told from a track by a track number of 0. So "disc.isrc" and "track1.mcn" fall
    // through to the text fields and fail.
    if (fieldName == (change.track == 0 ? "mcn" : "isrc"))
    {
        change.field = Field::code;
        return change;
    }
    // Names are compared exactly, so "Title" names no field.
    for (const auto& text : textFields)
        if (fieldName == text.name)
        {
            change.field = text.field;
            return change;
        }
    return std::nullopt;
}

// The project file named, opened as the window opens it into a project of its own.
std::optional<juce::File> openProject (const CommandContext& context, Project& project, CommandResult& failure)
{
    // Only a project file is accepted; a DDP folder is a usage error. The exit code goes into the
    // caller's result, and a path comes back only on success.
    const auto path = Commands::masterPath (context, true, false);
    if (! path.has_value())
    {
        failure = failedWith (ExitCode::usage);
        return std::nullopt;
    }

    MasterInput master;
    if (! master.open (*path))
    {
        failure = failedWith();
        return std::nullopt;
    }
    // The disc and state as read replace the project's own, so changes apply to the model the
    // window edits.
    project.restore (master.disc, master.state);
    return path;
}

// On failure nothing is announced here; callers answer false with a plain failure.
bool saveProject (const CommandContext& context, const juce::File& path, const Project& project)
{
    if (! ProjectFile::save (path, project.getDisc(), project.getState()))
        return false;
    context.console.message (Console::Level::information, "Saved",
                             "The project " + path.getFullPathName() + " was saved.");
    return true;
}
} // namespace

CommandResult Commands::set (const CommandContext& context)
{
    // names[i] keeps the text before "=" of changes[i], so the report shows each field as the user
    // typed it.
    std::vector<FieldChanges::Change> changes;
    juce::StringArray names;
    for (const auto& given : context.options.assignments)
    {
        const juce::String assignment (given);
        const auto change = parseAssignment (assignment);
        if (! change.has_value())
        {
            context.console.message (Console::Level::error, "Error!", usageText (assignment));
            return failedWith (ExitCode::usage);
        }
        changes.push_back (*change);
        names.add (assignment.upToFirstOccurrenceOf ("=", false, false));
    }

    Project project (MasterType::files, Project::ScratchAudio::leftAlone);
    CommandResult result;
    const auto path = openProject (context, project, result);
    if (! path.has_value())
        return result;

    // A copy taken before the changes, so that each field's old value can be read after apply has
    // changed the project.
    CDItem before;
    before.copyContentsFrom (project.getDisc());
    // If apply fails, nothing is saved.
    if (! FieldChanges::apply (project, changes, context.ui))
        return failedWith();

    juce::Array<juce::var> changed;
    juce::StringArray reported;
    for (size_t i = 0; i < changes.size(); ++i)
    {
        const auto was = FieldChanges::valueOn (before, changes[i]);
        const auto now = FieldChanges::valueOn (project.getDisc(), changes[i]);
        // A field given twice is reported once, from its value before all changes to its final
        // value. For example, "disc.title=A disc.title=B" on title "X" prints `disc.title: "X" ->
        // "B"`. "track2.title" and "track02.title" are different names, so both are reported.
        if (was == now || reported.contains (names[(int) i]))
            continue;
        reported.add (names[(int) i]);
        context.console.product (names[(int) i] + ": \"" + was + "\" -> \"" + now + "\"");
        auto entry = juce::DynamicObject::Ptr (new juce::DynamicObject());
        entry->setProperty ("field", names[(int) i]);
        entry->setProperty ("before", was);
        entry->setProperty ("after", now);
        changed.add (juce::var (entry.get()));
    }
    // "changed" is set even when empty, so JSON output always carries it.
    result.data->setProperty ("changed", changed);

    // A project whose fields hold those values already stays as it is, byte for byte.
    if (changed.isEmpty())
        context.console.message (Console::Level::information, "Unchanged", "Nothing was changed.");
    else if (! saveProject (context, *path, project))
        return failedWith();
    return result;
}

// Opens the project, calls editAgain on it and saves it. A failure of either step gives a plain
// failure. On success the result reports the stage "editing".
CommandResult Commands::editAgain (const CommandContext& context)
{
    Project project (MasterType::files, Project::ScratchAudio::leftAlone);
    CommandResult result;
    const auto path = openProject (context, project, result);
    if (! path.has_value())
        return result;

    if (! project.editAgain (context.ui) || ! saveProject (context, *path, project))
        return failedWith();
    result.data->setProperty ("stage", "editing");
    return result;
}
