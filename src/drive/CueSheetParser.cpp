#include "drive/CueSheetParser.h"

namespace
{
constexpr int framesPerSecond = 75;

// The words of a line; a quoted word may hold spaces.
juce::StringArray tokenise (const juce::String& line)
{
    juce::StringArray tokens;
    auto p = line.getCharPointer();

    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (p.isEmpty())
            return tokens;

        juce::String token;
        if (*p == '"')
        {
            ++p;
            while (! p.isEmpty() && *p != '"')
                token += p.getAndAdvance();
            if (! p.isEmpty())
                ++p;
        }
        else
        {
            while (! p.isEmpty() && ! p.isWhitespace())
                token += p.getAndAdvance();
        }
        tokens.add (token);
    }
}

std::optional<int> parseNumber (const juce::String& text, int low, int high)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
        return std::nullopt;
    const int value = text.getIntValue();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// mm:ss:ff as frames.
std::optional<int> parseTime (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    if (parts.size() != 3)
        return std::nullopt;
    const auto minutes = parseNumber (parts[0], 0, 9999);
    const auto seconds = parseNumber (parts[1], 0, 59);
    const auto frames = parseNumber (parts[2], 0, framesPerSecond - 1);
    if (! minutes || ! seconds || ! frames)
        return std::nullopt;
    return (*minutes * 60 + *seconds) * framesPerSecond + *frames;
}

juce::String* textField (TrackTexts& texts, const juce::String& keyword)
{
    if (keyword == "TITLE")
        return &texts.title;
    if (keyword == "PERFORMER")
        return &texts.performer;
    if (keyword == "SONGWRITER")
        return &texts.songwriter;
    if (keyword == "COMPOSER")
        return &texts.composer;
    if (keyword == "ARRANGER")
        return &texts.arranger;
    if (keyword == "MESSAGE")
        return &texts.message;
    return nullptr;
}

class Parser
{
public:
    Parser (const juce::File& folderToUse, juce::String& errorToSet) : folder (folderToUse), error (errorToSet) {}

    std::optional<ParsedCueSheet> parse (const juce::String& text)
    {
        const auto lines = juce::StringArray::fromLines (text);
        for (lineNumber = 1; lineNumber <= lines.size(); ++lineNumber)
            if (! parseLine (tokenise (lines[lineNumber - 1])))
                return std::nullopt;

        lineNumber = 0;
        if (! checkTracks())
            return std::nullopt;
        return sheet;
    }

private:
    bool fail (const juce::String& text)
    {
        error = lineNumber > 0 ? "Line " + juce::String (lineNumber) + " of the CUE sheet: " + text : text;
        return false;
    }

    CueTrack* currentTrack() { return sheet.tracks.empty() ? nullptr : &sheet.tracks.back(); }

    bool parseLine (const juce::StringArray& words)
    {
        if (words.isEmpty())
            return true;

        const auto keyword = words[0].toUpperCase();
        const auto argument = words[1];

        if (keyword == "REM")
            return parseRemark (words);
        if (keyword == "FILE")
            return parseFile (words);
        if (keyword == "TRACK")
            return parseTrack (words);
        if (keyword == "INDEX")
            return parseIndex (words);
        if (keyword == "PREGAP" || keyword == "POSTGAP")
            return parseGap (keyword, argument);
        if (keyword == "FLAGS")
            return parseFlags (words);
        if (keyword == "CATALOG")
        {
            sheet.catalog = argument;
            return true;
        }
        if (keyword == "CDTEXTFILE")
        {
            sheet.cdTextFile = folder.getChildFile (argument);
            return true;
        }
        if (keyword == "ISRC")
        {
            if (currentTrack() == nullptr)
                return fail ("ISRC before the first TRACK.");
            currentTrack()->isrc = argument;
            return true;
        }
        if (auto* field = textField (currentTrack() != nullptr ? currentTrack()->texts : sheet.texts, keyword))
            *field = argument;

        // SONGWRITER of other dialects and the like carry nothing a copy keeps.
        return true;
    }

    bool parseRemark (const juce::StringArray& words)
    {
        const auto what = words[1].toUpperCase();
        if (what == "SESSION")
        {
            const auto number = parseNumber (words[2], 1, 99);
            if (! number || *number < session)
                return fail ("Invalid session number \"" + words[2] + "\".");
            session = *number;
        }
        else if (what == "DATA" && words[2].equalsIgnoreCase ("SESSION"))
        {
            sheet.dataSessionFollows = true;
        }
        return true;
    }

    bool parseFile (const juce::StringArray& words)
    {
        const auto type = words[2].toUpperCase();
        if (type.isNotEmpty() && type != "BINARY")
            return fail ("\"" + words[1] + "\" is a " + type + " file; only BINARY files can be read.");
        sheet.files.add (folder.getChildFile (words[1]));
        return true;
    }

    bool parseTrack (const juce::StringArray& words)
    {
        if (sheet.files.isEmpty())
            return fail ("TRACK before the first FILE.");

        const auto number = parseNumber (words[1], 1, 99);
        if (! number || (currentTrack() != nullptr && *number <= currentTrack()->number))
            return fail ("Invalid track number \"" + words[1] + "\".");

        CueTrack track;
        track.number = *number;
        track.session = session;
        track.audio = words[2].equalsIgnoreCase ("AUDIO");
        sheet.tracks.push_back (track);
        return true;
    }

    bool parseIndex (const juce::StringArray& words)
    {
        auto* track = currentTrack();
        if (track == nullptr)
            return fail ("INDEX before the first TRACK.");

        const auto number = parseNumber (words[1], 0, 99);
        const auto position = parseTime (words[2]);
        if (! number || ! position)
            return fail ("Invalid INDEX \"" + words.joinIntoString (" ") + "\".");
        const CuePosition here { sheet.files.size() - 1, *position };
        if ((! track->indexes.empty() && *number <= track->indexes.rbegin()->first) || isBefore (here, lastPosition))
            return fail ("Index points of track " + juce::String (track->number) + " out of order.");

        track->indexes[*number] = here;
        lastPosition = here;
        return true;
    }

    bool parseGap (const juce::String& keyword, const juce::String& argument)
    {
        auto* track = currentTrack();
        const auto frames = parseTime (argument);
        if (track == nullptr || ! frames)
            return fail ("Invalid " + keyword + ".");
        (keyword == "PREGAP" ? track->pregapFrames : track->postgapFrames) = *frames;
        return true;
    }

    // PRE and DCP are kept; four-channel audio and serial copy management are no part of a copy.
    bool parseFlags (const juce::StringArray& words)
    {
        auto* track = currentTrack();
        if (track == nullptr)
            return fail ("FLAGS before the first TRACK.");

        for (int i = 1; i < words.size(); ++i)
        {
            const auto flag = words[i].toUpperCase();
            if (flag == "PRE")
                track->preEmphasis = true;
            else if (flag == "DCP")
                track->copyPermitted = true;
            else if (flag != "4CH" && flag != "SCMS")
                return fail ("Invalid flag \"" + words[i] + "\".");
        }
        return true;
    }

    bool checkTracks()
    {
        if (sheet.tracks.empty())
            return fail ("The CUE sheet lists no tracks.");

        for (const auto& track : sheet.tracks)
            if (track.indexes.count (1) == 0)
                return fail ("Track " + juce::String (track.number) + " has no INDEX 01.");

        return true;
    }

    static bool isBefore (CuePosition a, CuePosition b)
    {
        return a.file < b.file || (a.file == b.file && a.frame < b.frame);
    }

    ParsedCueSheet sheet;
    CuePosition lastPosition { -1, 0 };
    const juce::File folder;
    juce::String& error;
    int lineNumber = 0;
    int session = 1;
};

// The sheet's text as its writer meant it: UTF-8 when valid, otherwise ISO 8859-1.
juce::String decode (const juce::MemoryBlock& bytes)
{
    auto* data = static_cast<const char*> (bytes.getData());
    auto size = (int) bytes.getSize();

    if (size >= 3 && (juce::uint8) data[0] == 0xef && (juce::uint8) data[1] == 0xbb && (juce::uint8) data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    juce::String text;
    text.preallocateBytes ((size_t) size * 2);
    for (int i = 0; i < size; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) data[i]);
    return text;
}
} // namespace

int ParsedCueSheet::getSessionCount() const
{
    return tracks.empty() ? 0 : tracks.back().session + (dataSessionFollows ? 1 : 0);
}

std::optional<ParsedCueSheet> ParsedCueSheet::parse (const juce::File& cueFile, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! cueFile.loadFileAsData (bytes))
    {
        error = "The CUE sheet " + cueFile.getFileName() + " could not be read.";
        return std::nullopt;
    }
    return Parser (cueFile.getParentDirectory(), error).parse (decode (bytes));
}
