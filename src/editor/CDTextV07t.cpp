/*
 * Converts between the sheet's blocks and the 0.7T "key = value" text form. write emits a run of
 * lines per block, each starting with the version line and skipping empty values. read splits the
 * bytes into one key map per version line and checks the version, the count and the text code. It
 * then turns each map into a BlockCells with a cell for every disc field and every track the disc
 * has, each checked through the sheet. importFile and exportFile wrap these with file choosers and
 * error messages, and the import goes through setBlocks, so it is one undoable edit.
 */
#include "editor/CDTextV07t.h"

#include "app/UserInteraction.h"
#include "formats/SafeFileWrite.h"

#include <map>

namespace
{
const char* const versionKey = "Input Sheet Version";
const char* const sheetPatterns = "*.v07t;*.txt";

// The sheet's names of the disc's fields and of a track's, by column.
const std::map<int, juce::String> discKeys { { CDTextSheet::titleColumn, "Album Title" },
                                             { CDTextSheet::performerColumn, "Artist Name" },
                                             { CDTextSheet::songwriterColumn, "Songwriter" },
                                             { CDTextSheet::composerColumn, "Composer" },
                                             { CDTextSheet::arrangerColumn, "Arranger" },
                                             { CDTextSheet::messageColumn, "Album Message" },
                                             { CDTextSheet::identificationColumn, "Catalog Number" },
                                             { CDTextSheet::genreColumn, "Genre Code" },
                                             { CDTextSheet::genreTextColumn, "Genre Information" },
                                             { CDTextSheet::languageColumn, "Language Code" } };

// Track keys cover only the six text columns; the ISRC and the disc-only fields have no track key.
const std::map<int, juce::String> trackKeys {
    { CDTextSheet::titleColumn, "Title" },           { CDTextSheet::performerColumn, "Artist" },
    { CDTextSheet::songwriterColumn, "Songwriter" }, { CDTextSheet::composerColumn, "Composer" },
    { CDTextSheet::arrangerColumn, "Arranger" },     { CDTextSheet::messageColumn, "Message" }
};

// The row is padded to two digits: row 3 and the title column give "Track 03 Title".
juce::String trackKey (int row, int column)
{
    return "Track " + juce::String (row).paddedLeft ('0', 2) + " " + trackKeys.at (column);
}

void appendLatin1 (juce::MemoryBlock& bytes, const juce::String& line)
{
    for (auto c : line + "\n")
        bytes.append (&c, 1); // the sheet's texts are printable ISO 8859-1: one byte each
}
} // namespace

juce::MemoryBlock CDTextV07t::write (const CDTextSheet& sheet)
{
    juce::MemoryBlock bytes;
    const auto add = [&] (const juce::String& key, const juce::String& value)
    {
        if (value.isNotEmpty())
            appendLatin1 (bytes, key + " = " + value);
    };

    // std::map orders the disc keys by column number, so each block's fields come out in the order
    // of the sheet's columns.
    for (int block = 0; block < sheet.getBlockCount(); ++block)
    {
        // add drops empty values, so an empty field is left out of the file, and read takes a
        // missing key as empty.
        add (versionKey, "0.7T");
        // Any character code other than ASCII is written as 8859.
        add ("Text Code", sheet.getBlock (block).characterCode == CDTextBlock::ascii ? "ASCII" : "8859");
        for (const auto& [column, key] : discKeys)
        {
            // A genre without a text of its own carries its name, as the disc does.
            const auto genre = sheet.getBlockText (block, 0, CDTextSheet::genreColumn);
            const auto value = sheet.getBlockText (block, 0, column);
            // When the genre text is empty, the genre's name is written in its place; read clears
            // a text equal to the genre name, so the pair comes back unchanged.
            add (key, column == CDTextSheet::genreTextColumn && value.isEmpty() ? genre : value);
        }
        add ("First Track Number", "1");
        // Track numbers run from 1 to the last track row.
        add ("Last Track Number", juce::String (sheet.getNumRows() - 1));

        for (int row = 1; row < sheet.getNumRows(); ++row)
            for (const auto& entry : trackKeys)
                add (trackKey (row, entry.first), sheet.getBlockText (block, row, entry.first));
    }
    return bytes;
}

std::vector<CDTextSheet::BlockCells> CDTextV07t::read (const juce::MemoryBlock& bytes, const CDTextSheet& sheet,
                                                       juce::String& problem)
{
    // One character per byte: ISO 8859-1, of which ASCII is a part.
    juce::String text;
    // Each byte becomes the character of the same code, 0 to 255.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) bytes[i]);

    // A sheet per block, each from its version line on.
    std::vector<std::map<juce::String, juce::String>> sheets;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        // A version line starts a new sheet, and a key line before any version line also opens
        // one, which then fails the version check below. Lines without an equals sign are ignored,
        // and a repeated key keeps its last value.
        if (key == versionKey || (sheets.empty() && line.contains ("=")))
            sheets.emplace_back();
        if (line.contains ("="))
            sheets.back()[key] = value;
    }

    // Only the first sheet's version is compared; each later sheet exists only because a version
    // line began it.
    if (sheets.empty() || sheets.front()[versionKey] != "0.7T")
    {
        problem = "This is not a CD-Text sheet of version 0.7T: its first line must be \"Input Sheet Version = 0.7T\".";
        return {};
    }
    if (sheets.size() > (size_t) CDTextBlock::maximumBlocks)
    {
        problem = "The file holds " + juce::String ((int) sheets.size())
                  + " CD-Text sheets: a disc carries 8 blocks at most.";
        return {};
    }

    std::vector<CDTextSheet::BlockCells> blocks;
    for (auto& values : sheets)
    {
        // Messages name the block, counted from 0, only when there is more than one.
        const auto named = sheets.size() > 1 ? "Block " + juce::String ((int) blocks.size()) + ": " : juce::String();
        const auto code = values["Text Code"];
        // A missing text code is read as ISO 8859-1.
        if (code.isNotEmpty() && code != "8859" && code != "ASCII")
        {
            problem =
                named + "The CD-Text sheet is written in " + code + ": only ISO 8859-1 (8859) and ASCII can be read.";
            return {};
        }

        // The text a genre carries when it has none of its own is its name.
        if (auto& genreText = values[discKeys.at (CDTextSheet::genreTextColumn)];
            genreText.equalsIgnoreCase (values[discKeys.at (CDTextSheet::genreColumn)]))
            genreText = {};

        auto& block = blocks.emplace_back();
        block.characterCode = code == "ASCII" ? CDTextBlock::ascii : CDTextBlock::iso8859_1;
        // Every disc field and every track field the disc has gets a cell, a missing key giving an
        // empty text, so setBlocks empties what the sheet leaves out; track entries past the
        // disc's last track are ignored.
        for (const auto& [column, key] : discKeys)
            block.cells.push_back ({ 0, column, values[key] });
        for (int row = 1; row < sheet.getNumRows(); ++row)
            for (const auto& entry : trackKeys)
                block.cells.push_back ({ row, entry.first, values[trackKey (row, entry.first)] });

        // The first text that does not fit its block's character set or length stops the read,
        // named by its sheet key.
        for (const auto& cell : block.cells)
            if (const auto reason = sheet.problemIn (block.characterCode, cell.row, cell.column, cell.text);
                reason.isNotEmpty())
            {
                problem = named + (cell.row == 0 ? discKeys.at (cell.column) : trackKey (cell.row, cell.column)) + ": "
                          + reason;
                return {};
            }
    }
    return blocks;
}

void CDTextV07t::importFile (CDTextSheet& sheet)
{
    auto& ui = UserInteraction::current();
    const auto chosen = ui.chooseFilesToOpen ({ "Import CD-Text sheet", sheetPatterns, false, {} });
    if (chosen.isEmpty())
        return;

    juce::MemoryBlock bytes;
    // Files larger than 1 MiB are refused before loading.
    constexpr juce::int64 largestSheet = 1 << 20; // far beyond what 8 blocks of CD-Text hold
    if (chosen[0].getSize() > largestSheet || ! chosen[0].loadFileAsData (bytes))
    {
        ui.showError ("The file " + chosen[0].getFileName() + " could not be read as a CD-Text sheet.");
        return;
    }

    juce::String problem;
    const auto blocks = read (bytes, sheet, problem);
    // Any problem from read leaves the disc unchanged; otherwise every block is replaced in one
    // edit.
    if (problem.isNotEmpty())
        ui.showError (problem);
    else
        sheet.setBlocks (blocks);
}

void CDTextV07t::exportFile (const CDTextSheet& sheet)
{
    auto& ui = UserInteraction::current();
    const auto target = ui.chooseFileToSave ({ "Export CD-Text sheet", sheetPatterns, false, {} });
    // A default File means the chooser was cancelled.
    if (target == juce::File())
        return;

    if (const auto problem = writeFileSafely (target, write (sheet)); problem.isNotEmpty())
        ui.showError ("The CD-Text sheet could not be written to " + target.getFullPathName() + ": " + problem);
}
