/*
 * Builds a PQSheet from a numbered disc. The disc's texts, MCN and lead-out time come first. Then
 * comes one row per index point, whose length runs to the next point or to the lead-out. Every
 * non-empty CD-Text field follows, block by block, and then the checksum lines of the folder's
 * checksum files.
 */
#include "formats/PQSheet.h"

#include "app/ApplicationInfo.h"
#include "formats/DDPRecords.h"

#include <utility>

namespace
{
// The six fields are added in a fixed order, and empty ones are skipped.
void addTexts (std::vector<PQSheet::CDTextField>& fields, const juce::String& owner, const CDTextStrings& texts,
               int block)
{
    const std::pair<const char*, juce::String> named[] {
        { "Title", texts.title },       { "Performer", texts.performer }, { "Songwriter", texts.songwriter },
        { "Composer", texts.composer }, { "Arranger", texts.arranger },   { "Message", texts.message }
    };
    for (const auto& [field, text] : named)
        if (text.isNotEmpty())
            fields.push_back ({ owner, field, text, block });
}

void addBlock (std::vector<PQSheet::CDTextField>& fields, const CDItem& disc, int block)
{
    const auto texts = disc.getCDTextBlock (block);
    const auto add = [&] (const char* field, const juce::String& text) {
        fields.push_back ({ "Disc", field, text, block });
    };

    addTexts (fields, "Disc", texts.texts, block);
    if (texts.identification.isNotEmpty())
        add ("Identification", texts.identification);
    if (texts.genreCode != 0)
        add ("Genre", CDItem::getGenreText (texts.genreCode));
    if (texts.genreText.isNotEmpty())
        add ("Genre Text", texts.genreText);
    // Every block after the first lists its language; block 0 lists one only when the disc has
    // CD-Text.
    if (block > 0 || disc.hasCDText())
        add ("Language", CDItem::getLanguageText (texts.languageCode));
    // The character set appears only when it is not ISO 8859-1.
    if (texts.characterCode != CDTextBlock::iso8859_1)
        add ("Character Set", CDTextBlock::characterSetName (texts.characterCode));

    // Only index-1 points carry a track's texts, under owner names such as "Track 01".
    for (const auto* point : DDPRecords::indexPoints (disc))
        if (point->indexNumber == 1)
            addTexts (fields, "Track " + juce::String (point->trackNumber).paddedLeft ('0', 2),
                      CDItem::getTrackTexts (*point, block), block);
}

std::vector<PQSheet::CDTextField> cdTextOf (const CDItem& disc)
{
    std::vector<PQSheet::CDTextField> fields;
    for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
        addBlock (fields, disc, block);
    return fields;
}
} // namespace

PQSheet PQSheet::of (const CDItem& disc, std::vector<DDPChecksums::Line> checksumLines, const juce::String& master)
{
    PQSheet sheet;
    sheet.title = disc.title;
    sheet.performer = disc.performer;
    sheet.mcn = DDPRecords::mcnForImage (disc.mcn);
    sheet.totalTime = disc.audioLeadOut->startTime;
    sheet.checksums = std::move (checksumLines);
    sheet.cdText = cdTextOf (disc);
    sheet.masterName = master;
    sheet.madeBy = ApplicationInfo::name() + " " + ApplicationInfo::version();
    sheet.date = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M");

    const auto points = DDPRecords::indexPoints (disc);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = *points[i];
        // A point's length runs to the next point's start, or to the lead-out after the last
        // point; e.g. a start at 00:02:00 followed by one at 03:30:00 gives 03:28:00.
        const auto end = i + 1 < points.size() ? points[i + 1]->startTime : disc.audioLeadOut->startTime;

        Row row { point.trackNumber, point.indexNumber, point.startTime, end - point.startTime, {}, {}, {}, {} };
        // ISRC, flags and texts go only on the row that starts the track; pause and later index
        // rows leave them empty.
        if (point.indexNumber == 1)
        {
            row.isrc = disc.getISRC (point.trackNumber);
            row.flags = point.getFlagsText();
            row.title = point.title;
            row.performer = point.performer;
        }
        sheet.rows.push_back (row);
        // The highest track number seen, not a count of rows.
        sheet.tracks = juce::jmax (sheet.tracks, point.trackNumber);
    }

    return sheet;
}

std::vector<DDPChecksums::Line> PQSheet::checksumsOf (const juce::File& folder)
{
    std::vector<DDPChecksums::Line> lines;
    // The lines of all checksum files are joined in the order findChecksumFiles returns the files.
    for (const auto& file : DDPChecksums::findChecksumFiles (folder))
        for (const auto& line : DDPChecksums::parse (file.loadFileAsString()))
            lines.push_back (line);
    return lines;
}

juce::String PQSheet::masterNameOf (const juce::File& studioImage, const juce::String& jobNumber)
{
    // A default File means there is no studio image.
    return studioImage != juce::File() ? studioImage.getFileName()
           : jobNumber.isNotEmpty()    ? "Job " + jobNumber
                                       : juce::String ("Project");
}

void PQSheet::setPreflight (const juce::String& reportText)
{
    preflight = juce::StringArray::fromLines (reportText);
    // Only truly empty lines are removed; lines of spaces are kept.
    preflight.removeEmptyStrings (false);
}
