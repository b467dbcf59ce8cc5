#include "drive/BurnJob.h"

#include "drive/TestCDAudioFile.h"
#include "drive/TestCDLayout.h"
#include "drive/TestCDReport.h"

namespace
{
constexpr juce::uint32 figuresUpdateMs = 100;
const juce::String audioFileName = "_tempaudio.wav";
} // namespace

BurnJob::BurnJob (CDItem& discToBurn)
    : Job ("Export in progress", "A test CD is being burned."), disc (discToBurn), burnCDText (disc.hasCDText()),
      temporaryFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("Tavlo test CD", "", false))
{
}

BurnJob::~BurnJob()
{
    if (isRunning())
    {
        abandon();
        waitUntilEnded();
    }

    audioDisc.reset();
    dataSession.reset();
    cleanTempFiles();
    temporaryFolder.deleteRecursively();
}

// A session prepared for another drive would write through the one it had: the writer follows the
// drive, and the data session, whose start the drive told, is made again.
void BurnJob::setDrive (IDevice& drive, int speed)
{
    jassert (! isRunning());
    device = &drive;
    writeSpeed = speed;
    if (audioDisc != nullptr)
        audioDisc->setDevice (device);
    dataSession.reset();
}

juce::String BurnJob::getSpeedText() const
{
    const juce::ScopedLock sl (figuresLock);
    return speedText;
}

void BurnJob::report (UserInteraction& ui) const
{
    showMessages (ui);
    if (burned && ! wasAbandoned())
        TestCDReport::show (readBack, imageFolder, ui);
}

//==================================================================================================
JobResult BurnJob::work (JobProgress& progress)
{
    progressNow = &progress;
    burned = false;
    bufferFill = 0.0;
    const auto succeeded = device != nullptr && doBurn();
    if (succeeded)
        imageFolder = device->getLastDiscTakenOut();
    bufferFill = 0.0;
    progressNow = nullptr;
    return succeeded ? JobResult::succeeded : JobResult::failed;
}

bool BurnJob::doBurn()
{
    if (! prepared && ! prepare())
    {
        audioDisc.reset();
        return false;
    }

    return burnAudio() && (disc.dataItems.isEmpty() || (prepareDataSession() && burnDataSession())) && finishBurn();
}

// Steps that run once per job: the temporary audio file, the writer, the session.
bool BurnJob::prepare()
{
    if (! cleanTempFiles())
    {
        noteError ("Error deleting old temporary file(s).");
        return false;
    }

    audioDisc = std::make_unique<IAudioCD>();
    setText ("Writing temporary files");

    if (! renderAudio())
        return false;

    if (! audioDisc->defaultPluginsLoaded())
    {
        noteError ("One or more of the default plugins cannot be loaded.");
        return false;
    }

    audioDisc->setDevice (device);
    audioDisc->setSettings (0, 0);
    audioDisc->setCallback (this);
    if (! audioDisc->setWriteMethod (WriteMethod::sessionAtOnce))
    {
        noteError ("SAO recording mode not supported by drive.");
        return false;
    }

    session = CreateAudioSession();
    audioDisc->setSession (session);
    prepared = true;
    return true;
}

bool BurnJob::renderAudio()
{
    const auto target = temporaryFile (audioFileName);
    if (! temporaryFolder.createDirectory())
    {
        noteError ("Error creating temporary file(s).");
        return false;
    }

    juce::String sourceFailure;
    const auto result = TestCDAudioFile::render (
        disc, target, [this] (double done) { setProgress (done); }, [this] { return shouldStop(); }, sourceFailure);

    audioDisc->addAudioInput (target);
    setProgress (-1.0);

    switch (result)
    {
        case TestCDAudioFile::Result::written:
            return true;
        case TestCDAudioFile::Result::stopped:
            note ({ MessageIcon::warning, "Ready!", "User abort." });
            break;
        case TestCDAudioFile::Result::sourceFailed:
            // Burning without it would make a test CD shorter than the master.
            noteError ("Error writing data.\n" + sourceFailure);
            break;
        case TestCDAudioFile::Result::writeFailed:
        default:
            noteError ("Error creating temporary file(s).");
            break;
    }

    cleanTempFiles();
    return false;
}

bool BurnJob::burnAudio()
{
    if (device->supportsCDText() && burnCDText)
    {
        auto text = std::make_unique<ICDText>();
        SetCDText (text.get());
        audioDisc->setCDText (std::move (text));
    }
    else
    {
        audioDisc->setCDText (nullptr);
    }

    audioDisc->setCloseDisc (disc.dataItems.isEmpty());
    device->setWriteSpeed (writeSpeed != 0 ? writeSpeed : device->getMaxWriteSpeed());
    restartClock();

    if (! audioDisc->write())
    {
        checkAudioSuccess (audioDisc.get(), device);
        return false;
    }

    if (shouldStop())
    {
        noteError ("User abort.");
        return false;
    }

    return true;
}

bool BurnJob::prepareDataSession()
{
    if (dataSession.isPrepared())
        return true;

    const auto problem = dataSession.prepare (disc, *device, temporaryFolder, *this,
                                              [this] (const juce::String& text)
                                              {
                                                  setText (text);
                                                  setProgress (-1.0);
                                              });
    if (problem.isEmpty())
        return true;

    noteError (problem);
    return false;
}

bool BurnJob::burnDataSession()
{
    if (! dataSession.hasImage())
    {
        noteError ("Image file for data session not found.");
        return false;
    }

    if (! dataSession.write())
    {
        checkDataSuccess (dataSession.getWriter(), device);
        return false;
    }

    return true;
}

bool BurnJob::finishBurn()
{
    if (! verify())
        return false;

    device->eject (true);
    burned = true;
    return true;
}

bool BurnJob::verify()
{
    setText ("Reading back the test CD...");
    readBack = ReadBackCheck::compare (*device, temporaryFile (audioFileName), session,
                                       [this] (double done)
                                       {
                                           setProgress (done);
                                           return ! shouldStop();
                                       });

    if (shouldStop())
    {
        noteError ("User abort.");
        return false;
    }

    // A disc that could not be read back was written all the same: the closing box says so.
    setText (readBack.text);
    if (readBack.kind != ReadBackCheck::Outcome::Kind::differs)
        return true;

    noteError (readBack.text);
    return false;
}

//==================================================================================================
CDSession BurnJob::CreateAudioSession() { return TestCDLayout::createAudioSession (disc); }

void BurnJob::SetCDText (ICDText* text) { TestCDLayout::setCDText (*text, disc); }

bool BurnJob::cleanTempFiles()
{
    setText ("Deleting temporary files");

    for (const auto& file : temporaryFolder.findChildFiles (juce::File::findFiles, false, "_temp*"))
        if (! file.deleteFile())
            return false;

    return true;
}

// The write's own drive tells the engine's failure text what it knows.
void BurnJob::checkAudioSuccess (IAudioCD* audio, IDevice*)
{
    if (audio->getErrorCode() != EngineError::none)
        noteError (audio->getFailureText());
}

void BurnJob::checkDataSuccess (IDataDisc* data, IDevice*)
{
    if (data->getErrorCode() != EngineError::none)
        noteError (data->getFailureText());
}

juce::String BurnJob::TranslateAudioCDStatus (EAudioCDStatus status)
{
    switch (status)
    {
        case audioCDInitializing:
            return "Initializing...";
        case audioCDInitializingDecoder:
            return "Initializing audio decoder...";
        case audioCDInitializingDevice:
            return "Initializing device...";
        case audioCDDecoding:
            return "Decoding audio...";
        case audioCDWriting:
            return "Writing...";
        case audioCDWritingLeadOut:
            return "Writing lead-out...";
        default:
            return "unexpected status";
    }
}

juce::String BurnJob::TranslateDataDiscStatus (EDataDiscStatus status)
{
    switch (status)
    {
        case dataDiscBuildingImageHeader:
            return "Building image header...";
        case dataDiscWritingImageHeader:
            return "Writing image header...";
        case dataDiscWritingImage:
            return "Writing image...";
        case dataDiscCachingSmallFiles:
            return "Caching small files...";
        case dataDiscCachingNetworkFiles:
            return "Caching network files...";
        case dataDiscCachingCDROMFiles:
            return "Caching CDROM files...";
        case dataDiscWritingLeadIn:
            return "Initializing and writing lead-in...";
        case dataDiscWriting:
            return "Writing...";
        case dataDiscWritingLeadOut:
            return "Writing lead-out and flushing cache...";
        default:
            return "Unknown status...";
    }
}

//==================================================================================================
void BurnJob::setText (const juce::String& text)
{
    if (progressNow != nullptr)
        progressNow->setStatusMessage (text);
}

void BurnJob::setProgress (double value)
{
    if (progressNow != nullptr)
        progressNow->setProgress (value);
}

void BurnJob::OnProgress (unsigned position, unsigned total) { showProgress (position, total); }

void BurnJob::OnProgress (unsigned long long position, unsigned long long total)
{
    showProgress ((double) position, (double) total);
}

void BurnJob::showProgress (double done, double total)
{
    setProgress (total > 0 ? done / total : 0.0);

    // The drive is asked for its figures a few times a second and at the end, not for every chunk.
    const auto now = juce::Time::getMillisecondCounter();
    if (done < total && now - lastFiguresUpdate < figuresUpdateMs)
        return;
    lastFiguresUpdate = now;
    sampleDriveFigures();
}

void BurnJob::sampleDriveFigures()
{
    const auto size = device->getBufferSize();
    bufferFill = size > 0 ? juce::jmax (0.0, device->getBufferFill() / (double) size) : 0.0;

    const auto factor = device->isDVD() ? DiscUnits::dvdSpeedFactor : DiscUnits::cdSpeedFactor;
    const auto text = juce::String::formatted ("%.1f", device->getCurrentSpeed() / factor) + " x";
    const juce::ScopedLock sl (figuresLock);
    speedText = text;
}
