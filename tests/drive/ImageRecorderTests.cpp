#include "drive/ImageRecorder.h"
#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"

#include <gtest/gtest.h>

using namespace DiscImageTools;

namespace
{
constexpr int blockBytes = DiscUnits::blockBytes;

class ImageRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (backend.initialize());
        device = backend.openDevice (0, true);
        ASSERT_NE (device, nullptr);
    }

    juce::File image (const juce::String& extension) const
    {
        return (temp / "recorder").getChildFile (juce::String (ImageRecorderDrive::imageName) + extension);
    }

    // Three tracks over 2,500 blocks of audio whose last block is short: track 1 from 0 with an
    // index point, track 2 with a 150-block pregap and pre-emphasis, track 3 without a pregap, with
    // pre-emphasis and copying permitted.
    static CDSession threeTracks()
    {
        CDSession session;
        session.mcn = "4006381333931";
        session.tracks.push_back ({ 0, 0, 999, 999, "DEA123456701", { 300 } });
        session.tracks.push_back ({ 1000, 1150, 1999, 1999, "DEA123456702", { 100, 400 }, false, true });
        session.tracks.push_back ({ 2000, 2000, 2499, 2499, {}, {}, false, true, true });
        return session;
    }

    bool write (const CDSession& session, const juce::File& wav, std::unique_ptr<ICDText> text, bool close,
                IAudioCDCallback* callback = nullptr)
    {
        IAudioCD cd;
        cd.setDevice (device.get());
        cd.setCallback (callback);
        cd.addAudioInput (wav);
        cd.setSession (session);
        cd.setCDText (std::move (text));
        cd.setCloseDisc (close);
        const auto written = cd.write();
        lastError = cd.getErrorText (cd.getErrorCode());
        return written;
    }

    // Audio for the blocks from address 0, behind track 1's first pregap.
    juce::File audioOf (int blocks, int shortBy = 0)
    {
        return DiscFixtures::makeWav (temp.get(), "audio", (juce::int64) (blocks + 150) * 588 - shortBy, 3);
    }

    TestHelpers::TempFolder temp;
    ImageRecorderBackend backend { temp / "recorder", false };
    std::unique_ptr<IDevice> device;
    juce::String lastError;
};

// Stops the write once the given block count has been passed.
struct StopAfter : IAudioCDCallback
{
    explicit StopAfter (unsigned blocks) : limit (blocks) {}
    void OnProgress (unsigned position, unsigned) override { reached = position; }
    void OnStatus (EAudioCDStatus) override {}
    void OnTrackStatus (int, int) override {}
    bool OnContinueBurn() override { return reached < limit; }

    unsigned limit, reached = 0;
};

// Silence that cannot be read past the given block, as a source file that breaks off.
struct BreaksOffAfter : AudioBlockSource
{
    BreaksOffAfter (int blocks, int readable) : total (blocks), limit (readable) {}
    int getTotalBlocks() const override { return total; }
    bool readBlocks (void* destination, int count) override
    {
        std::fill_n (static_cast<char*> (destination), (size_t) count * blockBytes, (char) 0);
        return (given += count) <= limit;
    }

    int total, limit, given = 0;
};
} // namespace

TEST_F (ImageRecorderTest, ABlankRecorderIsAnEightyMinuteCDR)
{
    EXPECT_TRUE (device->isWriter());
    EXPECT_TRUE (device->hasDisc());
    EXPECT_TRUE (device->isCD());
    EXPECT_TRUE (device->isBlank());
    EXPECT_EQ (device->getFreeBlocks(), 360000);
    EXPECT_EQ (device->getNextWritableAddress(), 0);
    EXPECT_EQ (device->getWriteSpeeds().getLast(), device->getMaxWriteSpeed());
    EXPECT_EQ (device->getMaxWriteSpeed(), 8467); // 48 x
    EXPECT_EQ (device->getDriveLetter(), "Image");
}

TEST_F (ImageRecorderTest, WritesTheSessionAsACueBinAndPackFileThatOtherToolsRead)
{
    const auto wav = audioOf (2500, 100);
    auto text = std::make_unique<ICDText>();
    text->setItem (0x80, 0, juce::CharPointer_UTF8 ("Caf\xc3\xa9 Disc"));
    text->setItem (0x81, 0, "The Band");
    text->setItem (0x80, 1, "First");
    text->setItem (0x80, 2, juce::CharPointer_UTF8 ("Zweite \xc3\x84nderung"));
    text->setItem (0x80, 3, "Third");
    ASSERT_TRUE (write (threeTracks(), wav, std::move (text), true)) << lastError;

    // The BIN: the audio from address 0 on (the disc's first pause is no part of an image), the last
    // block completed. The sheet places every track and index point at its address.
    auto audio = wavSamples (wav);
    audio.append (juce::MemoryBlock (400, true).getData(), 400);
    const auto leadIn = (size_t) 150 * blockBytes;
    const juce::MemoryBlock expected (static_cast<const char*> (audio.getData()) + leadIn, audio.getSize() - leadIn);
    EXPECT_TRUE (bytesOf (image (".bin")) == expected);

    const auto toc = cdrdaoToc (image (".cue"));
    EXPECT_TRUE (linesOf (toc.fromFirstOccurrenceOf ("TOC TYPE: CD_DA", false, false))
                 == "CATALOG NUMBER: 4006381333931\n"
                    "TRACK  1  Mode AUDIO:\nISRC DE A12 34 56701\n"
                    "COPY NOT PERMITTED\nNO PRE-EMPHASIS\nTWO CHANNEL AUDIO\n"
                    "START  00:00:00(     0)\n"
                    "INDEX  2 00:04:00(   300)\nEND    00:13:25(  1000)\n"
                    "TRACK  2  Mode AUDIO:\nISRC DE A12 34 56702\n"
                    "COPY NOT PERMITTED\nPRE-EMPHASIS\nTWO CHANNEL AUDIO\n"
                    "PREGAP 00:02:00(   150)\nSTART  00:15:25(  1150)\n"
                    "INDEX  2 00:16:50(  1250)\nINDEX  3 00:20:50(  1550)\n"
                    "END    00:26:50(  2000)\n"
                    "TRACK  3  Mode AUDIO:\n"
                    "COPY PERMITTED\nPRE-EMPHASIS\nTWO CHANNEL AUDIO\n"
                    "START  00:26:50(  2000)\nEND    00:33:25(  2500)\n")
        << toc;

    const auto session = libburnCueSession (image (".cue"));
    const auto packs = image (".cdt").getSize() / 18;
    EXPECT_EQ (session,
               "track 1 blocks 1000\ntrack 2 blocks 1000\ntrack 3 blocks 500\npacks " + juce::String (packs) + "\n");

    const auto info = cdInfo (image (".cue"));
    EXPECT_TRUE (info.contains ("4006381333931")) << info;
    EXPECT_TRUE (info.contains (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Disc"))) << info;
    EXPECT_TRUE (info.contains (juce::CharPointer_UTF8 ("Zweite \xc3\x84nderung"))) << info;

    EXPECT_FALSE (device->isBlank());
    EXPECT_EQ (device->getFreeBlocks(), 0);

    // Read back as a drive reads: from address 0 on.
    std::vector<char> blocks ((size_t) 2500 * blockBytes);
    ASSERT_TRUE (device->readRaw (0, 2500, blocks.data()));
    EXPECT_EQ (std::memcmp (blocks.data(), expected.getData(), blocks.size()), 0);
    for (const int outside : { -1, 2499 })
    {
        EXPECT_FALSE (device->readRaw (outside, 2, blocks.data()));
        EXPECT_EQ (device->getErrorCode(), DeviceError::addressOutOfRange);
    }
}

TEST_F (ImageRecorderTest, AnOpenDiscTakesADataSessionAtItsNextWritableAddress)
{
    ASSERT_TRUE (write (threeTracks(), audioOf (2500), nullptr, false)) << lastError;
    EXPECT_EQ (device->getNextWritableAddress(), 2500 + 11400);
    EXPECT_GT (device->getFreeBlocks(), 0);
    EXPECT_FALSE (device->isBlank());
    EXPECT_FALSE (image (".cdt").exists());

    const auto iso = temp / "data.iso";
    iso.replaceWithData (juce::MemoryBlock (2048 * 40, true).getData(), 2048 * 40);

    IDataDisc data;
    data.setDevice (device.get());
    data.setSessionStartAddress (13000);
    EXPECT_FALSE (data.writeImage (iso));
    EXPECT_EQ (device->getErrorCode(), DeviceError::badLayout);

    data.setSessionStartAddress (13900);
    ASSERT_TRUE (data.writeImage (iso));
    EXPECT_TRUE (bytesOf (image (".iso")) == bytesOf (iso));
    EXPECT_TRUE (image (".cue").loadFileAsString().contains ("REM DATA SESSION \"TestCD.iso\" MODE1/2048 START 13900"));
    EXPECT_EQ (device->getFreeBlocks(), 0);
    EXPECT_EQ (libburnCueSession (image (".cue")),
               "track 1 blocks 1000\ntrack 2 blocks 1000\ntrack 3 blocks 500\npacks 0\n");

    SessionInformation sessions;
    ASSERT_TRUE (device->readSessionInformation (sessions));
    EXPECT_EQ (sessions.lastSession, 2);
}

TEST_F (ImageRecorderTest, EjectingTakesTheWrittenDiscOutAndLeavesABlankOne)
{
    ASSERT_TRUE (write (threeTracks(), audioOf (2500), nullptr, true)) << lastError;

    ASSERT_TRUE (device->eject (true));
    EXPECT_FALSE (device->hasDisc());
    EXPECT_FALSE (image (".cue").exists());
    const auto shelved = (temp / "recorder").findChildFiles (juce::File::findDirectories, false, "TestCD *");
    ASSERT_EQ (shelved.size(), 1);
    EXPECT_TRUE (shelved[0].getChildFile ("TestCD.cue").existsAsFile());
    EXPECT_TRUE (shelved[0].getChildFile ("TestCD.bin").existsAsFile());

    ASSERT_TRUE (device->eject (false));
    EXPECT_TRUE (device->isBlank());
}

TEST_F (ImageRecorderTest, AStoppedRefusedOrBrokenOffWriteLeavesTheDiscBlank)
{
    StopAfter stop (500);
    EXPECT_FALSE (write (threeTracks(), audioOf (2500), nullptr, true, &stop));
    EXPECT_EQ (lastError, "User abort.");
    EXPECT_TRUE (device->isBlank());
    EXPECT_FALSE (image (".bin").exists());

    auto tooLong = threeTracks();
    tooLong.tracks.back().end = 2600;
    EXPECT_FALSE (write (tooLong, audioOf (2500), nullptr, true));
    EXPECT_EQ (lastError, "The track layout does not fit the audio or the CD-Text is too long.");
    EXPECT_TRUE (device->isBlank());

    // Well past the drive's buffer.
    BreaksOffAfter source (2650, 2000);
    EXPECT_FALSE (device->recordAudioSession ({ threeTracks(), {}, true, &source }, nullptr));
    EXPECT_EQ (device->getErrorCode(), DeviceError::writeFailed);
    EXPECT_TRUE (device->isBlank());
    EXPECT_FALSE (image (".bin").exists());
}

TEST_F (ImageRecorderTest, AFullDiskFailsTheWriteWithASystemErrorAndNoImage)
{
    TestHelpers::SmallDisk disk (temp / "small", 2048);
    if (! disk.mounted)
        GTEST_SKIP() << "no right to mount a small file system here";

    ImageRecorderBackend small (disk.folder, false);
    ASSERT_TRUE (small.initialize());
    device = small.openDevice (0, true);

    EXPECT_FALSE (write (threeTracks(), audioOf (2500), nullptr, true));
    EXPECT_EQ (device->getErrorCode(), DeviceError::system);
    EXPECT_EQ (device->getSystemError(), ENOSPC);
    EXPECT_TRUE (disk.folder.findChildFiles (juce::File::findFiles, false).isEmpty());
}
