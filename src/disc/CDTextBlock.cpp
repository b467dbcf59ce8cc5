/*
 * Implements comparison, character-set checks and display names for CD-Text blocks and their six
 * texts. The character-set checks decide what may be typed into a block, and problemWith turns a
 * failed check into the message the user sees.
 */
#include "disc/CDTextBlock.h"

#include "disc/CDItem.h"
#include "disc/TextPatterns.h"

#include <tuple>

namespace
{
// Ties the six texts in declaration order, so that equality compares all six together.
auto tied (const CDTextStrings& s)
{
    return std::tie (s.title, s.performer, s.songwriter, s.composer, s.arranger, s.message);
}
} // namespace

// Empty means all six texts are empty strings.
bool CDTextStrings::isEmpty() const { return *this == CDTextStrings(); }

bool CDTextStrings::operator== (const CDTextStrings& other) const { return tied (*this) == tied (other); }

bool CDTextBlock::canHold (juce::juce_wchar c) const { return isInCharacterSet (characterCode, c); }

bool CDTextBlock::isInCharacterSet (int code, juce::juce_wchar c)
{
    // Only the ASCII code gets the ASCII test. Every other code, including MS-JIS, Korean and
    // unknown codes, is checked as ISO 8859-1.
    return code == ascii ? isASCIIChar ((wchar_t) c) : isLatin1Char ((wchar_t) c);
}

bool CDTextBlock::canHoldText (const juce::String& text) const
{
    for (auto c : text)
        if (! canHold (c))
            return false;
    return true;
}

juce::String CDTextBlock::problemWith (const juce::String& text) const
{
    // Stops at the first character the block cannot hold. In an ASCII block that character is
    // named in the message; in any other block the message is general.
    for (auto c : text)
        if (! canHold (c))
            return characterCode == ascii ? "Only ASCII characters accepted: this block's character set is ASCII, \""
                                                + juce::String::charToString (c) + "\" is not in it."
                                          : juce::String ("Only ISO 8859-1 characters accepted.");
    return {};
}

juce::String CDTextBlock::languageName() const
{
    // Code 0 has its own wording here rather than coming from the language table.
    return languageCode == 0 ? juce::String ("no language") : CDItem::getLanguageText (languageCode);
}

juce::String CDTextBlock::characterSetName (int code)
{
    switch (code)
    {
        case iso8859_1:
            return "ISO 8859-1";
        case ascii:
            return "ASCII";
        case msJis:
            return "MS-JIS";
        case korean:
            return "Korean";
        default:
            // Unknown codes are shown in hexadecimal: 0x82 reads as "code 82".
            return "code " + juce::String::toHexString (code);
    }
}

bool CDTextBlock::operator== (const CDTextBlock& other) const
{
    // Compares every field, so a change of language or character set alone counts as a difference.
    return texts == other.texts && identification == other.identification && genreCode == other.genreCode
           && genreText == other.genreText && languageCode == other.languageCode
           && characterCode == other.characterCode;
}

juce::StringArray CDTextBlock::discTexts() const
{
    // The order is the six texts first, then identification, then the genre's supplementary text,
    // eight strings in all.
    auto all = texts.all();
    all.add (identification);
    all.add (genreText);
    return all;
}
