/*
 * Builds the end-of-burn alert from the read-back outcome and the image folder, and shows it
 * through the UserInteraction. When the user chooses the folder button, the folder is opened.
 */
#include "drive/TestCDReport.h"

namespace TestCDReport
{
namespace
{
// This is the result of "Open Folder"; OK returns 0, so the two replies stay apart.
constexpr int openFolder = 1;
} // namespace

AlertRequest finished (const ReadBackCheck::Outcome& readBack, const juce::File& imageFolder)
{
    AlertRequest request;
    const auto matches = readBack.kind == ReadBackCheck::Outcome::Kind::matches;
    // Any outcome but a match shows a warning icon.
    request.icon = matches ? MessageIcon::information : MessageIcon::warning;
    request.title = "Ready!";
    request.message = finishedText + "\r\n\r\n" + readBack.text;
    request.buttons.push_back ({ "OK", 0, AlertButton::Key::returnKey });

    // A default File means no disc image, so the box gets no folder line and no button.
    if (imageFolder != juce::File())
    {
        request.message << "\r\n\r\nThe test CD is the disc image in the folder " << imageFolder.getFullPathName()
                        << ".";
        request.buttons.push_back ({ "Open Folder", openFolder, AlertButton::Key::none });
    }
    return request;
}

void show (const ReadBackCheck::Outcome& readBack, const juce::File& imageFolder, UserInteraction& ui)
{
    if (ui.runAlert (finished (readBack, imageFolder)).result == openFolder)
        ui.openUrl (juce::URL (imageFolder));
}
} // namespace TestCDReport
