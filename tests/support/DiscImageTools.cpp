#include "support/DiscImageTools.h"

#include "drive/BurnJob.h"
#include "drive/ImageRecorder.h"

#include "disc/AudioChunks.h"

#include <cdio/cdio.h>
#include <gtest/gtest.h>

namespace DiscImageTools
{
namespace
{
int framesOf (const juce::String& msf)
{
    const auto parts = juce::StringArray::fromTokens (msf, ":", {});
    return parts.size() == 3 ? (parts[0].getIntValue() * 60 + parts[1].getIntValue()) * 75 + parts[2].getIntValue() : 0;
}

juce::String msfOf (int frames)
{
    return juce::String::formatted ("%02d:%02d:%02d", frames / 4500, frames / 75 % 60, frames % 75);
}

// Runs the tool in the folder of the sheet, against which the tools resolve its FILE line.
juce::String runBeside (const juce::File& cue, const juce::StringArray& arguments, int* exitCode = nullptr)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    cue.getParentDirectory().setAsCurrentWorkingDirectory();
    juce::String output;
    const auto result = TestHelpers::runTool (arguments, &output);
    previous.setAsCurrentWorkingDirectory();
    if (exitCode != nullptr)
        *exitCode = result;
    return output;
}
} // namespace

namespace
{
// The flags of the control nibble of the Q sub-channel that audio tracks carry.
constexpr int preEmphasis = 1, copyPermitted = 2;

// A track as the tools place it: block addresses from the disc's time 00:02:00.
struct Track
{
    int pregapStart = -1, start = -1, end = -1;
    juce::Array<int> indexes; // 2, 3, ...
    juce::String isrc;
    int flags = 0; // preEmphasis, copyPermitted

    bool operator== (const Track& other) const
    {
        return pregapStart == other.pregapStart && start == other.start && end == other.end && indexes == other.indexes
               && isrc == other.isrc && flags == other.flags;
    }
};

std::ostream& operator<< (std::ostream& out, const Track& t)
{
    return out << "pregap " << t.pregapStart << " start " << t.start << " end " << t.end << " indexes "
               << t.indexes.size() << (t.indexes.isEmpty() ? 0 : t.indexes.getLast()) << " isrc " << t.isrc << " flags "
               << t.flags;
}

// A disc as a PQ descriptor describes it: its MCN, its audio tracks and where its data track starts
// (-1 for none).
struct PQDisc
{
    juce::String mcn;
    std::vector<Track> tracks;
    int dataStart = -1;
};

PQDisc readPQ (const juce::MemoryBlock& descriptor)
{
    constexpr int recordBytes = 64;
    PQDisc disc;
    bool audioEnded = false;
    const auto text = descriptor.toString();

    for (int at = 0; at + recordBytes <= text.length(); at += recordBytes)
    {
        const auto field = [&] (int from, int length) { return text.substring (at + from, at + from + length); };
        const auto track = field (4, 2);
        const auto index = field (6, 2).getIntValue();
        const auto time = field (10, 6);
        const auto address = (time.substring (0, 2).getIntValue() * 60 + time.substring (2, 4).getIntValue()) * 75
                             + time.substring (4, 6).getIntValue() - 150;
        disc.mcn = disc.mcn.isEmpty() ? field (32, 13).trim() : disc.mcn;
        // The control nibble of the Control/ADR field.
        const auto flags = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) field (16, 1)[0]);

        if (track == "AA" && ! audioEnded)
        {
            audioEnded = true;
            disc.tracks.back().end = address;
        }
        else if (audioEnded && track != "00" && track != "AA" && index == 1)
            disc.dataStart = address;
        else if (! audioEnded && track != "00")
        {
            if (disc.tracks.size() < (size_t) track.getIntValue())
            {
                if (! disc.tracks.empty())
                    disc.tracks.back().end = juce::jmax (0, address);
                disc.tracks.emplace_back();
                disc.tracks.back().pregapStart = juce::jmax (0, address);
                disc.tracks.back().flags = flags;
            }
            auto& current = disc.tracks.back();
            current.isrc = current.isrc.isNotEmpty() ? current.isrc : field (20, 12).trim();
            if (current.flags != flags)
                current.flags = -1; // every record of a track carries its flags
            if (index == 1)
                current.start = address;
            else if (index >= 2)
                current.indexes.add (address);
        }
    }
    return disc;
}

int numberInBrackets (const juce::String& line)
{
    return line.fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).getIntValue();
}

// cdrdao's tracks: PREGAP is a length, START, INDEX and END are addresses.
std::vector<Track> cdrdaoTracks (const juce::String& toc, juce::String& mcn)
{
    std::vector<Track> tracks;
    int pregap = 0;
    for (const auto& line : juce::StringArray::fromLines (toc))
    {
        const auto text = line.trim();
        if (text.startsWith ("CATALOG NUMBER:"))
            mcn = text.fromFirstOccurrenceOf (":", false, false).trim();
        else if (text.startsWith ("TRACK "))
        {
            tracks.emplace_back();
            pregap = 0;
        }
        else if (tracks.empty())
            continue;
        else if (text.startsWith ("ISRC "))
            tracks.back().isrc = text.substring (5).removeCharacters (" ");
        else if (text == "PRE-EMPHASIS")
            tracks.back().flags |= preEmphasis;
        else if (text == "COPY PERMITTED")
            tracks.back().flags |= copyPermitted;
        else if (text.startsWith ("PREGAP"))
            pregap = numberInBrackets (text);
        else if (text.startsWith ("START"))
        {
            tracks.back().start = numberInBrackets (text);
            tracks.back().pregapStart = tracks.back().start - pregap;
        }
        else if (text.startsWith ("INDEX"))
            tracks.back().indexes.add (numberInBrackets (text));
        else if (text.startsWith ("END"))
            tracks.back().end = numberInBrackets (text);
    }
    return tracks;
}

// cd-info's track list: each track's start (LSN) and flags, from its columns "Copy?" and
// "Premphasis?", as "LSN flags", and the lead-out's start.
juce::StringArray cdInfoTracks (const juce::String& info)
{
    juce::StringArray tracks;
    for (const auto& line : juce::StringArray::fromLines (info))
    {
        auto words = juce::StringArray::fromTokens (line.trim(), " ", "");
        words.removeEmptyStrings();
        if (words.size() < 4 || ! words[0].endsWith (":")
            || ! words[0].dropLastCharacters (1).containsOnly ("0123456789"))
            continue;
        if (words[3] == "leadout")
            tracks.add (juce::String (words[2].getIntValue()));
        else if (words[3] == "audio" && words.size() >= 8)
            tracks.add (
                juce::String (words[2].getIntValue()) + " "
                + juce::String ((words[7] == "yes" ? preEmphasis : 0) | (words[5] == "yes" ? copyPermitted : 0)));
    }
    return tracks;
}

// libburn's track modes as flags: libburn.h's BURN_PREEMPHASIS (1 << 9) and BURN_COPY (1 << 8).
int flagsOfLibburnMode (int mode)
{
    return ((mode & (1 << 9)) != 0 ? preEmphasis : 0) | ((mode & (1 << 8)) != 0 ? copyPermitted : 0);
}

// libcdio's reading of the audio of the sheet's BIN, block 0 on.
juce::MemoryBlock libcdioAudio (const juce::File& cue, int blocks)
{
    juce::MemoryBlock audio ((size_t) blocks * 2352);
    auto* cdio = cdio_open (cue.getFullPathName().toRawUTF8(), DRIVER_BINCUE);
    if (cdio == nullptr)
        return {};

    for (int lsn = 0; lsn < blocks; lsn += 26)
        if (cdio_read_audio_sectors (cdio, static_cast<char*> (audio.getData()) + (size_t) lsn * 2352, lsn,
                                     (uint32_t) juce::jmin (26, blocks - lsn))
            != DRIVER_OP_SUCCESS)
            audio.reset();
    cdio_destroy (cdio);
    return audio;
}
} // namespace

void expectSheetReadsAsDDP (const juce::File& cue, const juce::MemoryBlock& pqDescriptor, const juce::File& audioImage)
{
    const auto pq = readPQ (pqDescriptor);
    ASSERT_FALSE (pq.tracks.empty());

    juce::String catalog;
    const auto toc = cdrdaoToc (cue);
    const auto fromCdrdao = cdrdaoTracks (toc, catalog);
    EXPECT_EQ (catalog, pq.mcn);
    ASSERT_EQ (fromCdrdao.size(), pq.tracks.size()) << toc;
    for (size_t i = 0; i < pq.tracks.size(); ++i)
        EXPECT_EQ (fromCdrdao[i], pq.tracks[i]) << "track " << i + 1 << " in cdrdao\n" << toc;

    const auto info = cdInfo (cue);
    juce::StringArray tracks;
    for (const auto& track : pq.tracks)
        tracks.add (juce::String (track.start) + " " + juce::String (track.flags));
    tracks.add (juce::String (pq.tracks.back().end));
    EXPECT_EQ (cdInfoTracks (info), tracks) << info;
    EXPECT_TRUE (pq.mcn.isEmpty() || info.contains ("Media Catalog Number (MCN): " + pq.mcn)) << info;

    juce::String blocks, flags, libburnFlags;
    for (size_t i = 0; i < pq.tracks.size(); ++i)
    {
        blocks << "track " << (int) i + 1 << " blocks " << pq.tracks[i].end - pq.tracks[i].pregapStart << "\n";
        flags << pq.tracks[i].flags << " ";
    }
    for (const auto& line : juce::StringArray::fromLines (libburnCueModes (cue)))
        if (line.startsWith ("track "))
            libburnFlags << flagsOfLibburnMode (line.fromLastOccurrenceOf (" ", false, false).getIntValue()) << " ";
    EXPECT_TRUE (libburnCueSession (cue).startsWith (blocks)) << libburnCueSession (cue);
    EXPECT_EQ (libburnFlags, flags) << libburnCueModes (cue);

    const auto image = bytesOf (audioImage);
    const auto leadIn = (size_t) 150 * 2352;
    ASSERT_GT (image.getSize(), leadIn);
    const juce::MemoryBlock fromPQ0200 (static_cast<const char*> (image.getData()) + leadIn, image.getSize() - leadIn);
    EXPECT_TRUE (bytesOf (cue.withFileExtension (".bin")) == fromPQ0200) << "the BIN differs from the image";
    EXPECT_TRUE (libcdioAudio (cue, pq.tracks.back().end) == fromPQ0200) << "libcdio's sectors differ from the image";

    const auto dataNote = cue.loadFileAsString().fromFirstOccurrenceOf ("REM DATA SESSION ", false, false);
    EXPECT_EQ (dataNote.isEmpty() ? -1 : dataNote.fromFirstOccurrenceOf ("START ", false, false).getIntValue(),
               pq.dataStart);
}

juce::String cdrdaoToc (const juce::File& cue)
{
    juce::StringArray lines;
    lines.addLines (cue.loadFileAsString());

    int indexOne = 0;
    for (auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        if (tokens[0] != "INDEX")
            continue;

        const auto number = tokens[1].getIntValue();
        if (number == 1)
            indexOne = framesOf (tokens[2]);
        else if (number >= 2)
            line = "    INDEX " + tokens[1] + " " + msfOf (framesOf (tokens[2]) - indexOne);
    }

    const auto copy = cue.getSiblingFile (cue.getFileNameWithoutExtension() + "-relative.cue");
    copy.replaceWithText (lines.joinIntoString ("\n") + "\n");
    const auto toc = runBeside (cue, { "cdrdao", "show-toc", copy.getFullPathName() });
    copy.deleteFile();
    return toc;
}

juce::StringArray cdrdaoFlags (const juce::File& cue)
{
    juce::String catalog;
    juce::StringArray flags;
    for (const auto& track : cdrdaoTracks (cdrdaoToc (cue), catalog))
        flags.add ((juce::String ((track.flags & preEmphasis) != 0 ? "PRE " : "")
                    + ((track.flags & copyPermitted) != 0 ? "DCP" : ""))
                       .trimEnd());
    return flags;
}

juce::String cdInfo (const juce::File& cue)
{
    return runBeside (cue, { "cd-info", "--no-header", "--no-device-info", "--no-cddb", "-c", cue.getFullPathName() });
}

juce::String libburnCueSession (const juce::File& cue)
{
    int result = -1;
    const auto output = runBeside (cue, { TAVLO_LIBBURN_PACKFILE_PATH, "cue", cue.getFullPathName() }, &result);
    return result == 0 ? output : juce::String();
}

juce::String libburnCueModes (const juce::File& cue)
{
    return runBeside (cue, { TAVLO_LIBBURN_PACKFILE_PATH, "modes", cue.getFullPathName() });
}

juce::String linesOf (const juce::String& text)
{
    juce::String result;
    for (auto line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            result << line.trim() << "\n";
    return result;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::MemoryBlock wavSamples (const juce::File& wav)
{
    juce::FileInputStream in (wav);
    const auto chunk = AudioChunks::findWavDataChunk (in);
    juce::MemoryBlock samples;
    if (chunk && in.setPosition (chunk->start))
        in.readIntoMemoryBlock (samples, (ssize_t) chunk->size);
    return samples;
}
juce::String burnOnRecorder (CDItem& disc, const juce::File& recorder)
{
    ImageRecorderBackend backend (recorder, false);
    backend.initialize();
    const auto drive = backend.openDevice (0, true);
    BurnJob burn (disc);
    burn.setDrive (*drive, 0);
    if (! burn.start (&JobStarter::direct(), nullptr) || ! burn.waitUntilEnded (120000))
        return "the burn did not run";
    if (burn.wasBurned())
        return {};

    juce::StringArray said;
    for (const auto& message : burn.getMessages())
        said.add (message.title + ": " + message.text);
    return said.joinIntoString ("\n");
}
} // namespace DiscImageTools
