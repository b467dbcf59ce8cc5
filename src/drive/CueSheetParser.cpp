#include "drive/CueSheetParser.h"

#include "drive/CueImageFiles.h"
#include "drive/DiscLayout.h"

#include <cstring>

namespace
{
constexpr int framesPerSecond = 75;

// The words of a line; a quoted word may hold spaces. Each word is copied once, so that a line of
// any length is read in time proportional to it.
juce::StringArray tokenise (const juce::String& line)
{
    juce::StringArray tokens;
    auto p = line.getCharPointer();

    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (p.isEmpty())
            return tokens;

        const bool quoted = *p == '"';
        if (quoted)
            ++p;
        const auto start = p;
        while (! p.isEmpty() && (quoted ? *p != '"' : ! p.isWhitespace()))
            ++p;
        tokens.add (juce::String (start, p));
        if (quoted && ! p.isEmpty())
            ++p;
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
            return fileInFolder (keyword, argument, sheet.cdTextFile);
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
        juce::File file;
        if (! fileInFolder ("FILE", words[1], file))
            return false;
        sheet.files.add (file);
        sheet.fileLines.add (lineNumber);
        return true;
    }

    bool fileInFolder (const juce::String& keyword, const juce::String& name, juce::File& file)
    {
        const auto resolved = CueImageFiles::resolve (folder, name);
        if (! resolved)
            return fail (keyword + " \"" + name + "\" names a file outside the folder of the CUE sheet.");
        file = *resolved;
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
        if (! onADisc (*position, words[2]))
            return false;
        const CuePosition here { sheet.files.size() - 1, *position, lineNumber };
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
        if (! onADisc (*frames, argument))
            return false;

        const bool pregap = keyword == "PREGAP";
        (pregap ? track->pregapFrames : track->postgapFrames) = *frames;
        (pregap ? track->pregapLine : track->postgapLine) = lineNumber;
        return true;
    }

    bool onADisc (int frames, const juce::String& time)
    {
        return frames <= DiscUnits::latestDiscTime
               || fail (time + " lies beyond 99:59:74, the longest time a CD can hold.");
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
    CuePosition lastPosition { -1, 0, 0 };
    const juce::File folder;
    juce::String& error;
    int lineNumber = 0;
    int session = 1;
};

// The sheet's text as its writer meant it: UTF-8 when valid, otherwise ISO 8859-1.
juce::String decode (const juce::MemoryBlock& bytes)
{
    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && (juce::uint8) data[0] == 0xef && (juce::uint8) data[1] == 0xbb && (juce::uint8) data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    if (juce::CharPointer_UTF8::isValidString (data, (int) size))
        return juce::String::fromUTF8 (data, (int) size);

    // Each byte of ISO 8859-1 is the character of that number: two bytes of UTF-8 from 0x80 on.
    std::string utf8;
    utf8.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = (juce::uint8) data[i];
        if (c < 0x80)
        {
            utf8 += (char) c;
        }
        else
        {
            utf8 += (char) (0xc0 | (c >> 6));
            utf8 += (char) (0x80 | (c & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String kilobytes (juce::int64 bytes) { return juce::String ((bytes + 1023) / 1024) + " KB"; }

juce::String readingError (CueImageFiles::Read result, const juce::File& sheet)
{
    const auto name = "The CUE sheet " + sheet.getFileName();
    switch (result)
    {
        case CueImageFiles::Read::notRegular:
            return name + " is not a regular file.";
        case CueImageFiles::Read::tooLarge:
            return name + " is larger than the sheet of any CD (" + kilobytes (sheet.getSize()) + "; at most "
                   + kilobytes (ParsedCueSheet::largestBytes) + ").";
        case CueImageFiles::Read::unreadable:
        case CueImageFiles::Read::done:
        default:
            return name + " could not be read.";
    }
}
} // namespace

int ParsedCueSheet::getSessionCount() const
{
    return tracks.empty() ? 0 : tracks.back().session + (dataSessionFollows ? 1 : 0);
}

std::optional<ParsedCueSheet> ParsedCueSheet::parse (const juce::File& cueFile, juce::String& error)
{
    juce::MemoryBlock bytes;
    const auto result = CueImageFiles::readWhole (cueFile, largestBytes, bytes);
    if (result != CueImageFiles::Read::done)
    {
        error = readingError (result, cueFile);
        return std::nullopt;
    }

    // A text file holds no zero bytes; what follows one would be lost without a word.
    if (! bytes.isEmpty() && std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
    {
        error = "The CUE sheet " + cueFile.getFileName() + " is not a text file.";
        return std::nullopt;
    }
    return Parser (cueFile.getParentDirectory(), error).parse (decode (bytes));
}
