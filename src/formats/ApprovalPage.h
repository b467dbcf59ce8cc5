#pragma once

#include "disc/CDItem.h"
#include "formats/ClientApproval.h"
#include "formats/LevelOverview.h"
#include "formats/MasterMeasurements.h"
#include "formats/PQSheet.h"

#include <optional>
#include <vector>

// The approval page of a master: what it states of the disc and how it is written as one HTML file
// that needs nothing but the folder it lies in (its style and script inside it, the audio and the
// level overview beside it).
namespace ApprovalPage
{
inline const juce::String pageName = "index.html", audioName = "master.flac", levelsName = "levels.png";

struct DataTrack
{
    int track = 0;
    CDDuration start, length;
    juce::int64 bytes = 0;
};

struct Master
{
    PQSheet sheet; // texts, MCN, running time, index points, master name, maker and date
    juce::String jobNumber;
    MasterChecksums checksums;
    std::vector<DataTrack> dataTracks; // an Enhanced CD's data session: listed, not played
    std::optional<MasterMeasurements> measurements;

    int tracks() const { return sheet.tracks; }
};

// The master of a numbered disc read from (or written as) a DDP file set with these checksums.
Master describe (const CDItem& disc, const MasterChecksums& checksums, const juce::String& jobNumber,
                 const juce::String& masterName, const MasterMeasurements* measurements);

// The image file of the disc's audio session, as its rows name it; empty for a disc without audio.
juce::String audioImageOf (const CDItem& disc);

// How the page names the master: by the studio's image folder (when it is one), else by the job,
// else by the disc's title, else "Master".
juce::String masterNameOf (const juce::File& studioImage, const juce::String& jobNumber, const juce::String& title);

// The checksums of the disc's master in that DDP file set; nothing, after telling the user, when its
// audio image cannot be read.
std::optional<MasterChecksums> checksumsOf (const juce::File& setFolder, const CDItem& disc);

// What each track's strip of the level overview covers: from its index 1 to the first row of the
// next track (its pause, if any), the last one to the lead-out.
std::vector<LevelOverview::Span> trackSpans (const Master& master);

// The page.
juce::String html (const Master& master);
} // namespace ApprovalPage
