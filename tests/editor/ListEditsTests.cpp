#include "drive/TestCDAudioFile.h"
#include "editor/ProjectEdits.h"
#include "support/MainScreenFixture.h"

#include <map>

// Every list edit a user can make keeps the master sample-exact: the exported image holds the
// sources' samples in table order on both channels, the preview plays and the test CD holds exactly
// the image, and undo
// and redo bring back the very images before and after the edit. Sources that are not whole frames
// long carry samples into the next item; with pauses between tracks nothing carries.
namespace
{
constexpr int perFrame = 588;
constexpr int splitFrames = 30; // track 3 holds index points 1 and 2 in its one file

// A stretch of a source in the expected image: count samples from sample from (-1: to its end).
struct Piece
{
    const char* file;
    juce::int64 from = 0, count = -1;
};

using Image = std::vector<juce::int16>; // interleaved stereo samples

class ListEdits : public ShownMainScreenFixture, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
public:
    // Odd-length sources from real encoders: a stereo WAV and AIFF by sox, a mono and a stereo FLAC
    // by flac, and two more for inserting.
    void SetUp() override
    {
        ShownMainScreenFixture::SetUp();
        source ("t1.wav", 58900, "sine 440 sine 660");
        source ("t2.flac", 30011, "sine 523", 1);
        source ("t3.aiff", 44123, "sine 330 sine 250");
        source ("t4.flac", 35999, "sine 392 sine 700");
        source ("t5.wav", 20001, "sine 587 sine 800");
        source ("t6.flac", 7777, "sine 659", 1);
    }

    // Opens a disc of t1 to t4, gapless or with pauses between tracks; track 3 is split into two
    // index points. Returns the image every edit starts from, checked against the sources.
    Image openDisc (bool withPauses)
    {
        pauseSeconds = withPauses ? 2.0 : 0.0;
        openShown();
        loadFiles (files ({ "t1.wav", "t2.flac", "t3.aiff", "t4.flac" }), pauseSeconds);
        DiscFixtures::splitItem (disc(), firstRowOf (3) + (withPauses ? 1 : 0), splitFrames);
        screen->projectChanged (screen->getProject(), discItems);
        screen->getProject().clearUndoHistory();
        return exportAndCheck (unchangedOrder());
    }

    static std::vector<Piece> unchangedOrder()
    {
        return { { "t1.wav" },
                 { "t2.flac" },
                 { "t3.aiff", 0, splitFrames * perFrame },
                 { "t3.aiff", splitFrames * perFrame },
                 { "t4.flac" } };
    }

    juce::Array<juce::File> files (std::initializer_list<const char*> names)
    {
        juce::Array<juce::File> result;
        for (auto* name : names)
            result.add (folder / name);
        return result;
    }

    int firstRowOf (int track)
    {
        for (int row = 1; row < disc().getItemSize(); ++row)
            if (disc().getItem (row)->trackNumber == track)
                return row;
        return -1;
    }

    juce::Array<int> rowsOf (int track)
    {
        juce::Array<int> rows;
        for (int row = 0; row < disc().getItemSize(); ++row)
            if (disc().getItem (row)->trackNumber == track)
                rows.add (row);
        return rows;
    }

    int pauseRowOf (int track)
    {
        const auto row = firstRowOf (track);
        return disc().getItem (row)->indexNumber == 0 ? row : -1;
    }

    // Exports the disc, checks the image against the pieces in table order and the preview against
    // the image, and returns the image.
    Image exportAndCheck (const std::vector<Piece>& pieces)
    {
        TestHelpers::pumpMessages (20); // the preview's playlist follows the table
        const auto target = temporary.getChildFile ("master" + juce::String (++exports));
        EXPECT_TRUE (target.createDirectory());
        EXPECT_TRUE (screen->getProject().getMaster().exportDDP (target)) << ui.getSummaries().joinIntoString ("\n");

        const auto image = readImage (target.getChildFile ("IMAGE.DAT"));
        EXPECT_TRUE (image == expectedImage (pieces)) << "image differs from the sources";
        EXPECT_EQ ((int) (image.size() / 2 / perFrame), disc().audioLeadOut->startTime.getTimeInFrames());
        EXPECT_TRUE (playedByPreview (image.size()) == image) << "preview differs from the image";
        EXPECT_TRUE (renderedForTestCD() == image) << "test CD audio differs from the image";
        return image;
    }

    // The sources' samples laid out as the rows ask: a pause ends on the frame grid its length after
    // the frame its start falls in; an audio row plays its index offset, then its piece.
    Image expectedImage (const std::vector<Piece>& pieces)
    {
        Image image;
        size_t next = 0;
        for (int row = 0; row < disc().getItemSize(); ++row)
        {
            const auto& item = *disc().getItem (row);
            const auto samples = (juce::int64) image.size() / 2;
            if (item.isSilence())
            {
                const auto end = (samples / perFrame + item.duration.getTimeInFrames()) * perFrame;
                image.resize ((size_t) juce::jmax (samples, end) * 2, 0);
                continue;
            }

            if (next >= pieces.size())
            {
                ADD_FAILURE() << "more audio rows than pieces";
                return {};
            }

            const auto& piece = pieces[next++];
            EXPECT_EQ (item.fileName, piece.file) << "row " << row;
            image.resize (image.size() + (size_t) item.indexOffset * perFrame * 2, 0);

            const auto& source = decoded[piece.file];
            const auto first = source.begin() + piece.from * 2;
            image.insert (image.end(), first, piece.count < 0 ? source.end() : first + piece.count * 2);
        }

        EXPECT_EQ (next, pieces.size());
        image.resize ((image.size() / 2 + perFrame - 1) / perFrame * perFrame * 2, 0);
        return image;
    }

    Image playedByPreview (size_t length)
    {
        prepareOutput();
        screen->getPreview().setPosition (0.0);
        transport().start();
        auto played = renderToEnd();
        if (played.size() < length
            || ! std::all_of (played.begin() + (long) length, played.end(), [] (auto v) { return v == 0; }))
            return {};
        played.resize (length);
        return played;
    }

    // The burner's audio file holds the disc from the same first sample as the image.
    Image renderedForTestCD()
    {
        const auto wav = temporary.getChildFile ("testcd" + juce::String (exports) + ".wav");
        juce::String failure;
        const auto result = TestCDAudioFile::render (
            disc(), wav, [] (double) {}, [] { return false; }, failure);
        EXPECT_EQ (result, TestCDAudioFile::Result::written) << failure;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        const auto dataStart = wav.getSize() - reader->lengthInSamples * 4;
        const auto image = readImage (wav);
        return Image (image.begin() + (long) dataStart / 2, image.end());
    }

    static Image readImage (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        Image samples (bytes.getSize() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                (juce::int16) juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 2 * i);
        return samples;
    }

    void answerYes() { ui.answerOkCancel (true); }

    double pauseSeconds = 0.0; // the pause between tracks that files are added with

private:
    // Made by sox (FLAC through the flac tool); decoded independently by sox, a mono source on both
    // channels as a CD plays it.
    void source (const juce::String& name, int samples, const juce::String& synth, int channels = 2)
    {
        const auto file = folder / name;
        const bool flac = name.endsWith (".flac");
        const auto made = flac ? folder / (name + ".wav") : file;

        juce::StringArray args { "sox",
                                 "-r",
                                 "44100",
                                 "-c",
                                 juce::String (channels),
                                 "-n",
                                 "-b",
                                 "16",
                                 made.getFullPathName(),
                                 "synth",
                                 juce::String (samples) + "s" };
        args.addTokens (synth, " ", "");
        args.addArray ({ "gain", "-6" });
        ASSERT_EQ (TestHelpers::runTool (args), 0) << args.joinIntoString (" ");
        if (flac)
        {
            ASSERT_EQ (
                TestHelpers::runTool ({ "flac", "-s", "-f", "-o", file.getFullPathName(), made.getFullPathName() }), 0);
        }

        const auto raw = folder / (name + ".raw");
        ASSERT_EQ (TestHelpers::runTool ({ "sox", file.getFullPathName(), "-t", "raw", "-e", "signed", "-b", "16", "-c",
                                           "2", "-L", raw.getFullPathName() }),
                   0);
        decoded[name] = readImage (raw);
        ASSERT_EQ (decoded[name].size(), (size_t) samples * 2);
    }

    std::map<juce::String, Image> decoded;
    int exports = 0;
};

struct EditCase
{
    const char* name;
    std::function<void (ListEdits&)> prepare; // before the image the edit starts from; may be empty
    std::function<void (ListEdits&)> edit;
    std::vector<Piece> order; // the sources after the edit
};

std::vector<EditCase> editCases()
{
    using T = ListEdits;
    const auto addPauseBeforeTrack3 = [] (T& t)
    {
        // With pauses between tracks, track 3 already has one.
        if (t.pauseRowOf (3) < 0)
            ProjectEdits::addPause (t.screen->getProject(), t.firstRowOf (3));
    };
    const Piece t1 { "t1.wav" }, t2 { "t2.flac" }, t3a { "t3.aiff", 0, splitFrames * perFrame },
        t3b { "t3.aiff", splitFrames * perFrame }, t4 { "t4.flac" };

    return {
        { "drag track 3 up", {}, [] (T& t) { t.drop (t.rowsOf (3), t.firstRowOf (2)); }, { t1, t3a, t3b, t2, t4 } },
        { "drag track 2 down", {}, [] (T& t) { t.drop (t.rowsOf (2), t.firstRowOf (4)); }, { t1, t3a, t3b, t2, t4 } },
        { "drag track 4 to the top", {}, [] (T& t) { t.drop (t.rowsOf (4), 0); }, { t4, t1, t2, t3a, t3b } },
        { "delete a middle track",
          {},
          [] (T& t)
          {
              t.answerYes();
              ProjectEdits::deleteTrack (t.screen->getProject(), t.firstRowOf (2));
          },
          { t1, t3a, t3b, t4 } },
        { "delete an index",
          {},
          [] (T& t)
          {
              t.answerYes();
              ProjectEdits::deleteIndex (t.screen->getProject(), t.rowsOf (3).getLast());
          },
          { t1, t2, t3a, t4 } },
        { "delete the pause between two tracks",
          addPauseBeforeTrack3,
          [] (T& t)
          {
              t.answerYes();
              ProjectEdits::deleteIndex (t.screen->getProject(), t.pauseRowOf (3));
          },
          { t1, t2, t3a, t3b, t4 } },
        { "insert files between two tracks",
          {},
          [] (T& t)
          {
              t.table().selectRow (t.firstRowOf (2), false, true);
              t.loadFiles (t.files ({ "t5.wav", "t6.flac" }), t.pauseSeconds, false);
          },
          { t1, t2, { "t5.wav" }, { "t6.flac" }, t3a, t3b, t4 } },
        { "change a pause in the table",
          addPauseBeforeTrack3,
          [] (T& t)
          {
              t.edit (t.pauseRowOf (3), CustomGridModel::durationColumn, "00:01:00");
              EXPECT_EQ (t.disc().getItem (t.pauseRowOf (3))->duration.getTimeInFrames(), 75);
          },
          { t1, t2, t3a, t3b, t4 } },
        { "add an index point in the table",
          {},
          [] (T& t)
          {
              // 20 frames into track 2's audio, after its index offset.
              const auto row = t.firstRowOf (2) + (t.pauseRowOf (2) >= 0 ? 1 : 0);
              AlertReply reply;
              reply.result = 1;
              reply.fields.set ("time", juce::String (t.disc().getItem (row)->indexOffset + 20));
              t.ui.answerAlert (reply);
              t.table().selectRow (row, true, true);
              t.cell (row, CustomGridModel::trackColumn)->performMenuItem (TableEditor::addIndexPointItem);
              EXPECT_EQ (t.disc().getItem (row + 1)->indexNumber, 2);
          },
          { t1, { "t2.flac", 0, 20 * perFrame }, { "t2.flac", 20 * perFrame }, t3a, t3b, t4 } },
        { "move an index boundary in the table",
          {},
          [] (T& t)
          {
              // Index 1 of track 3 grows by 20 frames of its file; index 2 starts 20 frames later.
              const auto row = t.rowsOf (3).getLast() - 1;
              t.edit (row, CustomGridModel::durationColumn, "00:00:50");
              EXPECT_EQ (t.disc().getItem (row)->duration.getTimeInFrames(), 50);
              EXPECT_EQ (t.disc().getItem (row + 1)->fileOffset.getTimeInFrames(), 50);
          },
          { t1, t2, { "t3.aiff", 0, 50 * perFrame }, { "t3.aiff", 50 * perFrame }, t4 } },
    };
}

// Each case: the edit, then undo, then redo, each exported and played; gapless and with pauses.
TEST_P (ListEdits, KeepEverySampleThroughUndoAndRedo)
{
    const auto cases = editCases();
    const auto& c = cases[(size_t) std::get<0> (GetParam())];

    auto start = openDisc (std::get<1> (GetParam()));
    if (c.prepare)
    {
        c.prepare (*this);
        screen->getProject().clearUndoHistory();
        start = exportAndCheck (unchangedOrder());
    }

    c.edit (*this);
    const auto edited = exportAndCheck (c.order);

    ASSERT_TRUE (screen->getProject().undo());
    EXPECT_TRUE (exportAndCheck (unchangedOrder()) == start);
    ASSERT_TRUE (screen->getProject().redo());
    EXPECT_TRUE (exportAndCheck (c.order) == edited);
}

INSTANTIATE_TEST_SUITE_P (Cases, ListEdits,
                          ::testing::Combine (::testing::Range (0, (int) editCases().size()), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<int, bool>>& param)
                          {
                              const auto name = juce::String (editCases()[(size_t) std::get<0> (param.param)].name)
                                                + (std::get<1> (param.param) ? " with pauses" : " gapless");
                              return name.toLowerCase()
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ")
                                  .replaceCharacter (' ', '_')
                                  .toStdString();
                          });
} // namespace
