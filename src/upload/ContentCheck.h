#pragma once

#include "upload/FTPReply.h"
#include "upload/FileDigest.h"

#include <optional>

// How a delivery makes sure that each file arrived as it is here. Where the server offers a hash
// command (FEAT: "HASH MD5;SHA-1*;..." or "XMD5", "XSHA1"...), it is asked for the file's digest,
// which must equal the digest of the plain bytes sent; otherwise the size must match and, where the
// settings ask for it, every file is read back and its MD5 compared.
struct ContentCheck
{
    enum class Method
    {
        size,
        hashCommand, // HASH, after OPTS HASH when the algorithm is not the server's current one
        xCommand, // XMD5, XSHA1, XSHA256, XSHA512
        readBack
    };

    Method method = Method::size;
    FileDigest::Algorithm algorithm = FileDigest::Algorithm::md5;
    bool selectAlgorithm = false; // OPTS HASH first

    // The check for a server with these features (FEAT lines).
    static ContentCheck choose (const juce::StringArray& features, bool readBackWithoutHash);

    // Whether the plain bytes sent need a digest, and of which algorithm.
    bool needsDigest() const { return method != Method::size; }

    // The commands that ask the server for a file's digest.
    juce::StringArray commandsFor (const juce::String& fileName) const;

    // The digest in the server's reply to those commands, in lowercase hexadecimal; none when the
    // reply holds none for this algorithm.
    std::optional<juce::String> digestIn (const FTPReply& reply) const;

    // What the check compares, for messages and figures: "MD5 (HASH)", "size", "MD5 read back".
    juce::String describe() const;
};
