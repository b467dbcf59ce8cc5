#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The MD5 of a file as it is written, taken on a thread of its own: a large image is checksummed
// while it is being written instead of being read back afterwards. The bytes reach the hashing in
// blocks, each once it has been written to the file; the writer waits only when the hashing falls
// 4 MB behind, so the memory used stays small whatever the size of the image.
class BackgroundMD5
{
public:
    BackgroundMD5();
    ~BackgroundMD5();

    // An output stream that writes through to `target` (in blocks of 128 KB) and hashes every
    // byte it has written there. One at a time: the bytes of each follow those of the one before.
    // Bytes it reads from an input stream itself (writeFromInputStream) go straight into its blocks:
    // it returns how many it read, or 0 when a write to the target failed.
    std::unique_ptr<juce::OutputStream> writeThrough (std::unique_ptr<juce::OutputStream> target);

    // How many bytes were written through so far.
    juce::int64 getTotalBytes() const { return totalBytes; }

    // Waits until every byte written through has been hashed; the digest as 32 lowercase hex digits.
    juce::String finish();

    // Told the bytes read after each block; returns false to stop reading.
    using ReadProgress = std::function<bool (juce::int64 bytesRead)>;

    // The MD5 of a whole file, read in large blocks; empty when it cannot be read or was stopped.
    static juce::String ofFile (const juce::File& file, const ReadProgress& progress = {});

private:
    // A block of blockSize bytes, of which the first `size` are taken.
    struct Block
    {
        juce::HeapBlock<char> bytes;
        size_t size = 0;
    };

    class Digest;
    class Tee;

    void hash();
    void handOver();
    Block& pendingBlock();

    // Small blocks stay in the processors' caches from reading to writing to hashing, and keep the
    // writer and the hashing working side by side: on a busy machine an export in blocks of a
    // megabyte took half as long again.
    static constexpr size_t blockSize = 1 << 17;
    // Enough for the hashing to catch up after losing the processor for a while on a busy machine,
    // without the writer having to wait for it.
    static constexpr size_t maximumQueued = 32;
    // Whole files are read in larger pieces.
    static constexpr int fileReadSize = 1 << 20;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> queued, spare;
    bool closed = false;

    Block pending;
    juce::int64 totalBytes = 0;
    juce::String digest;
    std::thread hasher;

    JUCE_DECLARE_NON_COPYABLE (BackgroundMD5)
};
