/*
 * Reads, creates and patches the chunk headers of AIFF and AIFC files on behalf of an AudioFile.
 * readHeader walks the chunks and leaves format, data position, loops and REX slices on the
 * AudioFile; writeHeader turns that same state into a complete header with an empty sound chunk,
 * and updateHeader patches sizes, format and loops in place. Both walks end once COMM and SSND
 * have been met, so markers and loops count only if they stand before the later of the two, as in
 * the layout writeHeader produces. REX previews go to an inner REX2FileHandler, which hasRexData
 * has to open first.
 */
#include "audio/files/formats/AIFFFileHandler.h"

#include "audio/files/formats/AiffRexData.h"
#include "audio/files/formats/REX2FileHandler.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/formats/ChunkWalker.h"
#include "audio/files/formats/ExtendedFloat.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr uint32_t kForm = fourCC("FORM");
constexpr uint32_t kAiff = fourCC("AIFF");
constexpr uint32_t kAifc = fourCC("AIFC");
constexpr uint32_t kComm = fourCC("COMM");
constexpr uint32_t kSsnd = fourCC("SSND");
constexpr uint32_t kMark = fourCC("MARK");
constexpr uint32_t kInst = fourCC("INST");
constexpr uint32_t kAppl = fourCC("APPL");
constexpr uint32_t kAnno = fourCC("ANNO");
constexpr uint32_t kNone = fourCC("NONE");
constexpr uint32_t kSowt = fourCC("sowt");
// Both spellings are read as 32-bit float. writeHeader uses only the lower-case one, and
// updateHeader leaves the compression field of an "FL32" file as it is.
constexpr uint32_t kFl32 = fourCC("fl32");
constexpr uint32_t kFL32 = fourCC("FL32");
constexpr uint32_t kRex = fourCC("REX ");
constexpr uint32_t kFloatMarker = fourCC("LZov");
constexpr uint32_t kFloatMarkerAlt = fourCC("Lzov");
constexpr uint32_t kRexMarker = 0xD1D1D1DA;
constexpr int32_t kRexVersion = 999;
// Bytes of a REX body before its slices, signature included: 4 signature, 4 marker, 2 version, 4
// skipped, 2 count, 4 tempo, 4 ticks and 996 filler. Each slice adds 12, so two slices need 1044.
constexpr int32_t kRexFixedBody = 1020;
constexpr int32_t kMaxChannels = 256;

const char* const kRexName = "RexAttribute";
const char* const kFloatName = "32-bit Floating Point";
const char* const kNoneName = "not compressed";

// Built on first use and never deleted, so references and pointers handed out stay valid. It is
// not const because startUp still sets the translated description.
FFileType& aiffType()
{
    static auto* type = new FFileType("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff");
    return *type;
}
FFileType& aifcType()
{
    static auto* type = new FFileType("AIFC File", "AIFC", "aif", "aifc", "audio/x-aifc", nullptr);
    return *type;
}
FFileType& rexType()
{
    static auto* type = new FFileType("REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr);
    return *type;
}

// Puts the bytes together by hand, first byte highest, so an id reads the same whatever
// stream.byteOrder says: "FORM" gives 0x464F524D.
bool readId(FStream& stream, uint32_t& id)
{
    uint8_t b[4];
    if (stream.read(b, 4) != 4)
        return false;
    id = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool writeId(FStream& stream, uint32_t id)
{
    const uint8_t b[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    return stream.write(b, 4) == 4;
}

bool skip(FStream& stream, int64_t count) { return stream.seek(count, kSeekFromCurrent) >= 0; }

// Returns a borrowed pointer, or null when the attribute is absent or holds an object of another
// class; the isA check is what permits the static_cast.
AiffRexData* rexOf(AudioFile& file)
{
    AudioAttribute* attribute = AudioAttribute::findIn(file.getAttributeList(), kRexName);
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    return object && object->isA("AiffRexData") ? static_cast<AiffRexData*>(object) : nullptr;
}

// The marker positions a header of the file carries: markers 2j+1 and 2j+2 hold loop
// j; markers beyond the loops repeat the last loop (0 without loops).
std::vector<int64_t> markerPositions(AudioFile& file, int32_t markers)
{
    // With points 100, 200, 300, 400 and six markers the result is 100, 200, 300, 400, 300, 400: k
    // = 4 would be pair 2 and is held at pair 1. A single point left over at the end is ignored.
    const std::vector<int64_t>& points = file.getLoopPoints();
    std::vector<int64_t> positions(size_t(markers), 0);
    const size_t pairs = points.size() / 2;
    for (size_t k = 0; k < positions.size(); ++k) {
        if (pairs == 0)
            break;
        const size_t pair = std::min(k / 2, pairs - 1);
        positions[k] = points[pair * 2 + k % 2];
    }
    return positions;
}

// At least four markers, because the instrument chunk refers to ids 1 to 4, and an even number,
// because two make a loop: 0 points give 4, 7 points give 6. The cap of 0x7FFE keeps the highest
// id inside a positive int16_t.
int32_t markerCount(AudioFile& file)
{
    return std::max<int32_t>(4, int32_t(std::min<size_t>(file.getLoopPoints().size(), 0x7FFE)) / 2 * 2);
}

// Writes two loops as mode, begin marker, end marker. The ids 1 to 4 rely on the markers being
// numbered from 1 in loop order. With a single loop, markers 3 and 4 repeat it, and resolveLoops
// recognises that as a mirrored loop. Without loops the ids are 0, which readHeader does not
// accept.
bool writeInstLoops(FStream& stream, bool withLoops)
{
    const int16_t mode = withLoops ? 1 : 0;
    return stream.writeInt16(mode) && stream.writeInt16(withLoops ? 1 : 0) && stream.writeInt16(withLoops ? 2 : 0) &&
           stream.writeInt16(mode) && stream.writeInt16(withLoops ? 3 : 0) && stream.writeInt16(withLoops ? 4 : 0);
}

// A marker as stored in the file. readMarkers keeps only ids above 0, so a loop id of 0 can never
// match one.
struct Marker {
    int16_t id;
    int64_t position;
};

// Reads the markers of a "MARK" body; those past the chunk's end are not read.
void readMarkers(FStream& stream, const ChunkWalker::Chunk& chunk, std::vector<Marker>& markers)
{
    uint16_t count = 0;
    if (chunk.available < 2 || !stream.readUInt16(count))
        return;
    // Body bytes consumed so far, starting behind the count. A marker takes 2 for the id, 4 for
    // the position and 1 for the name length, then the name: with 4 letters and a pad byte that
    // makes 12. Checking against this total stops a count that is too large from reading into the
    // next chunk.
    int64_t used = 2;
    for (uint16_t i = 0; i < count; ++i) {
        int16_t id = 0;
        uint32_t position = 0;
        uint8_t nameLength = 0;
        if (used + 7 > chunk.available || !stream.readInt16(id) || !stream.readUInt32(position) ||
            stream.read(&nameLength, 1) != 1)
            return;
        // Count byte and name together have an even length.
        const int64_t name = nameLength + ((nameLength + 1) & 1);
        used += 7 + name;
        if (used > chunk.available || !skip(stream, name))
            return;
        if (id > 0)
            markers.push_back({id, int64_t(position)});
    }
}

// Expects the stream just behind the signature, while chunk.available still counts it. The answer
// is true in every case: a malformed body only leaves the file without the attribute, and the
// header stays readable.
bool readRex(FStream& stream, const ChunkWalker::Chunk& chunk, AudioFile& file)
{
    uint32_t marker = 0;
    uint16_t version = 0, count = 0;
    if (!stream.readUInt32(marker) || !stream.readUInt16(version))
        return true;
    if (marker != kRexMarker || !skip(stream, 4) || !stream.readUInt16(count) || count == 0)
        return true;
    // The slices must lie inside the chunk.
    if (int64_t(kRexFixedBody) + 12 * int64_t(count) > chunk.available)
        return true;
    int32_t tempo = 0;
    if (!stream.readInt32(tempo))
        return true;
    // Held by this function until setObjectAttribute; each failure before that has to release it.
    auto* rex = new AiffRexData(count);
    rex->tempo = tempo / 1000.0;
    // Only this version carries its own ticks. Both branches move on by 1000 bytes, 4 + 996 or
    // 1000 at once, so the slices are read from the same place.
    if (version == kRexVersion) {
        int32_t ticks = 0;
        if (!stream.readInt32(ticks) || !skip(stream, 996)) {
            rex->release();
            return true;
        }
        rex->ticksPerQuarter = ticks;
    } else {
        rex->ticksPerQuarter = 960;
        if (!skip(stream, 1000)) {
            rex->release();
            return true;
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t start = 0, length = 0;
        int32_t position = 0;
        // A slice that cannot be read ends the list; those before it are still attached to the
        // file.
        if (!stream.readUInt32(start) || !stream.readUInt32(length) || !stream.readInt32(position))
            break;
        rex->addSlice({start, length, double(position)});
    }
    file.setObjectAttribute(kRexName, rex);
    return true;
}

// Turns the markers and instrument loops into the file's loops.
void resolveLoops(AudioFile& file, const std::vector<Marker>& markers, const int16_t loopIds[4])
{
    // Loops come from one of two sources. If the instrument chunk names no complete pair, an even
    // number of markers is paired in file order: 10, 20, 30, 40 gives 10-20 and 30-40. Otherwise
    // only the named markers count, and a release loop without a resolved sustain loop yields
    // nothing.
    std::vector<int64_t> points;
    int16_t maxLoops = 0;
    const bool sustain = loopIds[0] > 0 && loopIds[1] > 0;
    const bool release = loopIds[2] > 0 && loopIds[3] > 0;
    if (!sustain && !release) {
        if (markers.size() >= 2 && markers.size() % 2 == 0) {
            for (size_t i = 0; i < markers.size(); i += 2) {
                points.push_back(markers[i].position);
                points.push_back(markers[i + 1].position);
            }
            maxLoops = int16_t(std::min<size_t>(markers.size() / 2, INT16_MAX));
        }
    } else {
        // -1 means not found. Once set, an entry is kept, so of two markers with the same id the
        // first one wins.
        int64_t found[4] = {-1, -1, -1, -1};
        for (const Marker& marker : markers)
            for (int k = 0; k < 4; ++k)
                if (marker.id == loopIds[k] && found[k] < 0)
                    found[k] = marker.position;
        if (found[0] >= 0 && found[1] >= 0) {
            points = {found[0], found[1]};
            maxLoops = 1;
            if (found[2] >= 0 && found[3] >= 0) {
                points.push_back(found[2]);
                points.push_back(found[3]);
                // A release loop equal to the sustain loop is what writeInstLoops produces for a
                // file with one loop. Both pairs stay in the list, but the flag is set and the
                // loop limit remains 1.
                if (found[2] == found[0] && found[3] == found[1])
                    file.setFileFlag(AudioFile::kFirstLoopMirrored, true);
                else
                    maxLoops = 2;
            }
        }
    }
    // A loop that does not run forward (such as the empty loops of a new file) is no loop.
    std::vector<int64_t>& loops = file.getLoopPoints();
    // The loop limit was fixed before this filter: four markers at 0, as written for a file
    // without loops, give a limit of 2 and an empty list.
    loops.clear();
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        if (points[i] < points[i + 1]) {
            loops.push_back(points[i]);
            loops.push_back(points[i + 1]);
        }
    // The two mirrored pairs are equal, so the filter keeps both or drops both. If they were
    // dropped, the flag would describe loops that no longer exist.
    if (file.hasFileFlag(AudioFile::kFirstLoopMirrored) && loops.size() != 4)
        file.setFileFlag(AudioFile::kFirstLoopMirrored, false);
    file.setMaxLoops(maxLoops);
}

// Made without a file for the class registry, which is why the methods here test file_ before
// using it.
CmObject* createAIFFFileHandler() { return new AIFFFileHandler(nullptr); }

AudioFileHandler* makeAIFFFileHandler(AudioFile* file) { return new AIFFFileHandler(file); }

// Twelve bytes are needed: "FORM", a size that is not looked at, and the form type at byte 8. A
// null pointer or a shorter block matches nothing.
const FFileType* probeForm(const void* bytes, int32_t count, const char* form, const FFileType& type)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b || count < 12 || std::memcmp(b, "FORM", 4) != 0 || std::memcmp(b + 8, form, 4) != 0)
        return nullptr;
    return &type;
}

} // namespace

AIFFFileHandler::AIFFFileHandler(AudioFile* file) : AudioFileHandler(file)
{
    if (file)
        file->setMaxLoops(1);
}

AIFFFileHandler::~AIFFFileHandler()
{
    if (rex_)
        rex_->release();
}

bool AIFFFileHandler::hasRexData()
{
    // Asked through the file, so that a header not yet read is read first.
    CmObject* slices = file_ ? file_->getObjectAttribute(kRexName) : nullptr;
    if (!slices || !slices->isA("AiffRexData"))
        return false;
    // Opened once and kept until the destructor. A failed open is released and reset to null, so
    // the next call tries again and the preview methods keep answering no.
    if (!rex_) {
        // Previews only: the AIFF header stays what describes the file.
        rex_ = new REX2FileHandler(file_, true);
        if (!rex_->openRead(fileSystemModeFor(kAudioOpenRead))) {
            rex_->release();
            rex_ = nullptr;
            return false;
        }
    }
    return rex_->hasRexData();
}

// The preview methods do not open anything themselves: until hasRexData has succeeded they answer
// false, or a length of 0.
bool AIFFFileHandler::startRexPreview() { return rex_ && rex_->startRexPreview(); }

bool AIFFFileHandler::stopRexPreview() { return rex_ && rex_->stopRexPreview(); }

bool AIFFFileHandler::renderRexPreview(int64_t frames, float** buffers)
{
    return rex_ && rex_->renderRexPreview(frames, buffers);
}

int64_t AIFFFileHandler::getRexPreviewLength() { return rex_ ? rex_->getRexPreviewLength() : 0; }

// Lists the two types this handler writes; REX is left out and has its own getter. Any other index
// gives null, so a caller can count up until then.
const FFileType* AIFFFileHandler::getFileType(int32_t index)
{
    return index == 0 ? &aiffType() : index == 1 ? &aifcType() : nullptr;
}

const FFileType* AIFFFileHandler::getRexFileType() { return &rexType(); }

const FFileType* AIFFFileHandler::probeAiff(const void* bytes, int32_t count)
{
    return probeForm(bytes, count, "AIFF", aiffType());
}

const FFileType* AIFFFileHandler::probeAifc(const void* bytes, int32_t count)
{
    return probeForm(bytes, count, "AIFC", aifcType());
}

// Run through the FInitializer hook at the end of the file. The REX type is registered without the
// writable flag and gets no probe of its own.
bool AIFFFileHandler::startUp()
{
    const UTranslator& translator = UTranslator::instance();
    aiffType().setDescription(translator.translate("AIFF File"));
    aifcType().setDescription(translator.translate("AIFC File"));
    rexType().setDescription(translator.translate("REX File"));
    FFileType::registerProbe(&probeAiff);
    FFileType::registerProbe(&probeAifc);
    const int32_t writable = AMetaHandler::kRegistered | AMetaHandler::kWritable;
    AudioFile::registerHandler(aiffType(), &makeAIFFFileHandler, nullptr, writable);
    AudioFile::registerHandler(aifcType(), &makeAIFFFileHandler, nullptr, writable | AMetaHandler::kEncoded);
    AudioFile::registerHandler(rexType(), &makeAIFFFileHandler, nullptr, AMetaHandler::kRegistered);
    return true;
}

// The header can only tell float from signed integers, so unsigned samples change type before the
// base class opens the file: 32-bit ones become float, narrower ones signed.
bool AIFFFileHandler::openWrite()
{
    if (file_ && file_->getStoredSampleType() == kSampleUnsigned)
        file_->setSampleType(file_->getStoredBitsPerSample() == 32 ? kSampleFloat : kSampleSigned);
    return AudioFileHandler::openWrite();
}

bool AIFFFileHandler::readHeader()
{
    if (!byteStream_ || !file_)
        return false;
    FStream& stream = *byteStream_;
    AudioFile& file = *file_;
    // Everything an earlier read may have left on the file is reset first. Loops, flags,
    // attributes or a byte order from before would otherwise survive when the chunks do not set
    // them again.
    stream.rewind();
    stream.byteOrder = 1;
    file.setBigEndian(1);
    file.setFormatTag(0);
    file.setSampleType(kSampleSigned);
    file.setMaxLoops(0);
    file.getLoopPoints().clear();
    file.setFileFlag(AudioFile::kFirstLoopMirrored, false);
    file.removeAllAttributes();

    const int64_t fileSize = streamSize(stream);
    if (fileSize < 0)
        return false;
    ChunkWalker walker(stream, fileSize);
    std::vector<Marker> markers;
    int16_t loopIds[4] = {0, 0, 0, 0};
    uint32_t form = 0;
    bool sawForm = false, sawComm = false, sawSsnd = false, floatMarker = false;
    int64_t frames = 0;
    int64_t soundBytes = 0; // what the SSND chunk holds behind its offset and block size
    int64_t offset = 0;
    for (;;) {
        ChunkWalker::Chunk chunk;
        // Running out of chunks before both COMM and SSND were seen ends here, so a file lacking
        // either one is refused.
        if (!walker.readAt(offset, chunk))
            return false;
        if (!sawForm) {
            if (chunk.id != kForm || !readId(stream, form) || (form != kAiff && form != kAifc))
                return false;
            sawForm = true;
            // The chunks start behind "FORM", its size and the form type. nextOffset would step
            // over the whole container instead.
            offset = 12;
            continue;
        }
        switch (chunk.id) {
        case kForm:
            return false;
        case kComm: {
            if (sawComm || chunk.available < 18)
                return false;
            sawComm = true;
            int16_t channels = 0, bits = 0;
            uint32_t count = 0;
            uint8_t extended[10];
            if (!stream.readInt16(channels) || !stream.readUInt32(count) || !stream.readInt16(bits) ||
                stream.read(extended, 10) != 10)
                return false;
            // Written as a negated comparison so that a rate that is not a number is refused as
            // well.
            const float rate = float(fromExtended(extended));
            if (!(rate > 0.0f) || rate > kMaxSampleRate || channels < 1 || channels > kMaxChannels)
                return false;
            int32_t type = kSampleSigned;
            if (form == kAifc) {
                uint32_t compression = 0;
                if (chunk.available < 22 || !readId(stream, compression))
                    return false;
                // Float data is 32 bits wide whatever the bits field says, so the field is
                // overridden before its range check.
                if (compression == kFl32 || compression == kFL32) {
                    bits = 32;
                    type = kSampleFloat;
                } else if (compression == kSowt) {
                    file.setBigEndian(0);
                } else if (compression != kNone) {
                    return false;
                }
            }
            if (bits < 1 || bits > 32)
                return false;
            // The float marker may come before or after COMM. Here it has already been seen; the
            // APPL case handles the other order.
            if (floatMarker && bits == 32)
                type = kSampleFloat;
            frames = count;
            file.setNumChannels(channels);
            file.setSampleRate(rate);
            // Widths are rounded up to whole bytes: 12 becomes 16 and 20 becomes 24. With at least
            // 1 bit and 1 channel a frame has at least one byte, which the division further down
            // depends on.
            file.setBitsPerSample((bits + 7) / 8 * 8);
            file.setSampleType(type);
            break;
        }
        case kSsnd: {
            if (sawSsnd)
                return false;
            sawSsnd = true;
            uint32_t dataOffset = 0;
            if (chunk.available < 8 || !stream.readUInt32(dataOffset))
                return false;
            // The sound starts behind 8 bytes of chunk header, the 8 bytes of offset and block
            // size, and the offset itself: a chunk at 108 with offset 0 puts it at 124.
            file.setDataOffset(chunk.offset + 16 + int64_t(dataOffset));
            soundBytes = std::max<int64_t>(0, int64_t(chunk.size) - 8 - int64_t(dataOffset));
            break;
        }
        case kMark:
            readMarkers(stream, chunk, markers);
            break;
        case kInst:
            // Skips six note bytes and the gain. Of the six values that follow, 0 and 3 are the
            // loop modes and are ignored; a loop's ids are taken only if both are above 0.
            if (chunk.available >= 20 && skip(stream, 8)) {
                int16_t values[6] = {};
                for (int16_t& v : values)
                    if (!stream.readInt16(v))
                        return false;
                if (values[1] > 0 && values[2] > 0)
                    loopIds[0] = values[1], loopIds[1] = values[2];
                if (values[4] > 0 && values[5] > 0)
                    loopIds[2] = values[4], loopIds[3] = values[5];
            }
            break;
        case kAppl: {
            uint32_t signature = 0;
            if (chunk.available < 4 || !readId(stream, signature))
                break;
            if (signature == kRex) {
                // Set on the signature alone, so the file becomes read-only even when readRex
                // finds no usable slices.
                file.setReadOnly(true);
                readRex(stream, chunk, file);
            } else if (signature == kFloatMarker || signature == kFloatMarkerAlt) {
                floatMarker = true;
                if (sawComm && file.getStoredBitsPerSample() == 32)
                    file.setSampleType(kSampleFloat);
            }
            break;
        }
        default:
            break;
        }
        // Only checked after the switch, so COMM and SSND may come in either order.
        if (sawComm && sawSsnd)
            break;
        offset = walker.nextOffset(chunk);
    }
    // The frames the SSND chunk and the file really hold, also when COMM claims more:
    // chunks after the sound data are no audio.
    const int64_t bytesPerFrame = int64_t(file.getStoredBitsPerSample() / 8) * file.getStoredNumChannels();
    // For 16-bit stereo, 2000 bytes present and 1000 frames claimed give 500 frames. A data offset
    // beyond the end of the file gives 0.
    const int64_t held = std::min(soundBytes, std::max<int64_t>(0, fileSize - file.getStoredDataOffset()));
    file.setStoredLength(std::min(frames, held / bytesPerFrame));
    // Has to wait until the walk is over, because markers and instrument loops may arrive in
    // either order.
    resolveLoops(file, markers, loopIds);
    readRegionResource();
    stream.seek(std::min(file.getStoredDataOffset(), fileSize), kSeekFromStart);
    return true;
}

bool AIFFFileHandler::writeHeader()
{
    if (!byteStream_ || !file_)
        return false;
    FStream& stream = *byteStream_;
    AudioFile& file = *file_;
    stream.rewind();
    stream.byteOrder = 1;
    file.setBigEndian(1);
    file.setFormatTag(0);
    if (file.getStoredLength() > int64_t(UINT32_MAX))
        return false;
    const int32_t markers = markerCount(file);
    // The FORM size is written first, so the total is worked out ahead and must match every write
    // below. The 92 are FORM 12, COMM 26, MARK 10, INST 28 and SSND 16, with 8 more per marker:
    // four markers give 124.
    int64_t headerSize = 92 + 8 * int64_t(markers);
    const AiffRexData* rex = rexOf(file);
    int64_t rexBody = 0;
    if (rex) {
        file.setReadOnly(false);
        // The slice count is a 16-bit field, so slices beyond 65535 are left out here, in the
        // count and in the writing loop alike.
        rexBody = kRexFixedBody + 12 * int64_t(std::min(rex->getSliceCount(), 0xFFFF));
        headerSize += rexBody + 8;
    }
    const bool isFloat = file.getStoredBitsPerSample() == 32 && file.getStoredSampleType() == kSampleFloat;
    const int32_t nameLength = int32_t(std::strlen(kFloatName));
    if (isFloat)
        headerSize += nameLength + 5;
    // An ANNO chunk fills the header up to a multiple of 4. Only the float name makes that
    // necessary: 21 letters add 26 bytes, so 124 becomes 150, and 2 pad bytes plus 8 of chunk
    // header make 160.
    int32_t pad = 0;
    if (headerSize % 4 != 0) {
        pad = int32_t(4 - headerSize % 4);
        headerSize += pad + 8;
    }
    uint8_t extended[10];
    toExtended(file.getStoredSampleRate(), extended);
    // Covers the header only, and SSND below is written as empty too. updateHeader puts in the
    // sizes that include the sound data.
    bool ok = writeId(stream, kForm) && stream.writeUInt32(uint32_t(headerSize - 8)) &&
              writeId(stream, isFloat ? kAifc : kAiff);
    ok = ok && writeId(stream, kComm) && stream.writeUInt32(isFloat ? uint32_t(nameLength + 23) : 18u) &&
         stream.writeInt16(file.getStoredNumChannels()) && stream.writeUInt32(uint32_t(file.getStoredLength())) &&
         stream.writeInt16(file.getStoredBitsPerSample()) && stream.write(extended, 10) == 10;
    if (ok && isFloat) {
        const auto length = uint8_t(nameLength);
        ok = writeId(stream, kFl32) && stream.write(&length, 1) == 1 && stream.write(kFloatName, nameLength) == nameLength;
    }
    if (ok && pad > 0) {
        static const uint8_t zeros[4] = {};
        ok = writeId(stream, kAnno) && stream.writeUInt32(uint32_t(pad)) && stream.write(zeros, pad) == pad;
    }
    ok = ok && writeId(stream, kMark) && stream.writeUInt32(uint32_t(8 * markers + 2)) &&
         stream.writeUInt16(uint16_t(markers));
    const std::vector<int64_t> positions = markerPositions(file, markers);
    // Each marker takes 8 bytes: id, position and a zero word that serves as empty name and pad
    // byte. The ids count from 1 to fit writeInstLoops.
    for (int32_t k = 0; ok && k < markers; ++k)
        ok = stream.writeInt16(int16_t(k + 1)) && stream.writeUInt32(uint32_t(positions[size_t(k)])) &&
             stream.writeUInt16(0);
    const bool withLoops = !file.getLoopPoints().empty();
    const uint8_t notes[6] = {60, 0, 0, 127, 1, 127};
    ok = ok && writeId(stream, kInst) && stream.writeUInt32(20) && stream.write(notes, 6) == 6 &&
         stream.writeInt16(0) && writeInstLoops(stream, withLoops);
    if (ok && rex) {
        // Field order and widths have to mirror readRex. The tempo is stored in thousandths, so
        // 120.5 is written as 120500.
        ok = writeId(stream, kAppl) && stream.writeUInt32(uint32_t(rexBody)) && writeId(stream, kRex) &&
             stream.writeUInt32(kRexMarker) && stream.writeUInt16(kRexVersion) && stream.writeUInt32(0) &&
             stream.writeUInt16(uint16_t(std::min(rex->getSliceCount(), 0xFFFF))) &&
             stream.writeInt32(int32_t(std::lround(rex->tempo * 1000.0))) && stream.writeInt32(rex->ticksPerQuarter);
        static const uint8_t zeros[996] = {};
        ok = ok && stream.write(zeros, 996) == 996;
        for (int32_t i = 0; ok && i < std::min(rex->getSliceCount(), 0xFFFF); ++i) {
            const AiffRexData::Slice& slice = rex->slices[size_t(i)];
            ok = stream.writeUInt32(slice.start) && stream.writeUInt32(slice.length) &&
                 stream.writeInt32(int32_t(slice.position));
        }
    }
    ok = ok && writeId(stream, kSsnd) && stream.writeUInt32(8) && stream.writeUInt32(0) && stream.writeUInt32(0);
    if (!ok)
        return false;
    // SSND is the last chunk and its offset is 0, so the sound starts exactly where the header
    // ends.
    file.setDataOffset(headerSize);
    stream.flush();
    return true;
}

// Patches an existing header without moving, adding or removing a chunk. It works on the open
// stream or, if there is none, on an auxiliary one it opens itself.
bool AIFFFileHandler::updateHeader(bool force)
{
    (void)force;
    if (!file_)
        return false;
    FStream* aux = nullptr;
    if (!byteStream_) {
        aux = openAuxStream(kOpenReadWriteMask);
        if (!aux)
            return false;
    }
    // From here on failures are carried in ok instead of returning, so that an auxiliary stream
    // always reaches closeAuxStream.
    FStream& stream = byteStream_ ? *byteStream_ : *aux;
    AudioFile& file = *file_;
    stream.rewind();
    stream.byteOrder = 1;
    const int64_t fileSize = streamSize(stream);
    ChunkWalker walker(stream, fileSize);
    const int64_t bytesPerFrame = int64_t(file.getStoredBitsPerSample() + 7) / 8 * file.getStoredNumChannels();
    const int64_t length = file.getStoredLength();
    const int64_t dataEnd = file.getStoredDataOffset() + length * bytesPerFrame;
    // Sizes the 32-bit fields cannot hold are not wrapped.
    bool ok = fileSize >= 0 && length <= int64_t(UINT32_MAX) && dataEnd - 8 <= int64_t(UINT32_MAX);
    // The container keeps covering the chunks that follow the sound data.
    const int64_t trailing = ChunkWalker(stream, fileSize).endOfWholeChunks(dataEnd + (dataEnd & 1));
    const int64_t formEnd = std::max(dataEnd, trailing);
    ok = ok && formEnd - 8 <= int64_t(UINT32_MAX);
    const bool isFloat = file.getStoredBitsPerSample() == 32 && file.getStoredSampleType() == kSampleFloat;
    uint32_t form = 0;
    bool sawForm = false, sawComm = false, sawSsnd = false;
    int64_t offset = 0;
    while (ok) {
        ChunkWalker::Chunk chunk;
        if (!walker.readAt(offset, chunk)) {
            ok = false;
            break;
        }
        if (!sawForm) {
            // Reading the form type has moved the stream to 12, hence the seek back to the size at
            // 4. The size does not count the first 8 bytes of the file.
            ok = chunk.id == kForm && readId(stream, form) && (form == kAiff || form == kAifc) &&
                 stream.seek(4, kSeekFromStart) == 4 && stream.writeUInt32(uint32_t(formEnd - 8));
            sawForm = true;
            offset = 12;
            continue;
        }
        if (chunk.id == kComm && !sawComm) {
            sawComm = true;
            uint8_t extended[10];
            toExtended(file.getStoredSampleRate(), extended);
            ok = chunk.available >= 18 && stream.writeInt16(file.getStoredNumChannels()) &&
                 stream.writeUInt32(uint32_t(length)) && stream.writeInt16(file.getStoredBitsPerSample()) &&
                 stream.write(extended, 10) == 10;
            // 23 bytes are the 18 common ones, the compression id and the length byte of its name.
            // Reading them moves the stream, so seekBody returns to the id before it is rewritten.
            if (ok && form == kAifc && chunk.available >= 23) {
                // The compression is rewritten only between the two this handler writes,
                // and only where the new name takes the room of the old one.
                uint32_t compression = 0;
                uint8_t oldLength = 0;
                if (readId(stream, compression) && stream.read(&oldLength, 1) == 1 &&
                    (compression == kNone || compression == kFl32)) {
                    const char* name = isFloat ? kFloatName : kNoneName;
                    const auto newLength = uint8_t(std::strlen(name));
                    if (newLength == oldLength && walker.seekBody(chunk, 18))
                        ok = writeId(stream, isFloat ? kFl32 : kNone) && stream.write(&newLength, 1) == 1 &&
                             stream.write(name, newLength) == newLength;
                }
            }
        } else if (chunk.id == kSsnd && !sawSsnd) {
            sawSsnd = true;
            // The offset field is derived from the data position the file already has; a position
            // before this chunk's data area fails the update. For a chunk at 108, data at 124 and
            // 500 frames of 4 bytes, the offset is 0 and the size 2008.
            const int64_t dataOffset = file.getStoredDataOffset() - (chunk.offset + 16);
            ok = dataOffset >= 0 && dataOffset + length * bytesPerFrame + 8 <= int64_t(UINT32_MAX) &&
                 stream.writeUInt32(uint32_t(dataOffset)) && stream.writeUInt32(0) &&
                 stream.seek(chunk.offset + 4, kSeekFromStart) == chunk.offset + 4 &&
                 stream.writeUInt32(uint32_t(dataOffset + length * bytesPerFrame + 8));
        } else if (chunk.id == kMark) {
            uint16_t count = 0;
            if (chunk.available >= 2 && stream.readUInt16(count)) {
                // The number of markers stays as the file has it, and the loops are spread over
                // that many.
                const std::vector<int64_t> positions = markerPositions(file, count);
                int64_t used = 2;
                for (uint16_t k = 0; ok && k < count; ++k) {
                    if (used + 7 > chunk.available)
                        break;
                    // Renumbered from 1 because writeInstLoops refers to ids 1 to 4. The names are
                    // stepped over and stay as they were.
                    ok = stream.writeInt16(int16_t(k + 1)) && stream.writeUInt32(uint32_t(positions[k]));
                    uint8_t nameLength = 0;
                    ok = ok && stream.read(&nameLength, 1) == 1;
                    const int64_t name = nameLength + ((nameLength + 1) & 1);
                    used += 7 + name;
                    ok = ok && used <= chunk.available && skip(stream, name);
                }
            }
        } else if (chunk.id == kInst) {
            // Without loops the ids may stay: the markers before SSND were all set to 0, and
            // resolveLoops drops a loop that does not run forward.
            if (!file.getLoopPoints().empty() && chunk.available >= 20)
                ok = skip(stream, 8) && writeInstLoops(stream, true);
        }
        if (sawComm && sawSsnd)
            break;
        offset = walker.nextOffset(chunk);
    }
    // Flushed before the stream is asked, so that an error recorded while flushing also makes the
    // update fail.
    stream.flush();
    ok = ok && !hasFailed(stream);
    closeAuxStream(aux);
    return ok;
}

// The hook is a local static, so it is built once, on the first call, and later calls do not add
// startUp again.
void registerAIFFFileHandlerClasses()
{
    registerClass<AIFFFileHandler>(AudioFileHandler::classRecord(), &createAIFFFileHandler);
    static FInitializer hook(&AIFFFileHandler::startUp, "AIFFFileHandler");
}

} // namespace lumetra
