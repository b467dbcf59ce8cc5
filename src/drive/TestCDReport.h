#pragma once

#include "app/UserInteraction.h"
#include "drive/ReadBackCheck.h"

// What the end of a good burn tells the user: that the test CD is ready to be heard through, what
// reading it back found and, for a disc image, the folder that holds it, with a way to open it.
namespace TestCDReport
{
const juce::String finishedText = "Finished burning the CD.\r\n\r\nBefore uploading the master make sure you "
                                  "listen the whole CD through for any problems.";

// The box: "Ready!", information when the test CD read back as the master, a warning when it could
// not be read back; "OK", and "Open Folder" for a disc image.
AlertRequest finished (const ReadBackCheck::Outcome& readBack, const juce::File& imageFolder);

// Shows the box, and opens the folder when the user asks.
void show (const ReadBackCheck::Outcome& readBack, const juce::File& imageFolder, UserInteraction& ui);
} // namespace TestCDReport
