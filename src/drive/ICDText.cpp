#include "drive/ICDText.h"

#include "disc/CDItem.h"
#include "drive/CDTextPacks.h"

ICDText::Block& ICDText::blockAt (int block)
{
    const auto index = juce::jlimit (0, (int) blocks.size() - 1, block);
    blockCount = juce::jmax (blockCount, index + 1);
    return blocks[(size_t) index];
}

const ICDText::Block& ICDText::blockAt (int block) const
{
    return blocks[(size_t) juce::jlimit (0, (int) blocks.size() - 1, block)];
}

void ICDText::setLanguageCode (int code, int block) { blockAt (block).languageCode = code; }

int ICDText::getLanguageCode (int block) const { return blockAt (block).languageCode; }

void ICDText::setCharacterCode (int code, int block) { blockAt (block).characterCode = code; }

int ICDText::getCharacterCode (int block) const { return blockAt (block).characterCode; }

void ICDText::setGenreText (const juce::String& text, int block) { blockAt (block).genreText = text; }

juce::String ICDText::getGenreText (int block) const { return blockAt (block).genreText; }

void ICDText::setItem (int packType, int track, const juce::String& text, int block)
{
    blockAt (block);
    items[{ juce::jlimit (0, (int) blocks.size() - 1, block), packType, track }] = text;
}

juce::String ICDText::getItem (int packType, int track, int block) const
{
    const auto found = items.find ({ block, packType, track });
    return found == items.end() ? juce::String() : found->second;
}

bool ICDText::hasItem (int packType, int track, int block) const
{
    return items.count ({ block, packType, track }) > 0;
}

int ICDText::getLastTrack() const
{
    int last = 0;
    for (const auto& entry : items)
        last = juce::jmax (last, std::get<2> (entry.first));
    return last;
}

juce::MemoryBlock ICDText::encodePacks (int firstTrack, int lastTrack) const
{
    // The disc's own encoder makes the packs, so that a test CD carries exactly the CD-Text that
    // the DDP image of the same disc carries.
    CDItem texts;
    for (int track = firstTrack; track <= lastTrack; ++track)
    {
        IndexItem start;
        start.trackNumber = track;
        start.indexNumber = 1;
        texts.items.add (texts.createItem (start));
    }

    takeDiscTexts (texts, *this, [] (const juce::String& text) { return text; });
    return texts.encodeCDText();
}
