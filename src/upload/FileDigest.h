#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// A file's digest taken from its bytes as an upload hands them over, in order. A resumed upload
// goes back to what the server holds and hands over some bytes again: those are left out, so the
// digest is that of the file as it is.
class FileDigest
{
public:
    enum class Algorithm
    {
        md5,
        sha1,
        sha256,
        sha512
    };

    explicit FileDigest (Algorithm algorithm);
    ~FileDigest();

    // Bytes of the file from offset on. Offsets beyond the bytes taken so far are not allowed.
    void add (juce::int64 offset, const void* data, size_t size);

    // How many bytes from the start of the file have been taken.
    juce::int64 getBytesTaken() const { return taken; }

    // The digest of the bytes taken, as lowercase hexadecimal digits.
    juce::String toHexString() const;

    Algorithm getAlgorithm() const { return algorithm; }

    // The algorithm's name in FTP's HASH command ("SHA-256"), and from such a name.
    static juce::String nameOf (Algorithm algorithm);
    static std::optional<Algorithm> fromName (const juce::String& name);

private:
    struct Context;
    Algorithm algorithm;
    std::unique_ptr<Context> context;
    juce::int64 taken = 0;

    JUCE_DECLARE_NON_COPYABLE (FileDigest)
};

// An output stream that keeps nothing but the digest of what is written to it: a file read back.
class DigestOutputStream : public juce::OutputStream
{
public:
    explicit DigestOutputStream (FileDigest::Algorithm algorithm) : digest (algorithm) {}

    bool write (const void* data, size_t size) override
    {
        digest.add (digest.getBytesTaken(), data, size);
        return true;
    }
    void flush() override {}
    juce::int64 getPosition() override { return digest.getBytesTaken(); }
    bool setPosition (juce::int64) override { return false; }

    const FileDigest& getDigest() const { return digest; }

private:
    FileDigest digest;
};
