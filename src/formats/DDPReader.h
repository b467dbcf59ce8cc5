#pragma once

#include "app/UserInteraction.h"
#include "disc/CDItem.h"

// Reads a DDP 1.00, 1.01 or 2.00 image folder back into a disc: the items with their track and
// index numbers, lengths and places inside the image files, the pauses, ISRCs, MCN, the optional
// data session and the CD-Text. The control files are read as stored when they are plain, as any
// other DDP tool writes them, and deciphered with the run's key when this run wrote them.
class DDPReader
{
public:
    // Without a cipher only plain sets can be read.
    DDPReader (CDItem& disc, const juce::File& folder, const juce::BlowFish* cipher);

    // False after an error message; the items already built then stay in the lists.
    bool read();

    // A file of the folder by its name, whatever the capitalisation; the exact name first. Nothing
    // for a name that holds a path, nor for anything but a file of the set (isSetFile).
    static juce::File findInFolder (const juce::File& folder, const juce::String& name);

    // Whether the file is one a set may hold: a regular file in the folder itself, also when a link
    // leads to it. Devices, pipes and links that lead elsewhere are never opened as part of a set.
    static bool isSetFile (const juce::File& folder, const juce::File& file);

    // The files of the set in the folder, as isSetFile accepts them, by name.
    static juce::Array<juce::File> setFilesOf (const juce::File& folder);

    // Whether the set's control files are stored plain (a set from another tool); false for a set
    // this run enciphered, and for a folder without a readable DDPID.
    static bool hasPlainControlFiles (const juce::File& folder);

    // Whether the set's control files are stored enciphered with this key.
    static bool hasControlFilesEncipheredWith (const juce::File& folder, const juce::BlowFish& cipher);

private:
    static juce::File exactFile (const juce::File& folder, const juce::String& name);
    static juce::MemoryBlock idLevelAsStored (const juce::File& folder);

    struct ImageEntry
    {
        juce::String name; // as the map gives it
        juce::String path; // once found in the folder
        juce::int64 start = 0; // sectors from the start of the disc
    };

    struct PQRecord
    {
        juce::String head; // bytes 0-5: "VVVS" and the track field
        int track = 0, index = 0;
        CDDuration time;
        int control = 0; // the control nibble of the Control/ADR field
        juce::String isrc, upc;
    };

    bool readControlFile (const juce::File& file, juce::MemoryBlock& content);
    bool readNamedControlFile (const juce::String& name, juce::MemoryBlock& content);
    bool readId();
    bool readMap();
    bool readImageEntry (const char* record);
    bool findFiles();
    bool readPQ();
    bool buildAudioItems();
    bool buildDataItems (int leadOut);
    IndexItem* buildItem (const PQRecord& record, CDDuration nextTime, const ImageEntry& image);
    void keepPQUpc (const PQRecord& record);
    void fitTrackOnePregap();

    static PQRecord parsePQRecord (const char* record);

    CDItem& disc;
    const juce::File folder;
    const juce::BlowFish* cipher;
    UserInteraction& ui;
    bool plainControlFiles = false;

    juce::String idUpc, pqUpc;
    std::vector<ImageEntry> images;
    juce::int64 runningStart = 0;
    bool firstImageIsAudio = false;
    bool dataImageSeen = false;
    juce::String pqName, cdTextName;
    juce::File pqFile, cdTextFile;
    std::vector<PQRecord> pq;
    int firstLeadOut = -1;
    int lastTrack = 0;
    int imageMode = 1;
};
