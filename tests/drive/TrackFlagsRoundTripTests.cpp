#include "formats/CueWavExport.h"
#include "formats/DDPCipher.h"
#include "formats/ProjectFile.h"

#include "support/CopyDialogFixture.h"
#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"
#include "support/DiscItemsView.h"

namespace
{
using CueImages::file;
using CueImages::index;
using CueImages::track;

// Each record of a PQ descriptor as "track/index control", the control being the first digit of its
// Control/ADR field.
juce::StringArray pqControls (const juce::MemoryBlock& descriptor)
{
    const auto text = descriptor.toString();
    juce::StringArray records;
    for (int at = 0; at + 64 <= text.length(); at += 64)
        records.add (text.substring (at + 4, at + 6) + "/" + text.substring (at + 6, at + 8) + " "
                     + text.substring (at + 16, at + 17));
    return records;
}

// The FLAGS lines of a sheet, each after the TRACK line it belongs to.
juce::StringArray flagsLines (const juce::File& cue)
{
    juce::StringArray lines;
    juce::String currentTrack;
    for (const auto& line : juce::StringArray::fromLines (cue.loadFileAsString()))
    {
        if (line.trim().startsWith ("TRACK "))
            currentTrack = line.trim();
        else if (line.trim().startsWith ("FLAGS "))
            lines.add (currentTrack + ": " + line.trim());
    }
    return lines;
}

using TrackFlags = CopyDialogFixture;

// A copied CD whose tracks carry pre-emphasis and the copy-permitted flag keeps them on their way to
// the plant and back: project file, DDP image, CUE/WAV export, the test CD and a copy of it.
TEST_F (TrackFlags, SurviveCopyProjectDDPExportTestCDAndCopyAgain)
{
    const juce::StringArray expected ({ "1.1 PRE", "2.1 DCP", "3.1 PRE DCP" });
    CueImages::write (images.get(), "emphasis",
                      file + track (1, "    FLAGS PRE\n" + index (1, 0))
                          + track (2, "    FLAGS DCP\n" + index (0, 1000) + index (1, 1150))
                          + track (3, "    FLAGS DCP PRE\n" + index (1, 2000) + index (2, 2500))
                          + track (4, index (1, 3000)),
                      3600, 4);
    ASSERT_TRUE (copyImage ("emphasis"));
    EXPECT_EQ (flagsOf (disc.items), expected);

    // The project file.
    const auto project = target.get().getChildFile ("Emphasis" + ProjectFile::fileExtension);
    ASSERT_TRUE (ProjectFile::save (project, disc, {}));
    CDItem reopened;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (project, reopened, state));
    DiscFixtures::renumber (reopened);
    EXPECT_EQ (flagsOf (reopened.items), expected);

    // The DDP image: every record of a track carries its flags in the control nibble of its
    // Control/ADR field (1 pre-emphasis, 2 digital copy permitted); lead-in and lead-outs carry none.
    const auto cipher = DDPCipher::makeRunCipher();
    const auto ddp = target.get().getChildFile ("ddp");
    ASSERT_TRUE (ddp.createDirectory());
    ASSERT_TRUE (reopened.exportDDP (ddp.getFullPathName(), true, cipher.get()));
    // The copied audio is in the image unchanged, behind the disc's first two seconds of pause.
    const auto image = ddp.getChildFile ("IMAGE.DAT"), bin = images.get().getChildFile ("emphasis.bin");
    const auto pause = 150 * CueImages::blockBytes;
    EXPECT_EQ (image.getSize(), pause + bin.getSize());
    juce::String differences;
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", "--ignore-initial=" + juce::String (pause) + ":0",
                                       image.getFullPathName(), bin.getFullPathName() },
                                     &differences),
               0)
        << differences;
    const auto descriptor = DiscFixtures::decipherFile (ddp.getChildFile ("PQDESCR"), *cipher);
    EXPECT_EQ (pqControls (descriptor), juce::StringArray ({ "00/00 0", "01/00 1", "01/01 1", "02/00 2", "02/01 2",
                                                             "03/01 3", "03/02 3", "04/01 0", "AA/01 0", "AA/01 0" }));

    // The master is the DDP image read back, as the finishing step leaves it.
    CDItem master;
    ASSERT_TRUE (master.importDDP (ddp, cipher.get()));
    DiscFixtures::renumber (master);
    EXPECT_EQ (flagsOf (master.items), expected);

    // The CUE/WAV export, as cdrdao reads its sheet.
    const auto exported = target.get().getChildFile ("export");
    ASSERT_TRUE (exported.createDirectory());
    ASSERT_TRUE (CueWavExport (master, exported).run());
    const auto exportedCue = exported.getChildFile (CueWavExport::cueName);
    EXPECT_EQ (flagsLines (exportedCue), juce::StringArray ({ "TRACK 01 AUDIO: FLAGS PRE", "TRACK 02 AUDIO: FLAGS DCP",
                                                              "TRACK 03 AUDIO: FLAGS PRE DCP" }));
    EXPECT_EQ (DiscImageTools::cdrdaoFlags (exportedCue), juce::StringArray ({ "PRE", "DCP", "PRE DCP", "" }));

    // The test CD on the image recorder: cdrdao, cd-info and libburn read each track's flags as the
    // DDP image has them.
    const auto testCD = burnTestCD (master);
    ASSERT_TRUE (testCD.isDirectory());
    const auto testCDSheet = testCD.getChildFile ("TestCD.cue");
    EXPECT_EQ (flagsLines (testCDSheet), juce::StringArray ({ "TRACK 01 AUDIO: FLAGS PRE", "TRACK 02 AUDIO: FLAGS DCP",
                                                              "TRACK 03 AUDIO: FLAGS DCP PRE" }));
    DiscImageTools::expectSheetReadsAsDDP (testCDSheet, descriptor, ddp.getChildFile ("IMAGE.DAT"));

    // The test CD back in the recorder, copied again.
    ASSERT_TRUE (copyTestCD (testCD));
    EXPECT_EQ (flagsOf (disc.items), expected);
}
} // namespace
