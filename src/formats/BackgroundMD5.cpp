/*
 * Writes bytes through to a target and hashes them on a thread of its own. The Tee gathers bytes
 * into the pending block. When the block is full, or the Tee is flushed or destroyed, the Tee
 * writes it to the target and handOver queues it, waiting while maximumQueued blocks are already
 * queued. The hasher thread takes blocks in order, feeds them to OpenSSL's MD5 and returns each
 * one to the spare list, which pendingBlock reuses. finish closes the queue and joins the thread
 * once everything queued is hashed. ofFile hashes a whole file on the calling thread.
 */
#include "formats/BackgroundMD5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <limits>

// OpenSSL's MD5, which hashes an image several times faster than juce::MD5 and takes its bytes in
// as many pieces as they come.
class BackgroundMD5::Digest
{
public:
    Digest() : context (EVP_MD_CTX_new())
    {
        // Any OpenSSL failure frees the context. After that, updates are skipped and finish
        // returns empty.
        if (context != nullptr && EVP_DigestInit_ex (context, EVP_md5(), nullptr) != 1)
            release();
    }

    ~Digest() { release(); }

    void update (const void* data, size_t size)
    {
        if (context != nullptr && EVP_DigestUpdate (context, data, size) != 1)
            release();
    }

    // 32 lowercase hex digits; empty when OpenSSL failed.
    juce::String finish()
    {
        unsigned char result[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // An MD5 is 16 bytes, and any other length counts as a failure.
        const auto ok = context != nullptr && EVP_DigestFinal_ex (context, result, &length) == 1 && length == 16;
        release();
        // Passing a separator of 0 gives the digits with nothing between them.
        return ok ? juce::String::toHexString (result, (int) length, 0) : juce::String();
    }

private:
    void release()
    {
        EVP_MD_CTX_free (context);
        context = nullptr;
    }

    EVP_MD_CTX* context;

    JUCE_DECLARE_NON_COPYABLE (Digest)
};

// Gathers what is written into the digest's blocks and writes each block to the file in one go, so
// that every byte is copied once on its way to both.
class BackgroundMD5::Tee : public juce::OutputStream
{
public:
    Tee (BackgroundMD5& digestToFeed, std::unique_ptr<juce::OutputStream> targetStream)
        : owner (digestToFeed), target (std::move (targetStream))
    {
    }

    ~Tee() override { writePending(); }

    void flush() override
    {
        if (writePending())
            target->flush();
    }

    bool setPosition (juce::int64) override { return false; }
    // Bytes still gathered in the pending block count as written, although the target has not
    // received them yet.
    juce::int64 getPosition() override { return target->getPosition() + (juce::int64) owner.pending.size; }

    bool write (const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            auto& block = owner.pendingBlock();
            // With 100000 bytes already in a 131072-byte block, a 50000-byte write puts 31072
            // here, writes and queues the full block, and puts the other 18928 into the next
            // block.
            const auto count = std::min (size, blockSize - block.size);
            std::memcpy (block.bytes + block.size, bytes, count);
            block.size += count;
            bytes += count;
            size -= count;

            if (block.size == blockSize && ! writePending())
                return false;
        }

        return true;
    }

    juce::int64 writeFromInputStream (juce::InputStream& source, juce::int64 maxNumBytesToWrite) override
    {
        // A negative limit means read until the source ends.
        if (maxNumBytesToWrite < 0)
            maxNumBytesToWrite = std::numeric_limits<juce::int64>::max();

        juce::int64 taken = 0;

        while (taken < maxNumBytesToWrite)
        {
            auto& block = owner.pendingBlock();
            const auto room = (int) std::min ((juce::int64) (blockSize - block.size), maxNumBytesToWrite - taken);
            const auto got = source.read (block.bytes + block.size, room);
            if (got <= 0)
                break;

            block.size += (size_t) got;
            taken += got;

            if (block.size == blockSize && ! writePending())
                return 0;
        }

        return taken;
    }

private:
    // Writes the gathered bytes to the file and, once they are there, hands them to the hashing.
    bool writePending()
    {
        // When nothing is gathered, this only reports whether an earlier write failed.
        if (owner.pending.size == 0)
            return ! failed;

        // failed stays set: once a write fails, later blocks are not written and every call
        // reports failure.
        failed = failed || ! target->write (owner.pending.bytes, owner.pending.size);
        if (failed)
        {
            // The dropped bytes are never hashed.
            owner.pending.size = 0;
            return false;
        }

        owner.totalBytes += (juce::int64) owner.pending.size;
        // A block is queued only after the target has taken it, so the digest covers exactly the
        // bytes that were written.
        owner.handOver();
        return true;
    }

    BackgroundMD5& owner;
    std::unique_ptr<juce::OutputStream> target;
    bool failed = false;
};

//==================================================================================================
BackgroundMD5::BackgroundMD5() : hasher ([this] { hash(); }) {}

BackgroundMD5::~BackgroundMD5()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;
        // With the queue empty, the hasher stops without finishing the digest.
        queued.clear(); // an abandoned digest needs no more hashing
    }
    changed.notify_all();

    if (hasher.joinable())
        hasher.join();
}

void BackgroundMD5::hash()
{
    Digest md5;
    Block block;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The block just hashed goes back to spare with its size reset, ready for
            // pendingBlock.
            if (block.bytes != nullptr)
            {
                block.size = 0;
                spare.push_back (std::move (block));
            }

            changed.wait (lock, [this] { return ! queued.empty() || closed; });
            // The loop keeps taking queued blocks even after closed is set, so finish gets every
            // queued byte. It ends only on an empty queue.
            if (queued.empty())
                break;

            block = std::move (queued.front());
            queued.pop_front();
        }
        // Wakes a writer that is waiting in handOver for room.
        changed.notify_all();
        // Hashing happens outside the lock, so the writer can gather and queue blocks meanwhile.
        md5.update (block.bytes, block.size);
    }

    digest = md5.finish();
}

// The block being gathered, a spare one (or a new one) when there is none.
BackgroundMD5::Block& BackgroundMD5::pendingBlock()
{
    if (pending.bytes != nullptr)
        return pending;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! spare.empty())
        {
            pending = std::move (spare.front());
            spare.pop_front();
        }
    }

    if (pending.bytes == nullptr)
        pending.bytes.malloc (blockSize);

    return pending;
}

void BackgroundMD5::handOver()
{
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Holds the writer while maximumQueued blocks are waiting.
        changed.wait (lock, [this] { return queued.size() < maximumQueued; });
        queued.push_back (std::move (pending));
    }
    changed.notify_all();
    // Leaves pending empty so that the next pendingBlock takes a spare block.
    pending = Block();
}

juce::String BackgroundMD5::finish()
{
    // Once the thread has been joined, later calls return the same digest.
    if (hasher.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            closed = true;
        }
        changed.notify_all();
        hasher.join();
    }

    return digest;
}

std::unique_ptr<juce::OutputStream> BackgroundMD5::writeThrough (std::unique_ptr<juce::OutputStream> target)
{
    return std::make_unique<Tee> (*this, std::move (target));
}

juce::String BackgroundMD5::ofFile (const juce::File& file, const ReadProgress& progress)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    Digest md5;
    juce::HeapBlock<char> block (fileReadSize);

    for (;;)
    {
        const auto got = in.read (block, fileReadSize);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        md5.update (block, (size_t) got);
        // progress is given the byte count of this one read.
        if (progress && ! progress (got))
            return {};
    }

    return md5.finish();
}
