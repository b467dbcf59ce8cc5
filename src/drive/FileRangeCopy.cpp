#include "drive/FileRangeCopy.h"

#if JUCE_LINUX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
constexpr int bufferBytes = 1 << 20;

#if JUCE_LINUX
struct FileDescriptor
{
    explicit FileDescriptor (int descriptor) : fd (descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    const int fd;
};

// How many bytes the kernel copied; it stops early where it cannot (another file system on an old
// kernel, a file system that does not take part), leaving the rest to the buffer.
juce::int64 copyInKernel (const juce::File& source, juce::int64 sourceOffset, const juce::File& target,
                          juce::int64 targetOffset, juce::int64 bytes)
{
    const FileDescriptor in (::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor out (::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC));
    if (in.fd < 0 || out.fd < 0)
        return 0;

    loff_t from = sourceOffset, to = targetOffset;
    juce::int64 done = 0;
    while (done < bytes)
    {
        const auto copied = ::copy_file_range (in.fd, &from, out.fd, &to, (size_t) (bytes - done), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            break;
        done += copied;
    }
    return done;
}
#endif
} // namespace

bool FileRangeCopy::copyThroughBuffer (const juce::File& source, juce::int64 sourceOffset, const juce::File& target,
                                       juce::int64 targetOffset, juce::int64 bytes)
{
    juce::FileInputStream in (source);
    // Unbuffered, as it is written in whole buffers: with nothing left to flush, the file is not synced to
    // the disk after every range (juce::FileOutputStream's flush syncs).
    juce::FileOutputStream out (target, 0);
    if (in.failedToOpen() || out.failedToOpen() || ! in.setPosition (sourceOffset) || ! out.setPosition (targetOffset))
        return false;

    juce::HeapBlock<char> buffer (bufferBytes);
    for (juce::int64 done = 0; done < bytes;)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) bufferBytes, bytes - done);
        if (in.read (buffer, wanted) != wanted || ! out.write (buffer, (size_t) wanted))
            return false;
        done += wanted;
    }
    return out.getStatus().wasOk();
}

bool FileRangeCopy::copy (const juce::File& source, juce::int64 sourceOffset, const juce::File& target,
                          juce::int64 targetOffset, juce::int64 bytes)
{
    juce::int64 done = 0;
#if JUCE_LINUX
    done = copyInKernel (source, sourceOffset, target, targetOffset, bytes);
#endif
    return done == bytes || copyThroughBuffer (source, sourceOffset + done, target, targetOffset + done, bytes - done);
}
