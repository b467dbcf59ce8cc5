/*
 * Holds a CD's layout: the disc fields, a fixed pregap row, an ordered list of audio index items,
 * data items, and fixed lead-in, lead-out and end items. Every item is made by createItem and kept
 * alive in itemStore, so the lists hold only pointers and removed items stay valid. Rows count the
 * pregap as row 0, so row n is items[n - 1]. The row functions clamp, or return null, outside that
 * range.
 */
#include "disc/CDItem.h"

#include "disc/RawAudioFormat.h"
#include "disc/SampleLayout.h"

namespace
{
// Indexed by genre code, with "Reserved" one past lastGenreCode.
const char* const genreNames[] = { "Not used",
                                   "Not defined",
                                   "Adult Contemporary",
                                   "Alternative Rock",
                                   "Childrens Music",
                                   "Classical",
                                   "Contemporary Christian",
                                   "Country",
                                   "Dance",
                                   "Easy Listening",
                                   "Erotic",
                                   "Folk",
                                   "Gospel",
                                   "Hip Hop",
                                   "Jazz",
                                   "Latin",
                                   "Musical",
                                   "New Age",
                                   "Opera",
                                   "Operetta",
                                   "Pop Music",
                                   "RAP",
                                   "Reggae",
                                   "Rock Music",
                                   "Rhythm & Blues",
                                   "Sound Effects",
                                   "Sound Track",
                                   "Spoken Word",
                                   "World Music",
                                   "Reserved" };

// Language codes 0 to 43, in code order.
const char* const languageNamesLow[] = {
    "Not used", "Albanian",      "Breton",     "Catalan",   "Croatian",  "Welsh",   "Czech",     "Danish",
    "German",   "English",       "Spanish",    "Esperanto", "Estonian",  "Basque",  "Faroese",   "French",
    "Frisian",  "Irish",         "Gaelic",     "Galician",  "Icelandic", "Italian", "Lappish",   "Latin",
    "Latvian",  "Luxembourgian", "Lithuanian", "Hungarian", "Maltese",   "Dutch",   "Norwegian", "Occitan",
    "Polish",   "Portugese",     "Romanian",   "Romansh",   "Serbian",   "Slovak",  "Slovene",   "Finnish",
    "Swedish",  "Turkish",       "Flemish",    "Walloon"
};

// Codes 69 up to lastLanguageCode, in order; the codes in between read as Reserved.
const char* const languageNamesHigh[] = {
    "Zulu",      "Vietnamese",     "Uzbek",      "Urdu",        "Ukrainian",    "Thai",        "Telugu",
    "Tatar",     "Tamil",          "Tadzhik",    "Swahili",     "Sranan_tongo", "Somali",      "Sinhalese",
    "Shona",     "Serbo_croatian", "Ruthenian",  "Russian",     "Quechua",      "Pushtu",      "Punjabi",
    "Persian",   "Papamiento",     "Oriya",      "Nepali",      "Ndebele",      "Marathi",     "Moldavian",
    "Malaysian", "Malagasay",      "Macedonian", "Laotian",     "Korean",       "Khmer",       "Kazakh",
    "Kannada",   "Japanese",       "Indonesian", "Hindi",       "Hebrew",       "Hausa",       "Gurani",
    "Gujarati",  "Greek",          "Georgian",   "Fulani",      "Dari",         "Churash",     "Chinese",
    "Burmese",   "Bulgarian",      "Bengali",    "Belorussian", "Bambora",      "Azerbaijani", "Assamese",
    "Armenian",  "Arabic",         "Amharic"
};

constexpr int numLanguageNamesLow = (int) std::size (languageNamesLow); // codes 0 to 43
constexpr int firstHighLanguageCode = 69;
constexpr int numLanguageCodes = CDItem::lastLanguageCode + 1;

// These keep the tables in step with CDItem's last codes, so a name added or dropped fails the
// build.
static_assert (std::size (genreNames) == CDItem::lastGenreCode + 2); // and "Reserved"
static_assert (firstHighLanguageCode + std::size (languageNamesHigh) == numLanguageCodes);
} // namespace

const char* const CDItem::audioFilePatterns = "*.wav;*.aif;*.aiff;*.aifc;*.flac";

CDItem::CDItem()
{
    createFixedItems();
    rawFormat = registerFormatsWithRaw (formatManager);
}

CDItem::~CDItem()
{
    // The lists hold only pointers into itemStore, which owns the items.
    items.clear();
    dataItems.clear();
}

void CDItem::createFixedItems()
{
    IndexItem pregap;
    pregap.trackNumber = 1;
    pregap.indexNumber = 0;
    // The pregap is track 1, index 0, 150 frames long.
    pregap.duration = CDDuration (150);
    pregapItem = createItem (pregap);

    leadIn = createItem();
    audioLeadOut = createItem();
    dataLeadIn = createItem();
    dataLeadOut = createItem();
    discEnd = createItem();
}

IndexItem* CDItem::createItem (const IndexItem& prototype)
{
    // Items are never freed one by one. Each lives until the CDItem is destroyed, so pointers from
    // removeItem or replaceByCopies stay valid.
    itemStore.push_back (std::make_unique<IndexItem> (prototype));
    return itemStore.back().get();
}

// Swaps each item in list for a fresh copy and returns the old pointers, so changes to the copies
// leave the old items as they were.
juce::Array<IndexItem*> CDItem::replaceByCopies (juce::Array<IndexItem*>& list)
{
    auto previous = list;
    list.clearQuick();

    for (auto* item : previous)
        list.add (createItem (*item));

    return previous;
}

void CDItem::reset()
{
    title = performer = songwriter = composer = arranger = message = identification = genreText = {};
    genreCode = 0;
    // Code 9 is "English" in languageNamesLow.
    languageCode = 9;
    characterCode = CDTextBlock::iso8859_1;
    otherCDTextBlocks.clear();
    mcn = {};
    items.clear();
    dataItems.clear();
    // Old items stay in itemStore; new fixed items replace the old pointers.
    createFixedItems();
}

void CDItem::copyContentsFrom (const CDItem& other)
{
    copyDiscFieldsFrom (other);

    // Every item is copied, so the two CDItems never share an item.
    pregapItem = createItem (*other.pregapItem);
    leadIn = createItem (*other.leadIn);
    audioLeadOut = createItem (*other.audioLeadOut);
    dataLeadIn = createItem (*other.dataLeadIn);
    dataLeadOut = createItem (*other.dataLeadOut);
    discEnd = createItem (*other.discEnd);

    const auto copyList = [this] (const juce::Array<IndexItem*>& from, juce::Array<IndexItem*>& to)
    {
        to.clearQuick();
        for (auto* item : from)
            to.add (createItem (*item));
    };
    copyList (other.items, items);
    copyList (other.dataItems, dataItems);
}

void CDItem::showSourcesOf (const CDItem& source)
{
    // For each row, the first source item with the same track, index and start time gives the
    // shown path; rows with no match keep theirs.
    for (int row = 0; row < getItemSize(); ++row)
    {
        auto& item = *getItem (row);
        for (int from = 0; from < source.getItemSize(); ++from)
        {
            const auto& original = *source.getItem (from);
            if (original.trackNumber == item.trackNumber && original.indexNumber == item.indexNumber
                && original.startTime == item.startTime)
            {
                item.sourcePath = original.getShownPath();
                break;
            }
        }
    }
}

// One more than the audio items, for the pregap at row 0.
int CDItem::getItemSize() const { return items.size() + 1; }

IndexItem* CDItem::getItem (int row) const
{
    if (row <= 0)
        return pregapItem;

    // Rows past the end clamp to the last item, or give null when there are no audio items.
    if (row > items.size())
        return items.isEmpty() ? nullptr : items.getLast();

    return items[row - 1];
}

IndexItem* CDItem::getPreviousItem (int row) const { return row <= 0 ? nullptr : getItem (row - 1); }

IndexItem* CDItem::getNextItem (int row) const
{
    // Null for the last row or beyond; a negative row acts as row 0.
    if (row + 1 > items.size())
        return nullptr;

    return getItem (juce::jmax (row, 0) + 1);
}

void CDItem::setItem (int row, IndexItem* item)
{
    if (row <= 0)
    {
        pregapItem->isrc = item->isrc; // the pregap item itself is never replaced
        return;
    }

    if (items.isEmpty())
        return;

    // A row past the end replaces the last item.
    items.set (juce::jmin (row, items.size()) - 1, item);
}

IndexItem* CDItem::removeItem (int row)
{
    // The pregap cannot be removed; out-of-range rows return null and change nothing.
    if (row <= 0 || row > items.size())
        return nullptr;

    return items.removeAndReturn (row - 1);
}

void CDItem::removeIndexPoint (int row)
{
    if (row <= 0 || row >= getItemSize())
        return;

    const auto& removed = *getItem (row);
    if (auto* next = getNextItem (row))
    {
        if (removed.indexNumber == 0)
            next->indexOffset = 0;

        // The removed row began its track when the row above has another track number. Its ISRC
        // then moves to a following item of the same track that has none.
        const bool startedTrack = getItem (row - 1)->trackNumber != removed.trackNumber;
        if (startedTrack && next->trackNumber == removed.trackNumber && next->isrc.isEmpty())
            next->isrc = removed.isrc;

        // The track's next index point starts the track now, and carries its flags.
        if (removed.indexNumber == 1 && next->trackNumber == removed.trackNumber)
        {
            next->preEmphasis = removed.preEmphasis;
            next->copyPermitted = removed.copyPermitted;
        }
    }

    removeItem (row);
}

void CDItem::insertItem (int row, IndexItem* item)
{
    // Row 0 and below insert at the head, just after the pregap; rows past the end append.
    if (row > items.size())
        items.add (item);
    else
        items.insert (juce::jmax (row, 1) - 1, item);
}

void CDItem::insertPause (int row, int trackNumber, int frames, const juce::String& isrc)
{
    IndexItem pause;
    pause.trackNumber = trackNumber;
    pause.indexNumber = 0;
    pause.duration = CDDuration (frames);
    pause.isrc = isrc;
    insertItem (row, createItem (pause));
}

bool CDItem::lastItemPadded() const
{
    // True when SampleLayout gives padding after the last item's extra samples; false with no
    // audio items.
    return ! items.isEmpty() && SampleLayout::paddingAfterLastItem (items.getLast()->extraSamples) > 0;
}

IndexItem* CDItem::getTrackFirstItem (int trackNumber) const
{
    // The scan starts at the pregap row, so track 1 finds the pregap item, whose ISRC getISRC then
    // returns.
    for (int row = 0; row < getItemSize(); ++row)
        if (getItem (row)->trackNumber == trackNumber)
            return getItem (row);

    return nullptr;
}

juce::String CDItem::getISRC (int trackNumber) const
{
    const auto* first = getTrackFirstItem (trackNumber);
    return first != nullptr ? first->isrc : juce::String();
}

IndexItem* CDItem::getTrackStart (int trackNumber) const
{
    // Only audio items are searched, for index 1; a track with no index 1 gives null.
    for (auto* item : items)
        if (item->trackNumber == trackNumber && item->indexNumber == 1)
            return item;

    return nullptr;
}

bool CDItem::hasCDText() const
{
    for (int block = 0; block < getCDTextBlockCount(); ++block)
    {
        const auto texts = getCDTextBlock (block);
        // Any block with texts, an identification, a genre, or track texts on any item counts as
        // CD-Text.
        if (! texts.texts.isEmpty() || texts.identification.isNotEmpty() || texts.genreCode > 0
            || texts.genreText.isNotEmpty())
            return true;

        for (const auto* item : items)
            if (! getTrackTexts (*item, block).isEmpty())
                return true;
    }
    return false;
}

juce::String CDItem::getGenreText (int code)
{
    // Codes run from 0 to one past lastGenreCode; any other code gives an empty string.
    if (code < 0 || code >= (int) std::size (genreNames))
        return {};

    return genreNames[code];
}

juce::String CDItem::getLanguageText (int code)
{
    if (code < 0 || code >= numLanguageCodes)
        return {};

    if (code < numLanguageNamesLow)
        return languageNamesLow[code];

    // Codes 44 to 68 have no names and read as Reserved; codes above lastLanguageCode give an
    // empty string.
    if (code < firstHighLanguageCode)
        return "Reserved";

    return languageNamesHigh[code - firstHighLanguageCode];
}
