#include "drive/CueImageReader.h"

#include "drive/CDTextPacks.h"
#include "drive/CueImageFiles.h"
#include "drive/CueSheet.h"

CueImageReader::CueImageReader (juce::File cueFileToRead) : cueFile (std::move (cueFileToRead)) {}

CueImageReader::~CueImageReader() = default;

bool CueImageReader::load()
{
    forgetDisc();

    juce::String error;
    auto parsed = ParsedCueSheet::parse (cueFile, error);
    if (! parsed)
        return fail (error);

    fileBlocks.clear();
    for (const auto& file : parsed->files)
    {
        if (! checkImageFile (file, "file"))
            return false;
        fileBlocks.push_back ((file.getSize() + blockBytes - 1) / blockBytes);
    }

    if (parsed->cdTextFile.exists() && ! checkImageFile (parsed->cdTextFile, "CD-Text file"))
        return false;
    if (parsed->cdTextFile.getSize() > largestPackFileBytes)
        return fail ("The CD-Text file " + parsed->cdTextFile.getFileName() + " that the CUE sheet "
                     + cueFile.getFileName() + " names is larger than a CD-Text file can be ("
                     + juce::String (parsed->cdTextFile.getSize()) + " bytes; at most "
                     + juce::String (largestPackFileBytes) + ").");

    sheet = std::move (parsed);
    streams.resize ((size_t) sheet->files.size());
    if (mapTracks())
        return true;

    sheet.reset();
    return false;
}

void CueImageReader::forgetDisc()
{
    streams.clear();
    sheet.reset();
}

bool CueImageReader::checkImageFile (const juce::File& file, const juce::String& what)
{
    const auto named = "The " + what + " " + file.getFileName() + " that the CUE sheet " + cueFile.getFileName();
    if (! file.existsAsFile())
        return fail (named + " names is missing.");
    if (! CueImageFiles::isRegularFile (file))
        return fail (named + " names is not a regular file.");
    return true;
}

//==================================================================================================
bool CueImageReader::mapTracks()
{
    extents.clear();
    layout.clear();
    points.clear();
    tooLongAt = 0;

    // The disc starts at track 1's first index point: what a file holds before it is no part of it.
    const auto& tracks = sheet->tracks;
    mapAddress = 0;
    mapFile = tracks.front().indexes.begin()->second.file;
    mapBlock = tracks.front().indexes.begin()->second.frame;

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto& track = tracks[i];
        advanceTo (track.indexes.begin()->second);
        if (i > 0)
            addSilence (tracks[i - 1].postgapFrames, tracks[i - 1].postgapLine);
        layout.push_back (mapTrack (track));
    }

    advanceTo ({ (int) fileBlocks.size() - 1, -1, sheet->fileLines.getLast() });
    addSilence (tracks.back().postgapFrames, tracks.back().postgapLine);

    for (size_t i = 0; i < layout.size(); ++i)
        layout[i].end = layout[i].postgapStart = (i + 1 < layout.size() ? layout[i + 1].pregapStart : mapAddress) - 1;

    if (tooLongAt > 0)
        return fail ("Line " + juce::String (tooLongAt)
                     + " of the CUE sheet: the disc runs past 99:59:74, the longest time a CD can hold.");
    return checkLengths();
}

CDTrack CueImageReader::mapTrack (const CueTrack& track)
{
    CDTrack reading;
    reading.pregapStart = -1;
    reading.isrc = track.isrc;
    reading.isData = ! track.audio;
    reading.preEmphasis = track.preEmphasis;
    reading.copyPermitted = track.copyPermitted;

    for (const auto& [number, position] : track.indexes)
    {
        const int address = advanceTo (position);
        if (number == 0)
        {
            reading.pregapStart = address;
            points.push_back ({ (int) layout.size(), number, position, address });
            continue;
        }

        if (number == 1)
        {
            if (reading.pregapStart < 0)
                reading.pregapStart = address;
            addSilence (track.pregapFrames, track.pregapLine);
            reading.start = mapAddress;
        }
        else
        {
            reading.indexes.add (address - reading.start);
        }
        points.push_back ({ (int) layout.size(), number, position, number == 1 ? reading.start : address });
    }
    return reading;
}

// Every index point lies inside its file, and from 1 on reaches to the next one or to the end of
// its track: one that does not would become a row of no length.
bool CueImageReader::checkLengths()
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];
        const auto file = (size_t) point.position.file;
        if (point.position.frame > fileBlocks[file])
            return failAt (point, "lies beyond the end of " + sheet->files.getReference ((int) file).getFileName());

        const auto sameTrack = i + 1 < points.size() && points[i + 1].track == point.track;
        const auto next = sameTrack ? points[i + 1].address : layout[(size_t) point.track].end + 1;
        if (point.number > 0 && next <= point.address)
            return failAt (point, "has no length");
    }
    return true;
}

bool CueImageReader::failAt (const IndexPoint& point, const juce::String& what)
{
    return fail ("Line " + juce::String (point.position.line) + " of the CUE sheet: INDEX "
                 + juce::String (point.number).paddedLeft ('0', 2) + " of track "
                 + juce::String (sheet->tracks[(size_t) point.track].number) + " at "
                 + CueSheet::toMSF (point.position.frame) + " " + what + ".");
}

// A position of -1 stands for the end of the file.
int CueImageReader::advanceTo (CuePosition position)
{
    while (mapFile < position.file)
    {
        if (mapFile >= 0)
            addFileBlocks (mapFile, mapBlock, fileBlocks[(size_t) mapFile], position.line);
        ++mapFile;
        mapBlock = 0;
    }

    // A sheet that points beyond the end of its file claims blocks that the reading will miss.
    const auto to = position.frame < 0 ? fileBlocks[(size_t) mapFile] : position.frame;
    addFileBlocks (mapFile, mapBlock, to, position.line);
    mapBlock = (int) juce::jmin ((juce::int64) DiscUnits::latestDiscTime, juce::jmax ((juce::int64) mapBlock, to));
    return mapAddress;
}

void CueImageReader::addFileBlocks (int file, int from, juce::int64 to, int line)
{
    if (to > from && fitsOnADisc (to - from, line))
    {
        extents.push_back ({ mapAddress, (int) (to - from), file, from });
        mapAddress += (int) (to - from);
    }
}

void CueImageReader::addSilence (int blocks, int line)
{
    if (blocks > 0 && fitsOnADisc (blocks, line))
    {
        extents.push_back ({ mapAddress, blocks, -1, 0 });
        mapAddress += blocks;
    }
}

// Whether the disc, with these blocks more, still ends by 99:59:74; the first line that makes it
// longer is kept.
bool CueImageReader::fitsOnADisc (juce::int64 blocks, int line)
{
    if (tooLongAt == 0 && mapAddress + blocks + DiscUnits::leadInPregapBlocks > DiscUnits::latestDiscTime)
        tooLongAt = juce::jmax (1, line);
    return tooLongAt == 0;
}

//==================================================================================================
bool CueImageReader::readSessionInformation (SessionInformation& information)
{
    if (! load())
        return false;
    information.firstSession = 1;
    information.lastSession = sheet->getSessionCount();
    return true;
}

std::optional<CDSession> CueImageReader::readSessionLayout (int session)
{
    if (! sheet && ! load())
        return std::nullopt;

    CDSession reading;
    reading.mcn = sheet->catalog;
    for (size_t i = 0; i < sheet->tracks.size(); ++i)
    {
        if (sheet->tracks[i].session != session)
            continue;
        reading.isDataSession = reading.isDataSession || layout[i].isData;
        reading.tracks.push_back (layout[i]);
    }

    if (reading.tracks.empty())
    {
        fail ("The CUE sheet " + cueFile.getFileName() + " has no session " + juce::String (session) + ".");
        return std::nullopt;
    }
    return reading;
}

//==================================================================================================
bool CueImageReader::readRaw (int address, int blocks, void* destinationBuffer)
{
    auto* destination = static_cast<std::uint8_t*> (destinationBuffer);
    if (! sheet && ! load())
        return false;

    while (blocks > 0)
    {
        const auto* found = findExtent (address);
        if (found == nullptr)
            return fail ("Block " + juce::String (address) + " lies beyond the end of the disc image "
                         + cueFile.getFileName() + ".");

        const auto& extent = *found;
        const int count = juce::jmin (blocks, extent.address + extent.blocks - address);
        if (! readExtent (extent, address, count, destination))
            return false;

        address += count;
        blocks -= count;
        destination += (size_t) count * blockBytes;
    }
    return true;
}

const CueImageReader::Extent* CueImageReader::findExtent (int address) const
{
    auto next = std::upper_bound (extents.begin(), extents.end(), address,
                                  [] (int a, const Extent& e) { return a < e.address; });
    if (next == extents.begin() || address < 0 || address >= mapAddress)
        return nullptr;
    return &*(next - 1);
}

std::optional<ImageFileRegion> CueImageReader::findFileRegion (int address, int maxBlocks)
{
    if (! sheet && ! load())
        return std::nullopt;

    const auto* extent = findExtent (address);
    if (extent == nullptr || extent->file < 0 || maxBlocks <= 0)
        return std::nullopt;

    // Extents that go on in the same file where the one before ends (the tracks of one BIN) make one
    // region: the system copies one long run faster than many short ones.
    auto end = extent->address + extent->blocks;
    for (auto* next = extent + 1;
         next != extents.data() + extents.size() && next->address == end && next->file == extent->file
         && next->fileBlock == extent->fileBlock + end - extent->address;
         ++next)
        end += next->blocks;

    ImageFileRegion region { sheet->files[extent->file],
                             (juce::int64) (extent->fileBlock + address - extent->address) * blockBytes,
                             juce::jmin (maxBlocks, end - address) };

    // A file shorter than its sheet says is read the slow way, which names the fault.
    if (region.file.getSize() < region.offset + (juce::int64) region.blocks * blockBytes)
        return std::nullopt;
    return region;
}

bool CueImageReader::readExtent (const Extent& extent, int address, int blocks, std::uint8_t* destination)
{
    const auto bytes = (size_t) blocks * blockBytes;
    if (extent.file < 0)
    {
        std::fill (destination, destination + bytes, std::uint8_t (0));
        return true;
    }

    const auto& file = sheet->files.getReference (extent.file);
    auto& stream = streams[(size_t) extent.file];
    if (stream == nullptr)
        stream = std::make_unique<juce::FileInputStream> (file);

    const auto position = (juce::int64) (extent.fileBlock + address - extent.address) * blockBytes;
    if (stream->failedToOpen() || ! stream->setPosition (position)
        || stream->read (destination, (int) bytes) != (int) bytes)
        return fail ("The disc image " + file.getFileName() + " ends before the end of the disc that its CUE sheet "
                     + cueFile.getFileName() + " describes.");
    return true;
}

//==================================================================================================
std::unique_ptr<ICDText> CueImageReader::readCDText()
{
    if (! sheet && ! load())
        return nullptr;

    if (sheet->cdTextFile != juce::File())
        return readCDTextPackFile (sheet->cdTextFile);

    auto text = std::make_unique<ICDText>();
    bool any = setTrackTexts (*text, 0, sheet->texts);
    for (const auto& track : sheet->tracks)
        any = setTrackTexts (*text, track.number, track.texts) || any;
    return any ? std::move (text) : nullptr;
}
