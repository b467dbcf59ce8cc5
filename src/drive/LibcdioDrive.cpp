#include "drive/LibcdioDrive.h"

#include "drive/CDTextPacks.h"
#include "drive/SubchannelIndexes.h"

#include <cdio/cdio.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstring>

namespace
{
constexpr int paranoiaRetries = 20;
constexpr unsigned mmcTimeoutMs = 10000;

// paranoia's callback carries no context: the reading thread's reader counts its own errors.
thread_local int uncorrectedErrors = 0;

void countParanoiaErrors (long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_DRIFT)
        ++uncorrectedErrors;
}

juce::String takeString (char* text)
{
    const auto result = text != nullptr ? juce::String::fromUTF8 (text).trim() : juce::String();
    cdio_free (text);
    return result;
}

// READ TOC format 1: bytes 2 and 3 of the answer are the first and the last session.
std::optional<SessionInformation> readSessionNumbers (CdIo_t* cdio)
{
    mmc_cdb_t cdb {};
    std::uint8_t answer[12] {};
    CDIO_MMC_SET_COMMAND (cdb.field, CDIO_MMC_GPCMD_READ_TOC);
    cdb.field[2] = 1;
    CDIO_MMC_SET_READ_LENGTH16 (cdb.field, sizeof (answer));

    if (mmc_run_cmd (cdio, mmcTimeoutMs, &cdb, SCSI_MMC_DATA_READ, sizeof (answer), answer) != DRIVER_OP_SUCCESS)
        return std::nullopt;
    return SessionInformation { answer[2], answer[3] };
}
} // namespace

struct LibcdioDrive::Handles
{
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
};

LibcdioDrive::LibcdioDrive (juce::String sourceToRead)
    : source (std::move (sourceToRead)), handles (std::make_unique<Handles>())
{
}

LibcdioDrive::~LibcdioDrive() { close(); }

juce::StringArray LibcdioDrive::findDrives()
{
    juce::StringArray paths;
    if (char** list = cdio_get_devices (DRIVER_DEVICE))
    {
        for (auto** entry = list; *entry != nullptr; ++entry)
            paths.add (*entry);
        cdio_free_device_list (list);
    }
    return paths;
}

bool LibcdioDrive::open()
{
    if (handles->cdio == nullptr)
        handles->cdio = cdio_open (source.toRawUTF8(), DRIVER_UNKNOWN);
    return handles->cdio != nullptr || fail ("The drive " + source + " could not be opened.");
}

void LibcdioDrive::close()
{
    if (handles->paranoia != nullptr)
        cdio_paranoia_free (handles->paranoia);
    if (handles->drive != nullptr)
        cdio_cddap_close_no_free_cdio (handles->drive);
    if (handles->cdio != nullptr)
        cdio_destroy (handles->cdio);
    *handles = {};
    nextAddress = -1;
}

bool LibcdioDrive::hasWrittenCD()
{
    close();
    if (! open() || cdio_get_num_tracks (handles->cdio) == CDIO_INVALID_TRACK)
        return false;

    const auto mode = cdio_get_discmode (handles->cdio);
    return mode == CDIO_DISC_MODE_CD_DA || mode == CDIO_DISC_MODE_CD_DATA || mode == CDIO_DISC_MODE_CD_XA
           || mode == CDIO_DISC_MODE_CD_MIXED;
}

//==================================================================================================
bool LibcdioDrive::readSessionInformation (SessionInformation& information)
{
    // A new disc may be in the drive: start afresh.
    close();
    if (! open())
        return false;
    if (cdio_get_num_tracks (handles->cdio) == CDIO_INVALID_TRACK)
        return fail ("The table of contents could not be read.");

    // Images answer no MMC command: their sheets hold one session.
    information = readSessionNumbers (handles->cdio).value_or (SessionInformation { 1, 1 });
    return true;
}

std::optional<CDSession> LibcdioDrive::readSessionLayout (int session)
{
    if (! open())
        return std::nullopt;

    auto* cdio = handles->cdio;
    const int first = cdio_get_first_track_num (cdio);
    const int count = cdio_get_num_tracks (cdio);
    if (session != 1 || first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
    {
        fail ("The table of contents could not be read.");
        return std::nullopt;
    }

    lsn_t lastSessionStart = 0;
    const bool multiSession =
        cdio_get_last_session (cdio, &lastSessionStart) == DRIVER_OP_SUCCESS && lastSessionStart > 0;
    const lsn_t leadOut = cdio_get_track_lsn (cdio, CDIO_CDROM_LEADOUT_TRACK);

    CDSession reading;
    reading.mcn = takeString (cdio_get_mcn (cdio));

    for (int track = first; track < first + count; ++track)
    {
        const lsn_t start = cdio_get_track_lsn (cdio, (track_t) track);
        if (multiSession && start >= lastSessionStart)
            break;

        CDTrack t;
        t.start = start;
        const lsn_t pregap = cdio_get_track_pregap_lsn (cdio, (track_t) track);
        t.pregapStart = pregap != CDIO_INVALID_LSN && pregap <= start ? pregap : start;
        t.isrc = takeString (cdio_get_track_isrc (cdio, (track_t) track));
        t.isData = cdio_get_track_format (cdio, (track_t) track) != TRACK_FORMAT_AUDIO;
        t.preEmphasis = cdio_get_track_preemphasis (cdio, (track_t) track) == CDIO_TRACK_FLAG_TRUE;
        t.copyPermitted = cdio_get_track_copy_permit (cdio, (track_t) track) == CDIO_TRACK_FLAG_TRUE;
        reading.isDataSession = reading.isDataSession || t.isData;
        reading.tracks.push_back (t);
    }

    const int end = multiSession ? lastSessionStart - DiscUnits::sessionGapBlocks : leadOut;
    if (! reading.isDataSession && cdio_get_driver_id (cdio) != DRIVER_BINCUE)
        findPregapsAndIndexes (cdio, reading.tracks, first, end);

    for (size_t i = 0; i < reading.tracks.size(); ++i)
        reading.tracks[i].end = reading.tracks[i].postgapStart =
            (i + 1 < reading.tracks.size() ? reading.tracks[i + 1].pregapStart : end) - 1;
    return reading;
}

//==================================================================================================
bool LibcdioDrive::openParanoia()
{
    if (handles->paranoia != nullptr)
        return true;
    if (! open())
        return false;

    handles->drive = cdio_cddap_identify_cdio (handles->cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (handles->drive == nullptr)
        return fail ("The drive cannot read audio.");

    cdio_cddap_verbose_set (handles->drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    handles->drive->bigendianp = 0; // audio reads of MMC drives and CUE images are little-endian
    if (cdio_cddap_open (handles->drive) != 0)
        return fail ("The drive cannot read audio.");

    handles->paranoia = cdio_paranoia_init (handles->drive);
    cdio_paranoia_modeset (handles->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    return true;
}

bool LibcdioDrive::readRaw (int address, int blocks, void* destinationBuffer)
{
    auto* destination = static_cast<std::uint8_t*> (destinationBuffer);
    if (! openParanoia())
        return false;

    if (address != nextAddress)
        cdio_paranoia_seek (handles->paranoia, address, SEEK_SET);

    for (int block = 0; block < blocks; ++block)
    {
        uncorrectedErrors = 0;
        const auto* samples = cdio_paranoia_read_limited (handles->paranoia, countParanoiaErrors, paranoiaRetries);
        if (samples == nullptr || uncorrectedErrors > 0)
        {
            nextAddress = -1;
            return fail ("Block " + juce::String (address + block) + " could not be read without errors.");
        }

        auto* out = destination + (size_t) block * blockBytes;
        std::memcpy (out, samples, blockBytes);
#if JUCE_BIG_ENDIAN
        for (size_t i = 0; i < blockBytes; i += 2)
            std::swap (out[i], out[i + 1]);
#endif
    }

    nextAddress = address + blocks;
    return true;
}

std::unique_ptr<ICDText> LibcdioDrive::readCDText()
{
    if (! open())
        return nullptr;

    // The drive's answer: a 2-byte length of what follows it, 2 reserved bytes, then the packs.
    auto* raw = cdio_get_cdtext_raw (handles->cdio);
    if (raw == nullptr)
        return nullptr;

    const juce::MemoryBlock answer (raw, (size_t) ((raw[0] << 8) | raw[1]) + 2);
    cdio_free (raw);
    return decodeCDTextPacks (answer);
}
