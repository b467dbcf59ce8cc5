#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The tests of the headless core: a message manager on this thread (jobs report their ends through
// it), no display, and a home and temporary folder of their own.
int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/tavlo-test-home-XXXXXX";
    const char* home = mkdtemp (homeTemplate);
    if (home == nullptr)
        return 1;
    setenv ("HOME", home, 1);

    char temporaryTemplate[] = "/tmp/tavlo-test-tmp-XXXXXX";
    const char* temporary = mkdtemp (temporaryTemplate);
    if (temporary == nullptr)
        return 1;
    setenv ("TMPDIR", temporary, 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI messageManager;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    juce::File (temporary).deleteRecursively();
    return result;
}
