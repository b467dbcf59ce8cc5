/*
 * Reads and writes the MD5 checksum files of a DDP set and turns a verification into a report and
 * a verdict. parse splits a text into lines. parseLine removes md5sum's escape marker, tries the
 * GNU layout and then the BSD one, and unescapes the name. writeChecksumFile hashes every set file
 * and writes one lineFor line each. verify runs a VerifyJob behind a window and returns its
 * report, and verdict turns that report into the message for the user.
 */
#include "formats/DDPChecksums.h"

#include "formats/BackgroundMD5.h"
#include "formats/DDPCipher.h"
#include "formats/DDPReader.h"
#include "formats/DDPRecords.h"
#include "formats/VerifyJob.h"

#include <algorithm>
#include <utility>

namespace DDPChecksums
{
namespace
{
constexpr int digestLength = 32;

bool isDigest (const juce::String& text)
{
    // Either case passes, and both parsers lowercase the digest they return.
    return text.length() == digestLength && text.containsOnly ("0123456789abcdefABCDEF");
}

// The characters md5sum escapes in a name, and their escapes; its line then starts with a backslash.
constexpr std::pair<juce::juce_wchar, juce::juce_wchar> escapes[] = { { '\\', '\\' }, { '\n', 'n' }, { '\r', 'r' } };

bool needsEscapes (const juce::String& name) { return name.containsAnyOf ("\\\n\r"); }

juce::String escape (const juce::String& name)
{
    juce::String result;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto* e =
            std::find_if (std::begin (escapes), std::end (escapes), [c = *p] (auto x) { return x.first == c; });
        if (e != std::end (escapes))
            result << "\\" << juce::String::charToString (e->second);
        else
            result << juce::String::charToString (*p);
    }
    return result;
}

juce::String unescape (const juce::String& name)
{
    juce::String result;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        // After a backslash the next character is mapped back through the table, or kept as it is
        // when it has no entry. A backslash at the very end is kept.
        if (c == '\\' && ! (p + 1).isEmpty())
        {
            c = *++p;
            for (const auto& e : escapes)
                if (e.second == c)
                    c = e.first;
        }
        result << juce::String::charToString (c);
    }
    return result;
}

std::optional<Line> parseGnu (const juce::String& line)
{
    // A line needs the hash, a space and at least one more character, and character 32 must be a
    // space.
    if (line.length() < digestLength + 2 || line[digestLength] != ' ' || ! isDigest (line.substring (0, digestLength)))
        return std::nullopt;

    // "HASH  NAME" (text) or "HASH *NAME" (binary); some tools leave out the second character.
    auto name = line.substring (digestLength + 1);
    // One space or star is stripped, so "HASH  a.img", "HASH *a.img" and "HASH a.img" all give
    // "a.img".
    if (name.startsWithChar (' ') || name.startsWithChar ('*'))
        name = name.substring (1);

    return Line { line.substring (0, digestLength).toLowerCase(), name };
}

std::optional<Line> parseBsd (const juce::String& line)
{
    // lastIndexOf lets a name that holds ") = " still parse. close < 5 rejects a line without the
    // separator (-1) or with it before the name.
    const auto close = line.lastIndexOf (") = ");
    if (! line.startsWith ("MD5 (") || close < 5)
        return std::nullopt;

    const auto digest = line.substring (close + 4);
    if (! isDigest (digest))
        return std::nullopt;

    return Line { digest.toLowerCase(), line.substring (5, close) };
}

// A line of either style; one that starts with a backslash holds its name escaped.
std::optional<Line> parseLine (const juce::String& line)
{
    // The marker backslash is removed before either layout is tried, and only then is the name
    // unescaped.
    const auto escaped = line.startsWithChar ('\\');
    const auto text = escaped ? line.substring (1) : line;

    auto parsed = parseGnu (text);
    if (! parsed)
        parsed = parseBsd (text);
    if (parsed && escaped)
        parsed->name = unescape (parsed->name);
    return parsed;
}

} // namespace

const char* statusText (Status status)
{
    switch (status)
    {
        case Status::ok:
            return "OK";
        case Status::failed:
            return "FAILED";
        case Status::missing:
            break;
    }
    // missing falls out of the switch, so any other value also reads "missing".
    return "missing";
}

std::vector<Line> parse (const juce::String& text)
{
    std::vector<Line> lines;
    // Lines end in LF or CR LF; a carriage return elsewhere belongs to the line (a name that holds
    // one, written by a tool that does not escape it).
    for (auto line : juce::StringArray::fromTokens (text, "\n", ""))
    {
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);
        // Blank lines and lines starting with '#' are skipped; lines that neither layout parses
        // are dropped without notice.
        if (line.trim().isEmpty() || line.startsWithChar ('#'))
            continue;

        if (auto parsed = parseLine (line))
            lines.push_back (*parsed);
    }
    return lines;
}

bool Report::allMatch() const
{
    // An empty file list counts as all matching.
    return std::all_of (files.begin(), files.end(), [] (const FileResult& f) { return f.status == Status::ok; });
}

juce::String Report::describe() const
{
    juce::StringArray lines;
    for (const auto& file : files)
        lines.add (file.name + ": " + statusText (file.status));
    for (const auto& name : unlisted)
        lines.add (name + ": no checksum");
    return lines.joinIntoString ("\n");
}

juce::Array<juce::File> findChecksumFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& file : DDPReader::setFilesOf (folder))
        if (file.getFileName().endsWithIgnoreCase (".md5"))
            found.add (file);
    return found;
}

juce::String lineFor (const juce::String& digest, const juce::String& name)
{
    // A name holding a line feed, such as a, LF, b, gives \HASH *a\nb; other names get no leading
    // backslash.
    return needsEscapes (name) ? "\\" + digest + " *" + escape (name) + "\r\n" : digest + " *" + name + "\r\n";
}

bool writeChecksumFile (const juce::File& folder, const juce::File& target)
{
    juce::String lines;
    for (const auto& file : DDPReader::setFilesOf (folder))
    {
        const auto digest = BackgroundMD5::ofFile (file);
        // One unreadable file stops the whole write before the target is touched.
        if (digest.isEmpty())
            return false;
        lines << lineFor (digest, file.getFileName());
    }
    return target.replaceWithText (lines, false, false, nullptr);
}

std::optional<Report> verify (const juce::File& folder, const juce::BlowFish* runCipher, JobStarter& starter)
{
    auto& ui = UserInteraction::current();
    VerifyJob job (folder, runCipher);

    const auto window = JobWindowOptions::cancellableExport();

    if (const auto result = runJob (starter, job, window, ui); result != JobResult::succeeded)
    {
        // A job the starter refused (notRun) or one abandoned for quitting returns nothing without
        // a message.
        if (result != JobResult::notRun && ! job.wasAbandoned())
            ui.showMessage (MessageIcon::warning, "Ready", "User abort.", "OK");
        return std::nullopt;
    }

    return job.getReport();
}

} // namespace DDPChecksums

DDPChecksums::Report::Verdict DDPChecksums::Report::verdict() const
{
    // Checks run in order: a missing checksum file comes before mismatches, and mismatches before
    // unlisted files.
    if (! hasChecksums())
        return { MessageIcon::warning, "Warning!",
                 "The DDP image has no checksum file: its files cannot be verified. A checksum file of this "
                 "program will be added when it is uploaded." };
    if (! allMatch())
        return { MessageIcon::warning, "Error!", mismatchText };
    if (! unlisted.isEmpty())
        return { MessageIcon::warning, "Warning!",
                 "Every file named in the checksum files matches its checksum; some files have none." };
    return { MessageIcon::information, "Checksums verified", "Every file of the DDP image matches its checksum." };
}
