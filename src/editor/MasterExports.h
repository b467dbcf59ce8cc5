#pragma once

#include "formats/PQSheet.h"

class MainComponent;

// What the main screen gives of any master, its own or a studio's: the CUE sheet with WAV files,
// and the PQ sheet on screen and as PDF.
class MasterExports
{
public:
    explicit MasterExports (MainComponent& screen);

    bool hasMaster() const;

    // Asks for a folder and writes the CUE sheet and the WAV files into it.
    void exportCueWav();

    // Shows the PQ sheet, which the user may save as PDF from there.
    void showPQSheet();

    // The sheet of the master as it stands, with the checksums of its file set once it has one
    // and the client's approval when it is of this master.
    PQSheet makePQSheet() const;

    // The DDP image the disc plays from (the studio's, or the one finished from the project); none
    // while the disc plays its source files.
    juce::File fileSetFolder() const;

private:
    MainComponent& screen;

    JUCE_DECLARE_NON_COPYABLE (MasterExports)
};
