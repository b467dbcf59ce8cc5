#include "formats/DDPCipher.h"
#include "upload/UploadReader.h"

#include "support/DiscFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Reads the file from `start` to its end in pieces of `piece` bytes, as libcurl asks for them.
juce::String readInPieces (const juce::File& file, juce::int64 start, size_t piece, const juce::BlowFish* cipher)
{
    juce::FileInputStream stream (file);
    stream.setPosition (start);
    juce::MemoryBlock sent;
    std::vector<char> buffer (piece);
    for (size_t got; (got = UploadReader::read (stream, buffer.data(), piece, cipher)) > 0;)
        sent.append (buffer.data(), got);
    return sent.toString();
}
} // namespace

TEST (UploadReader, AControlFileLeavesPlainWhateverThePiecesAndTheResumePoint)
{
    TestHelpers::TempFolder folder;
    const auto cipher = DDPCipher::makeRunCipher();

    // 8-byte groups, and a trailing part of three bytes that is stored as it is.
    juce::String plain;
    for (int i = 0; i < 25; ++i)
        plain << "VVVS01" << juce::String (i).paddedLeft ('0', 2);
    plain << "end";
    const auto stored = folder / "DDPID";
    DiscFixtures::encipherInto (stored, plain, *cipher);
    ASSERT_NE (DiscFixtures::md5sum (stored), DiscFixtures::md5sum (juce::MemoryBlock (plain.toRawUTF8(), 203)));

    for (const juce::int64 start : { 0, 5, 16, 199, 200 })
        for (const size_t piece : { 1u, 3u, 7u, 8u, 13u, 64u, 4096u })
            EXPECT_EQ (readInPieces (stored, start, piece, cipher.get()), plain.substring ((int) start))
                << "from " << start << " in pieces of " << piece;
}

TEST (UploadReader, AnyOtherFileLeavesAsStored)
{
    TestHelpers::TempFolder folder;
    const auto image = folder / "IMAGE.DAT";
    image.replaceWithText ("stored bytes, sent unchanged");
    EXPECT_EQ (readInPieces (image, 0, 5, nullptr), "stored bytes, sent unchanged");
    EXPECT_EQ (readInPieces (image, 7, 3, nullptr), "bytes, sent unchanged");
}
