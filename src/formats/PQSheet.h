#pragma once

#include "disc/CDItem.h"
#include "formats/DDPChecksums.h"

#include <vector>

// What a PQ sheet states of a master, for the plant and the customer to sign: the disc's texts and
// MCN, its running time, every index point with its start, length, ISRC, flags and texts, every
// CD-Text field of the disc and its tracks in full, and the checksums of the file set; and the
// preflight's report of the master.
struct PQSheet
{
    struct Row
    {
        int track = 0, index = 0;
        CDDuration start, length;
        juce::String isrc, flags, title, performer; // on the row that starts the track (index 1)
    };

    juce::String title, performer, mcn;
    CDDuration totalTime; // the start of the lead-out
    int tracks = 0;
    std::vector<Row> rows;
    // Each CD-Text field that is not empty, as "Disc" or "Track 01", the field's name and its text:
    // block by block, in each the disc's first, then each track's in order.
    struct CDTextField
    {
        juce::String owner, field, text;
        int block = 0;
    };
    std::vector<CDTextField> cdText;
    std::vector<DDPChecksums::Line> checksums;
    juce::String masterName; // the image folder or project the sheet was made of
    juce::StringArray preflight; // the preflight report's lines, on a page of their own; none: no page
    juce::String madeBy; // the application and its version
    juce::String date;
    juce::StringArray approval; // who approved the master and when, then the remarks; empty without

    // The sheet of a numbered disc and the checksum lines of its file set.
    static PQSheet of (const CDItem& disc, std::vector<DDPChecksums::Line> checksums, const juce::String& masterName);

    // The checksum lines of every checksum file of the folder.
    static std::vector<DDPChecksums::Line> checksumsOf (const juce::File& folder);

    // How a sheet and a preflight name the master: by the studio's image folder (when it is one),
    // else by the job, else "Project".
    static juce::String masterNameOf (const juce::File& studioImage, const juce::String& jobNumber);

    // The preflight page: the report's text, without its blank lines.
    void setPreflight (const juce::String& reportText);
};
