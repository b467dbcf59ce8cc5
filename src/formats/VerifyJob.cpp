#include "formats/VerifyJob.h"

#include "formats/BackgroundMD5.h"
#include "formats/DDPCipher.h"
#include "formats/DDPReader.h"
#include "formats/DDPRecords.h"

namespace
{
// A name written with the folder it was made in, "./IMAGE.DAT", means the file itself.
juce::String withoutCurrentFolder (const juce::String& name)
{
    return name.startsWith ("./") ? name.substring (2) : name;
}

bool isControlFileName (const juce::String& name)
{
    return name.equalsIgnoreCase (DDPRecords::idFileName) || name.equalsIgnoreCase (DDPRecords::mapFileName)
           || name.equalsIgnoreCase (DDPRecords::pqFileName);
}

} // namespace

VerifyJob::VerifyJob (const juce::File& setFolder, const juce::BlowFish* runCipher)
    : Job ("DDP verify", "The DDP image is being verified."), folder (setFolder), cipher (runCipher),
      decipherControlFiles (runCipher != nullptr && DDPReader::hasControlFilesEncipheredWith (setFolder, *runCipher))
{
}

VerifyJob::~VerifyJob() { waitUntilEnded(); }

JobResult VerifyJob::work (JobProgress& progress)
{
    progress.setProgress (-1.0);
    progress.setStatusMessage ("Reading checksum files...");

    juce::Array<juce::File> listed;
    for (const auto& checksumFile : DDPChecksums::findChecksumFiles (folder))
    {
        report.checksumFiles.add (checksumFile.getFileName());
        listed.add (checksumFile);

        for (const auto& line : DDPChecksums::parse (checksumFile.loadFileAsString()))
        {
            // Only files of the folder itself: a name with a path in it is never opened.
            const auto file = DDPReader::findInFolder (folder, withoutCurrentFolder (line.name));
            named.emplace_back (line, file.existsAsFile() ? file : juce::File());
            listed.addIfNotAlreadyThere (file);
        }
    }

    for (const auto& file : DDPReader::setFilesOf (folder))
        if (! listed.contains (file))
            report.unlisted.add (file.getFileName());
    report.unlisted.sort (false);

    bytesAll = totalBytes();

    for (const auto& [line, file] : named)
    {
        if (shouldStop())
            return JobResult::cancelled;

        DDPChecksums::FileResult result { line.name, DDPChecksums::Status::missing };
        if (file != juce::File())
            result.status =
                digestOf (file, progress) == line.digest ? DDPChecksums::Status::ok : DDPChecksums::Status::failed;
        report.files.push_back (result);
    }

    return shouldStop() ? JobResult::cancelled : JobResult::succeeded;
}

juce::int64 VerifyJob::totalBytes() const
{
    juce::Array<juce::File> counted;
    juce::int64 total = 0;
    for (const auto& entry : named)
        if (entry.second != juce::File() && counted.addIfNotAlreadyThere (entry.second))
            total += entry.second.getSize();
    return total;
}

juce::String VerifyJob::digestOf (const juce::File& file, JobProgress& progress)
{
    const auto path = file.getFullPathName();
    if (digests.containsKey (path))
        return digests[path];

    progress.setStatusMessage ("Verifying " + file.getFileName() + "...");

    juce::String digest;
    if (decipherControlFiles && isControlFileName (file.getFileName()))
    {
        // This program's checksum file gives the digest of the text, not of the enciphered file.
        juce::MemoryBlock text;
        if (file.loadFileAsData (text))
        {
            DDPCipher::decipher (text, *cipher);
            digest = juce::MD5 (text).toHexString();
        }
        bytesDone += file.getSize();
    }
    else
    {
        digest = BackgroundMD5::ofFile (file,
                                        [this, &progress] (juce::int64 bytes)
                                        {
                                            bytesDone += bytes;
                                            progress.setProgress (bytesAll > 0 ? (double) bytesDone / (double) bytesAll
                                                                               : -1.0);
                                            return ! progress.shouldExit();
                                        });
    }

    digests.set (path, digest);
    return digest;
}
