/*
 * Checks that XML handed in from outside keeps to the plain form before JUCE's parser sees it, and
 * only then parses it. parse strips a UTF-8 byte order mark and hands the rest to isPlain. isPlain
 * rejects oversized text, NUL bytes and invalid UTF-8, then lets a Scanner walk the text once from
 * start to end. The Scanner's methods call each other in the shape of the grammar. Each one moves
 * the shared cursor p forward and returns false at the first thing outside the form, and a false
 * anywhere rejects the whole document.
 */
#include "formats/PlainXml.h"

#include <cstring>

namespace PlainXml
{
namespace
{
// A cursor over the text that reads the plain form and nothing else.
class Scanner
{
public:
    Scanner (const char* text, size_t size) : p (text), end (text + size) {}

    bool document (int maximumDepth)
    {
        // The result is not checked here. A failed skipMisc leaves p at end, so element fails
        // straight after.
        skipMisc();
        if (! element (maximumDepth))
            return false;

        // Anything after the root other than space, comments and processing instructions, such as
        // a second root element, leaves p short of end.
        return skipMisc() && p == end;
    }

private:
    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isDigit (char c) { return c >= '0' && c <= '9'; }
    static bool isNameStart (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }
    static bool isNameChar (char c) { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

    // Returns -1 for a character that is no digit in the chosen base; upper and lower case hex
    // digits are both accepted.
    static int digitValue (char c, bool hex)
    {
        if (isDigit (c))
            return c - '0';
        if (hex && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        // The length is checked before memcmp, so the comparison never reads past end.
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const auto n = std::strlen (terminator);
        for (; p + n <= end; ++p)
            if (std::memcmp (p, terminator, n) == 0)
            {
                p += n;
                return true;
            }
        // On failure the cursor is left at end, so a caller that carries on sees no more text.
        p = end;
        return false;
    }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // White space, comments and processing instructions around the root element.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else
                return true;
        }
    }

    bool name()
    {
        if (p == end || ! isNameStart (*p))
            return false;
        while (p < end && isNameChar (*p))
            ++p;
        return true;
    }

    // &amp; &lt; &gt; &quot; &apos;, or the number of a character other than NUL and the surrogates.
    bool reference()
    {
        // Called with p on the '&'.
        ++p; // '&'
        for (const auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }

        if (! startsWith ("#"))
            return false;
        ++p;
        // Only a lower case 'x' selects hex. "&#X41;" fails, because 'X' is no decimal digit, so
        // no digits are read.
        const auto hex = p < end && *p == 'x';
        if (hex)
            ++p;

        constexpr juce::int64 largest = 0x10ffff;
        juce::int64 code = 0;
        int digits = 0;
        // The loop stops as soon as code passes largest, so code never reaches largest * 16 + 16
        // and cannot overflow however many digits follow. Leading zeros are allowed.
        for (; p < end && digitValue (*p, hex) >= 0 && code <= largest; ++p, ++digits)
            code = code * (hex ? 16 : 10) + digitValue (*p, hex);

        // Example: "&#x110000;" stops with code 0x110000, above largest, and fails, while "&#65;"
        // gives 65 and passes. Zero, the surrogates 0xd800 to 0xdfff and a missing ';' also fail.
        if (digits == 0 || code == 0 || code > largest || (code >= 0xd800 && code <= 0xdfff) || p == end || *p != ';')
            return false;
        ++p;
        return true;
    }

    bool quoted()
    {
        // Called with p on the opening quote. Only the same character closes the value, so a
        // double quote may stand inside single quotes.
        const auto quote = *p++;
        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;
            if (*p != '&')
                ++p;
            else if (! reference())
                return false;
        }
        if (p == end)
            return false;
        ++p;
        return true;
    }

    // '<' name (space name '=' quoted)* then '/>', or '>' content '</' name '>'.
    bool element (int depthLeft)
    {
        // Each element uses up one level. With maximumDepth 2, the root may hold child elements,
        // but those children may hold only text and comments.
        if (depthLeft <= 0 || p == end || *p != '<')
            return false;
        ++p;
        if (! name())
            return false;

        for (;;)
        {
            // Space must separate the tag name or the previous value from each attribute, so "<a
            // x='1'y='2'>" fails. The space is noted before skipSpace consumes it.
            const auto spaced = p < end && isSpace (*p);
            skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++p;
                return content (depthLeft - 1);
            }
            if (! spaced || ! name())
                return false;
            skipSpace();
            if (p == end || *p++ != '=')
                return false;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\'') || ! quoted())
                return false;
        }
    }

    bool content (int depthLeft)
    {
        for (;;)
        {
            if (p == end)
                return false;
            if (startsWith ("</"))
            {
                p += 2;
                if (! name())
                    return false;
                // An end tag may have space before its '>'.
                skipSpace();
                return p < end && *p++ == '>';
            }
            // JUCE's parser loops for ever on a processing instruction followed by text, so
            // these stay outside the root element.
            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (*p == '<')
            {
                // A '<' that does not start "</" or "<!--" must start an element. "<?",
                // "<!DOCTYPE" and "<![CDATA[" all fail inside element, because none of them begins
                // with a name character.
                if (! element (depthLeft))
                    return false;
            }
            else if (*p == '&')
            {
                // Other text, '>' included, is passed over one byte at a time; its UTF-8 was
                // already checked in isPlain.
                if (! reference())
                    return false;
            }
            else
                ++p;
        }
    }

    const char* p;
    const char* const end;
};
} // namespace

bool isPlain (const char* text, size_t size, int maximumDepth)
{
    // The size must fit an int for isValidString here and for String::fromUTF8 in parse. The whole
    // text is screened before any scanning begins.
    if (size > (size_t) std::numeric_limits<int>::max() || std::memchr (text, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return false;

    return Scanner (text, size).document (maximumDepth);
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes, int maximumDepth)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    // A byte order mark is accepted only here, because isPlain expects text without one.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (! isPlain (text, size, maximumDepth))
        return nullptr;

    // The cast to int is in range here, because isPlain has accepted the size.
    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}
} // namespace PlainXml
