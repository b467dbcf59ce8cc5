#include "support/CopyDialogFixture.h"

#include "app/StoredSettings.h"

#include "support/DiscImageTools.h"

void CopyDialogFixture::SetUp()
{
    auto& settings = StoredSettings::getInstance()->getProps();
    settings.setValue ("imagerecorder", true);
    settings.setValue ("imagerecorderfolder", images.get().getFullPathName());
    disc.reset();
}

void CopyDialogFixture::TearDown()
{
    window.reset();
    dialog.reset();
    picker.reset();
    job.reset();
    StoredSettings::getInstance()->getProps().removeValue ("imagerecorderfolder");
}

RipperDialog& CopyDialogFixture::open (const juce::String& drive)
{
    window.reset();
    dialog.reset();
    job = std::make_unique<CopyJob> (target.get());
    picker = std::make_unique<DrivePicker> (DrivePicker::Purpose::copy);
    job->setWatcher (&statuses);
    dialog = std::make_unique<RipperDialog> (*job, *picker, JobStarter::direct());
    window = std::make_unique<RipperDialogWindow> ("Copy CD", juce::Colour (0xfff0f0f0), *dialog);

    auto& selector = dialog->getDriveSelector();
    for (int i = 0; i < selector.getNumItems(); ++i)
        if (selector.getItemText (i).endsWith (drive))
            selector.setSelectedItemIndex (i, juce::sendNotificationSync);
    EXPECT_TRUE (selector.getText().endsWith (drive)) << selector.getText();

    // What the drive polling shows within five seconds.
    dialog->UpdateDeviceInformation();
    window->setVisible (true);
    return *dialog;
}

void CopyDialogFixture::start (const std::function<bool (RipperDialog&)>& whileBusy)
{
    ASSERT_TRUE (dialog->getStartButton().isEnabled()) << dialog->getStatusText();
    dialog->getStartButton().triggerClick();

    bool acted = whileBusy == nullptr;
    ASSERT_TRUE (TestHelpers::pumpUntil (
        [&]
        {
            acted = acted || whileBusy (*dialog);
            return ! window->isVisible();
        },
        120000));
    EXPECT_TRUE (acted);
    if (job->wasCopied())
        job->takeCopy (disc);
}

bool CopyDialogFixture::copyImage (const juce::String& name)
{
    open ("Disc image " + name + ".cue");
    start();
    return job->wasCopied();
}

juce::File CopyDialogFixture::burnTestCD (CDItem& master)
{
    EXPECT_EQ (DiscImageTools::burnOnRecorder (master, images.get()), juce::String());
    const auto shelf = images.get().findChildFiles (juce::File::findDirectories, false, "TestCD *");
    EXPECT_EQ (shelf.size(), 1);
    return shelf.size() == 1 ? shelf[0] : juce::File();
}

bool CopyDialogFixture::copyTestCD (const juce::File& testCD)
{
    for (const auto& f : testCD.findChildFiles (juce::File::findFiles, false))
        if (! f.copyFileTo (images.get().getChildFile (f.getFileName())))
            return false;
    if (audioFile().exists() && ! audioFile().deleteFile())
        return false;
    disc.reset();
    window.reset();
    dialog.reset();
    open ("Disc Image Recorder (" + images.get().getFullPathName() + ")");
    start();
    return job->wasCopied();
}

juce::StringArray CopyDialogFixture::rows() const
{
    juce::StringArray result;
    for (int row = 0; row < disc.getItemSize(); ++row)
    {
        const auto* item = disc.getItem (row);
        result.add (juce::String (item->trackNumber) + "." + juce::String (item->indexNumber) + " @"
                    + juce::String (item->fileOffset.getTimeInFrames()) + " +"
                    + juce::String (item->duration.getTimeInFrames()) + " " + item->isrc);
    }
    return result;
}

void CopyDialogFixture::expectAudio (int seed, int first, int blocks) const
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (audioFile()), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) blocks * CueImages::samplesPerBlock);
    ASSERT_EQ (reader->numChannels, 2u);
    ASSERT_EQ (reader->bitsPerSample, 16u);

    constexpr int chunk = 65536;
    juce::HeapBlock<int> left (chunk), right (chunk);
    int* channels[] = { left.get(), right.get() };
    const auto firstSample = (juce::int64) first * CueImages::samplesPerBlock;

    for (juce::int64 start = 0; start < reader->lengthInSamples; start += chunk)
    {
        const auto count = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - start);
        ASSERT_TRUE (reader->read (channels, 2, start, count, false));
        for (int i = 0; i < count; ++i)
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (channels[channel][i] >> 16, CueImages::sampleOf (seed, firstSample + start + i, channel))
                    << "sample " << start + i << " channel " << channel;
    }

    // sox takes it for CD audio of that length and gives back exactly the blocks' bytes.
    juce::String info;
    ASSERT_EQ (TestHelpers::runTool ({ "soxi", audioFile().getFullPathName() }, &info), 0) << info;
    for (const auto* line : { "Channels       : 2", "Sample Rate    : 44100", "Precision      : 16-bit",
                              "Sample Encoding: 16-bit Signed Integer PCM" })
        EXPECT_TRUE (info.contains (line)) << info;
    EXPECT_TRUE (info.contains (" = " + juce::String ((juce::int64) blocks * CueImages::samplesPerBlock) + " samples"))
        << info;

    const auto raw = audioFile().getSiblingFile ("audio-by-sox.raw");
    juce::String output;
    ASSERT_EQ (
        TestHelpers::runTool ({ "sox", audioFile().getFullPathName(), "-t", "raw", raw.getFullPathName() }, &output), 0)
        << output;
    juce::MemoryBlock decoded;
    ASSERT_TRUE (raw.loadFileAsData (decoded));
    raw.deleteFile();
    EXPECT_TRUE (decoded == CueImages::patternBlocks (seed, first, blocks)) << "sox reads other audio from audio.wav";
}

void CopyDialogFixture::StatusLog::statusChanged (Job&, const juce::String& status)
{
    const juce::ScopedLock sl (lock);
    statuses.add (status);
}

juce::StringArray CopyDialogFixture::StatusLog::get() const
{
    const juce::ScopedLock sl (lock);
    return statuses;
}
