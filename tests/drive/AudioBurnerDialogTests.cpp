#include "drive/AudioBurnerDialog.h"
#include "drive/ImageRecorder.h"
#include "drive/LibburnDrives.h"
#include "drive/TestCDLayout.h"
#include "formats/DDPCipher.h"

#include "support/CueImages.h"
#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"
#include "support/HandMadeSet.h"
#include "support/IsoTools.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;
using namespace DiscImageTools;

const juce::String finishedBurning = "Ready!: Finished burning the CD.\r\n\r\nBefore uploading the master make sure "
                                     "you listen the whole CD through for any problems.";
const juce::String matches = "Read back: the test CD matches the master.";

// An image recorder whose drive can be made to misbehave as real drives do.
struct Quirks
{
    juce::Array<int> speeds; // replaces the list when not empty
    int corruptBlock = -1; // reads back with one byte changed
    int lateTrack = 0; // its start reads back 150 blocks late
    bool layoutUnreadable = false;
    int freeBlocks = -1; // replaces the blank disc's when not negative
    int lastSpeedSet = 0;
};

class QuirkyRecorder : public ImageRecorderDrive
{
public:
    QuirkyRecorder (juce::File recorderFolder, Quirks& q) : ImageRecorderDrive (recorderFolder, false), quirks (q) {}

    juce::Array<int> getWriteSpeeds() override
    {
        return quirks.speeds.isEmpty() ? ImageRecorderDrive::getWriteSpeeds() : quirks.speeds;
    }

    int getFreeBlocks() override
    {
        return quirks.freeBlocks >= 0 && isBlank() ? quirks.freeBlocks : ImageRecorderDrive::getFreeBlocks();
    }

    bool setWriteSpeed (int speed) override
    {
        quirks.lastSpeedSet = speed;
        return ImageRecorderDrive::setWriteSpeed (speed);
    }

    std::optional<CDSession> readSessionLayout (int session) override
    {
        if (quirks.layoutUnreadable)
        {
            fail (DeviceError::readFailed);
            return std::nullopt;
        }
        auto layout = ImageRecorderDrive::readSessionLayout (session);
        if (layout && quirks.lateTrack > 0)
            layout->tracks[(size_t) quirks.lateTrack - 1].start += 150;
        return layout;
    }

    bool readRaw (int address, int count, void* destination) override
    {
        if (! ImageRecorderDrive::readRaw (address, count, destination))
            return false;
        if (quirks.corruptBlock >= address && quirks.corruptBlock < address + count)
            static_cast<char*> (destination)[(quirks.corruptBlock - address) * DiscUnits::blockBytes + 7] ^= 1;
        return true;
    }

private:
    Quirks& quirks;
};

class QuirkyBackend : public DriveBackend
{
public:
    QuirkyBackend (juce::File recorderFolder, Quirks& q) : folder (recorderFolder), quirks (q) {}
    bool initialize() override { return folder.createDirectory().wasOk(); }
    int getDeviceCount() override { return 1; }
    std::unique_ptr<IDevice> openDevice (int, bool) override
    {
        return std::make_unique<QuirkyRecorder> (folder, quirks);
    }

private:
    juce::File folder;
    Quirks& quirks;
};

// Stops the burn on the job's thread the moment it shows a status, as Exit pressed just then does.
class ExitWhen : public Job::Watcher
{
public:
    explicit ExitWhen (const juce::String& s) : status (s) {}
    void statusChanged (Job& job, const juce::String& text) override
    {
        if (text == status)
            job.cancel();
    }
    void progressChanged (Job&, double) override {}

private:
    juce::String status;
};

// A dialog with a burn of its own, as the main screen gives it one.
struct OwnJob
{
    explicit OwnJob (CDItem& disc) : burn (disc) {}
    BurnJob burn;
};

struct Burner : OwnJob, AudioBurnerDialog
{
    Burner (CDItem& disc, std::unique_ptr<DiscEngine> drives)
        : OwnJob (disc), AudioBurnerDialog (burn, JobStarter::direct(), std::move (drives))
    {
    }
};

class BurnDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { setIntakeDefaults (150, 0); }
    void TearDown() override { setIntakeDefaults (150, 10); }

    std::unique_ptr<Burner> makeDialog()
    {
        std::vector<std::unique_ptr<DriveBackend>> backends;
        backends.push_back (std::make_unique<QuirkyBackend> (recorder(), quirks));
        return std::make_unique<Burner> (disc, std::make_unique<DiscEngine> (std::move (backends)));
    }

    juce::File recorder() const { return temp / "recorder"; }

    // Exports the disc as a DDP set, burns it onto the recorder, and holds the test CD's image
    // against the set as independent readers see both.
    void burnAndCompareWithDDP()
    {
        const auto ddp = temp / "ddp";
        ASSERT_TRUE (ddp.createDirectory());
        ASSERT_TRUE (disc.exportDDP (ddp.getFullPathName(), true, cipher.get()));
        ui.clear();

        auto dialog = makeDialog();
        burnWell (*dialog);
        EXPECT_EQ (ui.getSummaries(), juce::StringArray (finished()));
        EXPECT_EQ (ui.getCalls ("alert")[0].icon, MessageIcon::information);
        EXPECT_TRUE (dialog->burn.wasBurned());
        EXPECT_TRUE (dialog->hasClosedWindow());

        const auto audioImage = ddp.getChildFile (disc.dataItems.isEmpty() ? "IMAGE.DAT" : "IMAGE01.DAT");
        expectSheetReadsAsDDP (shelved (".cue"), decipherFile (ddp.getChildFile ("PQDESCR"), *cipher), audioImage);
    }

    // Presses Start and waits until the burn has ended.
    void burn (AudioBurnerDialog& dialog)
    {
        ASSERT_TRUE (dialog.startButton.isEnabled());
        dialog.buttonClicked (&dialog.startButton);
        ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return dialog.canCloseWindow(); }, 120000));
    }

    // Presses Start, answers the closing box of a good burn with its button, and waits until the burn
    // has ended.
    void burnWell (AudioBurnerDialog& dialog, int button = 0)
    {
        ui.answerAlert (button);
        burn (dialog);
    }

    // The closing box of a good burn onto the recorder, as "title: text".
    juce::String finished (const juce::String& verdict = matches) const
    {
        return finishedBurning + "\r\n\r\n" + verdict + "\r\n\r\nThe test CD is the disc image in the folder "
               + shelved (".cue").getParentDirectory().getFullPathName() + ".";
    }

    // The image the burn left on the shelf when it opened the tray.
    juce::File shelved (const juce::String& extension) const
    {
        const auto shelf = recorder().findChildFiles (juce::File::findDirectories, false, "TestCD *");
        return shelf.size() == 1 ? shelf[0].getChildFile ("TestCD" + extension) : juce::File();
    }

    // Three tracks: track 1 behind a hidden pregap of real audio and with index points 2 and 3,
    // pre-emphasised, track 2 behind a pause and ending 100 samples into a frame, track 3 behind a
    // short pause and an index offset, its last frame padded, copy permitted.
    void makeFullDisc()
    {
        const auto hidden = makeWav (temp.get(), "hidden.wav", 300 * 588, 1);
        const auto a = makeWav (temp.get(), "a.wav", 900 * 588, 2);
        const auto b = makeWav (temp.get(), "b.wav", 600 * 588 + 100, 3);
        const auto c = makeWav (temp.get(), "c.wav", 300 * 588 + 100, 4);

        const auto row = [&] (int track, int index, const juce::File& file, int offset, int frames, int extra)
        {
            auto* item = addRow (disc, track, index, frames);
            item->extraSamples = extra;
            item->fileOffset = CDDuration (offset);
            if (file != juce::File())
            {
                item->folder = file.getParentDirectory().getFullPathName();
                item->fileName = file.getFileName();
            }
            return item;
        };

        row (1, 0, hidden, 0, 300, 0);
        auto* first = row (1, 1, a, 0, 500, 0);
        first->title = juce::CharPointer_UTF8 ("Ouverture \xc3\xa0 la fran\xc3\xa7"
                                               "aise");
        first->preEmphasis = true;
        row (1, 2, a, 500, 250, 0);
        row (1, 3, a, 750, 150, 0);
        row (2, 0, {}, 0, 150, 0)->isrc = "DEA120000002";
        row (2, 1, b, 0, 600, 100)->title = "Second";
        row (3, 0, {}, 0, 75, 0)->isrc = "DEA120000003";
        auto* last = row (3, 1, c, 0, 300, 100);
        last->indexOffset = 2;
        last->copyPermitted = true;
        last->title = juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                              "e");

        disc.pregapItem->isrc = "DEA120000001";
        disc.mcn = "4006381333931";
        disc.title = juce::CharPointer_UTF8 ("Caf\xc3\xa9 Disc");
        disc.performer = "The Band";
        renumber (disc);
    }

    TestHelpers::TempFolder temp;
    CDItem disc;
    ScriptedUserInteraction ui;
    Quirks quirks;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
};
} // namespace

TEST_F (BurnDialogTest, BurnsAFullProjectThatOtherToolsReadAsItsDDPImage)
{
    makeFullDisc();
    auto dialog = makeDialog();
    EXPECT_EQ (dialog->deviceSelector.getText(),
               "(Image:) - Disc Image Recorder (" + recorder().getFullPathName() + ")");
    EXPECT_EQ (dialog->statusField.getText(), "80 min free (a blank disc)");
    dialog.reset();

    burnAndCompareWithDDP();

    const auto info = cdInfo (shelved (".cue"));
    for (const auto* text : { "Caf\xc3\xa9 Disc",
                              "Ouverture \xc3\xa0 la fran\xc3\xa7"
                              "aise",
                              "Gr\xc3\xbc\xc3\x9f"
                              "e" })
        EXPECT_TRUE (info.contains (juce::CharPointer_UTF8 (text))) << text << "\n" << info;
}

TEST_F (BurnDialogTest, ADiscWithoutHiddenAudioStartsItsImageWithTrackOne)
{
    setIntakeDefaults (150, 10);
    addFiles (disc, { makeWav (temp.get(), "a.wav", 400 * 588 + 30, 1), makeWav (temp.get(), "b.wav", 300 * 588, 2) });
    disc.mcn = "4006381333931";
    burnAndCompareWithDDP();
}

TEST_F (BurnDialogTest, AnEnhancedCDGetsItsDataSessionRelocatedToWhereItStarts)
{
    // A data session enters a disc only from a DDP image: take the one of a plant's Enhanced CD.
    const auto iso = EnhancedCD::makeIso (temp / "iso");
    HandMadeSet plant (temp / "plant", *cipher);
    EnhancedCD::describe (plant, iso);
    plant.write();
    CDItem enhanced;
    ASSERT_TRUE (enhanced.importDDP (temp / "plant", cipher.get()));

    addFiles (disc, { makeWav (temp.get(), "a.wav", 1000 * 588, 1) });
    for (const auto* item : enhanced.dataItems)
        disc.dataItems.add (disc.createItem (*item));
    disc.audioLeadOut->duration = enhanced.audioLeadOut->duration;
    disc.dataLeadIn->duration = enhanced.dataLeadIn->duration;
    renumber (disc);
    burnAndCompareWithDDP();

    // The data session starts 11,400 blocks after the audio, and its image reads there as the
    // stand-alone one did.
    const auto start = (int) (shelved (".bin").getSize() / 2352) + 11400;
    EXPECT_TRUE (shelved (".cue").loadFileAsString().contains ("REM DATA SESSION \"TestCD.iso\" MODE1/2048 START "
                                                               + juce::String (start)));
    for (const auto* names : { "-f -R", "-f -J" })
        EXPECT_EQ (IsoTools::isoinfo (shelved (".iso"), start, names), IsoTools::isoinfo (iso, 0, names)) << names;
    EXPECT_FALSE (libburnCueSession (shelved (".cue")).isEmpty());
}

TEST_F (BurnDialogTest, AnMCNAloneBurnsNoCDTextButATitleDoes)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 200 * 588, 1) });
    disc.mcn = "4006381333931";

    auto first = makeDialog();
    burnWell (*first);
    EXPECT_TRUE (first->burn.wasBurned());
    EXPECT_FALSE (shelved (".cdt").exists());
    EXPECT_FALSE (shelved (".cue").loadFileAsString().contains ("CDTEXTFILE"));
    EXPECT_TRUE (shelved (".cue").loadFileAsString().contains ("CATALOG 4006381333931"));

    ICDText text;
    disc.title = "Title";
    TestCDLayout::setCDText (text, disc);
    EXPECT_EQ (text.getItem (0x87, 0), "0");
    EXPECT_EQ (text.getItem (0x8e, 0), "4006381333931");
    EXPECT_EQ (text.getItem (0x80, 0), "Title");
}

TEST_F (BurnDialogTest, TheSessionFollowsTheItemsStartTimes)
{
    // Track 1: index 1 at 150, index 2 at 900; track 2 behind a 150-frame pause at 10,000; the
    // last item 100 samples into a frame.
    addRow (disc, 1, 1, 750);
    addRow (disc, 1, 2, 9100);
    addRow (disc, 2, 0, 150);
    addRow (disc, 2, 1, 500)->extraSamples = 100;
    renumber (disc);
    ASSERT_EQ (disc.items[2]->startTime.getTimeInFrames(), 10000);

    const auto session = TestCDLayout::createAudioSession (disc);
    ASSERT_EQ (session.tracks.size(), 2u);
    EXPECT_EQ (session.tracks[0].pregapStart, 0);
    EXPECT_EQ (session.tracks[0].start, 0);
    EXPECT_EQ (session.tracks[0].indexes, juce::Array<int> ({ 750 }));
    EXPECT_EQ (session.tracks[0].end, 9849);
    EXPECT_EQ (session.tracks[1].pregapStart, 9850);
    EXPECT_EQ (session.tracks[1].start, 10000);
    EXPECT_EQ (session.tracks[1].end, 10500); // 150 + 500 frames and the padded last one
}

// Each track's flags reach the session, and libburn writes them as its own cue reader takes a
// sheet's FLAGS lines.
TEST_F (BurnDialogTest, EachTracksFlagsReachTheSessionAndLibburnsTrackModes)
{
    addRow (disc, 1, 1, 300)->preEmphasis = true;
    addRow (disc, 2, 0, 150);
    addRow (disc, 2, 1, 300)->copyPermitted = true;
    auto* both = addRow (disc, 3, 1, 300);
    both->preEmphasis = both->copyPermitted = true;
    addRow (disc, 4, 1, 300);
    renumber (disc);

    const auto session = TestCDLayout::createAudioSession (disc);
    ASSERT_EQ (session.tracks.size(), 4u);
    const auto sheet = "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    FLAGS PRE\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    FLAGS DCP\n    INDEX 01 00:04:00\n"
                       "  TRACK 03 AUDIO\n    FLAGS PRE DCP\n    INDEX 01 00:08:00\n"
                       "  TRACK 04 AUDIO\n    INDEX 01 00:12:00\n";
    const auto libburns = linesOf (libburnCueModes (CueImages::write (temp.get(), "flags", sheet, 1200)));

    juce::String ours;
    for (size_t i = 0; i < session.tracks.size(); ++i)
        ours << "track " << (int) i + 1 << " mode " << LibburnBackend::audioTrackMode (session.tracks[i]) << "\n";
    EXPECT_EQ (ours, libburns);
    EXPECT_TRUE (libburns.contains ("track 3 mode")) << libburns;
}

TEST_F (BurnDialogTest, ASpeedListThatTopsOutBelowTheChosenSpeedKeepsIt)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1) });
    quirks.speeds = { 706, 1411, 2822 };
    auto dialog = makeDialog();
    burnWell (*dialog);
    EXPECT_EQ (quirks.lastSpeedSet, 8467);

    quirks.speeds = { 706, 1411, 8467 };
    ui.clear();
    auto second = makeDialog();
    burnWell (*second);
    EXPECT_EQ (quirks.lastSpeedSet, 8467);
}

TEST_F (BurnDialogTest, ExitWhileRenderingStopsAndTheNextStartRendersAfresh)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1), makeWav (temp.get(), "b.wav", 100 * 588, 2) });
    auto dialog = makeDialog();

    // Exit is pressed as the rendering begins: it stops after the first item.
    ExitWhen exit ("Writing temporary files");
    dialog->burn.setWatcher (&exit);
    dialog->buttonClicked (&dialog->startButton);
    EXPECT_FALSE (dialog->canCloseWindow());
    ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return dialog->canCloseWindow(); }, 60000));
    dialog->burn.setWatcher (nullptr);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready!: User abort."));
    EXPECT_FALSE (dialog->getTemporaryFolder().getChildFile ("_tempaudio.wav").exists());
    EXPECT_FALSE (dialog->burn.wasBurned());
    EXPECT_FALSE (dialog->hasClosedWindow());

    ui.clear();
    burnWell (*dialog);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (finished()));
    EXPECT_TRUE (dialog->burn.wasBurned());
}

TEST_F (BurnDialogTest, ExitWhileIdleClosesTheWindowWithoutABurn)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1) });
    auto dialog = makeDialog();
    EXPECT_TRUE (dialog->canCloseWindow());
    dialog->buttonClicked (&dialog->exitButton);
    EXPECT_TRUE (dialog->hasClosedWindow());
    EXPECT_FALSE (dialog->burn.wasBurned());
}

TEST_F (BurnDialogTest, AFailedBurnSaysWhatFailedAndLeavesNothingBehind)
{
    const auto b = makeWav (temp.get(), "b.wav", 100 * 588, 2);
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1), b });
    const std::pair<std::function<void()>, juce::String> cases[] = {
        { [this] { quirks.freeBlocks = 100; }, "Error!: IDevice Error: 0x000012\nThe disc has not enough free space." },
        { [&b] { b.deleteFile(); },
          "Error!: Error writing data.\nThe source file " + b.getFullPathName() + " is missing." },
    };

    for (const auto& [makeFault, message] : cases)
    {
        makeFault();
        ui.clear();
        auto dialog = makeDialog();
        burn (*dialog);
        EXPECT_EQ (ui.getSummaries(), juce::StringArray (message));
        EXPECT_FALSE (dialog->burn.wasBurned());
        EXPECT_TRUE (recorder().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    }
}

TEST_F (BurnDialogTest, ATestCDThatReadsBackDifferentlyIsNoBurnedTestCD)
{
    // Track 2 starts at 00:08:00 (address 450) behind its pause.
    addFiles (disc, { makeWav (temp.get(), "a.wav", 300 * 588, 1), makeWav (temp.get(), "b.wav", 300 * 588, 2) });
    const std::pair<std::function<void()>, juce::String> cases[] = {
        { [this] { quirks.corruptBlock = 500; }, "Error!: The test CD differs from the master at 00:08:50 (track 2)." },
        { [this] { quirks.lateTrack = 2; },
          "Error!: The test CD differs from the master: track 2 starts at 00:10:00 on the disc and at 00:08:00 in the "
          "master." },
    };

    for (const auto& [makeFault, message] : cases)
    {
        quirks = {};
        makeFault();
        ui.clear();
        recorder().getChildFile ("TestCD.cue").deleteFile();
        auto dialog = makeDialog();
        burn (*dialog);

        EXPECT_EQ (ui.getSummaries(), juce::StringArray (message));
        EXPECT_FALSE (dialog->burn.wasBurned());
        EXPECT_FALSE (dialog->hasClosedWindow());
    }
}

TEST_F (BurnDialogTest, AFullOrReadOnlyFolderNamesTheFileAndTheSystemsReason)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 1000 * 588, 1) });
    const auto bin = recorder().getChildFile ("TestCD.bin").getFullPathName();
    for (const auto readOnly : { false, true })
    {
        TestHelpers::SmallDisk small (recorder(), 1024, readOnly);
        if (! small.mounted)
            GTEST_SKIP() << "no right to mount a small file system here";

        ui.clear();
        auto dialog = makeDialog();
        burn (*dialog);
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray (readOnly ? "Error!: System Error: 0x00001e\nThe image recorder could not write "
                                                     + bin + ": Read-only file system."
                                               : "Error!: System Error: 0x00001c\nThe image recorder could not write "
                                                     + bin + ": No space left on device."));
        EXPECT_FALSE (dialog->burn.wasBurned());
        EXPECT_TRUE (small.folder.findChildFiles (juce::File::findFiles, false).isEmpty());
    }
}

TEST_F (BurnDialogTest, ARecorderWhoseFolderCannotBeMadeIsListedWithTheReason)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1) });
    ASSERT_TRUE ((temp / "file").replaceWithText ("not a folder"));
    const auto folder = (temp / "file").getChildFile ("recorder");

    std::vector<std::unique_ptr<DriveBackend>> backends;
    backends.push_back (std::make_unique<ImageRecorderBackend> (folder, false));
    BurnJob job (disc);
    AudioBurnerDialog dialog (job, JobStarter::direct(), std::make_unique<DiscEngine> (std::move (backends)));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (dialog.deviceSelector.getText(), "(Image:) - Disc Image Recorder (" + folder.getFullPathName()
                                                    + "): unusable, its folder cannot be made ("
                                                    + (temp / "file").getFullPathName() + " is a file)");
    EXPECT_EQ (dialog.statusField.getText(), "No disc");
    EXPECT_FALSE (dialog.startButton.isEnabled());
}

TEST_F (BurnDialogTest, TheClosingBoxTellsTheReadBackAndOpensTheImagesFolder)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1) });
    auto dialog = makeDialog();
    burnWell (*dialog, 1);
    EXPECT_EQ (
        ui.getSummaries(),
        juce::StringArray (finished(), ": " + juce::URL (shelved (".cue").getParentDirectory()).toString (true)));
    EXPECT_EQ (ui.getCalls ("alert")[0].buttons, juce::StringArray ({ "OK", "Open Folder" }));

    // A test CD that cannot be read back is burned all the same, and the box says so.
    quirks.layoutUnreadable = true;
    shelved (".cue").getParentDirectory().deleteRecursively();
    ui.clear();
    auto unread = makeDialog();
    burnWell (*unread);
    EXPECT_TRUE (unread->burn.wasBurned());
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray (finished ("The test CD could not be read back for checking: The drive failed to read "
                                            "the disc.")));
    EXPECT_EQ (ui.getCalls ("alert")[0].icon, MessageIcon::warning);
}

TEST_F (BurnDialogTest, WithoutDrivesOrEngineTheDialogSaysSo)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 100 * 588, 1) });

    std::vector<std::unique_ptr<DriveBackend>> realDrivesOnly;
    realDrivesOnly.push_back (std::make_unique<LibburnBackend>());
    BurnJob job (disc);
    AudioBurnerDialog noDrives (job, JobStarter::direct(), std::make_unique<DiscEngine> (std::move (realDrivesOnly)));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: No CD/DVD/BD devices are available."));
    EXPECT_EQ (noDrives.deviceSelector.getNumItems(), 0);
    EXPECT_FALSE (noDrives.startButton.isEnabled());
    EXPECT_TRUE (noDrives.exitButton.isEnabled());

    ui.clear();
    AudioBurnerDialog noEngine (job, JobStarter::direct(),
                                std::make_unique<DiscEngine> (std::vector<std::unique_ptr<DriveBackend>>()));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Unable to initialize CD writing engine."));
}

TEST (BurnDialogTexts, StatusTranslations)
{
    const std::pair<int, const char*> audio[] = { { 0, "Initializing..." },
                                                  { 1, "Initializing audio decoder..." },
                                                  { 2, "Initializing device..." },
                                                  { 3, "Decoding audio..." },
                                                  { 4, "Writing..." },
                                                  { 5, "Writing lead-out..." },
                                                  { 6, "unexpected status" } };
    for (auto [status, text] : audio)
        EXPECT_EQ (BurnJob::TranslateAudioCDStatus ((EAudioCDStatus) status), text);

    const std::pair<int, const char*> data[] = { { 0, "Building image header..." },
                                                 { 1, "Writing image header..." },
                                                 { 2, "Writing image..." },
                                                 { 3, "Caching small files..." },
                                                 { 4, "Caching network files..." },
                                                 { 5, "Caching CDROM files..." },
                                                 { 6, "Initializing and writing lead-in..." },
                                                 { 7, "Writing..." },
                                                 { 8, "Writing lead-out and flushing cache..." },
                                                 { 9, "Unknown status..." } };
    for (auto [status, text] : data)
        EXPECT_EQ (BurnJob::TranslateDataDiscStatus ((EDataDiscStatus) status), text);
}
