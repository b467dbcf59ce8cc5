#include "drive/ICDText.h"

#include "disc/CDItem.h"
#include "formats/CDTextCodec.h"

void ICDText::setItem (int packType, int track, const juce::String& text) { items[{ packType, track }] = text; }

juce::String ICDText::getItem (int packType, int track) const
{
    const auto found = items.find ({ packType, track });
    return found == items.end() ? juce::String() : found->second;
}

bool ICDText::hasItem (int packType, int track) const { return items.count ({ packType, track }) > 0; }

int ICDText::getLastTrack() const
{
    int last = 0;
    for (const auto& entry : items)
        last = juce::jmax (last, entry.first.second);
    return last;
}

juce::MemoryBlock ICDText::encodePacks (int firstTrack, int lastTrack) const
{
    // The disc's own encoder makes the packs, so that a test CD carries exactly the CD-Text that
    // the DDP image of the same disc carries.
    CDItem texts;
    texts.title = getItem (CDText::PackType::title, 0);
    texts.performer = getItem (CDText::PackType::performer, 0);
    texts.songwriter = getItem (CDText::PackType::songwriter, 0);
    texts.composer = getItem (CDText::PackType::composer, 0);
    texts.arranger = getItem (CDText::PackType::arranger, 0);
    texts.message = getItem (CDText::PackType::message, 0);
    texts.identification = getItem (CDText::PackType::identification, 0);
    texts.genreCode = getItem (CDText::PackType::genre, 0).getIntValue();
    texts.languageCode = languageCode;

    for (int track = firstTrack; track <= lastTrack; ++track)
    {
        IndexItem start;
        start.trackNumber = track;
        start.indexNumber = 1;
        start.title = getItem (CDText::PackType::title, track);
        start.performer = getItem (CDText::PackType::performer, track);
        start.songwriter = getItem (CDText::PackType::songwriter, track);
        start.composer = getItem (CDText::PackType::composer, track);
        start.arranger = getItem (CDText::PackType::arranger, track);
        start.message = getItem (CDText::PackType::message, track);
        texts.items.add (texts.createItem (start));
    }

    return texts.encodeCDText();
}
