#include "drive/CueImageReader.h"

#include "support/CueImages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using CueImages::file;
using CueImages::index;
using CueImages::time;
using CueImages::track;
const juce::String oneTrack = track (1, index (1, 0));

// A folder of disc images inside a folder that holds what a hostile sheet would reach for.
class HostileSheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (images.createDirectory());
        CueImages::write (root.get(), "outside", {}, 100, 2);
        ASSERT_TRUE (root.get().getChildFile ("outside.cdt").replaceWithData ("\x80\x00\x00\x00", 4));
    }

    // Writes hostile.cue (and a BIN of 1,000 blocks) and reads it in a process of its own under
    // strace: what it said, and every file outside the image folder that it tried to open.
    std::pair<juce::String, juce::StringArray> readUnderStrace (const juce::String& sheet)
    {
        const auto cue = CueImages::write (images, "hostile", sheet, 1000);
        return readUnderStrace (cue);
    }

    std::pair<juce::String, juce::StringArray> readUnderStrace (const juce::File& cue)
    {
        const auto log = root / "strace.log";
        juce::String said;
        // LeakSanitizer cannot work under ptrace; the reader's leaks are checked where it runs alone.
        const auto sanitizerOptions =
            "ASAN_OPTIONS=" + juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {}) + ":detect_leaks=0";
        TestHelpers::runTool ({ "env", sanitizerOptions, "timeout", "20", "strace", "-f", "-qq", "-e",
                                "trace=open,openat,openat2,creat", "-o", log.getFullPathName(), TAVLO_CUE_READ_PATH,
                                cue.getFullPathName() },
                              &said);

        juce::StringArray outside;
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        {
            const auto path =
                line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const juce::File opened (
                juce::String (std::filesystem::path (path.toStdString()).lexically_normal().string()));
            const bool bait = path.startsWith ("/dev/") || opened.isAChildOf (root.get());
            if (path.isNotEmpty() && bait && ! opened.isAChildOf (images))
                outside.add (path);
        }
        return { said.trim(), outside };
    }

    TestHelpers::TempFolder root;
    const juce::File images = root / "images";
};

TEST_F (HostileSheets, AreRefusedWithAReasonAndNothingOutsideTheirFolderIsOpened)
{
    struct Case
    {
        const char* name;
        juce::String sheet;
        juce::String said;
        std::function<void (const juce::File& images)> prepare = {};
    };

    const auto outsideBin = (root / "outside.bin").getFullPathName();
    const auto leaves = [] (const juce::String& line, const juce::String& keyword, const juce::String& name)
    {
        return "Line " + line + " of the CUE sheet: " + keyword + " \"" + name
               + "\" names a file outside the folder of the CUE sheet.";
    };

    const std::vector<Case> cases {
        { "a name that climbs out", "FILE \"../outside.bin\" BINARY\n" + oneTrack,
          leaves ("1", "FILE", "../outside.bin") },
        { "an absolute name", "FILE \"" + outsideBin + "\" BINARY\n" + oneTrack, leaves ("1", "FILE", outsideBin) },
        { "a name that climbs out through a folder", "FILE \"sub/../../outside.bin\" BINARY\n" + oneTrack,
          leaves ("1", "FILE", "sub/../../outside.bin") },
        { "a Windows name", "FILE \"C:\\Music\\outside.bin\" BINARY\n" + oneTrack,
          leaves ("1", "FILE", "C:\\Music\\outside.bin") },
        { "a device", "FILE \"/dev/urandom\" BINARY\n" + oneTrack, leaves ("1", "FILE", "/dev/urandom") },
        { "a link that leads out", "FILE \"link.bin\" BINARY\n" + oneTrack, leaves ("1", "FILE", "link.bin"),
          [outsideBin] (const juce::File& folder)
          { ASSERT_TRUE (juce::File (outsideBin).createSymbolicLink (folder.getChildFile ("link.bin"), true)); } },
        { "a link to a device", "FILE \"zero.bin\" BINARY\n" + oneTrack, leaves ("1", "FILE", "zero.bin"),
          [] (const juce::File& folder)
          { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.bin"), true)); } },
        { "a pipe", "FILE \"pipe.bin\" BINARY\n" + oneTrack,
          "The file pipe.bin that the CUE sheet hostile.cue names is not a regular file.",
          [] (const juce::File& folder) {
              ASSERT_EQ (TestHelpers::runTool ({ "mkfifo", folder.getChildFile ("pipe.bin").getFullPathName() }), 0);
          } },
        { "a CD-Text file outside", "CDTEXTFILE \"../outside.cdt\"\n" + file + oneTrack,
          leaves ("1", "CDTEXTFILE", "../outside.cdt") },
        { "a CD-Text device", "CDTEXTFILE \"/dev/zero\"\n" + file + oneTrack, leaves ("1", "CDTEXTFILE", "/dev/zero") },
        { "a CD-Text pipe", "CDTEXTFILE \"pipe.cdt\"\n" + file + oneTrack,
          "The CD-Text file pipe.cdt that the CUE sheet hostile.cue names is not a regular file.",
          [] (const juce::File& folder) {
              ASSERT_EQ (TestHelpers::runTool ({ "mkfifo", folder.getChildFile ("pipe.cdt").getFullPathName() }), 0);
          } },
        { "a CD-Text file longer than any", "CDTEXTFILE \"long.cdt\"\n" + file + oneTrack,
          "The CD-Text file long.cdt that the CUE sheet hostile.cue names is larger than a CD-Text file can be "
          "(36869 bytes; at most 36868).",
          [] (const juce::File& folder)
          {
              juce::MemoryBlock packs (36869, true);
              ASSERT_TRUE (folder.getChildFile ("long.cdt").replaceWithData (packs.getData(), packs.getSize()));
          } },
        { "a last track that starts at the BIN's end",
          file + oneTrack + track (2, index (1, 500)) + track (3, index (1, 700)) + track (4, index (1, 1000)),
          "Line 9 of the CUE sheet: INDEX 01 of track 4 at 00:13:25 has no length." },
        { "two tracks that start together", file + oneTrack + track (2, index (1, 0)),
          "Line 3 of the CUE sheet: INDEX 01 of track 1 at 00:00:00 has no length." },
        { "an index point at its track's start", file + track (1, index (1, 300) + index (2, 300)),
          "Line 3 of the CUE sheet: INDEX 01 of track 1 at 00:04:00 has no length." },
        { "an index point beyond the BIN's end", file + oneTrack + track (2, index (1, 1200)),
          "Line 5 of the CUE sheet: INDEX 01 of track 2 at 00:16:00 lies beyond the end of hostile.bin." },
        { "a time beyond a CD", file + track (1, "    INDEX 01 100:00:00\n"),
          "Line 3 of the CUE sheet: 100:00:00 lies beyond 99:59:74, the longest time a CD can hold." },
        { "a pregap beyond a CD", file + track (1, "    PREGAP 9999:59:74\n" + index (1, 0)),
          "Line 3 of the CUE sheet: 9999:59:74 lies beyond 99:59:74, the longest time a CD can hold." },
        { "pregaps that add up beyond a CD",
          file + track (1, "    PREGAP 60:00:00\n" + index (1, 0))
              + track (2, "    PREGAP 60:00:00\n" + index (1, 500)),
          "Line 6 of the CUE sheet: the disc runs past 99:59:74, the longest time a CD can hold." },
        { "a sheet with a zero byte", "TITLE \"x\"\n", "The CUE sheet hostile.cue is not a text file.",
          [] (const juce::File& folder)
          {
              const auto cue = folder.getChildFile ("hostile.cue");
              ASSERT_TRUE (cue.appendData ("\0", 1));
              ASSERT_TRUE (cue.appendText (file.replace ("@BIN@", "hostile.bin") + oneTrack));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        images.deleteRecursively();
        ASSERT_TRUE (images.createDirectory());
        const auto cue = CueImages::write (images, "hostile", c.sheet, 1000);
        if (c.prepare)
            c.prepare (images);

        const auto [said, outside] = readUnderStrace (cue);
        EXPECT_EQ (said, c.said);
        EXPECT_TRUE (outside.isEmpty()) << outside.joinIntoString ("\n");
    }

    // The same folder with a sound sheet reads to its end.
    images.deleteRecursively();
    ASSERT_TRUE (images.createDirectory());
    EXPECT_EQ (readUnderStrace (file + oneTrack + track (2, index (1, 500))).first, "read 1000 blocks");
}

TEST_F (HostileSheets, ASheetThatIsAPipeIsNeverOpened)
{
    const auto cue = images.getChildFile ("pipe.cue");
    ASSERT_EQ (TestHelpers::runTool ({ "mkfifo", cue.getFullPathName() }), 0);
    const auto [said, outside] = readUnderStrace (cue);
    EXPECT_EQ (said, "The CUE sheet pipe.cue is not a regular file.");
}

TEST_F (HostileSheets, ASheetLargerThanAnyCDsIsRefusedAtOnceAndALongLineIsReadInOnePass)
{
    // Ten megabytes that are not UTF-8: read a character at a time, this took hours.
    const auto huge = images.getChildFile ("huge.cue");
    juce::MemoryBlock bytes ((size_t) 10 << 20);
    std::fill_n (static_cast<char*> (bytes.getData()), bytes.getSize(), (char) 0xe9);
    ASSERT_TRUE (huge.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    CueImageReader reader (huge);
    SessionInformation sessions;
    EXPECT_FALSE (reader.readSessionInformation (sessions));
    EXPECT_EQ (reader.getErrorText(),
               "The CUE sheet huge.cue is larger than the sheet of any CD (10240 KB; at most 256 KB).");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0); // generous: it takes milliseconds

    // Just within the limit: one title line of 250,000 characters of ISO 8859-1.
    const auto title = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0xe9), 250000);
    juce::MemoryBlock sheet;
    sheet.append ("TITLE \"", 7);
    for (int i = 0; i < 250000; ++i)
        sheet.append ("\xe9", 1);
    const auto rest = "\"\n" + file.replace ("@BIN@", "long.bin") + oneTrack;
    sheet.append (rest.toRawUTF8(), rest.getNumBytesAsUTF8());
    const auto cue = CueImages::write (images, "long", {}, 10);
    ASSERT_TRUE (cue.replaceWithData (sheet.getData(), sheet.getSize()));

    CueImageReader longLine (cue);
    ASSERT_TRUE (longLine.readSessionInformation (sessions)) << longLine.getErrorText();
    const auto text = longLine.readCDText();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getItem (0x80, 0), title);
}
} // namespace
