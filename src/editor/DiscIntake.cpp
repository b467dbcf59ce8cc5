#include "editor/DiscIntake.h"

#include "editor/DiscCheck.h"
#include "editor/DiscNumbering.h"

void DiscIntake::addFiles (CDItem& disc, const juce::Array<juce::File>& files, int row)
{
    auto& ui = UserInteraction::current();

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& file = files.getReference (i);
        if (! file.existsAsFile())
        {
            ui.showError ("File not found: " + file.getFileName() + ".");
            continue;
        }

        const auto listBefore = disc.items;
        const auto rowBefore = row;
        disc.addAudioFile (file, row);
        if (row == rowBefore)
            continue;

        const auto end = DiscNumbering::renumber (disc);
        if (DiscCheck::fitsOnCD (end))
            continue;

        disc.items = listBefore;
        DiscNumbering::renumber (disc);
        ui.showError ("File " + file.getFileName() + " was not added: the disc would be " + end.toString()
                      + " long, but " + DiscCheck::longestCD + "."
                      + (i + 1 < files.size() ? " The files after it were not added either." : ""));
        return;
    }
}
