#include "drive/CueImageReader.h"

#include "drive/CDTextPacks.h"

CueImageReader::CueImageReader (juce::File cueFileToRead) : cueFile (std::move (cueFileToRead)) {}

CueImageReader::~CueImageReader() = default;

bool CueImageReader::load()
{
    streams.clear();
    sheet.reset();

    juce::String error;
    auto parsed = ParsedCueSheet::parse (cueFile, error);
    if (! parsed)
        return fail (error);

    fileBlocks.clear();
    for (const auto& file : parsed->files)
    {
        if (! file.existsAsFile())
            return fail ("The file " + file.getFileName() + " that the CUE sheet " + cueFile.getFileName()
                         + " names is missing.");
        fileBlocks.push_back ((int) ((file.getSize() + blockBytes - 1) / blockBytes));
    }

    sheet = std::move (parsed);
    streams.resize ((size_t) sheet->files.size());
    mapTracks();
    return true;
}

//==================================================================================================
void CueImageReader::mapTracks()
{
    extents.clear();
    layout.clear();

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
            addSilence (tracks[i - 1].postgapFrames);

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
            }
            else if (number == 1)
            {
                if (reading.pregapStart < 0)
                    reading.pregapStart = address;
                addSilence (track.pregapFrames);
                reading.start = mapAddress;
            }
            else
            {
                reading.indexes.add (address - reading.start);
            }
        }
        layout.push_back (reading);
    }

    advanceTo ({ (int) fileBlocks.size() - 1, fileBlocks.back() });
    addSilence (tracks.back().postgapFrames);

    for (size_t i = 0; i < layout.size(); ++i)
        layout[i].end = layout[i].postgapStart = (i + 1 < layout.size() ? layout[i + 1].pregapStart : mapAddress) - 1;
}

int CueImageReader::advanceTo (CuePosition position)
{
    while (mapFile < position.file)
    {
        if (mapFile >= 0)
            addFileBlocks (mapFile, mapBlock, fileBlocks[(size_t) mapFile]);
        ++mapFile;
        mapBlock = 0;
    }

    // A sheet that points beyond the end of its file claims blocks that the reading will miss.
    addFileBlocks (mapFile, mapBlock, position.frame);
    mapBlock = juce::jmax (mapBlock, position.frame);
    return mapAddress;
}

void CueImageReader::addFileBlocks (int file, int from, int to)
{
    if (to <= from)
        return;
    extents.push_back ({ mapAddress, to - from, file, from });
    mapAddress += to - from;
}

void CueImageReader::addSilence (int blocks)
{
    if (blocks <= 0)
        return;
    extents.push_back ({ mapAddress, blocks, -1, 0 });
    mapAddress += blocks;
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
    if (! load())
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
        auto next = std::upper_bound (extents.begin(), extents.end(), address,
                                      [] (int a, const Extent& e) { return a < e.address; });
        if (next == extents.begin() || address < 0 || address >= mapAddress)
            return fail ("Block " + juce::String (address) + " lies beyond the end of the disc image "
                         + cueFile.getFileName() + ".");

        const auto& extent = *(next - 1);
        const int count = juce::jmin (blocks, extent.address + extent.blocks - address);
        if (! readExtent (extent, address, count, destination))
            return false;

        address += count;
        blocks -= count;
        destination += (size_t) count * blockBytes;
    }
    return true;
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
    if (! load())
        return nullptr;

    if (sheet->cdTextFile != juce::File())
        return readCDTextPackFile (sheet->cdTextFile);

    auto text = std::make_unique<ICDText>();
    bool any = setTrackTexts (*text, 0, sheet->texts);
    for (const auto& track : sheet->tracks)
        any = setTrackTexts (*text, track.number, track.texts) || any;
    return any ? std::move (text) : nullptr;
}
