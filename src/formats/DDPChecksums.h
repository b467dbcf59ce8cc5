#pragma once

#include "app/Job.h"

#include <juce_cryptography/juce_cryptography.h>

#include <optional>
#include <vector>

// The MD5 checksum files that come with a DDP file set, and what they say of its files. Every file
// of the folder whose name ends in ".md5" is read, in the formats tools write: md5sum's
// "HASH  NAME" and "HASH *NAME" (this program's own file is of the second kind) and the BSD
// "MD5 (NAME) = HASH".
namespace DDPChecksums
{
struct Line
{
    juce::String digest; // 32 lowercase hex digits
    juce::String name; // as the checksum file gives it
};

// The checksum lines of a file's text; lines of any other kind are left out.
std::vector<Line> parse (const juce::String& text);

enum class Status
{
    ok,
    failed,
    missing
};

// "OK", "FAILED" or "missing", as the report's lines give a file's status.
const char* statusText (Status status);

struct FileResult
{
    juce::String name;
    Status status = Status::missing;
};

struct Report
{
    juce::StringArray checksumFiles; // names of the checksum files found
    std::vector<FileResult> files; // every file a checksum names, in the order named
    juce::StringArray unlisted; // files of the set that no checksum names

    bool hasChecksums() const { return ! checksumFiles.isEmpty(); }
    bool allMatch() const; // every named file there and as its checksum says

    // One line per file ("NAME: OK", "NAME: FAILED", "NAME: missing"), then the files without one.
    juce::String describe() const;

    // What the user is told of a studio's image so verified, before the lines of describe().
    struct Verdict
    {
        MessageIcon icon = MessageIcon::information;
        juce::String title, text;
    };
    Verdict verdict() const;
};

// The text of the verdict on an image whose files do not all match.
inline const juce::String mismatchText {
    "The DDP image does not match its checksums: it can not be burned or uploaded."
};

// A line of a checksum file as this program writes it: "HASH *NAME" and CR LF. A name holding a
// backslash, a line feed or a carriage return is written as md5sum writes it: escaped as "\\",
// "\n" and "\r", on a line that starts with a backslash.
juce::String lineFor (const juce::String& digest, const juce::String& name);

// The checksum files of the set in the folder, by name.
juce::Array<juce::File> findChecksumFiles (const juce::File& folder);

// Writes a checksum file with a line (lineFor) for every file of the set in the folder, by name. False
// when a file could not be read or the checksum file not written.
bool writeChecksumFile (const juce::File& folder, const juce::File& target);

// Checks every file of the set against its checksums, as a job behind a modal window with a
// progress bar and Cancel. The control files of a set this run enciphered are checked by their
// deciphered text, as this program's checksum file gives them. Nothing when the user cancelled
// ("User abort."), or silently when the starter refused the job or it was stopped for quitting.
std::optional<Report> verify (const juce::File& folder, const juce::BlowFish* runCipher,
                              JobStarter& starter = JobStarter::direct());

} // namespace DDPChecksums
