/*
 * Writes all of the command line's output under one lock, so progress, messages and products from
 * different threads don't interleave. Each write first erases the in-place progress line on
 * standard error, and progressWidth records how much of that line is on screen. In JSON mode
 * product stays silent, and message and question become events on standard output.
 */
#include "cli/Console.h"

#include <cstdio>

Console::Console (Mode outputMode, bool quietOutput) : mode (outputMode), quiet (quietOutput) {}

juce::String Console::levelName (Level level)
{
    return level == Level::error ? "error" : level == Level::warning ? "warning" : "information";
}

// Normalises CRLF and trims trailing whitespace so the result gets no empty last line, then
// indents each later non-empty line. Example: prefix "error: " and text "A\nB\n\nC\n" give "error:
// A\n  B\n\n  C\n".
juce::String Console::indented (const juce::String& prefix, const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text.replace ("\r\n", "\n").trimEnd());
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].isNotEmpty())
            lines.set (i, "  " + lines[i]);
    return prefix + lines.joinIntoString ("\n") + "\n";
}

// Trims, splits into lines and drops the empty ones before joining with spaces. Example:
// "A\n\nB\n" becomes "A B".
juce::String Console::oneLine (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text.trim());
    lines.removeEmptyStrings();
    return lines.joinIntoString (" ");
}

void Console::product (const juce::String& text)
{
    if (! isJson())
        write (stdout, text.endsWithChar ('\n') ? text : text + "\n");
}

// Errors and warnings reach standard error even with --quiet; only information is muted by quiet,
// and it goes to standard output.
void Console::message (Level level, const juce::String& title, const juce::String& text)
{
    if (isJson())
    {
        auto fields = juce::DynamicObject::Ptr (new juce::DynamicObject());
        fields->setProperty ("level", levelName (level));
        fields->setProperty ("title", title);
        fields->setProperty ("text", text);
        event ("message", fields);
    }
    else if (level != Level::information)
        write (stderr, indented (levelName (level) + ": ", text));
    else if (! quiet)
        write (stdout, indented ({}, text));
}

void Console::question (const juce::String& text, bool answer)
{
    // Outside JSON the question and its answer were already shown where they were asked, so
    // nothing more is written.
    if (! isJson())
        return;
    auto fields = juce::DynamicObject::Ptr (new juce::DynamicObject());
    fields->setProperty ("text", text);
    fields->setProperty ("answer", answer ? "yes" : "no");
    event ("question", fields);
}

void Console::event (const juce::String& kind, juce::DynamicObject::Ptr fields)
{
    // "event" leads the line, as readers look for it first.
    auto line = juce::DynamicObject::Ptr (new juce::DynamicObject());
    line->setProperty ("event", kind);
    // The fields are copied after the kind, so a field named event would replace it.
    for (const auto& property : fields->getProperties())
        line->setProperty (property.name, property.value);
    // toString with allOnOneLine true keeps each event on a single line, which the
    // one-object-per-line output needs.
    write (stdout, juce::JSON::toString (juce::var (line.get()), true) + "\n");
}

void Console::drawProgress (const juce::String& line)
{
    const juce::ScopedLock sl (lock);
    // Pads with spaces up to the previous line's width so that a shorter line fully covers a
    // longer one. Example: a previous line of 20 characters and a new one of 12 give a carriage
    // return, the line, and 8 spaces.
    const auto padding = juce::jmax (0, progressWidth - line.length());
    std::fputs (("\r" + line + juce::String::repeatedString (" ", padding)).toRawUTF8(), stderr);
    std::fflush (stderr);
    progressWidth = line.length();
}

void Console::finishProgress()
{
    const juce::ScopedLock sl (lock);
    // Moves to a new line only if a progress line is on screen, so ending progress that was never
    // drawn prints nothing.
    if (progressWidth > 0)
        std::fputs ("\n", stderr);
    std::fflush (stderr);
    progressWidth = 0;
}

void Console::errorLine (const juce::String& line) { write (stderr, line + "\n"); }

// Called only from write, which holds the lock; it blanks the line with spaces and returns the
// cursor to the line's start.
void Console::clearProgress()
{
    if (progressWidth == 0)
        return;
    std::fputs (("\r" + juce::String::repeatedString (" ", progressWidth) + "\r").toRawUTF8(), stderr);
    progressWidth = 0;
}

void Console::write (FILE* stream, const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    clearProgress();
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}
