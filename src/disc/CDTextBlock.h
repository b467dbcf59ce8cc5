#pragma once

#include <juce_core/juce_core.h>

// The six texts of the disc or of a track in one CD-Text block.
struct CDTextStrings
{
    juce::String title, performer, songwriter, composer, arranger, message;

    template <typename Texts>
    static CDTextStrings of (const Texts& from)
    {
        return { from.title, from.performer, from.songwriter, from.composer, from.arranger, from.message };
    }

    template <typename Texts>
    void applyTo (Texts& to) const
    {
        to.title = title;
        to.performer = performer;
        to.songwriter = songwriter;
        to.composer = composer;
        to.arranger = arranger;
        to.message = message;
    }

    bool isEmpty() const;
    juce::StringArray all() const { return { title, performer, songwriter, composer, arranger, message }; }
    bool operator== (const CDTextStrings& other) const;
    bool operator!= (const CDTextStrings& other) const { return ! operator== (other); }
};

// One language block of the disc's CD-Text, the disc's own part of it (the tracks' texts of the block
// travel with the tracks). A CD carries up to eight blocks, each in one language and one character
// set.
struct CDTextBlock
{
    // Character codes as the size information names them. Only the first two are written.
    static constexpr int iso8859_1 = 0x00, ascii = 0x01, msJis = 0x80, korean = 0x81;
    static constexpr int maximumBlocks = 8;
    static constexpr int english = 9;

    CDTextStrings texts;
    juce::String identification;
    int genreCode = 0;
    juce::String genreText; // the genre's supplementary text; empty: the genre's name
    int languageCode = english;
    int characterCode = iso8859_1;

    // Whether a character can stand in a text of the block: printable ISO 8859-1 or ASCII. The one
    // rule for the editor's marks, the disc check and the writer's "?".
    bool canHold (juce::juce_wchar c) const;
    bool canHoldText (const juce::String& text) const;
    static bool isInCharacterSet (int characterCode, juce::juce_wchar c);

    // Why a text cannot stand in the block ("... is not an ASCII character."); empty when it can.
    juce::String problemWith (const juce::String& text) const;

    // The block's language as the user sees it: "German", or "no language".
    juce::String languageName() const;

    // The disc's own texts in the block: the six, the identification and the genre's supplementary text.
    juce::StringArray discTexts() const;

    // The name of a character set as the user sees it: "ISO 8859-1", "ASCII", "MS-JIS", "Korean".
    static juce::String characterSetName (int code);

    bool operator== (const CDTextBlock& other) const;
    bool operator!= (const CDTextBlock& other) const { return ! operator== (other); }
};
