#pragma once

#include "editor/Project.h"

#include <vector>

// Texts and codes of the disc and of its tracks set by name, as a script sets them: each checked as
// the windows check it, refused with their texts, and all of them made as one undoable edit through
// the project's gate, or none.
namespace FieldChanges
{
enum class Field
{
    title,
    performer,
    songwriter,
    composer,
    arranger,
    message,
    code // the disc's MCN (UPC/EAN), a track's ISRC
};

struct Change
{
    int track = 0; // 0: the disc
    Field field = Field::title;
    juce::String value;
};

// The field as the disc holds it now; empty for a track the disc has not.
juce::String valueOn (const CDItem& disc, const Change& change);

// The value as the disc keeps it: a code without its dashes, an ISRC in capitals.
juce::String storedValue (const Change& change);

// Why the change cannot be made, with the windows' text; empty when it can.
juce::String problemWith (Project& project, const Change& change);

// Makes the changes as one undoable edit; false, with nothing changed, after the user was told why:
// the project's refusal, else the first change's problem. An MCN whose check digit is wrong is
// taken, as its field takes it, with the field's note as a warning: the disc check asks about it.
bool apply (Project& project, const std::vector<Change>& changes, UserInteraction& ui = UserInteraction::current());
} // namespace FieldChanges
