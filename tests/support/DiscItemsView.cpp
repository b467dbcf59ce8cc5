#include "support/DiscItemsView.h"

#include "support/DiscFixtures.h"

using namespace DiscFixtures;

std::ostream& operator<< (std::ostream& os, const ItemView& v)
{
    return os << "(" << v.track << "," << v.index << " len " << v.duration << " at " << v.fileOffset << " "
              << v.fileName << " " << v.isrc << ")";
}

std::vector<ItemView> view (const juce::Array<IndexItem*>& items)
{
    std::vector<ItemView> result;
    for (const auto* i : items)
        result.push_back ({ i->trackNumber, i->indexNumber, i->duration.getTimeInFrames(),
                            i->fileOffset.getTimeInFrames(), i->fileName, i->isrc });
    return result;
}

void makeThreeTrackDisc (CDItem& original, const juce::File& sources)
{
    addFiles (original, { makeWav (sources, "a.wav", 58900, 1), makeWav (sources, "b.wav", 588 * 500 + 7, 2),
                          makeWav (sources, "c.wav", 588 * 400, 3) });
    original.mcn = "1234567890128";
    original.pregapItem->isrc = "USS1Z9900001";
    original.items[1]->isrc = "USS1Z9900002";
    original.items[3]->isrc = "USS1Z9900003";
    splitItem (original, 3, 200); // an index point inside track 2
}

std::vector<ItemView> threeTrackItems (const juce::String& image)
{
    return { { 1, 1, 110, 150, image, "" }, { 2, 0, 150, 260, image, "USS1Z9900002" }, { 2, 1, 210, 410, image, "" },
             { 2, 2, 300, 620, image, "" }, { 3, 0, 150, 920, image, "USS1Z9900003" }, { 3, 1, 410, 1070, image, "" } };
}

juce::StringArray flagsOf (const juce::Array<IndexItem*>& items)
{
    juce::StringArray rows;
    for (const auto* i : items)
        if (i->preEmphasis || i->copyPermitted)
            rows.add (juce::String (i->trackNumber) + "." + juce::String (i->indexNumber)
                      + (i->preEmphasis ? " PRE" : "") + (i->copyPermitted ? " DCP" : ""));
    return rows;
}

juce::StringArray discTextsOf (const CDItem& d)
{
    return { d.title,
             d.performer,
             d.songwriter,
             d.composer,
             d.arranger,
             d.message,
             d.identification,
             juce::String (d.genreCode),
             juce::String (d.languageCode) };
}

juce::StringArray textsOf (const CDItem& d)
{
    auto texts = discTextsOf (d);
    for (const auto* item : d.items)
        if (item->indexNumber == 1)
            texts.addArray (
                { item->title, item->performer, item->songwriter, item->composer, item->arranger, item->message });
    return texts;
}
