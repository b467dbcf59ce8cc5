#include "support/DiscImageTools.h"

#include "disc/AudioChunks.h"

namespace DiscImageTools
{
namespace
{
int framesOf (const juce::String& msf)
{
    const auto parts = juce::StringArray::fromTokens (msf, ":", {});
    return parts.size() == 3 ? (parts[0].getIntValue() * 60 + parts[1].getIntValue()) * 75 + parts[2].getIntValue() : 0;
}

juce::String msfOf (int frames)
{
    return juce::String::formatted ("%02d:%02d:%02d", frames / 4500, frames / 75 % 60, frames % 75);
}

// Runs the tool in the folder of the sheet, against which the tools resolve its FILE line.
juce::String runBeside (const juce::File& cue, const juce::StringArray& arguments, int* exitCode = nullptr)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    cue.getParentDirectory().setAsCurrentWorkingDirectory();
    juce::String output;
    const auto result = TestHelpers::runTool (arguments, &output);
    previous.setAsCurrentWorkingDirectory();
    if (exitCode != nullptr)
        *exitCode = result;
    return output;
}
} // namespace

juce::String cdrdaoToc (const juce::File& cue)
{
    juce::StringArray lines;
    lines.addLines (cue.loadFileAsString());

    int indexOne = 0;
    for (auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        if (tokens[0] != "INDEX")
            continue;

        const auto number = tokens[1].getIntValue();
        if (number == 1)
            indexOne = framesOf (tokens[2]);
        else if (number >= 2)
            line = "    INDEX " + tokens[1] + " " + msfOf (framesOf (tokens[2]) - indexOne);
    }

    const auto copy = cue.getSiblingFile (cue.getFileNameWithoutExtension() + "-relative.cue");
    copy.replaceWithText (lines.joinIntoString ("\n") + "\n");
    const auto toc = runBeside (cue, { "cdrdao", "show-toc", copy.getFullPathName() });
    copy.deleteFile();
    return toc;
}

juce::String cdInfo (const juce::File& cue)
{
    return runBeside (cue, { "cd-info", "--no-header", "--no-device-info", "--no-cddb", "-c", cue.getFullPathName() });
}

juce::String libburnCueSession (const juce::File& cue)
{
    int result = -1;
    const auto output = runBeside (cue, { TAVLO_LIBBURN_PACKFILE_PATH, "cue", cue.getFullPathName() }, &result);
    return result == 0 ? output : juce::String();
}

juce::String linesOf (const juce::String& text)
{
    juce::String result;
    for (auto line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            result << line.trim() << "\n";
    return result;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::MemoryBlock wavSamples (const juce::File& wav)
{
    juce::FileInputStream in (wav);
    const auto chunk = AudioChunks::findWavDataChunk (in);
    juce::MemoryBlock samples;
    if (chunk && in.setPosition (chunk->start))
        in.readIntoMemoryBlock (samples, (ssize_t) chunk->size);
    return samples;
}
} // namespace DiscImageTools
