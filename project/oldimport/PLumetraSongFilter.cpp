/*
 * Reads the front matter and audio tables of old songs and arrangements into a project root, and
 * registers the filters that do it. A song import goes from importTo through readSongHeader, whose
 * chunk walk calls back into readChunk, and then to the arrangement slots; an arrangement import
 * skips the song front. Reads move one shared stream forward, so a chunk handler has to leave it
 * behind its chunk even when it has no use for the content. Paths are collected first, because
 * readAudioFiles pairs them by position with its file records to make clips. The segments made
 * there hold references to those clips and are found later by id through findSegment.
 */
#include "project/oldimport/PLumetraSongFilter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/clips/PAudioClip.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"
#include "project/oldimport/PLumetraReader.h"
#include "project/oldimport/PSongActivationHook.h"
#include "score/settings/ScoreConverter.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// macType doubles as the lookup key in fileType, so it has to differ from row to row.
struct KindType {
    const char* description;
    const char* macType;
    const char* extension;
    const char* mime;
};

// The rows follow the order of the Kind enum: song, arrangement, part. fileType picks row 2 for
// any kind that is neither of the first two.
constexpr KindType kKindTypes[] = {
    {"Lumetra Song", "blSG", "all", "application/x-vnd.Brevant-Lumetra-Song"},
    {"Lumetra ARR", "blAR", "arr", "application/x-vnd.Brevant-Lumetra-Arrangement"},
    {"Lumetra Part", "blPR", "prt", "application/x-vnd.Brevant-Lumetra-PArt"},
};

// The frame domain of the song setup's rate code.
int32_t frameDomain(int8_t code)
{
    // Code 1 and unknown codes fall to 25 fps, so a damaged setup still gives a usable domain.
    // Code 3, for example, selects kDomain30dfps.
    switch (code) {
    case 0:
        return kDomain24fps;
    case 2:
        return kDomain30fps;
    case 3:
        return kDomain30dfps;
    default:
        return kDomain25fps;
    }
}

// The text of a path record: up to its first zero byte, the old folder separator 0x11 as "/".
std::string pathText(const uint8_t* bytes, int32_t length)
{
    // The length bounds the loop as well as the zero byte, so a text without a terminator is read
    // to its end and no further. The bytes "A", 17, "B", 0 give "A/B".
    std::string text;
    for (int32_t i = 0; i < length && bytes[i]; ++i)
        text += bytes[i] == 17 ? '/' : char(bytes[i]);
    return text;
}

} // namespace

// --- PLumetraAudioSegment ----------------------------------------------------------------

PLumetraAudioSegment::PLumetraAudioSegment(PAudioClip* clip) : clip_(clip)
{
    // The default constructor and a null argument both leave a segment without a clip, so
    // references are taken and dropped only when there is one.
    if (clip_)
        clip_->retain();
}

PLumetraAudioSegment::PLumetraAudioSegment(const PLumetraAudioSegment& other) : CmObject(other)
{
    // The copy takes a reference of its own; with a shared one, the two destructors would release
    // the clip twice.
    clip_ = other.clip_;
    if (clip_)
        clip_->retain();
    value1_ = other.value1_;
    value2_ = other.value2_;
    flags_ = other.flags_;
    value3_ = other.value3_;
    value4_ = other.value4_;
    value5_ = other.value5_;
    value6_ = other.value6_;
    value7_ = other.value7_;
    value8_ = other.value8_;
    value9_ = other.value9_;
    std::memcpy(name_, other.name_, sizeof name_);
    value10_ = other.value10_;
    value11_ = other.value11_;
}

PLumetraAudioSegment::~PLumetraAudioSegment()
{
    if (clip_)
        clip_->release();
}

// Takes the fields from fixed big-endian offsets; bytes 0 to 7 and 48 to 55 are not kept. The last
// field ends at 60 + 4 = 64, which is kRecordFields, so the caller's buffer must hold at least
// that much.
void PLumetraAudioSegment::readRecord(const uint8_t* record)
{
    value1_ = readBE32(record + 8);
    value2_ = int8_t(record[16]);
    flags_ = record[17];
    value3_ = readBE16(record + 18);
    value4_ = readBE16(record + 20);
    value5_ = readBE32(record + 22);
    value6_ = readBE32(record + 26);
    value7_ = readBE32(record + 30);
    value8_ = readBE16(record + 34);
    value9_ = int8_t(record[36]);
    // The record gives the name 11 bytes and need not end it with a zero; the twelfth byte of
    // name_ is set so that getName always returns a terminated string.
    std::memcpy(name_, record + 37, 11);
    name_[11] = 0;
    value10_ = readBE32(record + 56);
    value11_ = readBE32(record + 60);
}

// --- The filter ---------------------------------------------------------------------------

PLumetraSongFilter::PLumetraSongFilter(int32_t kind) : PLumetraFileFilter(fileType(kind), "MRoot"), kind_(kind) {}

// Copies the plain results by value. Pointers to the root and its tracks are shared, as the filter
// does not own them.
PLumetraSongFilter::PLumetraSongFilter(const PLumetraSongFilter& other)
    : PLumetraFileFilter(other), kind_(other.kind_), root_(other.root_), songVersion_(other.songVersion_),
      tpq_(other.tpq_), paths_(other.paths_), activationSetup_(other.activationSetup_),
      portNames_(other.portNames_), trackTable_(other.trackTable_), audioTracks_(other.audioTracks_),
      slotStats_(other.slotStats_), rangeMarkers_(other.rangeMarkers_)
{
    // Segments are owned and deleted by clearImportState, so the copy needs its own objects;
    // copying the pointers would delete them twice.
    for (PLumetraAudioSegment* segment : other.segments_)
        segments_.push_back(new PLumetraAudioSegment(*segment));
}

PLumetraSongFilter::~PLumetraSongFilter() { clearImportState(); }

// Runs before an import and on destruction, not after an import, so the getters can still report
// the last result. Only the segments are deleted; the track pointers are merely forgotten, since
// the project holds the tracks.
void PLumetraSongFilter::clearImportState()
{
    for (PLumetraAudioSegment* segment : segments_)
        delete segment;
    segments_.clear();
    paths_.clear();
    pending_.clear();
    automation_.clear();
    trackTable_.clear();
    audioTracks_.fill(nullptr);
    anyChannelTracks_.clear();
    rangeMarkers_ = 0;
}

const FFileType* PLumetraSongFilter::fileType(int32_t kind)
{
    const KindType& entry = kKindTypes[kind == kSong ? 0 : kind == kArrangement ? 1 : 2];
    const FFileType type(entry.description, entry.macType, entry.extension, entry.extension, entry.mime);
    // A type registered under the same macType is reused only if it is equal in full; otherwise
    // this filter's own type is registered. Repeated calls therefore do not pile up equal types.
    if (const FFileType* known = FFileType::findType(entry.macType); known && known->isEqual(&type))
        return known;
    return FFileType::registerType(type);
}

bool PLumetraSongFilter::write(CmObject* target) { return target && target->isA("MRoot"); }

// Returns true only when the song front and a slot, or the single arrangement, were read. A result
// of 0 (no tracks) counts as failure just as -1 does.
bool PLumetraSongFilter::importTo(CmObject* target)
{
    if (!target || !target->isA("MRoot") || !getStream())
        return false;
    clearImportState();
    songVersion_ = 0;
    root_ = static_cast<MRoot*>(target);
    FStream* stream = getStream();
    stream->byteOrder = 1;

    dialogs::ProgressBackend& progress = beginImportProgress(*this, "Import Lumetra Song", "Song Header");

    // clearImportState leaves these two alone, so they are reset here; otherwise a second import
    // through the same filter would pass on the device setup of the song before.
    deviceChunk_ = false;
    activationSetup_.clear();
    // The score editor, when present, turns the tracks' notation settings into staves.
    const std::unique_ptr<ScoreConverter> score(scoreConverterFactory ? scoreConverterFactory() : nullptr);
    // score_ only borrows the converter, which the local unique_ptr deletes when this method
    // returns. It is set back to null below so that it does not outlive the converter.
    score_ = score.get();
    bool ok;
    if (kind_ == kArrangement)
        ok = readArrangement(0, 1) > 0; // a refused arrangement is no import
    else
        ok = readSongHeader() && readArrangementSlots() > 0;
    // The song's setup, and the outputs its tracks name, wait for the project's first
    // activation.
    if (ok && kind_ == kSong && deviceChunk_)
        root_->addActivationHook(new PSongActivationHook(activationSetup_, trackTable_));
    else if (ok)
        root_->addActivationHook(new PSongActivationHook(trackTable_));

    score_ = nullptr;
    // These steps run after a failure too, because whatever was built before the break stays in
    // the project and needs its track list and length brought up to date.
    root_->updateTracks();
    root_->fitLength();
    setProgress(nullptr);
    progress.end();
    return ok;
}

// Each part is read or skipped in file order, as the position of the next follows from the size of
// the last. The first 8 bytes are checked alone, so a file whose first word is above kMaxFirstWord
// is turned down before the rest of the header is read.
bool PLumetraSongFilter::readSongHeader()
{
    showPosition();
    uint8_t header[80];
    if (!readBytes(header, 8))
        return false;
    if (readBE32(header) > kMaxFirstWord)
        return false;
    if (!readBytes(header + 8, 72))
        return false;
    // The version is stored before it is checked, because isTooNew reads it after the refusal.
    // Version 15 is still read; version 16 shows the alert.
    songVersion_ = int8_t(header[74]);
    if (songVersion_ > kMaxSongVersion) {
        showRefusal(kUnsupportedVersion);
        return false;
    }

    uint8_t setup[36];
    if (!readBytes(setup, sizeof setup))
        return false;
    const int8_t code = int8_t(setup[31]);
    const int32_t offset = readBE32(setup + 32);
    // The start time needs a document with a setup around the root. Without one the value is
    // dropped and the import goes on.
    if (auto* document = root_ ? dynamic_cast<PArrangement*>(root_->getOwner()) : nullptr)
        if (PArrangeSetup* arrangeSetup = document->getSetup())
            arrangeSetup->start.setTime(TTime(frameDomain(code), double(root_->getSampleRate()), double(offset)));
    if (!skip(94))
        return false;

    // Records are 12 bytes each and end with the "Instr End" record, whose comparison over 10
    // bytes includes the terminating zero. The end record counts towards the limit, so 256 others
    // fit before it; without an end record the loop stops after 257 * 12 = 3084 bytes.
    for (int32_t i = 0; i < kMaxInstruments; ++i) {
        uint8_t record[12];
        if (!readBytes(record, sizeof record))
            return false;
        if (std::memcmp(record, "Instr End", 10) == 0)
            break;
    }

    // The result is held back rather than returned at once, so that the mixer filter is detached
    // from the stream on failure as well.
    const bool chunksRead = readChunks();
    // The mixer-map filter's tree belongs to this stream: a walk that failed before the end
    // marker leaves no half-read maps for the next song.
    if (UFileFilter* mixer = UConverter::getConverter().findFileFilterForClass("PMidiDeviceManager");
        mixer && mixer->getStream() == getStream())
        mixer->setStream(nullptr);
    if (!chunksRead)
        return false;

    // The trailer: 324 + 2 + 44 + 1056 bytes, then a chunk or 48 bytes by the value read.
    uint8_t value[2];
    if (!skip(324) || !readBytes(value, 2) || !skip(44 + 1056))
        return false;
    // A value of 265 leads to the 48 bytes, 266 to a chunk. The chunk's 10-byte head has its count
    // at 4 and its size at 6; a count of 3 and a size of 100 skip 300 bytes. The product is taken
    // in 64 bits so that it cannot overflow.
    if (readBE16(value) > 265) {
        uint8_t chunk[10];
        if (!readBytes(chunk, sizeof chunk))
            return false;
        const int16_t count = readBE16(chunk + 4);
        const int32_t size = readBE32(chunk + 6);
        if (count > 0 && (size < 0 || !skip(int64_t(count) * size)))
            return false;
        return true;
    }
    return skip(48);
}

// Returns the pool as the root's attributes hold it, adding an empty one at first use. The result
// is null without a root, which callers have to expect.
PDrumMapPool* PLumetraSongFilter::drumMapPool() const
{
    if (!root_)
        return nullptr;
    FAttributeList& attributes = root_->getAttributes();
    if (auto* pool = dynamic_cast<PDrumMapPool*>(attributes.getObject(PDrumMapLookup::kPoolKey)))
        return pool;
    attributes.setObject(PDrumMapLookup::kPoolKey, new PDrumMapPool(false), 1);
    return dynamic_cast<PDrumMapPool*>(attributes.getObject(PDrumMapLookup::kPoolKey));
}

// The length is checked against the rest of the stream before the buffer is sized, so a damaged
// size cannot ask for a huge allocation. Bytes beyond the limit are skipped, leaving the stream
// behind the chunk: 100 bytes with a limit of 40 keep 40 and skip 60.
bool PLumetraSongFilter::copyChunk(std::vector<uint8_t>& into, int64_t bytes, int64_t limit)
{
    if (bytes < 0 || bytes > remaining())
        return false;
    const int64_t kept = std::min(bytes, limit);
    into.resize(size_t(kept));
    if (kept > 0 && !readBytes(into.data(), kept))
        return false;
    return skip(bytes - kept);
}

// Called with the stream just behind the chunk's head. Unknown ids go to the mixer filter, whose
// answer is returned as it is.
bool PLumetraSongFilter::readChunk(uint32_t id, int32_t version, int16_t count, int32_t size)
{
    if (id == chunkId("D100") || id == chunkId("D400")) {
        // The song's drum maps go into the project's pool, where its drum tracks find them
        // by their slot numbers once the project is active.
        if (count > 0 && size < 0)
            return false;
        FStream* stream = getStream();
        // The end is worked out before the stream moves, since it is the way back if the maps
        // cannot be read. At position 1000, a count of 2 and a size of 500 give 2000. The step
        // back of 10 bytes then lets the drum map reader start at the chunk's head.
        const int64_t end = stream ? stream->tell() + (count > 0 ? int64_t(count) * size : 0) : -1;
        if (!stream || end > stream->tell() + remaining() || stream->seek(-10, kSeekFromCurrent) < 0)
            return false;
        PDrumMapPool* pool = drumMapPool();
        // The callback is handed a map it must account for: without a pool to take it, the map has
        // to be released here or it would leak.
        const bool read = importSongDrumMaps(*stream, songVersion_ >= 3, drumMapTable_, [pool](PDrumMap* map) {
            if (pool)
                pool->addMap(map);
            else
                map->release();
        }) != nullptr;
        // A damaged chunk is stepped over as any other.
        if (!read)
            return stream->seek(end, kSeekFromStart) == end;
        return true;
    }
    // The section finds its own end by its tags, so size and count are not used. If it yields
    // nothing, only versions below 2 still pass as handled.
    if (id == chunkId("A100")) {
        if (readAudioSection())
            return true;
        return version < 2;
    }
    if (id == chunkId("B100")) {
        readAudioPaths(size);
        return true;
    }
    if (id == chunkId("XZ00")) {
        readPortNames(version, size);
        return true;
    }
    if (id == chunkId("FI00") || id == 0x02003030u || id == 0x56670000u)
        return size <= 0 || skip(size);
    if (id == chunkId("FX00"))
        return size <= 0 || readEffectBlock(size);
    // The flag is set even for an empty chunk, so importTo still chooses the activation hook that
    // takes a setup.
    if (id == 0x04003030u) {
        deviceChunk_ = true;
        return size <= 0 || copyChunk(activationSetup_, size, size);
    }
    // Mixer maps go to the device manager's filter; until there is one they are skipped.
    UFileFilter* mixer = UConverter::getConverter().findFileFilterForClass("PMidiDeviceManager");
    auto* forward = dynamic_cast<PLumetraFileFilter*>(mixer);
    if (!forward)
        return false;
    // The progress display is lent for this one call, but the stream stays set so that the mixer
    // filter can go on across chunks. readSongHeader takes it away after the walk.
    forward->setProgress(getProgress());
    forward->setStream(getStream());
    const bool handled = forward->readChunk(id, version, count, size);
    forward->setProgress(nullptr);
    return handled;
}

bool PLumetraSongFilter::endOfChunks()
{
    UFileFilter* mixer = UConverter::getConverter().findFileFilterForClass("PMidiDeviceManager");
    if (auto* forward = dynamic_cast<PLumetraFileFilter*>(mixer))
        forward->endOfChunks();
    return true;
}

void PLumetraSongFilter::readPortNames(int32_t version, int32_t size)
{
    if (size <= 0)
        return;
    // The chunk is consumed before the version is looked at, so the stream ends up behind it even
    // when its names are not used.
    std::vector<uint8_t> bytes;
    if (!copyChunk(bytes, size, size))
        return;
    if (version < 5)
        return;
    size_t at = version > 2 ? 256 : 0;
    for (int32_t i = 0; i < kPortNames; ++i) {
        if (at + 2 > bytes.size())
            return;
        // An entry is a length byte, one byte that is passed over, and the text. A length of 5 at
        // byte 256 puts the text at 258 to 262 and the next entry at 263. A negative length has no
        // text and leaves that port's name as it was.
        const auto length = int8_t(bytes[at]);
        at += 2;
        if (length < 0)
            continue;
        if (at + size_t(length) > bytes.size())
            return;
        portNames_[size_t(i)].assign(reinterpret_cast<const char*>(bytes.data() + at), size_t(length));
        at += size_t(length);
    }
}

// Keeps nothing; it walks the block to leave the stream at its end. Contents that do not add up
// are skipped as a whole, and past the head only a failing read or skip returns false.
bool PLumetraSongFilter::readEffectBlock(int32_t size)
{
    uint8_t head[16];
    if (size < 16 || !readBytes(head, sizeof head))
        return skip(size) || true;
    const int32_t version = readBE32(head + 4);
    const int32_t count = readBE32(head + 8);
    const bool accepted = readBE32(head) == int32_t(chunkId("EfMg")) && version >= 1 &&
                          ((version == 1 && count == 4) || (version == 2 && count == 8) || (version > 2 && count >= 8));
    if (!accepted)
        return skip(size - 16);
    // The records and their data blocks, all within the chunk.
    int64_t left = int64_t(size) - 16;
    if (int64_t(count) * 44 > left)
        return skip(left);
    std::vector<int32_t> lengths;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[44];
        if (!readBytes(record, sizeof record))
            return false;
        lengths.push_back(readBE32(record));
        left -= 44;
    }
    for (int32_t length : lengths) {
        if (length < 0 || length > left)
            return skip(left);
        if (!skip(length))
            return false;
        left -= length;
    }
    return skip(left);
}

// --- Audio files and segments -------------------------------------------------------------

PAudioClip* PLumetraSongFilter::addClip(const std::string& path, bool placeholder)
{
    PAudioClip* clip;
    if (placeholder) {
        // A name the song gave for a file it did not know: missing media, never a file that
        // happens to carry that name.
        clip = new PAudioClip();
        clip->setName(path.c_str());
        // Counted in samples like a clip over a file that is missing.
        clip->MDataNode::setDomain(TTimeDomain(kDomainSamples, 44100.0));
    } else {
        auto* native = new FNPath(path.c_str(), kPathFile);
        clip = new PAudioClip(native);
        native->release();
    }
    if (PPool* pool = root_ ? root_->getPool() : nullptr)
        pool->addMedia(clip);
    return clip;
}

void PLumetraSongFilter::readAudioPaths(int32_t size)
{
    // Twelve bytes hold one record head and no text. Such a chunk adds no path, where the loop
    // below would enter "Unknown" for a length of zero.
    if (size == 12) {
        skip(12);
        return;
    }
    if (size <= 0)
        return;
    if (getProgress())
        getProgress()->setText(tr("Audio Files"));
    int64_t left = std::min<int64_t>(size, remaining());
    // Each record is a 12-byte head with the text length at 8, then the text. Anything shorter
    // than a head at the end is skipped.
    while (left >= 12) {
        showPosition();
        uint8_t head[12];
        if (!readBytes(head, sizeof head))
            return;
        const int32_t length = readBE32(head + 8);
        left -= 12;
        if (length <= 0) {
            // The entry keeps its place, because readAudioFiles matches paths to files by index;
            // leaving it out would give each later file the path of its neighbour. The same word
            // tells it to make a placeholder clip.
            paths_.emplace_back("Unknown");
            continue;
        }
        if (length > left) {
            skip(left);
            return;
        }
        std::vector<uint8_t> text(static_cast<size_t>(length));
        if (!readBytes(text.data(), length))
            return;
        paths_.push_back(pathText(text.data(), length));
        left -= length;
    }
    skip(left);
}

namespace {

// The 16 bytes before each block of the audio section, in file order. For plain blocks, count
// times size is the length of what follows.
struct BlockHeader {
    int32_t tag = 0;
    int32_t kind = 0;
    int32_t count = 0;
    int32_t size = 0;
};

} // namespace

// Expects an "ASET" block, then "NOIS" blocks up to "AEND". A tag that does not belong is put back
// by seeking to its start, so that the next reader finds it.
bool PLumetraSongFilter::readAudioSection()
{
    FStream* stream = getStream();
    auto readHeader = [&](BlockHeader& header) {
        uint8_t bytes[16];
        if (!readBytes(bytes, sizeof bytes))
            return false;
        header = {readBE32(bytes), readBE32(bytes + 4), readBE32(bytes + 8), readBE32(bytes + 12)};
        return true;
    };
    auto skipBlock = [&](const BlockHeader& header) {
        if (header.count <= 0)
            return true;
        return header.size >= 0 && skip(int64_t(header.count) * header.size);
    };
    int64_t start = stream->tell();
    BlockHeader header;
    if (!readHeader(header) || header.tag != int32_t(chunkId("ASET"))) {
        stream->seek(start, kSeekFromStart);
        return false;
    }
    if (!skipBlock(header))
        return false;
    int32_t counted = 0;
    for (;;) {
        start = stream->tell();
        if (!readHeader(header))
            break;
        if (header.tag == int32_t(chunkId("AEND"))) {
            // The end tag counts like a block, so a section with no audio in it still succeeds.
            ++counted;
            break;
        }
        if (header.tag != int32_t(chunkId("NOIS"))) {
            stream->seek(start, kSeekFromStart);
            break;
        }
        readAudioFiles();
        BlockHeader records;
        // The "AREC" block is optional, so its header is only tried: if another tag is there, the
        // stream returns to it. Its records are taken as 36 bytes each, whatever size the header
        // gives.
        int64_t at = stream->tell();
        if (readHeader(records) && records.tag == int32_t(chunkId("AREC"))) {
            if (records.count > 0 && !skip(int64_t(records.count) * 36))
                break;
        } else {
            stream->seek(at, kSeekFromStart);
        }
        if (header.kind != int32_t(chunkId("A100"))) {
            BlockHeader device;
            at = stream->tell();
            if (readHeader(device) && device.tag == int32_t(chunkId("ADEV"))) {
                if (!skipBlock(device))
                    break;
            } else {
                stream->seek(at, kSeekFromStart);
            }
        }
        ++counted;
    }
    // One finished block is enough: a section that breaks off later keeps the clips and segments
    // already read.
    return counted > 0;
}

void PLumetraSongFilter::readAudioFiles()
{
    uint8_t head[16];
    if (!readBytes(head, sizeof head))
        return;
    const int16_t files = readBE16(head + 2);
    const int32_t fileLength = readBE32(head + 4);
    const int32_t segmentLength = readBE32(head + 12);
    // A file record holds at least its segment count, a segment record its fields up to
    // 64: shorter ones cannot be what they claim, and would let a count run on without
    // reading anything.
    if (fileLength < 4 || segmentLength < PLumetraAudioSegment::kRecordFields)
        return;
    // Nor can a record be longer than what the stream still holds: its buffer is not made.
    if (int64_t(fileLength) > remaining() || int64_t(segmentLength) > remaining())
        return;
    // Both buffers are reused, and cleared before each read so that nothing of the record before
    // shows through.
    std::vector<uint8_t> file(size_t(std::max(fileLength, 51)), 0);
    std::vector<uint8_t> segment(size_t(std::max(segmentLength, PLumetraAudioSegment::kRecordFields)), 0);
    for (int32_t i = 0; i < files; ++i) {
        showPosition();
        std::fill(file.begin(), file.end(), 0);
        if (!readBytes(file.data(), fileLength))
            return;
        const int32_t segments = readBE32(file.data());
        // Tested in 64 bits before a clip is made, so a file with an impossible segment count adds
        // nothing to the pool.
        if (segments < 0 || int64_t(segments) * segmentLength > remaining())
            return; // more segments than the stream holds
        std::string name;
        if (fileLength > 50)
            for (size_t at = 50; at < size_t(fileLength) && file[at]; ++at)
                name += char(file[at]);
        PAudioClip* clip;
        // The path list comes first, then the name inside the record from byte 50 on, then a
        // placeholder. Songs without a path chunk thus still get clips from the record names.
        if (size_t(i) < paths_.size())
            clip = addClip(paths_[size_t(i)], paths_[size_t(i)] == "Unknown");
        else if (!name.empty())
            clip = addClip(name, false);
        else
            clip = addClip("Unknown file", true);
        for (int32_t s = 0; s < segments; ++s) {
            std::fill(segment.begin(), segment.end(), 0);
            if (!readBytes(segment.data(), segmentLength)) {
                clip->release();
                return;
            }
            auto* entry = new PLumetraAudioSegment(clip);
            entry->readRecord(segment.data());
            segments_.push_back(entry);
            // This flag announces a count and that many groups of 24 * 8 = 192 bytes behind the
            // record; 3 groups are 576 bytes. They must be stepped over, or the next segment would
            // be read from the middle of them. Each early return has to release the local clip
            // reference.
            if (entry->getFlags() & 0x04) {
                uint8_t count[2];
                if (!readBytes(count, 2)) {
                    clip->release();
                    return;
                }
                const int16_t groups = readBE16(count);
                if (groups > 0 && !skip(int64_t(groups) * 24 * 8)) {
                    clip->release();
                    return;
                }
            }
        }
        clip->release(); // the pool and the segments hold it
    }
}

// Reads an optional path list and then one audio block. The paths have to come first, so that the
// files in the block find them.
void PLumetraSongFilter::readEmbeddedAudio()
{
    uint8_t word[4];
    if (!readBytes(word, 4))
        return;
    int32_t tag = readBE32(word);
    if (tag == int32_t(chunkId("B100"))) {
        uint8_t head[6];
        if (!readBytes(head, sizeof head))
            return;
        const int16_t count = readBE16(head);
        const int32_t size = readBE32(head + 2);
        if (count != 0 && size != 0)
            readAudioPaths(size);
        if (!readBytes(word, 4))
            return;
        tag = readBE32(word);
    }
    // These 12 bytes complete the block's head after its tag, so they are read before the tag is
    // judged; readAudioFiles expects to start right behind them.
    uint8_t values[12];
    if (!readBytes(values, sizeof values))
        return;
    if (tag == int32_t(chunkId("blPL")))
        readAudioFiles();
}

// With duplicate ids the first segment read wins. Ids are signed 16-bit values, so an id must be
// passed with its sign: 40000 is stored as -25536 and would not be found as 40000.
PLumetraAudioSegment* PLumetraSongFilter::findSegment(int32_t id) const
{
    for (PLumetraAudioSegment* segment : segments_)
        if (segment->getId() == id)
            return segment;
    return nullptr;
}

void registerOldImportClasses()
{
    // The file filter base is registered before the song filter, which names it as its parent, and
    // has no factory, so it cannot be created by name.
    registerClass<PLumetraFileFilter>(UFileFilter::classRecord(), nullptr);
    registerClass<PLumetraAudioSegment>(CmObject::classRecord(), &createDefaultInstance<PLumetraAudioSegment>);
    registerClass<PLumetraSongFilter>(PLumetraFileFilter::classRecord(), &createDefaultInstance<PLumetraSongFilter>);
    // The song and arrangement filters through which such files open as projects.
    UConverter& converter = UConverter::getConverter();
    // Only songs and arrangements are added here, not the part kind. The check before adding keeps
    // a second call from putting another filter beside the first.
    for (int32_t kind : {int32_t(PLumetraSongFilter::kSong), int32_t(PLumetraSongFilter::kArrangement)}) {
        const FFileType* type = PLumetraSongFilter::fileType(kind);
        UFileFilter* known = converter.findFileFilterForClass("MRoot", type);
        if (!known || !known->isA("PLumetraSongFilter"))
            converter.addFileFilter(new PLumetraSongFilter(kind));
    }
}

} // namespace lumetra
