#include "formats/PQSheet.h"

#include "app/ApplicationInfo.h"
#include "formats/DDPRecords.h"

#include <utility>

namespace
{
template <typename Texts>
void addTexts (std::vector<PQSheet::CDTextField>& fields, const juce::String& owner, const Texts& texts)
{
    const std::pair<const char*, juce::String> named[] {
        { "Title", texts.title },       { "Performer", texts.performer }, { "Songwriter", texts.songwriter },
        { "Composer", texts.composer }, { "Arranger", texts.arranger },   { "Message", texts.message }
    };
    for (const auto& [field, text] : named)
        if (text.isNotEmpty())
            fields.push_back ({ owner, field, text });
}

std::vector<PQSheet::CDTextField> cdTextOf (const CDItem& disc)
{
    std::vector<PQSheet::CDTextField> fields;
    addTexts (fields, "Disc", disc);
    if (disc.identification.isNotEmpty())
        fields.push_back ({ "Disc", "Identification", disc.identification });
    if (disc.genreCode != 0)
        fields.push_back ({ "Disc", "Genre", CDItem::getGenreText (disc.genreCode) });
    if (disc.hasCDText())
        fields.push_back ({ "Disc", "Language", CDItem::getLanguageText (disc.languageCode) });

    for (const auto* point : DDPRecords::indexPoints (disc))
        if (point->indexNumber == 1)
            addTexts (fields, "Track " + juce::String (point->trackNumber).paddedLeft ('0', 2), *point);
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
        const auto end = i + 1 < points.size() ? points[i + 1]->startTime : disc.audioLeadOut->startTime;

        Row row { point.trackNumber, point.indexNumber, point.startTime, end - point.startTime, {}, {}, {}, {} };
        if (point.indexNumber == 1)
        {
            row.isrc = disc.getISRC (point.trackNumber);
            row.flags = point.getFlagsText();
            row.title = point.title;
            row.performer = point.performer;
        }
        sheet.rows.push_back (row);
        sheet.tracks = juce::jmax (sheet.tracks, point.trackNumber);
    }

    return sheet;
}

std::vector<DDPChecksums::Line> PQSheet::checksumsOf (const juce::File& folder)
{
    std::vector<DDPChecksums::Line> lines;
    for (const auto& file : DDPChecksums::findChecksumFiles (folder))
        for (const auto& line : DDPChecksums::parse (file.loadFileAsString()))
            lines.push_back (line);
    return lines;
}

juce::String PQSheet::masterNameOf (const juce::File& studioImage, const juce::String& jobNumber)
{
    return studioImage != juce::File() ? studioImage.getFileName()
           : jobNumber.isNotEmpty()    ? "Job " + jobNumber
                                       : juce::String ("Project");
}

void PQSheet::setPreflight (const juce::String& reportText)
{
    preflight = juce::StringArray::fromLines (reportText);
    preflight.removeEmptyStrings (false);
}
