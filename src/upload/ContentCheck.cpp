#include "upload/ContentCheck.h"

namespace
{
using Algorithm = FileDigest::Algorithm;

// The cheapest first: MD5 is also what the plant's checksum file holds.
const Algorithm preference[] { Algorithm::md5, Algorithm::sha1, Algorithm::sha256, Algorithm::sha512 };

juce::String xCommandOf (Algorithm algorithm) { return "X" + FileDigest::nameOf (algorithm).removeCharacters ("-"); }

bool isHex (const juce::String& text, Algorithm algorithm)
{
    const int lengths[] { 32, 40, 64, 128 };
    return text.length() == lengths[(int) algorithm] && text.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

ContentCheck ContentCheck::choose (const juce::StringArray& features, bool readBackWithoutHash)
{
    ContentCheck check;

    for (const auto& feature : features)
    {
        if (! feature.startsWithIgnoreCase ("HASH "))
            continue;
        const auto offered = juce::StringArray::fromTokens (feature.substring (5), ";", {});
        for (const auto algorithm : preference)
            for (const auto& entry : offered)
                if (entry.trim()
                        .upToFirstOccurrenceOf ("*", false, false)
                        .equalsIgnoreCase (FileDigest::nameOf (algorithm)))
                    return { Method::hashCommand, algorithm, ! entry.containsChar ('*') };
    }

    for (const auto algorithm : preference)
        if (features.contains (xCommandOf (algorithm), true))
            return { Method::xCommand, algorithm, false };

    if (readBackWithoutHash)
        check.method = Method::readBack;
    return check;
}

juce::StringArray ContentCheck::commandsFor (const juce::String& fileName) const
{
    if (method == Method::xCommand)
        return { xCommandOf (algorithm) + " " + fileName };

    juce::StringArray commands;
    if (selectAlgorithm)
        commands.add ("OPTS HASH " + FileDigest::nameOf (algorithm));
    commands.add ("HASH " + fileName);
    return commands;
}

// "213 MD5 0-100000 930785ec... NAME" answers HASH; "250 930785EC..." answers XMD5 (some servers
// add the file's name first: "251 NAME 9307...").
std::optional<juce::String> ContentCheck::digestIn (const FTPReply& reply) const
{
    if (reply.isError() || reply.lines.isEmpty())
        return std::nullopt;

    const auto words = juce::StringArray::fromTokens (reply.lines[reply.lines.size() - 1].substring (4), " ", {});
    if (method == Method::hashCommand)
    {
        if (words.size() >= 3 && words[0].equalsIgnoreCase (FileDigest::nameOf (algorithm))
            && isHex (words[2], algorithm))
            return words[2].toLowerCase();
        return std::nullopt;
    }

    for (const auto& word : words)
        if (isHex (word, algorithm))
            return word.toLowerCase();
    return std::nullopt;
}

juce::String ContentCheck::describe() const
{
    switch (method)
    {
        case Method::hashCommand:
            return FileDigest::nameOf (algorithm) + " (HASH)";
        case Method::xCommand:
            return FileDigest::nameOf (algorithm) + " (" + xCommandOf (algorithm) + ")";
        case Method::readBack:
            return "MD5 read back";
        case Method::size:
        default:
            return "size";
    }
}
