#include "drive/LibburnDrives.h"

#include "drive/ImageDiscDrive.h"
#include "drive/LibcdioDrive.h"

#include <libburn/libburn.h>

#include <cstdlib>
#include <cstring>

using namespace burn; // libburn.h wraps its C interface in this namespace for C++

namespace
{
constexpr int scanAttempts = 20;
constexpr int pollMs = 100;

// Frees what libburn hands out, by its own free functions.
template <typename T, void (*Free) (T*)>
struct BurnDeleter
{
    void operator() (T* p) const
    {
        if (p != nullptr)
            Free (p);
    }
};

using DiscPtr = std::unique_ptr<burn_disc, BurnDeleter<burn_disc, burn_disc_free>>;
using SessionPtr = std::unique_ptr<burn_session, BurnDeleter<burn_session, burn_session_free>>;
using TrackPtr = std::unique_ptr<burn_track, BurnDeleter<burn_track, burn_track_free>>;
using OptionsPtr = std::unique_ptr<burn_write_opts, BurnDeleter<burn_write_opts, burn_write_opts_free>>;

//==================================================================================================
// One track's share of the session's audio, read in order from the one block source.
struct TrackAudio
{
    AudioBlockSource* audio;
    off_t size;
    std::vector<unsigned char> block = std::vector<unsigned char> ((size_t) DiscUnits::blockBytes);
    int used = DiscUnits::blockBytes;
};

int readTrackAudio (burn_source* source, unsigned char* buffer, int size)
{
    auto& track = *static_cast<TrackAudio*> (source->data);
    int done = 0;

    while (done < size)
    {
        if (track.used == DiscUnits::blockBytes)
        {
            if (! track.audio->readBlocks (track.block.data(), 1))
                return done > 0 ? done : -1;
            track.used = 0;
        }

        const auto n = juce::jmin (size - done, DiscUnits::blockBytes - track.used);
        std::memcpy (buffer + done, track.block.data() + track.used, (size_t) n);
        track.used += n;
        done += n;
    }

    return done;
}

off_t trackAudioSize (burn_source* source) { return static_cast<TrackAudio*> (source->data)->size; }
int setTrackAudioSize (burn_source*, off_t) { return 0; }
void freeTrackAudio (burn_source* source) { delete static_cast<TrackAudio*> (source->data); }

burn_source* makeTrackSource (AudioBlockSource& audio, const CDTrack& track)
{
    auto* source = static_cast<burn_source*> (std::calloc (1, sizeof (burn_source)));
    if (source == nullptr)
        return nullptr;

    source->refcount = 1;
    source->read = readTrackAudio;
    source->get_size = trackAudioSize;
    source->set_size = setTrackAudioSize;
    source->free_data = freeTrackAudio;
    source->data = new TrackAudio { &audio, (off_t) track.getLengthInBlocks() * DiscUnits::blockBytes };
    return source;
}

//==================================================================================================
class LibburnDrive : public IDevice
{
public:
    LibburnDrive (burn_drive_info& driveInfo, bool grab) : info (driveInfo)
    {
        grabbed = grab && burn_drive_grab (info.drive, 1) > 0;
    }

    ~LibburnDrive() override
    {
        if (grabbed)
            burn_drive_release (info.drive, 0);
    }

    bool isOpen() const { return grabbed; }

    bool isWriter() override { return info.write_cdr || info.write_cdrw; }
    bool isReader() override { return info.read_cdr || info.read_cdrw; }

    juce::String getDriveLetter() override
    {
        char address[BURN_DRIVE_ADR_LEN] = {};
        return burn_drive_d_get_adr (info.drive, address) > 0 ? juce::String (address) : juce::String();
    }

    juce::String getDescription() override
    {
        return juce::String (info.vendor).trim() + " " + juce::String (info.product).trim();
    }

    bool supportsCDText() override { return isWriter(); }

    // A drive opened for reading only is not grabbed by libburn: libcdio tells what it holds.
    bool hasDisc() override
    {
        if (! grabbed)
            return cdReader().hasWrittenCD();
        const auto status = discStatus();
        return status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY;
    }

    bool isCD() override { return grabbed ? profile() >= 0x08 && profile() <= 0x0a : cdReader().hasWrittenCD(); }
    bool isDVD() override { return profile() >= 0x10 && profile() < 0x40; }
    bool isBlank() override { return discStatus() == BURN_DISC_BLANK; }

    int getFreeBlocks() override
    {
        if (! grabbed)
            return 0;
        OptionsPtr options (burn_write_opts_new (info.drive));
        return (int) (burn_disc_available_space (info.drive, options.get()) / DiscUnits::dataSectorBytes);
    }

    int getNextWritableAddress() override
    {
        if (! grabbed)
            return -1;
        OptionsPtr options (burn_write_opts_new (info.drive));
        int lba = 0, nwa = -1;
        return burn_disc_track_lba_nwa (info.drive, options.get(), 0, &lba, &nwa) > 0 ? nwa : -1;
    }

    int getMaxWriteSpeed() override { return grabbed ? burn_drive_get_write_speed (info.drive) : 0; }
    int getMaxReadSpeed() override { return grabbed ? burn_drive_get_read_speed (info.drive) : 0; }
    int getCurrentSpeed() override { return currentSpeed; }

    juce::Array<int> getWriteSpeeds() override
    {
        juce::Array<int> speeds;
        burn_speed_descriptor* list = nullptr;
        if (grabbed && burn_drive_get_speedlist (info.drive, &list) > 0)
        {
            for (auto* entry = list; entry != nullptr; entry = entry->next)
                if (entry->write_speed > 0)
                    speeds.addIfNotAlreadyThere (entry->write_speed);
            burn_drive_free_speedlist (&list);
        }
        speeds.sort();
        return speeds;
    }

    bool setWriteSpeed (int kilobytesPerSecond) override
    {
        burn_drive_set_speed (info.drive, 0, kilobytesPerSecond);
        currentSpeed = kilobytesPerSecond;
        return true;
    }

    bool setReadSpeed (int kilobytesPerSecond) override
    {
        burn_drive_set_speed (info.drive, kilobytesPerSecond, 0);
        return true;
    }

    int getBufferSize() override { return (int) progress().buffer_capacity; }
    int getBufferFill() override
    {
        const auto p = progress();
        return (int) (p.buffer_capacity - juce::jmin (p.buffer_capacity, p.buffer_available));
    }

    bool eject (bool open) override
    {
        if (open == ! grabbed)
            return true;

        if (open)
            burn_drive_release (info.drive, 1);
        else if (burn_drive_grab (info.drive, 1) <= 0)
            return fail (DeviceError::noDisc);

        grabbed = ! open;
        return true;
    }

    // Reading goes through libcdio and paranoia, which libburn does not offer.
    bool readSessionInformation (SessionInformation& information) override
    {
        clearError();
        return cdReader().readSessionInformation (information) || fail (DeviceError::readFailed);
    }
    std::optional<CDSession> readSessionLayout (int session) override
    {
        clearError();
        auto layout = cdReader().readSessionLayout (session);
        if (! layout)
            fail (DeviceError::readFailed);
        return layout;
    }
    bool readRaw (int address, int blockCount, void* destination) override
    {
        clearError();
        const int error = readThroughCallback (cdReader(), callback, address, blockCount, destination);
        return error == DeviceError::none || fail (error);
    }
    std::unique_ptr<ICDText> readCDText() override
    {
        clearError();
        return cdReader().readCDText();
    }
    juce::String getErrorText (int code) const override
    {
        return code == DeviceError::readFailed && reader != nullptr ? reader->getErrorText()
                                                                    : IDevice::getErrorText (code);
    }

    bool recordAudioSession (const AudioSessionRecording& recording, IAudioCDCallback* listener) override;
    bool recordDataSession (const juce::File& image, int startAddress, IDataDiscCallback14* listener) override;

private:
    burn_disc_status discStatus() { return grabbed ? burn_disc_get_status (info.drive) : BURN_DISC_EMPTY; }

    LibcdioDrive& cdReader()
    {
        if (reader == nullptr)
            reader = std::make_unique<LibcdioDrive> (getDriveLetter());
        return *reader;
    }

    std::unique_ptr<LibcdioDrive> reader;

    int profile()
    {
        int number = 0;
        char name[80] = {};
        return grabbed && burn_disc_get_profile (info.drive, &number, name) > 0 ? number : 0;
    }

    burn_progress progress()
    {
        burn_progress p {};
        burn_drive_get_status (info.drive, &p);
        return p;
    }

    // Runs the write that burn_disc_write started, reporting until the drive is idle again.
    template <typename Report>
    bool waitForWrite (Report report)
    {
        while (burn_drive_get_status (info.drive, nullptr) == BURN_DRIVE_SPAWNING)
            juce::Thread::sleep (pollMs);

        bool stopped = false;
        for (;;)
        {
            burn_progress p {};
            if (burn_drive_get_status (info.drive, &p) == BURN_DRIVE_IDLE)
                break;

            if (! stopped && ! report (p))
            {
                burn_drive_cancel (info.drive);
                stopped = true;
            }

            juce::Thread::sleep (pollMs);
        }

        if (stopped)
            return fail (DeviceError::aborted);
        return burn_drive_wrote_well (info.drive) > 0 || fail (DeviceError::writeFailed);
    }

    burn_drive_info& info;
    bool grabbed = false;
    int currentSpeed = 0;
};

bool LibburnDrive::recordAudioSession (const AudioSessionRecording& recording, IAudioCDCallback* listener)
{
    clearError();
    if (! grabbed || ! hasDisc())
        return fail (DeviceError::noDisc);
    if (! isBlank())
        return fail (DeviceError::notBlank);

    // libburn writes track 1's first pregap itself, as zeros: its blocks are not read from the source.
    if (! recording.audio->skipLeadInPregap())
        return fail (DeviceError::badLayout);

    DiscPtr disc (burn_disc_create());
    SessionPtr session (burn_session_create());
    burn_disc_add_session (disc.get(), session.get(), BURN_POS_END);

    for (const auto& layout : recording.session.tracks)
    {
        TrackPtr track (burn_track_create());
        burn_track_define_data (track.get(), 0, 0, 1, LibburnBackend::audioTrackMode (layout));

        // Audio between index 0 and index 1 is the track's pregap; index points count from the
        // start of the track's own data.
        const auto pregap = (unsigned) (layout.start - layout.pregapStart);
        auto ok = burn_track_set_index (track.get(), pregap > 0 ? 0 : 1, 0, 0) > 0;
        if (pregap > 0)
            ok = ok && burn_track_set_index (track.get(), 1, pregap, 0) > 0;
        for (int k = 0; k < layout.indexes.size(); ++k)
            ok = ok && burn_track_set_index (track.get(), k + 2, pregap + (unsigned) layout.indexes[k], 0) > 0;

        if (layout.isrc.length() == 12)
        {
            char isrc[13] = {}; // libburn writes into it
            layout.isrc.copyToUTF8 (isrc, sizeof (isrc));
            ok = ok && burn_track_set_isrc_string (track.get(), isrc, 0) > 0;
        }

        auto* source = makeTrackSource (*recording.audio, layout);
        ok = ok && source != nullptr && burn_track_set_source (track.get(), source) == BURN_SOURCE_OK;
        if (source != nullptr)
            burn_source_free (source);

        if (! ok || burn_session_add_track (session.get(), track.get(), BURN_POS_END) <= 0)
            return fail (DeviceError::badLayout);
    }

    OptionsPtr options (burn_write_opts_new (info.drive));
    burn_write_opts_set_write_type (options.get(), BURN_WRITE_SAO, BURN_BLOCK_SAO);
    burn_write_opts_set_multi (options.get(), recording.closeDisc ? 0 : 1);
    burn_write_opts_set_underrun_proof (options.get(), 1);

    if (recording.session.mcn.length() == 13)
    {
        unsigned char mcn[13];
        std::memcpy (mcn, recording.session.mcn.toRawUTF8(), sizeof (mcn));
        burn_write_opts_set_mediacatalog (options.get(), mcn);
        burn_write_opts_set_has_mediacatalog (options.get(), 1);
    }

    auto packs = recording.cdTextPacks;
    if (! packs.isEmpty()
        && burn_write_opts_set_leadin_text (options.get(), static_cast<unsigned char*> (packs.getData()),
                                            (int) (packs.getSize() / 18), 0)
               <= 0)
        return fail (DeviceError::badLayout);

    if (listener != nullptr)
        listener->OnStatus (audioCDWriting);

    burn_disc_write (options.get(), disc.get());
    return waitForWrite (
        [&] (const burn_progress& p)
        {
            if (listener == nullptr)
                return true;
            listener->OnProgress ((unsigned) juce::jmax (0, p.sector), (unsigned) juce::jmax (0, p.sectors));
            return listener->OnContinueBurn();
        });
}

bool LibburnDrive::recordDataSession (const juce::File& image, int startAddress, IDataDiscCallback14* listener)
{
    clearError();
    if (! grabbed || getNextWritableAddress() != startAddress)
        return fail (DeviceError::badLayout);

    DiscPtr disc (burn_disc_create());
    SessionPtr session (burn_session_create());
    TrackPtr track (burn_track_create());
    burn_disc_add_session (disc.get(), session.get(), BURN_POS_END);
    burn_track_define_data (track.get(), 0, 0, 1, BURN_MODE1);

    auto* source = burn_file_source_new (image.getFullPathName().toRawUTF8(), nullptr);
    const auto ok = source != nullptr && burn_track_set_source (track.get(), source) == BURN_SOURCE_OK;
    if (source != nullptr)
        burn_source_free (source);
    if (! ok || burn_session_add_track (session.get(), track.get(), BURN_POS_END) <= 0)
        return fail (DeviceError::system, errno);

    OptionsPtr options (burn_write_opts_new (info.drive));
    burn_write_opts_set_write_type (options.get(), BURN_WRITE_TAO, BURN_BLOCK_MODE1);
    burn_write_opts_set_multi (options.get(), 0);

    if (listener != nullptr)
        listener->OnStatus (dataDiscWriting);

    burn_disc_write (options.get(), disc.get());
    return waitForWrite (
        [&] (const burn_progress& p)
        {
            if (listener == nullptr)
                return true;
            const auto sectorBytes = (unsigned long long) DiscUnits::dataSectorBytes;
            listener->OnProgress ((unsigned long long) juce::jmax (0, p.sector) * sectorBytes,
                                  (unsigned long long) juce::jmax (0, p.sectors) * sectorBytes);
            return listener->OnContinueBurn();
        });
}
} // namespace

//==================================================================================================
struct LibburnBackend::State
{
    bool started = false;
    burn_drive_info* drives = nullptr;
    unsigned int count = 0;
};

LibburnBackend::LibburnBackend() : state (std::make_unique<State>()) {}

LibburnBackend::~LibburnBackend() { shutdown(); }

bool LibburnBackend::initialize()
{
    shutdown();
    if (burn_initialize() <= 0)
        return false;
    state->started = true;

    // The first scan may only start the search: ask again until it has an answer.
    for (int attempt = 0; attempt < scanAttempts; ++attempt)
    {
        if (burn_drive_scan (&state->drives, &state->count) > 0)
            return true;
        juce::Thread::sleep (10);
    }

    state->count = 0;
    return true;
}

int LibburnBackend::getDeviceCount() { return (int) state->count; }

std::unique_ptr<IDevice> LibburnBackend::openDevice (int index, bool exclusive)
{
    if (index < 0 || index >= (int) state->count)
        return nullptr;

    auto drive = std::make_unique<LibburnDrive> (state->drives[index], true);
    if (exclusive && ! drive->isOpen())
        return nullptr;
    return drive;
}

void LibburnBackend::shutdown()
{
    if (state->drives != nullptr)
        burn_drive_info_free (state->drives);
    state->drives = nullptr;
    state->count = 0;

    if (state->started)
        burn_finish();
    state->started = false;
}

int LibburnBackend::audioTrackMode (const CDTrack& track)
{
    return BURN_AUDIO | (track.preEmphasis ? BURN_PREEMPHASIS : 0) | (track.copyPermitted ? BURN_COPY : 0);
}
