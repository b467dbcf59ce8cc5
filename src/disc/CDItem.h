#pragma once

#include "app/Job.h"
#include "disc/IndexItem.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <deque>
#include <memory>
#include <vector>

class RawAudioFormat;

// The disc being mastered: row 0 is the fixed pregap item of track 1, rows 1 to n the list of
// items, plus the items of an optional data session, five markers, the disc CD-Text, genre and
// language codes and the MCN.
class CDItem
{
public:
    CDItem();
    ~CDItem();

    // The audio files a disc is made from, as file chooser patterns.
    static const char* const audioFilePatterns;

    // Disc-level CD-Text: the first block (the one the table shows) in these fields, the blocks after
    // it beside them. The tracks' texts live on their index-1 items.
    juce::String title, performer, songwriter, composer, arranger, message;
    juce::String identification;
    int genreCode = 0;
    juce::String genreText; // the genre's supplementary text; empty: the genre's name
    int languageCode = 0;
    int characterCode = CDTextBlock::iso8859_1;
    std::vector<CDTextBlock> otherCDTextBlocks;
    juce::String mcn;

    IndexItem* pregapItem = nullptr;
    juce::Array<IndexItem*> items;

    // Markers: only startTime and duration are used.
    IndexItem* leadIn = nullptr;
    IndexItem* audioLeadOut = nullptr;
    IndexItem* dataLeadIn = nullptr;
    IndexItem* dataLeadOut = nullptr;
    IndexItem* discEnd = nullptr;

    juce::Array<IndexItem*> dataItems;

    juce::AudioFormatManager formatManager;
    RawAudioFormat* rawFormat = nullptr;

    //==============================================================================================
    // Rows: row 0 is pregapItem, row k (1..n) is items[k - 1].
    int getItemSize() const;
    IndexItem* getItem (int row) const;
    IndexItem* getPreviousItem (int row) const;
    IndexItem* getNextItem (int row) const;
    void setItem (int row, IndexItem* item);
    IndexItem* removeItem (int row);
    void insertItem (int row, IndexItem* item);
    // Removes the row (not row 0) as "Delete Index" does. The row after a removed pause starts without
    // an index offset, and the ISRC of a row that started its track passes to the row that starts it
    // now: the code belongs to the track, not to the row. So do the flags of a removed index 1.
    void removeIndexPoint (int row);
    // Inserts a new index-0 item of that track and length.
    void insertPause (int row, int trackNumber, int frames, const juce::String& isrc = {});
    bool lastItemPadded() const;

    // The track's first item in list order (the pregap item for track 1), which carries its ISRC;
    // nullptr when the disc has no such track.
    IndexItem* getTrackFirstItem (int trackNumber) const;
    juce::String getISRC (int trackNumber) const;

    // The track's index-1 item, which carries its CD-Text and its control flags; nullptr when the
    // track has none.
    IndexItem* getTrackStart (int trackNumber) const;

    // Whether the disc has CD-Text to write: any disc text, a genre, or any track text.
    bool hasCDText() const;

    // Adds the items of an audio file at row and moves row past them; the same variable passed for
    // every file of a batch makes the files follow one another. A file that cannot be used is
    // reported and adds nothing.
    void addAudioFile (juce::File file, int& row);

    //==============================================================================================
    // CD-Text blocks: block 0 is the fields above, blocks 1 on otherCDTextBlocks and the items'
    // otherBlockTexts.
    int getCDTextBlockCount() const { return 1 + (int) otherCDTextBlocks.size(); }
    CDTextBlock getCDTextBlock (int block) const;
    void setCDTextBlock (int block, const CDTextBlock& texts);
    // The disc's own fields of another disc: every CD-Text block's disc part and the MCN.
    void copyDiscFieldsFrom (const CDItem& other);
    static CDTextStrings getTrackTexts (const IndexItem& start, int block);
    static void setTrackTexts (IndexItem& start, int block, const CDTextStrings& texts);

    //==============================================================================================
    // CD-Text pack files (CDTEXT.BIN): every block, each in ISO 8859-1 or ASCII.
    static constexpr int maximumCDTextPacks = 256; // of one block

    // Writes the disc's CD-Text. False (and no file written or deleted) when items is empty, when
    // the texts of a block need more packs than a block holds, or when the file cannot be written.
    bool exportCDText (juce::String path);

    // The packs exportCDText would write, or an empty block when it would refuse.
    juce::MemoryBlock encodeCDText() const;

    // Reads a pack file into the disc's texts, genre and language; reports every problem through
    // the user interaction. False after an error.
    bool importCDText (juce::String path);
    bool importCDText (juce::InputStream& packs); // the packs as a pack file holds them

    // The packs the block takes in a pack file of the disc, its three size-information packs
    // included.
    int getCDTextPackCount (int block = 0) const;

    // How many characters the texts of the fullest block must lose to fit; 0 when every block fits.
    // Twelve for every pack beyond the limit: that many taken from one kind of text (say the titles)
    // always make the texts fit, spread over several kinds they may not.
    int getCDTextExcessCharacters() const;

    // What the user is told of texts that are that many characters too long.
    static juce::String cdTextTooLongText (int excessCharacters);

    // The codes the CD-Text tables define, the only ones a disc can carry: genres 0 to 28 (29 on
    // are reserved), languages 0 to 127.
    static constexpr int lastGenreCode = 28, lastLanguageCode = 127;

    static juce::String getGenreText (int code);
    static juce::String getLanguageText (int code);

    //==============================================================================================
    // Every item the disc hands out lives as long as the disc, so that undo records may keep
    // pointers to items that have left the lists.
    IndexItem* createItem (const IndexItem& prototype = {});

    // Replaces a list by fresh copies of its entries and returns the entries it held before, which
    // stay untouched for undo.
    juce::Array<IndexItem*> replaceByCopies (juce::Array<IndexItem*>& list);

    // Empties the disc for a new project: texts, codes and lists cleared, language English, a new
    // pregap item and new markers.
    void reset();

    // After this disc was read back from the master made of `source`: each row that is the same index
    // point as a row of `source` (its track, index and start) shows that row's file as its source.
    void showSourcesOf (const CDItem& source);

    // Makes this disc a copy of the other: texts, codes, and fresh copies of every item and marker.
    // The items this disc held before stay untouched for undo.
    void copyContentsFrom (const CDItem& other);

    //==============================================================================================
    // DDP images. The export runs as a job behind a modal progress window; true only when the whole
    // file set was written. Without a cipher the control files are written plain. The starter (the
    // project) decides whether it may run now.
    bool exportDDP (juce::String folder, bool writeCDText, juce::BlowFish* cipher,
                    JobStarter& starter = JobStarter::direct());

    // Reads a DDP image folder into the (emptied) disc; reports every problem through the user
    // interaction. False after an error.
    bool importDDP (juce::File folder, juce::BlowFish* cipher);

private:
    void createFixedItems();

    std::deque<std::unique_ptr<IndexItem>> itemStore;

    JUCE_DECLARE_NON_COPYABLE (CDItem)
};
