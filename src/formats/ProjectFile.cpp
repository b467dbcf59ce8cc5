/*
 * Saves a disc and its project state as XML and reads such a file back. Writer builds the tree
 * from a CDItem and a ProjectState, lists each source file once under SOURCES, and has items refer
 * to a file by its number. Reader walks the tree in a fixed order into a scratch disc and fails at
 * the first missing element or out-of-range value. ProjectFile::read checks that the file exists,
 * parses it through PlainXml, and checks the root tag and format version before running Reader.
 * open copies the scratch disc and state into the caller's only after read and the ProjectSources
 * checks all pass, so a failed open leaves them as they were.
 */
#include "formats/ProjectFile.h"

#include "app/ApplicationInfo.h"
#include "app/UserInteraction.h"
#include "disc/RawAudioFormat.h"
#include "formats/PlainXml.h"
#include "formats/ProjectSources.h"
#include "formats/SafeFileWrite.h"
#include "formats/XmlNumbers.h"

#include <array>
#include <map>
#include <optional>

namespace
{
const juce::String rootTag = "TAVLOPROJECT";
// The index in this list is ProjectState::masterType. It is written as a name and read back by
// matching the name, and a name missing from the list reads as -1 and makes the file fail.
const char* const masterTypeNames[] = { "files", "cd", "ddp" };

// The stages a file keeps: a finished master lives in a temporary folder, so it is kept as editing.
const char* stageName (ProjectStage stage)
{
    switch (stage)
    {
        case ProjectStage::testCdBurned:
            return "testcd";
        case ProjectStage::delivered:
            return "delivered";
        case ProjectStage::editing:
        case ProjectStage::finished:
            break;
    }
    // Both editing and finished end up here, so "finished" is never written and readStage never
    // returns it.
    return "editing";
}

// The stage as written, or as an older file's flags tell it: a studio's image was always locked, so
// only its test CD counts; any other master was locked by its test CD, else by its delivery. Nothing
// for a stage this program does not know.
std::optional<ProjectStage> readStage (const juce::XmlElement& master, int masterType, bool testCdBurned, bool locked)
{
    if (master.hasAttribute ("stage"))
    {
        const auto name = master.getStringAttribute ("stage");
        // Only these three names are accepted, and each name stageName writes matches one of them.
        for (auto stage : { ProjectStage::editing, ProjectStage::testCdBurned, ProjectStage::delivered })
            if (name == stageName (stage))
                return stage;
        return std::nullopt;
    }

    // Example: a type "ddp" master (index 2) with testCdBurned false reads as editing. A "cd"
    // master with locked true and testCdBurned false reads as delivered.
    if (masterType == 2)
        return testCdBurned ? ProjectStage::testCdBurned : ProjectStage::editing;
    if (locked)
        return testCdBurned ? ProjectStage::testCdBurned : ProjectStage::delivered;
    return ProjectStage::editing;
}
// The attribute names of the six CD-Text fields, in the same order textFields returns them, so
// index k pairs a name with its field.
const char* const trackTexts[] = { "title", "performer", "songwriter", "composer", "arranger", "message" };

// Ties a tag under MARKERS to the CDItem member that holds that marker, so writing, reading and
// lengthFits all walk the same five markers in the same order.
struct MarkerSlot
{
    const char* tag;
    IndexItem* CDItem::*marker;
};

const MarkerSlot markerSlots[] = { { "LEADIN", &CDItem::leadIn },
                                   { "AUDIOLEADOUT", &CDItem::audioLeadOut },
                                   { "DATALEADIN", &CDItem::dataLeadIn },
                                   { "DATALEADOUT", &CDItem::dataLeadOut },
                                   { "DISCEND", &CDItem::discEnd } };

// The six CD-Text fields of an item or of the disc, in the order of trackTexts.
template <typename Owner>
auto textFields (Owner& owner)
{
    // Returns pointers into owner, so the same list serves for reading the fields and for
    // assigning them.
    return std::array { &owner.title,    &owner.performer, &owner.songwriter,
                        &owner.composer, &owner.arranger,  &owner.message };
}

// A block's character set: absent for ISO 8859-1, the files before blocks had only that.
const char* const characterSetAttribute = "characterSet";

void writeCharacterSet (juce::XmlElement& element, int code)
{
    // Writes nothing for ISO 8859-1. readCharacterSet reads a missing attribute as the name of
    // code 0.
    if (code != CDTextBlock::iso8859_1)
        element.setAttribute (characterSetAttribute, CDTextBlock::characterSetName (code));
}

// -1 when the element names a character set a block cannot be written in.
int readCharacterSet (const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute (characterSetAttribute, CDTextBlock::characterSetName (0));
    // Only ISO 8859-1 and ASCII are accepted. Any other name gives -1, which makes readBlock fail
    // once its other fields are read.
    for (const auto code : { CDTextBlock::iso8859_1, CDTextBlock::ascii })
        if (name == CDTextBlock::characterSetName (code))
            return code;
    return -1;
}

void writeTexts (juce::XmlElement& element, const CDTextStrings& texts)
{
    // Empty fields are left out. readTexts reads a missing attribute as an empty string, so an
    // empty field still comes back empty.
    for (int k = 0; k < (int) std::size (trackTexts); ++k)
        if (const auto& text = *textFields (texts)[(size_t) k]; text.isNotEmpty())
            element.setAttribute (trackTexts[k], text);
}

CDTextStrings readTexts (const juce::XmlElement& element)
{
    CDTextStrings texts;
    for (int k = 0; k < (int) std::size (trackTexts); ++k)
        *textFields (texts)[(size_t) k] = element.getStringAttribute (trackTexts[k]);
    return texts;
}

// The CD-Text blocks after the first: the disc's part as CDTEXTBLOCK children of DISC, a track's as
// CDTEXT children of its item, numbered by block.
const char* const discBlockTag = "CDTEXTBLOCK";
const char* const trackBlockTag = "CDTEXT";

//==================================================================================================
// Writing: every source file is listed once, and items name it by its number in the list.
class Writer
{
public:
    Writer (const CDItem& discToWrite, const juce::File& base) : disc (discToWrite), baseFolder (base)
    {
        // The format manager, with raw added, is passed to SourceFacts::of for each source file
        // described.
        registerFormatsWithRaw (formats);
    }

    std::unique_ptr<juce::XmlElement> write (const ProjectState& state)
    {
        auto root = std::make_unique<juce::XmlElement> (rootTag);
        root->setAttribute ("formatVersion", ProjectFile::formatVersion);
        root->setAttribute ("savedBy", ApplicationInfo::name() + " " + ApplicationInfo::version());

        auto* master = root->createNewChildElement ("MASTER");
        // Clamped, so an out-of-range masterType is written as "files" or "ddp" rather than
        // indexing past the list.
        master->setAttribute ("type", masterTypeNames[juce::jlimit (0, 2, state.masterType)]);
        // The flags are written next to stage. readStage uses them only when stage is absent, and
        // Reader rebuilds locked from type and stage.
        master->setAttribute ("testCdBurned", state.testCdBurned ? "true" : "false");
        master->setAttribute ("locked", ProjectFile::isLocked (state) ? "true" : "false");
        master->setAttribute ("stage", stageName (state.stage));

        if (state.approval.has_value())
            root->addChildElement (state.approval->toXml().release());

        auto* client = root->createNewChildElement ("CLIENT");
        client->setAttribute ("jobNumber", state.jobNumber);
        client->setAttribute ("serverNumber", state.serverNumber);
        client->setAttribute ("email", state.emailAddress);

        auto* discElement = root->createNewChildElement ("DISC");
        // Unlike the fields of items and extra blocks, the disc's first-block fields are written
        // even when empty.
        for (int k = 0; k < (int) std::size (trackTexts); ++k)
            discElement->setAttribute (trackTexts[k], *textFields (disc)[(size_t) k]);
        discElement->setAttribute ("identification", disc.identification);
        discElement->setAttribute ("genre", disc.genreCode);
        if (disc.genreText.isNotEmpty())
            discElement->setAttribute ("genreText", disc.genreText);
        discElement->setAttribute ("language", disc.languageCode);
        writeCharacterSet (*discElement, disc.characterCode);
        discElement->setAttribute ("mcn", disc.mcn);
        // Block 0 lives in DISC's own attributes; blocks from 1 on become children, numbered by
        // their order.
        for (int block = 1; block < disc.getCDTextBlockCount(); ++block)
            writeBlock (*discElement->createNewChildElement (discBlockTag), disc.getCDTextBlock (block));

        // SOURCES must exist before the first writeItem, because sourceNumber adds a SOURCE child
        // to it each time an item names a file for the first time.
        sources = root->createNewChildElement ("SOURCES");
        writeItem (*root->createNewChildElement ("PREGAP"), *disc.pregapItem, true);

        auto* audio = root->createNewChildElement ("AUDIO");
        for (auto* item : disc.items)
            writeItem (*audio->createNewChildElement ("ITEM"), *item, true);

        auto* data = root->createNewChildElement ("DATA");
        for (auto* item : disc.dataItems)
            writeItem (*data->createNewChildElement ("ITEM"), *item, false);

        auto* markers = root->createNewChildElement ("MARKERS");
        for (const auto& slot : markerSlots)
            writeNumbers (*markers->createNewChildElement (slot.tag), *(disc.*slot.marker));

        return root;
    }

private:
    static void writeBlock (juce::XmlElement& element, const CDTextBlock& block)
    {
        writeTexts (element, block.texts);
        if (block.identification.isNotEmpty())
            element.setAttribute ("identification", block.identification);
        element.setAttribute ("genre", block.genreCode);
        if (block.genreText.isNotEmpty())
            element.setAttribute ("genreText", block.genreText);
        element.setAttribute ("language", block.languageCode);
        writeCharacterSet (element, block.characterCode);
    }

    static void writeNumbers (juce::XmlElement& element, const IndexItem& item)
    {
        element.setAttribute ("startTime", item.startTime.getTimeInFrames());
        element.setAttribute ("duration", item.duration.getTimeInFrames());
    }

    void writeItem (juce::XmlElement& element, const IndexItem& item, bool audioItem)
    {
        element.setAttribute ("track", item.trackNumber);
        element.setAttribute ("index", item.indexNumber);
        element.setAttribute ("indexOffset", item.indexOffset);
        writeNumbers (element, item);
        element.setAttribute ("extraSamples", item.extraSamples);
        element.setAttribute ("fileOffset", item.fileOffset.getTimeInFrames());
        // Silence has no file, so it gets no source number, and Reader leaves its folder and file
        // name empty.
        if (! item.isSilence())
            element.setAttribute ("source", sourceNumber (item, audioItem));
        // Written only for audio items with a file. -1 means unset, and Reader restores -1 when
        // the attribute is missing.
        if (audioItem && ! item.isSilence() && item.sourceSamples >= 0)
            element.setAttribute ("sourceSamples", juce::String (item.sourceSamples));

        writeTexts (element, CDTextStrings::of (item));
        // otherBlockTexts[0] holds block 1, so the number written is the index plus one. Blocks
        // whose texts are all empty are skipped.
        for (size_t block = 1; block <= item.otherBlockTexts.size(); ++block)
            if (const auto& texts = item.otherBlockTexts[block - 1]; ! texts.isEmpty())
            {
                auto* blockElement = element.createNewChildElement (trackBlockTag);
                blockElement->setAttribute ("block", (int) block);
                writeTexts (*blockElement, texts);
            }
        if (item.isrc.isNotEmpty())
            element.setAttribute ("isrc", item.isrc);
        if (item.preEmphasis)
            element.setAttribute ("preEmphasis", "true");
        if (item.copyPermitted)
            element.setAttribute ("copyPermitted", "true");
    }

    // Numbers are given in order of first use and keyed by full path. Example: items from a.wav,
    // b.wav and a.wav again get 1, 2, 1, and only the first two calls add a SOURCE.
    int sourceNumber (const IndexItem& item, bool audioItem)
    {
        const juce::File file (item.getFullPath());
        const auto path = file.getFullPathName();
        if (const auto known = numbers.find (path); known != numbers.end())
            return known->second;

        const auto number = (int) numbers.size() + 1;
        numbers[path] = number;

        auto* source = sources->createNewChildElement ("SOURCE");
        source->setAttribute ("id", number);
        const auto relative = file.getRelativePathFrom (baseFolder);
        // When the path relative to the base folder still comes out absolute, only absolutePath is
        // written. Otherwise backslashes become slashes so the stored path uses one separator.
        if (! juce::File::isAbsolutePath (relative))
            source->setAttribute ("path", relative.replaceCharacter ('\\', '/'));
        source->setAttribute ("absolutePath", path);
        SourceFacts::of (file, audioItem, item.rawImage, formats).writeTo (*source);
        return number;
    }

    const CDItem& disc;
    juce::File baseFolder;
    juce::AudioFormatManager formats;
    juce::XmlElement* sources = nullptr;
    // Full path to source number; its size gives the next number.
    std::map<juce::String, int> numbers;
};

//==================================================================================================
// Reading: all or nothing, into a scratch disc.
class Reader
{
public:
    // The scratch disc and the source list are filled in place, so the caller empties them first.
    Reader (CDItem& scratchDisc, const juce::File& base, std::vector<ProjectSource>& sourceList)
        : disc (scratchDisc), baseFolder (base), sources (sourceList)
    {
    }

    bool read (const juce::XmlElement& root, ProjectState& state)
    {
        const auto* master = root.getChildByName ("MASTER");
        const auto* client = root.getChildByName ("CLIENT");
        const auto* discElement = root.getChildByName ("DISC");
        const auto* pregap = root.getChildByName ("PREGAP");
        const auto* markers = root.getChildByName ("MARKERS");
        if (master == nullptr || client == nullptr || discElement == nullptr || pregap == nullptr || markers == nullptr)
            return false;

        // The order matters: readDisc sets the block count that readTrackBlocks checks against,
        // and readSources fills files before any item looks up its source. && stops at the first
        // failure and leaves the scratch disc partly filled.
        return readState (*master, *client, state) && readApproval (root, state) && readDisc (*discElement)
               && readSources (root) && readItem (*pregap, *disc.pregapItem) && readList (root, "AUDIO", disc.items)
               && readList (root, "DATA", disc.dataItems) && readMarkers (*markers) && lengthFits();
    }

private:
    static bool readState (const juce::XmlElement& master, const juce::XmlElement& client, ProjectState& state)
    {
        const auto type = master.getStringAttribute ("type");
        // Stays -1 when the type matches no name.
        state.masterType = -1;
        for (int t = 0; t < (int) std::size (masterTypeNames); ++t)
            if (type == masterTypeNames[t])
                state.masterType = t;

        XmlNumbers numbers (master);
        state.testCdBurned = numbers.getFlag ("testCdBurned");
        const auto stage = readStage (master, state.masterType, state.testCdBurned, numbers.getFlag ("locked"));
        // An unknown stage name still stores editing here, but the missing value makes the return
        // false.
        state.stage = stage.value_or (ProjectStage::editing);
        // locked is not read from the file but derived from type and stage.
        state.locked = ProjectFile::isLocked (state);

        XmlNumbers clientNumbers (client);
        state.jobNumber = client.getStringAttribute ("jobNumber");
        state.serverNumber = (int) clientNumbers.get ("serverNumber", 0, std::numeric_limits<int>::max());
        state.emailAddress = client.getStringAttribute ("email");

        return state.masterType >= 0 && stage.has_value() && numbers.allValid() && clientNumbers.allValid();
    }

    // An approval that names no approver or no valid checksum is damage.
    static bool readApproval (const juce::XmlElement& root, ProjectState& state)
    {
        const auto* element = root.getChildByName (ClientApproval::xmlTag);
        // Absent is fine. Present but not accepted by fromXml makes the read fail.
        state.approval = element != nullptr ? ClientApproval::fromXml (*element) : std::nullopt;
        return element == nullptr || state.approval.has_value();
    }

    bool readDisc (const juce::XmlElement& element)
    {
        CDTextBlock first;
        if (! readBlock (element, first))
            return false;
        // The first block comes from DISC's own attributes.
        disc.setCDTextBlock (0, first);
        disc.mcn = element.getStringAttribute ("mcn");

        for (const auto* blockElement : element.getChildWithTagNameIterator (discBlockTag))
        {
            // Checked before each push, so the disc never holds more than maximumBlocks blocks,
            // block 0 included.
            if (disc.getCDTextBlockCount() == CDTextBlock::maximumBlocks)
                return false;
            CDTextBlock block;
            if (! readBlock (*blockElement, block))
                return false;
            disc.otherCDTextBlocks.push_back (block);
        }
        return true;
    }

    static bool readBlock (const juce::XmlElement& element, CDTextBlock& block)
    {
        block.texts = readTexts (element);
        block.identification = element.getStringAttribute ("identification");
        block.genreText = element.getStringAttribute ("genreText");
        block.characterCode = readCharacterSet (element);

        XmlNumbers numbers (element);
        // Codes beyond the CD-Text tables would reach the disc's CD-Text as they are.
        block.genreCode = (int) numbers.get ("genre", 0, CDItem::lastGenreCode);
        // Genre and language are limited to the table ranges. The characterCode check comes last,
        // so every field is read even when the character set is rejected.
        block.languageCode = (int) numbers.get ("language", 0, CDItem::lastLanguageCode);
        return numbers.allValid() && block.characterCode >= 0;
    }

    // A track's texts of a block the disc does not have are damage.
    bool readTrackBlocks (const juce::XmlElement& element, IndexItem& item) const
    {
        for (const auto* blockElement : element.getChildWithTagNameIterator (trackBlockTag))
        {
            XmlNumbers numbers (*blockElement);
            // The range keeps the number to a block the disc has: with three blocks, only 1 or 2.
            // Block 0's texts are the item's own attributes.
            const auto block = (int) numbers.get ("block", 1, disc.getCDTextBlockCount() - 1);
            if (! numbers.allValid())
                return false;
            CDItem::setTrackTexts (item, block, readTexts (*blockElement));
        }
        return true;
    }

    bool readSources (const juce::XmlElement& root)
    {
        const auto* list = root.getChildByName ("SOURCES");
        if (list == nullptr)
            return false;

        for (const auto* element : list->getChildWithTagNameIterator ("SOURCE"))
        {
            XmlNumbers numbers (*element);
            const auto id = (int) numbers.get ("id", 1, std::numeric_limits<int>::max());
            const auto absolute = element->getStringAttribute ("absolutePath");
            ProjectSource source;
            // Ids need not be consecutive, but a repeated id is damage.
            if (! numbers.allValid() || ! juce::File::isAbsolutePath (absolute) || ! source.facts.readFrom (*element)
                || files.count (id) != 0)
                return false;

            source.file = locate (element->getStringAttribute ("path"), juce::File (absolute));
            // files serves the item lookups by id, while sources hands the same entries back to
            // the caller for ProjectSources::check.
            files[id] = source;
            sources.push_back (source);
        }

        return true;
    }

    // The relative path wins when it leads to a file: a folder moved together with its project.
    juce::File locate (const juce::String& relative, const juce::File& absolute) const
    {
        if (relative.isNotEmpty() && ! juce::File::isAbsolutePath (relative))
            if (const auto file = baseFolder.getChildFile (relative); file.existsAsFile())
                return file;

        return absolute;
    }

    bool readItem (const juce::XmlElement& element, IndexItem& item)
    {
        XmlNumbers numbers (element);
        // Each number is limited to a range. The sourceSamples bound is taken in int64, since
        // maximumFrames * 588 is 15,876,000,000, beyond an int.
        item.trackNumber = (int) numbers.get ("track", 0, 99);
        item.indexNumber = (int) numbers.get ("index", 0, 99);
        item.indexOffset = (int) numbers.get ("indexOffset", 0, maximumFrames);
        item.startTime = CDDuration ((int) numbers.get ("startTime", -maximumFrames, maximumFrames));
        item.duration = CDDuration ((int) numbers.get ("duration", 0, maximumFrames));
        item.extraSamples = (int) numbers.get ("extraSamples", 0, 587);
        item.fileOffset = CDDuration ((int) numbers.get ("fileOffset", 0, maximumFrames));
        // Absent: the item's samples follow from its frames when the disc is laid out.
        item.sourceSamples = element.hasAttribute ("sourceSamples")
                                 ? numbers.get ("sourceSamples", 0, (juce::int64) maximumFrames * 588)
                                 : -1;

        readTexts (element).applyTo (item);
        if (! readTrackBlocks (element, item))
            return false;
        item.isrc = element.getStringAttribute ("isrc");
        item.preEmphasis = numbers.getOptionalFlag ("preEmphasis");
        item.copyPermitted = numbers.getOptionalFlag ("copyPermitted");

        // Cleared first so an item without a source attribute names no file.
        item.folder = item.fileName = {};
        if (element.hasAttribute ("source"))
        {
            // An id that SOURCES does not list is damage.
            const auto source = files.find ((int) numbers.get ("source", 1, std::numeric_limits<int>::max()));
            if (source == files.end())
                return false;

            item.folder = source->second.file.getParentDirectory().getFullPathName();
            item.fileName = source->second.file.getFileName();
            item.rawImage = source->second.facts.rawImage;
        }

        // Checked after every get, so one value out of range anywhere in the item rejects it.
        return numbers.allValid();
    }

    bool readList (const juce::XmlElement& root, const char* tag, juce::Array<IndexItem*>& list)
    {
        const auto* element = root.getChildByName (tag);
        if (element == nullptr)
            return false;

        for (const auto* child : element->getChildWithTagNameIterator ("ITEM"))
        {
            // Each item is read into a local and handed to createItem only once it has passed.
            IndexItem item;
            if (! readItem (*child, item))
                return false;
            list.add (disc.createItem (item));
        }

        return true;
    }

    bool readMarkers (const juce::XmlElement& markers)
    {
        for (const auto& slot : markerSlots)
        {
            // All five marker tags must be present; only their start and duration are read.
            const auto* element = markers.getChildByName (slot.tag);
            if (element == nullptr)
                return false;

            XmlNumbers numbers (*element);
            (disc.*slot.marker)->startTime =
                CDDuration ((int) numbers.get ("startTime", -maximumFrames, maximumFrames));
            (disc.*slot.marker)->duration = CDDuration ((int) numbers.get ("duration", 0, maximumFrames));
            if (! numbers.allValid())
                return false;
        }

        return true;
    }

    // All frames of the disc together, as many as its audio items' samples fill and a frame for
    // each carry besides, lie within maximumFrames, so that numbering the disc stays inside an int.
    bool lengthFits() const
    {
        juce::int64 frames = 0;
        const auto add = [&frames] (const IndexItem& item)
        {
            const auto framesOfSamples =
                item.sourceSamples >= 0 ? item.sourceSamples / CDDuration::samplesPerFrame + 1 : 0;
            // Each item counts its index offset, the larger of its duration and its samples'
            // frames, and one frame more. Example: offset 0, duration 100, and samples filling
            // exactly 100 frames give max(100, 101) + 1 = 102. The sum is an int64, so it cannot
            // overflow before the comparison.
            frames += item.indexOffset + std::max ((juce::int64) item.duration.getTimeInFrames(), framesOfSamples) + 1;
        };

        add (*disc.pregapItem);
        for (const auto* list : { &disc.items, &disc.dataItems })
            for (const auto* item : *list)
                add (*item);
        for (const auto& slot : markerSlots)
            frames += (disc.*slot.marker)->duration.getTimeInFrames();

        // Marker durations are added on top of the items.
        return frames <= maximumFrames;
    }

    // Far beyond any disc, well inside an int.
    static constexpr int maximumFrames = 100 * 60 * 60 * 75;

    // 100 * 60 * 60 * 75 is 27,000,000.
    CDItem& disc;
    juce::File baseFolder;
    std::vector<ProjectSource>& sources;
    std::map<int, ProjectSource> files;
};
} // namespace

//==================================================================================================
std::unique_ptr<juce::XmlElement> ProjectFile::toXml (const CDItem& disc, const ProjectState& state,
                                                      const juce::File& baseFolder)
{
    return Writer (disc, baseFolder).write (state);
}

bool ProjectFile::isLocked (const ProjectState& state)
{
    // Type 2 ("ddp") is locked at every stage; other masters are locked only once a test CD is
    // burned or the master is delivered.
    return state.masterType == 2 || state.stage == ProjectStage::testCdBurned || state.stage == ProjectStage::delivered;
}

juce::MemoryBlock ProjectFile::toBytes (const CDItem& disc, const ProjectState& state, const juce::File& file)
{
    // Relative source paths are taken from the project file's own folder, the same folder read
    // passes to Reader.
    const auto text = toXml (disc, state, file.getParentDirectory())->toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool ProjectFile::save (const juce::File& file, const CDItem& disc, const ProjectState& state)
{
    // An empty problem string means the write succeeded.
    const auto problem = writeFileSafely (file, toBytes (disc, state, file));
    if (problem.isEmpty())
        return true;

    UserInteraction::current().showError ("The project could not be saved as " + file.getFullPathName() + ".\n\n"
                                          + problem + "\n\nA file that was there before is unchanged.");
    return false;
}

std::unique_ptr<juce::XmlElement> ProjectFile::parse (const juce::File& file)
{
    // TAVLOPROJECT > AUDIO > ITEM, with room for what a later version may add.
    constexpr int maximumDepth = 8;

    juce::MemoryBlock bytes;
    // A file that cannot be loaded gives null, like one that fails the plain-form check.
    return file.loadFileAsData (bytes) ? PlainXml::parse (bytes, maximumDepth) : nullptr;
}

bool ProjectFile::read (const juce::File& file, CDItem& scratch, ProjectState& state,
                        std::vector<ProjectSource>& sources)
{
    auto& ui = UserInteraction::current();
    const auto name = file.getFileName();

    if (! file.existsAsFile())
    {
        ui.showError ("The project file " + file.getFullPathName() + " was not found.");
        return false;
    }

    const auto root = parse (file);
    if (root == nullptr || ! root->hasTagName (rootTag))
    {
        // The raw text is searched only to choose the message: a file that mentions the root tag
        // but fails to parse is called damaged, and anything else is called not a project.
        const auto looksLikeOurs = file.loadFileAsString().contains ("<" + rootTag);
        ui.showError (looksLikeOurs ? "The project file " + name + " is damaged and cannot be opened."
                                    : name + " is not a Tavlo project file.");
        return false;
    }

    XmlNumbers numbers (*root);
    const auto version = numbers.get ("formatVersion", 1);
    if (! numbers.allValid())
    {
        ui.showError ("The project file " + name + " is damaged and cannot be opened.");
        return false;
    }

    // Older format numbers are read; only a newer one is refused.
    if (version > formatVersion)
    {
        ui.showError ("The project file " + name + " was saved by a newer version of Tavlo (project format "
                      + juce::String (version) + ") and cannot be opened with this one.");
        return false;
    }

    // Reader adds to both, so they are emptied first.
    scratch.reset();
    sources.clear();
    if (! Reader (scratch, file.getParentDirectory(), sources).read (*root, state))
    {
        ui.showError ("The project file " + name + " is damaged and cannot be opened.");
        return false;
    }

    return true;
}

bool ProjectFile::open (const juce::File& file, CDItem& disc, ProjectState& state)
{
    // Everything is read into locals, and disc and state change only after read and both source
    // checks pass.
    CDItem scratch;
    ProjectState readState;
    std::vector<ProjectSource> sources;
    if (! read (file, scratch, readState, sources) || ! ProjectSources::check (scratch, sources)
        || ! ProjectSources::holdTheirItems (scratch, file.getFileName()))
        return false;

    disc.copyContentsFrom (scratch);
    state = readState;
    return true;
}
