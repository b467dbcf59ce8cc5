#include "disc/CDItem.h"

#include "support/CraftedAudio.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

// Small crafted files whose sizes and counts lie: each must be refused before the audio readers
// trust them, and files that merely carry unusual chunks must still be taken.
namespace
{
using namespace CraftedAudio;

// One marker: id, position and a Pascal string padded to an even length.
void writeMarker (juce::MemoryOutputStream& o, int id, const juce::String& text)
{
    o.writeShortBigEndian ((short) id);
    o.writeIntBigEndian (100);
    o.writeByte ((char) text.length());
    o << text;
    if (text.length() % 2 == 0)
        o.writeByte (0);
}

Bytes rf64 (juce::int64 dataSize, int frames = 588)
{
    return bytes (
        [&] (juce::MemoryOutputStream& out)
        {
            out.write ("RF64", 4);
            out.writeInt (-1);
            out.write ("WAVE", 4);
            out << riffChunk ("ds64",
                              [&] (auto& o)
                              {
                                  o.writeInt64 (4 + 36 + 24 + 8 + frames * 4);
                                  o.writeInt64 (dataSize);
                                  o.writeInt64 (frames);
                                  o.writeInt (0);
                              });
            out << fmt16BitStereo()
                << riffChunk (
                       "data", [=] (auto& o) { o.writeRepeatedByte (0, (size_t) frames * 4); }, 0xffffffff);
        });
}

// What an intake sees of a whole file: the crafted bytes and the name that picks the reader.
struct HostileCase
{
    const char* name;
    const char* fileName;
    std::function<Bytes()> make;
    bool accepted;
};

std::vector<HostileCase> hostileCases()
{
    const auto chunkAnnouncing4GB = [] (const char* id)
    {
        return riffChunk (
            id, [] (auto&) {}, fourGigabytes);
    };

    return {
        { "20-byte WAV whose smpl announces 4 GB", "a.wav", [=] { return wav ({ chunkAnnouncing4GB ("smpl") }); },
          false },
        { "20-byte AIFF whose INST announces 4 GB", "a.aif",
          []
          {
              return aiff ({ formChunk (
                  "INST", [] (auto&) {}, fourGigabytes) });
          },
          false },
        { "WAV whose bext announces 4 GB", "a.wav", [=] { return soundWav ({ chunkAnnouncing4GB ("bext") }); }, false },
        { "WAV whose inst announces 4 GB", "a.wav", [=] { return soundWav ({ chunkAnnouncing4GB ("inst") }); }, false },
        { "WAV whose cue announces 4 GB", "a.wav", [=] { return soundWav ({ chunkAnnouncing4GB ("cue ") }); }, false },
        { "WAV whose unknown chunk runs past the end", "a.wav",
          [=] { return soundWav ({ chunkAnnouncing4GB ("JUNK") }); }, false },
        { "56-byte WAV whose smpl announces 32 MiB and endless loops", "a.wav",
          []
          {
              return wav ({ riffChunk (
                  "smpl",
                  [] (auto& o)
                  {
                      o.writeRepeatedByte (0, 28);
                      o.writeInt (-1);
                      o.writeInt (0);
                  },
                  32u << 20) });
          },
          false },
        { "WAV whose loop count does not fit its smpl chunk", "a.wav",
          []
          {
              return wav ({ fmt16BitStereo(), riffChunk ("smpl",
                                                         [] (auto& o)
                                                         {
                                                             o.writeRepeatedByte (0, 28);
                                                             o.writeInt (2);
                                                             o.writeInt (0);
                                                         }) });
          },
          false },
        { "WAV whose cue point count does not fit its chunk", "a.wav",
          []
          {
              return soundWav ({ riffChunk ("cue ",
                                            [] (auto& o)
                                            {
                                                o.writeInt (3);
                                                o.writeRepeatedByte (0, 24);
                                            }) });
          },
          false },
        { "WAV whose label is shorter than its identifier", "a.wav",
          []
          {
              return soundWav ({ riffChunk ("LIST",
                                            [] (auto& o)
                                            {
                                                o.write ("adtllabl", 8);
                                                o.writeInt (2);
                                                o.writeShort (0);
                                            }) });
          },
          false },
        { "WAV whose label runs out of its list", "a.wav",
          []
          {
              return soundWav ({ riffChunk ("LIST",
                                            [] (auto& o)
                                            {
                                                o.write ("adtllabl", 8);
                                                o.writeInt (400);
                                                o.writeInt (1);
                                            }) });
          },
          false },
        { "WAV whose format chunk is too short", "a.wav",
          []
          {
              return wav ({ riffChunk ("fmt ",
                                       [] (auto& o)
                                       {
                                           o.writeShort (1);
                                           o.writeShort (2);
                                           o.writeInt (44100);
                                       }),
                            wavData (588) });
          },
          false },
        { "WAV with 5 MiB of metadata", "a.wav",
          [] { return soundWav ({ riffChunk ("iXML", [] (auto& o) { o.writeRepeatedByte ('x', 5u << 20); }) }); },
          false },
        { "RF64 whose data size is negative", "a.wav", [] { return rf64 (-4 * 588); }, false },
        { "AIFF whose marker count runs past its chunk", "a.aiff",
          [] { return soundAiff ({ formChunk ("MARK", [] (auto& o) { o.writeShortBigEndian ((short) 0xffff); }) }); },
          false },
        { "AIFF with many marker chunks counting 65535", "a.aiff", manyMarkerChunks, false },
        { "AIFF whose comment count runs past its chunk", "a.aiff",
          [] { return soundAiff ({ formChunk ("COMT", [] (auto& o) { o.writeShortBigEndian ((short) 0xffff); }) }); },
          false },
        { "AIFF whose frame count has its top bit set", "a.aiff", [] { return soundAiff ({}, 0x80000001u); }, false },
        { "AIFF whose sound data offset runs past its chunk", "a.aiff",
          [] {
              return aiff ({ comm (588), ssnd (588, 0x7fffffff) });
          },
          false },
        { "AIFF whose category tag has no end", "a.aiff",
          []
          {
              return soundAiff ({ formChunk ("cate",
                                             [] (auto& o)
                                             {
                                                 o.writeInt (0);
                                                 o.write ("Ab\xf4", 3);
                                             }) });
          },
          false },
        { "WAV whose iXML text ends inside a character", "a.wav",
          [] { return soundWav ({ riffChunk ("iXML", [] (auto& o) { o.write ("<BWFXML>\xe2\x82", 10); }) }); }, false },
        { "WAV whose axml XML is not UTF-8", "a.wav",
          []
          {
              return soundWav (
                  { riffChunk ("axml", [] (auto& o) { o.write ("<ebu a=\"\xea\">\xc6\xc6\xbf\xbf\xff</ebu>", 22); }) });
          },
          false },
        { "WAV whose label ends inside a character", "a.wav",
          []
          {
              return soundWav ({ riffChunk ("LIST",
                                            [] (auto& o)
                                            {
                                                o.write ("adtllabl", 8);
                                                o.writeInt (7);
                                                o.writeInt (1);
                                                o.write ("ab\xc3", 3);
                                            }) });
          },
          false },
        { "AIFF whose marker name ends inside a character", "a.aiff",
          []
          {
              return soundAiff ({ formChunk ("MARK",
                                             [] (auto& o)
                                             {
                                                 o.writeShortBigEndian (1);
                                                 o.writeShortBigEndian (1);
                                                 o.writeIntBigEndian (100);
                                                 o.writeByte (3);
                                                 o.write ("ab\xf0", 3);
                                             }) });
          },
          false },
        { "AIFF whose comment ends inside a character", "a.aiff",
          []
          {
              return soundAiff ({ formChunk ("COMT",
                                             [] (auto& o)
                                             {
                                                 o.writeShortBigEndian (1);
                                                 o.writeIntBigEndian (0);
                                                 o.writeShortBigEndian (1);
                                                 o.writeShortBigEndian (2);
                                                 o.write ("a\xe2", 2);
                                             }) });
          },
          false },
        { "RF64 WAV", "a.wav", [] { return rf64 (4 * 588); }, true },
        { "WAV with loops, cue points, labels and a last chunk without its pad byte", "a.wav",
          []
          {
              return wav ({ fmt16BitStereo(),
                            riffChunk ("smpl",
                                       [] (auto& o)
                                       {
                                           o.writeRepeatedByte (0, 28);
                                           o.writeInt (1);
                                           o.writeInt (0);
                                           o.writeRepeatedByte (0, 24);
                                       }),
                            riffChunk ("cue ",
                                       [] (auto& o)
                                       {
                                           o.writeInt (1);
                                           o.writeRepeatedByte (0, 24);
                                       }),
                            riffChunk ("LIST",
                                       [] (auto& o)
                                       {
                                           o.write ("adtllabl", 8);
                                           o.writeInt (7);
                                           o.writeInt (1);
                                           o.write ("one", 3);
                                           o.writeByte (0);
                                       }),
                            wavData (588), Bytes ("id3 \x03\0\0\0ID3", 11) });
          },
          true },
        { "AIFF with markers and comments", "a.aiff",
          []
          {
              return soundAiff ({ formChunk ("MARK",
                                             [] (auto& o)
                                             {
                                                 o.writeShortBigEndian (2);
                                                 writeMarker (o, 1, "one");
                                                 writeMarker (o, 2, "two!");
                                             }),
                                  formChunk ("COMT",
                                             [] (auto& o)
                                             {
                                                 o.writeShortBigEndian (1);
                                                 o.writeIntBigEndian (0);
                                                 o.writeShortBigEndian (1);
                                                 o.writeShortBigEndian (5);
                                                 o.write ("hello", 5);
                                                 o.writeByte (0);
                                             }) });
          },
          true },
    };
}

class HostileAudioFiles : public ::testing::TestWithParam<int>
{
protected:
    TestHelpers::TempFolder folder;
    CDItem disc;
    ScriptedUserInteraction ui;
};

TEST_P (HostileAudioFiles, AreRefusedBeforeTheReadersTrustThem)
{
    const auto c = hostileCases()[(size_t) GetParam()];
    const auto file = folder / c.fileName;
    const auto content = c.make();
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

    int row = 1;
    disc.addAudioFile (file, row);

    if (c.accepted)
    {
        EXPECT_TRUE (ui.getCalls().empty()) << ui.getSummaries().joinIntoString ("\n");
        ASSERT_EQ (disc.items.size(), 1);
        EXPECT_EQ (disc.items[0]->duration.getTimeInFrames(), 1);
        return;
    }

    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: File " + file.getFileName()
                                                     + " is damaged: its header does not match its contents."));
    EXPECT_TRUE (disc.items.isEmpty());
    EXPECT_EQ (row, 1);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileAudioFiles, ::testing::Range (0, (int) hostileCases().size()),
                          [] (const ::testing::TestParamInfo<int>& param)
                          {
                              return juce::String (hostileCases()[(size_t) param.param].name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });
} // namespace
