/*
 * Tests the preflight check that weighs a disc and its audio measurements against a plant's rules.
 * The first test builds a Master in which nothing is wrong. Each RuleCase alters it under its own
 * stored settings, the disc is renumbered, and Preflight::check must yield the expected finding
 * with that subject, text and mark; the cases sit at each limit and one step past it. A second
 * test pins the layout of the plain-text report. A third imports a DDP set written by hand,
 * measures its audio and checks it, and requires that no file of the set changes and that no
 * question is asked.
 */
#include "app/StoredSettings.h"
#include "editor/DiscNumbering.h"
#include "editor/Preflight.h"

#include "formats/DDPCipher.h"
#include "formats/MasterAnalysis.h"

#include "support/DiscFixtures.h"
#include "support/HandMadeSet.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Mark = Finding::Mark;

// A disc of two tracks of a minute each (track 1 after its pregap), numbered, and measurements of
// its audio in which nothing is wrong.
struct Master
{
    // Frame counts are CD frames of 1/75 s, so 4500 frames is one minute. Tracks and programme get
    // -1.0 dBTP and -80.0 dBFS, under the default limits the cases probe (0.0 dBTP and -40.0
    // dBFS), so only what a case changes can produce a warning or an error.
    Master()
    {
        DiscFixtures::addRow (disc, 1, 1, 4500);
        DiscFixtures::addRow (disc, 2, 1, 4500);
        for (int track = 1; track <= 2; ++track)
        {
            AudioFigures figures;
            figures.track = track;
            figures.truePeak = -1.0;
            figures.dcOffset = -80.0;
            measurements.tracks.push_back (figures);
        }
        measurements.programme.truePeak = -1.0;
        measurements.programme.dcOffset = -80.0;
    }

    CDItem disc;
    MasterMeasurements measurements;
};

// One check: the settings to store, an optional change to the Master (null keeps it as built), and
// the finding that must appear in the report. name only labels a failure through SCOPED_TRACE.
struct RuleCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::function<void (Master&)> change;
    Mark mark;
    juce::String subject, text;
};

// A clipped run that starts at a CD frame, counted in samples at 588 per frame (44100 / 75). Frame
// 300 is sample 176400, four seconds in, which the clipping messages show as 00:04:00.
ClippedRun runAt (int frame) { return { (juce::int64) frame * 588, 3, 0 }; }

void expectFinding (const RuleCase& c)
{
    SCOPED_TRACE (c.name);
    ScopedSettings settings;
    for (const auto& [key, value] : c.settings)
        settings.set (key, value);

    Master master;
    if (c.change != nullptr)
        c.change (master);
    // Renumbering comes after the change so that rows a case adds, such as an extra index, are
    // numbered before the check sees them.
    DiscNumbering::renumber (master.disc);

    // The rules are read back from the stored properties, so a case's settings reach the check by
    // the same path the application's settings do.
    const auto report = Preflight::check (
        master.disc, PlantRules::fromSettings (StoredSettings::getInstance()->getProps()), &master.measurements);
    juce::StringArray found;
    // The first finding that matches subject, text and mark ends the case. A pass is a finding
    // too, so a rule at its limit must report its pass text. If nothing matches, the findings seen
    // are listed in the failure to show what the rules said instead.
    for (const auto& finding : report.getFindings())
    {
        if (finding.subject == c.subject && finding.text == c.text && finding.mark == c.mark)
            return;
        found.add (finding.subject + ": " + finding.text);
    }
    ADD_FAILURE() << "not found: " << c.text << "\nfound:\n" << found.joinIntoString ("\n");
}

// The disc ends after 150 frames of pregap, 4500 frames of track 1 and then track 2, so track 2
// gets whatever puts the end on the given frame. setEnd(m, 6750) leaves 2100 frames, and 6750
// frames reads as 01:30:00.
void setEnd (Master& m, int frames) { m.disc.items[1]->duration = CDDuration (frames - 150 - 4500); }

TEST (Preflight, EachRuleAtItsLimitAndOnePast)
{
    // A warning limit of 90 s and a hard limit of 100 s, that is 6750 and 7500 frames.
    const std::vector<std::pair<const char*, const char*>> time { { "maxdiscseconds", "100" },
                                                                  { "warndiscseconds", "90" } };
    // Builds a change that gives the pregap item and track 2 these ISRCs. The messages report the
    // pregap item as track 1, and an empty string leaves that track without an ISRC.
    const auto isrcs = [] (const juce::String& first, const juce::String& second)
    {
        return [first, second] (Master& m)
        {
            m.disc.pregapItem->isrc = first;
            m.disc.items[1]->isrc = second;
        };
    };
    const auto truePeak = [] (double dbtp) { return [dbtp] (Master& m) { m.measurements.tracks[0].truePeak = dbtp; }; };
    // Sets both the count and the list of runs, all at frame 300, so the message has a count and a
    // first time to report.
    const auto clipped = [] (int runs)
    {
        return [runs] (Master& m)
        {
            m.measurements.tracks[0].clippedRunCount = runs;
            m.measurements.tracks[0].clippedRuns.assign ((size_t) runs, runAt (300));
        };
    };
    const auto offset = [] (double dbfs) { return [dbfs] (Master& m) { m.measurements.tracks[1].dcOffset = dbfs; }; };

    // Cases with no settings rely on the defaults. The running-time limit is 79:38 (4778 s, so
    // 4778*75+1 frames is one frame over), the shortest track is 4 s (299 frames reads 00:03:74),
    // the true peak may reach 0.0 dBTP before a warning, no clipped run is tolerated, and the DC
    // offset may reach -40.0 dBFS. A running time exactly at the hard limit still warns because it
    // is past the warning limit. The UPC check digit weights the first 12 digits 1,3,1,3…:
    // 000000000001 sums to 3, so the check digit is 10 - 3 = 7.
    const RuleCase cases[] = {
        { "running time at the warning limit", time, [] (Master& m) { setEnd (m, 6750); }, Mark::pass, "Running time",
          "The running time is 01:30:00." },
        { "running time past the warning limit", time, [] (Master& m) { setEnd (m, 6751); }, Mark::warning,
          "Running time",
          "The running time 01:30:01 is longer than 01:30:00: not every CD-R and player takes so long a disc." },
        { "running time at the limit", time, [] (Master& m) { setEnd (m, 7500); }, Mark::warning, "Running time",
          "The running time 01:40:00 is longer than 01:30:00: not every CD-R and player takes so long a disc." },
        { "running time past the limit", time, [] (Master& m) { setEnd (m, 7501); }, Mark::error, "Running time",
          "The running time 01:40:01 is longer than the plant's limit of 01:40:00." },
        { "Red Book running time",
          {},
          [] (Master& m) { setEnd (m, 4778 * 75 + 1); },
          Mark::error,
          "Running time",
          "The running time 79:38:01 is longer than the plant's limit of 79:38:00." },

        { "shortest track",
          { { "mintrackseconds", "10" } },
          [] (Master& m) { m.disc.items[1]->duration = CDDuration (750); },
          Mark::pass,
          "Track length",
          "Every track is at least 10 seconds long." },
        { "track too short",
          { { "mintrackseconds", "10" } },
          [] (Master& m) { m.disc.items[1]->duration = CDDuration (749); },
          Mark::error,
          "Track length",
          "Track 2 is 00:09:74 long, shorter than 10 seconds." },
        { "Red Book track length",
          {},
          [] (Master& m) { m.disc.items[1]->duration = CDDuration (299); },
          Mark::error,
          "Track length",
          "Track 2 is 00:03:74 long, shorter than 4 seconds." },

        { "ASCII CD-Text",
          { { "cdtextcharset", "ascii" } },
          [] (Master& m) { m.disc.items[0]->title = "Cafe~"; },
          Mark::pass,
          "CD-Text",
          "Every CD-Text is in ASCII characters." },
        { "Latin-1 CD-Text where ASCII is asked",
          { { "cdtextcharset", "ascii" } },
          [] (Master& m) { m.disc.items[0]->title = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")); },
          Mark::error,
          "CD-Text",
          juce::String (juce::CharPointer_UTF8 ("Track 1 has CD-Text with \"\xc3\xa9\": the plant takes ASCII "
                                                "characters only.")) },
        { "Latin-1 CD-Text of a later block where ASCII is asked",
          { { "cdtextcharset", "ascii" } },
          [] (Master& m)
          {
              // Track 2's performer is put in through setTrackTexts with block number 2, and the
              // message must name that block. The Ä has to be caught outside the first CD-Text
              // block as well.
              m.disc.otherCDTextBlocks.resize (2);
              m.disc.otherCDTextBlocks[1].languageCode = 0x08;
              CDTextStrings texts;
              texts.performer = juce::String (juce::CharPointer_UTF8 ("Die \xc3\x84rzte"));
              CDItem::setTrackTexts (*m.disc.items[1], 2, texts);
          },
          Mark::error,
          "CD-Text",
          juce::String (juce::CharPointer_UTF8 ("Track 2 has CD-Text with \"\xc3\x84\" in block 2 (German): the plant "
                                                "takes ASCII characters only.")) },
        { "Latin-1 in the disc's identification where ASCII is asked",
          { { "cdtextcharset", "ascii" } },
          [] (Master& m) { m.disc.identification = juce::String (juce::CharPointer_UTF8 ("Se\xc3\xb1or")); },
          Mark::error,
          "CD-Text",
          juce::String (juce::CharPointer_UTF8 ("The disc has CD-Text with \"\xc3\xb1\": the plant takes ASCII "
                                                "characters only.")) },

        { "ISRCs required",
          { { "isrcrequired", "1" } },
          isrcs ("DEA123400001", "DEA123400002"),
          Mark::pass,
          "ISRC",
          "Every ISRC is well formed and unique." },
        { "ISRC missing",
          { { "isrcrequired", "1" } },
          isrcs ("DEA123400001", ""),
          Mark::error,
          "ISRC",
          "Track 2 has no ISRC." },
        { "ISRC of the plant's country",
          { { "isrccountry", "AT, DE" } },
          isrcs ("DEA123400001", "ATA123400002"),
          Mark::pass,
          "ISRC",
          "Every ISRC is well formed and unique." },
        { "ISRC of another country",
          { { "isrccountry", "DE" } },
          isrcs ("DEA123400001", "ATA123400002"),
          Mark::error,
          "ISRC",
          "Track 2: the ISRC ATA123400002 has the country code AT; the plant takes DE." },
        { "ISRC repeated",
          {},
          isrcs ("DEA123400001", "DEA123400001"),
          Mark::error,
          "ISRC",
          "Track 2 has the ISRC DEA123400001 of track 1." },
        { "ISRC repeated where the plant allows it",
          { { "isrcunique", "0" } },
          isrcs ("DEA123400001", "DEA123400001"),
          Mark::warning,
          "ISRC",
          "Track 2 has the ISRC DEA123400001 of track 1." },
        { "ISRC malformed",
          {},
          isrcs ("DEA12340001", ""),
          Mark::error,
          "ISRC",
          "Track 1: the ISRC DEA12340001 is not of the form CC-XXX-YY-NNNNN." },

        { "UPC required",
          { { "upcrequired", "1" } },
          [] (Master& m) { m.disc.mcn = "0000000000017"; },
          Mark::pass,
          "UPC/EAN",
          "The UPC/EAN (MCN) 0000000000017 is valid." },
        { "UPC missing",
          { { "upcrequired", "1" } },
          nullptr,
          Mark::error,
          "UPC/EAN",
          "The disc has no UPC/EAN (MCN)." },
        { "UPC check digit",
          {},
          [] (Master& m) { m.disc.mcn = "0000000000010"; },
          Mark::error,
          "UPC/EAN",
          "The UPC/EAN (MCN) 0000000000010 ends in 0; its check digit is 7." },
        { "UPC of 12 digits",
          {},
          [] (Master& m) { m.disc.mcn = "000000000001"; },
          Mark::error,
          "UPC/EAN",
          "The UPC/EAN (MCN) 000000000001 is not 13 digits." },

        { "true peak at the limit", {}, truePeak (0.0), Mark::pass, "True peak", "Track 1 peaks at 0.0 dBTP." },
        { "true peak past the limit",
          {},
          truePeak (0.1),
          Mark::warning,
          "True peak",
          "Track 1 peaks at +0.1 dBTP, above the plant's limit of 0.0 dBTP." },
        { "true peak past a plant's limit",
          { { "maxtruepeak", "-1.0" }, { "truepeakerror", "1" } },
          truePeak (-0.9),
          Mark::error,
          "True peak",
          "Track 1 peaks at -0.9 dBTP, above the plant's limit of -1.0 dBTP." },

        { "clipped runs at the limit",
          { { "maxclippedruns", "2" } },
          clipped (2),
          Mark::pass,
          "Clipping",
          "Track 1 has 2 clipped runs (3 or more samples at full scale), the first at 00:04:00." },
        { "clipped runs past the limit",
          { { "maxclippedruns", "2" } },
          clipped (3),
          Mark::warning,
          "Clipping",
          "Track 1 has 3 clipped runs (3 or more samples at full scale), the first at 00:04:00; the plant tolerates "
          "2." },
        { "a clipped run where none is tolerated",
          { { "clippingerror", "1" } },
          clipped (1),
          Mark::error,
          "Clipping",
          "Track 1 has 1 clipped run (3 or more samples at full scale), the first at 00:04:00; the plant tolerates "
          "0." },

        { "DC offset at the limit",
          {},
          offset (-40.0),
          Mark::pass,
          "DC offset",
          "Track 2 has a DC offset of -40.0 dBFS." },
        { "DC offset past the limit",
          {},
          offset (-39.9),
          Mark::warning,
          "DC offset",
          "Track 2 has a DC offset of -39.9 dBFS, above -40.0 dBFS." },

        { "the disc check's questions",
          {},
          [] (Master& m) { DiscFixtures::addRow (m.disc, 2, 2, 0)->title = "Coda"; },
          Mark::warning,
          "Disc check",
          "Track 2 has CD Text data on an index point other than 1!" },
        { "the disc check's errors",
          {},
          [] (Master& m)
          {
              // A file that cannot exist makes the disc's own check report an error, which the
              // preflight carries under the subject Disc check; the case above carries that
              // check's warnings the same way.
              m.disc.items[1]->folder = "/nonexistent";
              m.disc.items[1]->fileName = "b.wav";
          },
          Mark::error,
          "Disc check",
          "File /nonexistent/b.wav does not exist." },
    };

    for (const auto& c : cases)
        expectFinding (c);
}
} // namespace

namespace
{
TEST (Preflight, ThePlainTextListsErrorsFirstWithTrackAndTime)
{
    PreflightReport report;
    // Each finding is mark, subject, track, frame and text. Track 0 prints as Disc.
    report.add ({ Mark::pass, "Running time", 0, 4650, "The running time is 01:02:00." });
    report.add (
        { Mark::warning, "True peak", 3, 9000, "Track 3 peaks at +0.4 dBTP, above the plant's limit of 0.0 dBTP." });
    report.add ({ Mark::error, "ISRC", 12, 45000, "Track 12 has no ISRC." });

    // Lines sort by severity, errors first, whatever order they were added in, and their columns
    // are padded to fixed widths. Frames print as mm:ss:ff: 45000 frames is 600 s, so 10:00:00;
    // 9000 is 02:00:00; 4650 is 01:02:00.
    EXPECT_EQ (
        report.toText ("Preflight of AB12345"),
        "Preflight of AB12345\n"
        "1 error, 1 warning, 1 passed\n"
        "\n"
        "ERROR    Track 12  10:00:00  ISRC: Track 12 has no ISRC.\n"
        "WARNING  Track 3   02:00:00  True peak: Track 3 peaks at +0.4 dBTP, above the plant's limit of 0.0 dBTP.\n"
        "PASS     Disc      01:02:00  Running time: The running time is 01:02:00.\n");
    // One error among the findings is enough for hasErrors.
    EXPECT_TRUE (report.hasErrors());
}
} // namespace

namespace
{
// Every file of a folder with its MD5, as md5sum sees them.
juce::StringArray checksumsOf (const juce::File& folder)
{
    juce::StringArray sums;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        sums.add (file.getFileName() + " " + DiscFixtures::md5sum (file));
    // Sorting makes the list independent of the order in which the file system returns files, so
    // two snapshots of unchanged contents compare equal.
    sums.sort (false);
    return sums;
}

TEST (Preflight, AStudiosDDPMasterIsCheckedWithoutChangingIt)
{
    TestHelpers::TempFolder folder;
    // The scripted interaction records any question asked while it is installed; the last
    // expectation requires none.
    ScriptedUserInteraction ui;
    const ScopedUserInteraction scopedUi (ui);
    const auto set = folder / "set";
    const auto cipher = DDPCipher::makeRunCipher();

    // Two tracks of a 1 kHz sine at -23 dBFS, ISRCs and a UPC, as a studio's tool writes them.
    HandMadeSet studio (set, *cipher);
    studio.plainControlFiles = true;
    // The PQ records put track 1 at frame 150 after a pregap from 0, track 2 at 1150 and the
    // lead-out (AA) at 2150. Each track therefore lasts 1000 frames, about 13.3 s, and the image
    // must hold 2150 frames.
    studio.id ("DDP 2.00", "4006381333931")
        .image ("IMAGE.DAT", 2150)
        .pqRecord ("00", "00", mmssff (0))
        .pqRecord ("01", "01", mmssff (150), "DEA120000001")
        .pqRecord ("02", "01", mmssff (1150), "DEA120000002")
        .pqRecord ("AA", "01", mmssff (2150))
        .write();
    const auto image = set.getChildFile ("IMAGE.DAT");
    // sox writes raw 16-bit signed little-endian stereo at 44.1 kHz over the image: 2150*588
    // samples per channel, or 2352 bytes per frame (588 samples by 2 channels by 2 bytes).
    const juce::StringArray sine { "sox",   "-r",
                                   "44100", "-c",
                                   "2",     "-n",
                                   "-b",    "16",
                                   "-e",    "signed",
                                   "-L",    "-t",
                                   "raw",   image.getFullPathName(),
                                   "synth", juce::String (2150 * 588) + "s",
                                   "sine",  "1000",
                                   "vol",   "-23",
                                   "dB" };
    ASSERT_EQ (TestHelpers::runTool (sine), 0);
    // A size other than 2150 frames would make the audio disagree with the lead-out position in
    // the PQ records.
    ASSERT_EQ (image.getSize(), 2150 * 2352);
    // The snapshot is taken after sox, so the comparison covers only what import, analysis and
    // check do to the set.
    const auto before = checksumsOf (set);

    CDItem disc;
    ASSERT_TRUE (disc.importDDP (set, nullptr));
    DiscNumbering::renumber (disc);
    // No progress is shown, and the cancel callback always answers false, so the analysis runs to
    // the end.
    const auto analysis = MasterAnalysis::analyse (
        disc, [] (double) {}, [] { return false; });
    ASSERT_EQ (analysis.outcome, MasterAnalysis::Outcome::measured);
    // Default PlantRules, as a plant with no settings of its own would use.
    const auto report = Preflight::check (disc, PlantRules(), &analysis.measurements);

    EXPECT_FALSE (report.hasErrors()) << report.toText ("Preflight");
    EXPECT_TRUE (report.toText ("Preflight").contains ("ISRC: Every ISRC is well formed and unique."));
    EXPECT_TRUE (report.toText ("Preflight").contains ("UPC/EAN: The UPC/EAN (MCN) 4006381333931 is valid."));
    ASSERT_EQ (analysis.measurements.tracks.size(), 2u);
    // A 1 kHz sine at the same level in both channels measures close to that level in loudness
    // units, so -23 dBFS gives about -23 integrated.
    EXPECT_NEAR (analysis.measurements.tracks[1].integrated, -23.0, 0.05);
    // Equal checksums show that importing, analysing and checking left every file of the set as it
    // was written.
    EXPECT_EQ (checksumsOf (set), before);
    EXPECT_TRUE (ui.getCalls().empty());
}
} // namespace
