// A test tool that reads a CUE image the way "Copy CD" reads a disc image, in a process of its own,
// so that the tests can watch with strace which files the reading opens:
//
//   tavlo_cue_read CUEFILE   reads the session information, the first session's layout, every block
//                            of its audio and the CD-Text, and prints "read N blocks" or the reason
//                            the reading stopped; any message the reading shows is printed as well

#include "app/UserInteraction.h"
#include "drive/CueImageReader.h"

#include <iostream>

namespace
{
// Prints what a user would be shown; answers nothing.
class PrintingUser : public SilentUserInteraction
{
public:
    void showMessage (MessageIcon, const juce::String& title, const juce::String& text, const juce::String&) override
    {
        std::cout << title << ": " << text << "\n";
    }
};

juce::String readImage (const juce::File& cue)
{
    CueImageReader reader (cue);
    SessionInformation sessions;
    if (! reader.readSessionInformation (sessions))
        return reader.getErrorText();

    const auto layout = reader.readSessionLayout (sessions.firstSession);
    if (! layout)
        return reader.getErrorText();

    constexpr int blocksPerRead = 26;
    std::vector<char> buffer ((size_t) blocksPerRead * DiscReader::blockBytes);
    const auto blocks = layout->getEndAddress();
    for (int address = 0; address < blocks; address += blocksPerRead)
        if (! reader.readRaw (address, juce::jmin (blocksPerRead, blocks - address), buffer.data()))
            return reader.getErrorText();

    reader.readCDText();
    return "read " + juce::String (blocks) + " blocks";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " CUEFILE\n";
        return 2;
    }

    PrintingUser user;
    const ScopedUserInteraction installed (user);
    std::cout << readImage (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])) << "\n";
    return 0;
}
