#include "upload/FileDigest.h"

#include <openssl/evp.h>

namespace
{
const EVP_MD* digestOf (FileDigest::Algorithm algorithm)
{
    switch (algorithm)
    {
        case FileDigest::Algorithm::sha1:
            return EVP_sha1();
        case FileDigest::Algorithm::sha256:
            return EVP_sha256();
        case FileDigest::Algorithm::sha512:
            return EVP_sha512();
        case FileDigest::Algorithm::md5:
        default:
            return EVP_md5();
    }
}

const std::pair<FileDigest::Algorithm, const char*> names[] { { FileDigest::Algorithm::md5, "MD5" },
                                                              { FileDigest::Algorithm::sha1, "SHA-1" },
                                                              { FileDigest::Algorithm::sha256, "SHA-256" },
                                                              { FileDigest::Algorithm::sha512, "SHA-512" } };
} // namespace

struct FileDigest::Context
{
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> state { EVP_MD_CTX_new(), &EVP_MD_CTX_free };
};

FileDigest::FileDigest (Algorithm digestAlgorithm) : algorithm (digestAlgorithm), context (std::make_unique<Context>())
{
    EVP_DigestInit_ex (context->state.get(), digestOf (algorithm), nullptr);
}

FileDigest::~FileDigest() = default;

void FileDigest::add (juce::int64 offset, const void* data, size_t size)
{
    jassert (offset <= taken);
    const auto end = offset + (juce::int64) size;
    if (offset > taken || end <= taken)
        return;

    const auto skip = (size_t) (taken - offset);
    EVP_DigestUpdate (context->state.get(), static_cast<const char*> (data) + skip, size - skip);
    taken = end;
}

juce::String FileDigest::toHexString() const
{
    // Finished on a copy: more bytes may follow.
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> copy (EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (copy == nullptr || EVP_MD_CTX_copy_ex (copy.get(), context->state.get()) != 1
        || EVP_DigestFinal_ex (copy.get(), digest, &length) != 1)
        return {};
    return juce::String::toHexString (digest, (int) length, 0);
}

juce::String FileDigest::nameOf (Algorithm algorithm)
{
    for (const auto& [known, name] : names)
        if (known == algorithm)
            return name;
    return {};
}

std::optional<FileDigest::Algorithm> FileDigest::fromName (const juce::String& name)
{
    for (const auto& [algorithm, known] : names)
        if (name.equalsIgnoreCase (known))
            return algorithm;
    return std::nullopt;
}
