#include "drive/FileRangeCopy.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    juce::Random random (7);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) random.nextInt (256);
    return bytes;
}

juce::MemoryBlock contents (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

TEST (FileRangeCopy, InsideTheKernelAndThroughABufferBothCopyTheRangeExactly)
{
    using Copy = bool (*) (const juce::File&, juce::int64, const juce::File&, juce::int64, juce::int64);
    const std::vector<std::pair<const char*, Copy>> ways { { "kernel", &FileRangeCopy::copy },
                                                           { "buffer", &FileRangeCopy::copyThroughBuffer } };

    TestHelpers::TempFolder folder;
    // Over two of the buffer's megabytes, and not a whole number of them.
    const auto source = folder / "source.bin";
    const auto sourceBytes = randomBytes (3'000'000);
    ASSERT_TRUE (source.replaceWithData (sourceBytes.getData(), sourceBytes.getSize()));
    const juce::int64 offset = 1000, bytes = 2'500'001;

    for (const auto& [name, copy] : ways)
    {
        SCOPED_TRACE (name);
        const auto target = folder / (juce::String (name) + ".wav");
        ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("H", 44)));

        ASSERT_TRUE (copy (source, offset, target, 44, bytes));
        juce::MemoryBlock expected (44, false);
        expected.fillWith ('H');
        expected.append (static_cast<const char*> (sourceBytes.getData()) + offset, (size_t) bytes);
        EXPECT_TRUE (contents (target) == expected);

        // A source shorter than the range asked for is no copy.
        EXPECT_FALSE (copy (source, 2'000'000, target, 44, bytes));
    }
}
} // namespace
