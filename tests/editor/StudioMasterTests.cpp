#include "drive/TestCDAudioFile.h"
#include "editor/PQSheetView.h"
#include "formats/DDPCipher.h"

#include "support/CraftedAudio.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/LocalServer.h"
#include "support/MainScreenFixture.h"
#include "support/ScopedSettings.h"

namespace
{
using namespace DiscFixtures;
using TestHelpers::runTool;
using Style = HandMadeSet::Md5Style;

// A DDP image from a mastering studio opened as the master.
class StudioMasterScreen : public MainScreenFixture
{
protected:
    // A plain two-track set with codes and a checksum file in the given style (none: no file).
    juce::File makeStudioSet (std::optional<Style> style)
    {
        auto key = DDPCipher::makeRunCipher();
        HandMadeSet studio (studioFolder, *key);
        studio.plainControlFiles = true;
        studio.id ("DDP 2.00", "4006381333931")
            .image ("IMAGE.DAT", 900)
            .pqRecord ("00", "00", mmssff (0))
            .pqRecord ("01", "01", mmssff (150), "DEA120000001")
            .pqRecord ("02", "00", mmssff (500), "DEA120000002")
            .pqRecord ("02", "01", mmssff (600), "DEA120000002")
            .pqRecord ("AA", "01", mmssff (900))
            .write();
        if (style.has_value())
            studio.md5sumFile ("checksum.md5", *style);
        return studioFolder;
    }

    // Step 1 of a DDP image master: the client, then the folder.
    void openStudio (const juce::File& set)
    {
        ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
        ui.answerFiles ({ set });
        click (screen->getStartButton());
    }

    // Every file of the folder with its MD5, to see that nothing was changed.
    juce::StringArray snapshotOf (const juce::File& f)
    {
        juce::StringArray lines;
        for (const auto& file : f.findChildFiles (juce::File::findFiles, false, "*"))
            lines.add (file.getFileName() + " " + md5sum (file));
        lines.sort (false);
        return lines;
    }

    // What the disc plays and burns from a studio's image: its bytes as 16-bit little-endian
    // stereo samples, except the first 150 frames, for which the disc's silent pregap stands.
    static std::vector<juce::int16> discSamplesOf (const juce::MemoryBlock& image)
    {
        std::vector<juce::int16> samples (image.getSize() / 2);
        const auto* bytes = static_cast<const char*> (image.getData());
        for (auto i = (size_t) 150 * 588 * 2; i < samples.size(); ++i)
            samples[i] = (juce::int16) juce::ByteOrder::littleEndianShort (bytes + 2 * i);
        return samples;
    }

    // The preview played from its start to its end, as long as the disc (the last block's rest is
    // silence).
    std::vector<juce::int16> playedDisc (size_t length)
    {
        prepareOutput();
        screen->getPreview().setPosition (0.0);
        transport().start();
        auto played = renderToEnd();
        EXPECT_GE (played.size(), length);
        EXPECT_TRUE (std::all_of (played.begin() + (long) juce::jmin (length, played.size()), played.end(),
                                  [] (auto sample) { return sample == 0; }));
        played.resize (length);
        return played;
    }

    // The test CD's audio file, rendered as a burn renders it and read back by sox.
    std::vector<juce::int16> burnedDisc()
    {
        const auto wav = folder / "TestCD.wav";
        const auto raw = folder / "TestCD.raw";
        juce::String failure;
        EXPECT_EQ (TestCDAudioFile::render (
                       disc(), wav, [] (double) {}, [] { return false; }, failure),
                   TestCDAudioFile::Result::written)
            << failure;
        EXPECT_EQ (runTool ({ "sox", wav.getFullPathName(), "-t", "raw", "-e", "signed", "-b", "16", "-L",
                              raw.getFullPathName() }),
                   0);
        juce::MemoryBlock bytes;
        raw.loadFileAsData (bytes);
        std::vector<juce::int16> samples (bytes.getSize() / 2);
        std::memcpy (samples.data(), bytes.getData(), samples.size() * 2); // this machine is little-endian
        return samples;
    }

    juce::File studioFolder = folder / "studio";
};

TEST_F (StudioMasterScreen, OpensVerifiedAndReadOnlyWithItsTracksAndCodes)
{
    auto& s = open ((int) MasterType::ddpImage);
    const auto before = snapshotOf (makeStudioSet (Style::binary));
    openStudio (studioFolder);

    EXPECT_EQ (ui.getCalls ("folder").size(), 1u);
    EXPECT_EQ (ui.getSummaries()[ui.getSummaries().size() - 1],
               "Checksums verified: Every file of the DDP image matches its checksum.\n\n"
               "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: OK");
    EXPECT_EQ (view (disc().items), (std::vector<ItemView> { { 1, 1, 350, 150, "IMAGE.DAT", "DEA120000001" },
                                                             { 2, 0, 100, 500, "IMAGE.DAT", "DEA120000002" },
                                                             { 2, 1, 300, 600, "IMAGE.DAT", "DEA120000002" } }));
    EXPECT_EQ (disc().mcn, "4006381333931");
    EXPECT_TRUE (s.getMcnEditor().isVisible());

    // Proofed, not edited: the table and fields are locked, the preview plays the image.
    EXPECT_TRUE (s.getProject().isLocked());
    EXPECT_TRUE (table().getLocked());
    EXPECT_TRUE (s.getAlbumTitleEditor().isReadOnly());
    EXPECT_TRUE (s.getBurnButton().isEnabled());
    EXPECT_TRUE (s.getUploadButton().isEnabled());
    EXPECT_EQ (s.getTotalLengthLabel().getText(), "00:12:00");

    EXPECT_EQ (snapshotOf (studioFolder), before) << "the studio's folder is left as it was";
}

// A studio's image is raw CD audio, whatever its first bytes look like: one that opens with a WAV or
// AIFF header, hostile or well-formed, plays and burns as the bytes it holds, also once its project
// is reopened.
TEST_F (StudioMasterScreen, AnImageThatLooksLikeWavOrAiffPlaysAndBurnsAsItsBytes)
{
    using namespace CraftedAudio;
    const std::pair<const char*, Bytes> heads[] = {
        { "WAV whose smpl chunk announces 4 GB",
          wav ({ fmt16BitStereo(), riffChunk (
                                       "smpl", [] (auto&) {}, fourGigabytes) }) },
        { "AIFF whose 200 marker chunks claim 65,535 markers each", manyMarkerChunks() },
        { "well-formed WAV of ten frames", soundWav ({}, 10 * 588) },
    };

    open ((int) MasterType::ddpImage);
    int round = 0;
    for (const auto& [name, head] : heads)
    {
        SCOPED_TRACE (name);
        studioFolder = folder / ("studio" + juce::String (++round));
        makeStudioSet (std::nullopt);
        juce::MemoryBlock image ((size_t) 900 * 2352);
        juce::Random (round).fillBitsRandomly (image.getData(), image.getSize());
        image.copyFrom (head.getData(), 0, head.getSize());
        ASSERT_TRUE (studioFolder.getChildFile ("IMAGE.DAT").replaceWithData (image.getData(), image.getSize()));

        ui.clear();
        if (round == 1)
            openStudio (studioFolder);
        else
            ASSERT_TRUE (screen->getProject().getStudioMaster().open (studioFolder));
        EXPECT_EQ (ui.getSummaries().strings.getLast(),
                   "Warning!: The DDP image has no checksum file: its files cannot be verified. A checksum file of "
                   "this program will be added when it is uploaded.");
        const auto expected = discSamplesOf (image);
        EXPECT_TRUE (playedDisc (expected.size()) == expected);
        EXPECT_TRUE (burnedDisc() == expected);

        const auto project = folder / ("studio" + juce::String (round) + ".tavlo");
        ui.answerFiles ({ project });
        ASSERT_TRUE (screen->getDocument().saveAs());
        screen.reset();
        ui.clear();
        screen = std::make_unique<MainComponent> (nullptr, project);
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
        EXPECT_TRUE (playedDisc (expected.size()) == expected);
        EXPECT_TRUE (burnedDisc() == expected);
    }
}

TEST_F (StudioMasterScreen, FailingChecksumsStopTheBurnAndTheUpload)
{
    auto& s = open ((int) MasterType::ddpImage);
    makeStudioSet (Style::text);
    {
        juce::FileOutputStream out (studioFolder.getChildFile ("IMAGE.DAT"));
        ASSERT_TRUE (out.setPosition (2352 * 700));
        out.writeByte (9);
    }
    openStudio (studioFolder);
    const auto failed = juce::String ("Error!: The DDP image does not match its checksums: it can not be burned or "
                                      "uploaded.\n\nDDPID: OK\nDDPMS: OK\nIMAGE.DAT: FAILED\nPQDESCR: OK");
    EXPECT_EQ (ui.getSummaries()[ui.getSummaries().size() - 1], failed);

    ui.clear();
    click (s.getBurnButton());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (failed));
    EXPECT_FALSE (s.getProject().hasTestCd());

    ui.clear();
    ui.answerOkCancel (true); // go on without a test CD
    click (s.getUploadButton());
    EXPECT_EQ (ui.getSummaries()[ui.getSummaries().size() - 1], failed);
}

// Delivered unchanged: the plant receives the studio's files byte for byte; a set without any
// checksum file gets this program's, and the user is told.
TEST_F (StudioMasterScreen, DeliversTheStudiosFilesAndAddsAChecksumFileOnlyWhenItHasNone)
{
    auto& s = open ((int) MasterType::ddpImage);
    makeStudioSet (std::nullopt);
    openStudio (studioFolder);
    EXPECT_EQ (ui.getSummaries()[ui.getSummaries().size() - 1],
               "Warning!: The DDP image has no checksum file: its files cannot be verified. A checksum file of this "
               "program will be added when it is uploaded.");
    const auto before = snapshotOf (studioFolder);

    ui.clear();
    const auto scratch = folder / "scratch";
    scratch.createDirectory();
    const auto set = s.getProject().getStudioMaster().deliverySet (scratch);
    ASSERT_TRUE (set.has_value());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Checksum file added: The DDP image has no checksum file: "
                                                     "MD5-Checksum.md5 of this program is delivered with it."));

    // What arrives is checked as the plant would: every file copied, then md5sum -c.
    const auto arrived = folder / "arrived";
    arrived.createDirectory();
    for (const auto& entry : set->files)
        ASSERT_TRUE (entry.file.copyFileTo (arrived.getChildFile (entry.file.getFileName())));
    EXPECT_EQ (set->files.back().file.getFileName(), "MD5-Checksum.md5") << "the checksums go last";
    juce::String output;
    EXPECT_EQ (
        runTool ({ "sh", "-c", "cd '" + arrived.getFullPathName() + "' && md5sum -c MD5-Checksum.md5" }, &output), 0)
        << output;
    EXPECT_EQ (arrived.getNumberOfChildFiles (juce::File::findFiles), 5);
    EXPECT_EQ (snapshotOf (studioFolder), before);

    // With the studio's own checksum file, its files go as they are and nothing is added.
    ui.clear();
    makeStudioSet (Style::bsd);
    s.getProject().getStudioMaster().open (studioFolder);
    const auto studioSet = s.getProject().getStudioMaster().deliverySet (scratch);
    ASSERT_TRUE (studioSet.has_value());
    juce::StringArray sent;
    for (const auto& entry : studioSet->files)
    {
        EXPECT_EQ (entry.file.getParentDirectory(), studioFolder);
        sent.add (entry.file.getFileName());
    }
    EXPECT_EQ (sent, juce::StringArray ({ "IMAGE.DAT", "PQDESCR", "DDPMS", "DDPID", "checksum.md5" }));
    EXPECT_FALSE (ui.getSummaries().joinIntoString ("\n").contains ("Checksum file added"));
}

TEST_F (StudioMasterScreen, UploadedTheStudiosFilesArriveByteForByte)
{
    ScopedSettings settings;
    LocalServer service;
    LocalFTPServer ftp;
    ASSERT_TRUE (service.start ("http_server.py", { "--body", "Upload registered." }));
    ASSERT_TRUE (ftp.isUp());
    settings.set ("remoteactivityurl", "http://" + service.address() + "/startremoteactivity.php")
        .set ("ftphost", "127.0.0.1")
        .set ("ftpport", ftp.getPort())
        .set ("ftpuser", "plant")
        .set ("ftppassword", "secret")
        .set ("ftpsecurity", "none");

    auto& s = open ((int) MasterType::ddpImage);
    makeStudioSet (Style::binary);
    studioFolder.getChildFile ("notes.txt").replaceWithText ("Mastered at the studio.");
    const auto before = snapshotOf (studioFolder);
    openStudio (studioFolder);

    ui.clear();
    goOnAtPreflight();
    ui.answerOkCancel (true); // no test CD
    ui.answerOkCancel (true); // "AGREED"
    ui.answerOkCancel (true); // "Upload Anyway", without the client's approval
    click (s.getUploadButton());

    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Ready!: Upload registered.");
    EXPECT_EQ (snapshotOf (ftp.root().getChildFile ("AB12345")), before);
    EXPECT_EQ (snapshotOf (studioFolder), before);
    EXPECT_TRUE (s.getProject().isLocked());
}

TEST_F (StudioMasterScreen, ASavedProjectReopensWithTheStudiosImageToDeliver)
{
    open ((int) MasterType::ddpImage);
    makeStudioSet (Style::binary);
    openStudio (studioFolder);
    const auto project = folder / "studio.tavlo";
    ui.answerFiles ({ project });
    ASSERT_TRUE (screen->getDocument().saveAs());

    screen.reset();
    ui.clear();
    screen = std::make_unique<MainComponent> (nullptr, project);
    auto& s = *screen;
    EXPECT_EQ ((int) s.getProject().getMasterType(), (int) MasterType::ddpImage);
    EXPECT_EQ (s.getProject().getStudioMaster().getFolder(), studioFolder);
    EXPECT_TRUE (s.getStartButton().isEnabled());
    EXPECT_TRUE (s.getUploadButton().isEnabled());
    EXPECT_TRUE (s.getProject().isLocked());

    // Verified again before it goes out; the studio's image is its own master, never re-exported.
    EXPECT_TRUE (s.getProject().getStudioMaster().mayDeliver());
    EXPECT_TRUE (s.getProject().finishProject());
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Checksums verified: Every file of the DDP image matches its checksum.\n\n"
                                  "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: OK"));
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), juce::File());
}

TEST_F (StudioMasterScreen, AFolderDroppedOnTheWindowOpensAsTheMaster)
{
    auto& s = open (0);
    makeStudioSet (Style::text);
    ASSERT_TRUE (s.isInterestedInFileDrag ({ studioFolder.getFullPathName() }));

    // A file of the image on its own is no master: the screen says what it takes.
    s.filesDropped ({ studioFolder.getChildFile ("IMAGE.DAT").getFullPathName() }, 10, 10);
    ASSERT_EQ (ui.getCalls ("message").size(), 1u);
    EXPECT_TRUE (
        ui.getCalls ("message")[0].text.startsWith ("The file IMAGE.DAT cannot be opened here: drop a project"));
    EXPECT_EQ ((int) s.getProject().getMasterType(), 0);

    ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
    s.filesDropped ({ studioFolder.getFullPathName() }, 10, 10);
    EXPECT_EQ ((int) s.getProject().getMasterType(), (int) MasterType::ddpImage);
    EXPECT_EQ (s.getStartButton().getButtonText(), "Open DDP Image");
    EXPECT_EQ (disc().items.size(), 3);
    EXPECT_TRUE (ui.getCalls ("folder").empty());
}

TEST_F (StudioMasterScreen, TheCommandsExportCueWavAndShowThePQSheet)
{
    auto& s = open ((int) MasterType::ddpImage);
    makeStudioSet (Style::binary);
    openStudio (studioFolder);
    ui.clear();

    const auto out = folder / "cuewav";
    out.createDirectory();
    ui.answerFiles ({ out });
    s.getExports().exportCueWav();
    ASSERT_EQ (ui.getCalls ("message").size(), 1u);
    EXPECT_EQ (ui.getCalls ("message")[0].summary(),
               juce::String ("Export finished: The CUE sheet and the WAV files were written to ")
                   + out.getFullPathName() + ".");
    EXPECT_TRUE (out.getChildFile ("Disc.cue").loadFileAsString().contains ("CATALOG 4006381333931"));
    EXPECT_TRUE (out.getChildFile ("Track 02.wav").existsAsFile());

    // The sheet on screen saves itself as PDF.
    const auto pdf = folder / "sheet";
    ui.whileDialogIsOpen (
        [this, pdf] (juce::Component& content)
        {
            auto* view = dynamic_cast<PQSheetView*> (&content);
            ASSERT_NE (view, nullptr);
            ui.answerFiles ({ pdf });
            view->getSaveButton().triggerClick();
            TestHelpers::pumpMessages (30);
        });
    ui.clear();
    s.getExports().showPQSheet();
    ASSERT_EQ (ui.getCalls ("dialog").size(), 1u);
    EXPECT_EQ (ui.getCalls ("dialog")[0].title, "PQ Sheet");
    // Named after the master (a studio's image without an album title), in the folder chosen from
    // last; after the album when it has a title.
    ASSERT_EQ (ui.getCalls ("save").size(), 1u);
    EXPECT_EQ (ui.getCalls ("save")[0].location, folder / "studio.pdf");

    juce::String text;
    ASSERT_EQ (runTool ({ "pdftotext", pdf.withFileExtension ("pdf").getFullPathName(), "-" }, &text), 0);
    for (const auto* expected : { "DEA120000001", "DEA120000002", "00:08:00", "4006381333931", "studio", "IMAGE.DAT" })
        EXPECT_TRUE (text.contains (expected)) << expected << "\n" << text;

    s.getProject().getDiscToReplace().title = "Blue Album";
    s.getExports().showPQSheet();
    EXPECT_EQ (ui.getCalls ("save").back().location, folder / "Blue Album.pdf");
}
} // namespace
