/*
 * Translates between the chunks of a RIFF Wave header and the format, length, loops and attributes
 * of an AudioFile. readHeader walks the chunks until it has both "fmt " and "data" and leaves the
 * stream at the first frame. writeHeader lays down a complete header with a data size of zero, and
 * updateHeader later walks the chunks again and patches them in place, so the frames never move.
 * Both writing paths take their values from formatOf, which depends on the "Codec Attributes"
 * record attached to the file. That record must therefore be right before either of them runs.
 * Integers follow the stream's byteOrder of 0, while chunk ids go through writeId.
 */
#include "audio/files/formats/WaveFileHandler.h"

#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/formats/ChunkWalker.h"
#include "audio/files/formats/CodecAttributes.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr uint32_t kRiff = fourCC("RIFF");
constexpr uint32_t kWave = fourCC("WAVE");
constexpr uint32_t kFmt = fourCC("fmt ");
constexpr uint32_t kData = fourCC("data");
constexpr uint32_t kCue = fourCC("cue ");
constexpr uint32_t kFake = fourCC("Fake");

// A tag of 0 is accepted by readHeader as 8-bit PCM, whatever its bits field says. Tags above
// kTagPcm are the ones that need a format record and the longer "fmt " body.
constexpr int32_t kTagUnknownPcm = 0;
constexpr int32_t kTagPcm = 1;
constexpr int32_t kTagFloat = 3;
constexpr int32_t kTagExtensible = 0xFFFE;
constexpr int32_t kMaxChannels = 256;
// A 4-byte count and two cue points of 24 bytes: 4 + 2 * 24 = 52, which is room for one loop. The
// 96 and 98 in writeHeader include this size, so they change together.
constexpr int32_t kCueBodySize = 52;

const char* const kCodecName = "Codec Attributes";
const char* const kBroadcastName = "Broadcast Attributes";
const char* const kOriginName = "Origin Time Attribute";

// Indexed by the bit number in the speaker mask, so the order is fixed by the mask and not by the
// channel order of a particular file.
const char* const kSpeakerNames[18] = {"L",  "R",  "C",  "LFE", "Ls",  "Rs",  "Lc",  "Rc",  "Sc",
                                       "Sl", "Sr", "Tm", "Tfl", "Tfc", "Tfr", "Trl", "Trc", "Trr"};

// The type is created on the first call and never deleted, so pointers handed out by getFileType
// and probeWave stay valid for the life of the process, also while static objects are being
// destroyed.
FFileType& waveType()
{
    static auto* type = new FFileType("Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav");
    return *type;
}

// Writes the top byte first and so does not depend on stream.byteOrder. An id sent through
// writeUInt32 would follow the byte order of the header's integers instead.
bool writeId(FStream& stream, uint32_t id)
{
    const uint8_t bytes[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    return stream.write(bytes, 4) == 4;
}

// Gives null both when the file has no such attribute and when the attribute holds an object of
// another class, so the cast is made only after isA agrees. The attribute keeps the record;
// callers merely borrow it.
CodecAttributes* codecOf(AudioFile& file)
{
    AudioAttribute* attribute = AudioAttribute::findIn(file.getAttributeList(), kCodecName);
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    return object && object->isA("CodecAttributes") ? static_cast<CodecAttributes*>(object) : nullptr;
}

// A record of the extensible form for 32-bit floats that matches the file's layout.
bool isExtensibleFloat(const CodecAttributes* codec, int32_t channels, int32_t rate)
{
    // Each field must agree with the file, because formatOf copies the record's values into the
    // header in place of the file's. The 22 extra bytes are 2 for the valid bits, 4 for the
    // speaker mask and 16 for the sub-format.
    if (!codec || codec->formatTag != kTagExtensible || codec->bitsPerSample != 32 || codec->channels != channels ||
        codec->sampleRate != rate || codec->blockAlign != 4 * channels || codec->extraSize < 22 ||
        !codec->getExtraData())
        return false;
    // The sub-format's first two bytes are its format tag.
    const uint8_t* e = codec->getExtraData();
    return (e[6] | e[7] << 8) == kTagFloat;
}

// The "fmt " values a header of the file carries.
struct WaveFormat {
    int32_t tag = kTagPcm;
    int32_t channels = 1;
    int32_t rate = 44100;
    int32_t bytesPerSecond = 0;
    int32_t blockAlign = 0;
    int32_t bits = 16;
    // Borrowed from the file's attribute list, and set only for tags above kTagPcm. It must not be
    // used after that attribute has been removed or replaced.
    const CodecAttributes* codec = nullptr;
};

// The format as a header of the file is written; false when a tag above 1 is called for
// without its record.
bool formatOf(AudioFile& file, WaveFormat& format)
{
    format.channels = file.getStoredNumChannels();
    format.bits = file.getStoredBitsPerSample();
    // Bits are rounded up to whole bytes before multiplying: 24-bit stereo gives 3 * 2 = 6 bytes
    // per frame, and at 44100 Hz 264600 bytes per second.
    format.blockAlign = (format.bits + 7) / 8 * format.channels;
    format.rate = int32_t(file.getStoredSampleRate());
    format.bytesPerSecond = int32_t(double(format.blockAlign) * format.rate);
    format.tag = kTagPcm;
    CodecAttributes* codec = codecOf(file);
    // A record whose width differs from the file's describes an earlier format. It is removed from
    // the file and the pointer is cleared with it, so the header falls back to plain PCM.
    if (codec && codec->bitsPerSample != format.bits) {
        file.removeAttribute(kCodecName);
        codec = nullptr;
    }
    if (codec)
        format.tag = codec->formatTag;
    if (format.tag > kTagPcm) {
        // From here the record overrides all the values worked out above, so that the numbers in
        // the header agree with the extra bytes written after them.
        if (!codec)
            return false;
        format.channels = codec->channels;
        format.rate = codec->sampleRate;
        format.bytesPerSecond = codec->bytesPerSecond;
        format.blockAlign = codec->blockAlign;
        format.bits = codec->bitsPerSample;
        format.codec = codec;
    }
    return true;
}

// Writes the "fmt " body from its third byte on; the caller must already have written or read past
// the 2-byte tag. The fixed fields take 14 bytes, which makes 16 with the tag. A tag above 1 adds
// the 2-byte extra size and the extra bytes.
bool writeFormatBody(FStream& stream, const WaveFormat& format)
{
    bool ok = stream.writeInt16(int16_t(format.channels)) && stream.writeInt32(format.rate) &&
              stream.writeInt32(format.bytesPerSecond) && stream.writeInt16(int16_t(format.blockAlign)) &&
              stream.writeInt16(int16_t(format.bits));
    if (ok && format.tag > kTagPcm) {
        const int32_t extra = format.codec ? format.codec->extraSize : 0;
        ok = stream.writeInt16(int16_t(extra));
        if (ok && extra > 0 && format.codec->getExtraData())
            ok = stream.write(format.codec->getExtraData(), extra) == extra;
    }
    return ok;
}

// Count and cue points of the file's loops, at most `room` of them, in a body of
// `bodySize` bytes (zero-filled beyond the points).
bool writeCueBody(FStream& stream, AudioFile& file, int32_t room, int32_t bodySize)
{
    const std::vector<int64_t>& points = file.getLoopPoints();
    // Halving and doubling drops a loop start that has no end, and room then caps the count. Five
    // points become 4, and with a room of 2 only the first loop is written.
    const int32_t count = std::min<int32_t>(int32_t(points.size() / 2) * 2, room);
    if (!stream.writeInt32(count))
        return false;
    int32_t written = 4;
    for (int32_t i = 0; i < count; ++i) {
        // The position is written twice, as the second and the last field of the point. readHeader
        // takes it from the last one, bytes 20 to 23.
        const auto at = int32_t(points[size_t(i)]);
        if (!stream.writeInt32(i) || !stream.writeInt32(at) || !writeId(stream, kData) || !stream.writeInt32(0) ||
            !stream.writeInt32(0) || !stream.writeInt32(at))
            return false;
        written += 24;
    }
    static const uint8_t zeros[64] = {};
    // With no loops in a 52-byte body, 4 bytes are written and 48 zeros follow. A bodySize of 0
    // skips the filling, which is how updateHeader leaves the bytes after the last point alone.
    while (written < bodySize) {
        const int32_t n = std::min<int32_t>(bodySize - written, int32_t(sizeof zeros));
        if (stream.write(zeros, n) != n)
            return false;
        written += n;
    }
    return true;
}

CmObject* createWaveFileHandler() { return new WaveFileHandler(nullptr); }

AudioFileHandler* makeWaveFileHandler(AudioFile* file) { return new WaveFileHandler(file); }

} // namespace

// createWaveFileHandler passes null, so a handler without a file must be possible. One loop is
// what the cue chunk laid down by writeHeader can hold.
WaveFileHandler::WaveFileHandler(AudioFile* file) : AudioFileHandler(file)
{
    if (file)
        file->setMaxLoops(1);
}

const FFileType* WaveFileHandler::getFileType(int32_t index) { return index == 0 ? &waveType() : nullptr; }

// The limit of 15 is 12 bytes up to the end of "WAVE" plus the three letters compared at offset
// 12. Only a file whose "fmt " chunk comes directly after "WAVE" matches; readHeader itself takes
// the chunks in other orders too.
const FFileType* WaveFileHandler::probeWave(const void* bytes, int32_t count)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b || count < 15)
        return nullptr;
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0 || std::memcmp(b + 12, "fmt", 3) != 0)
        return nullptr;
    return &waveType();
}

bool WaveFileHandler::startUp()
{
    waveType().setDescription(UTranslator::instance().translate("Wave File"));
    FFileType::registerProbe(&probeWave);
    return AudioFile::registerHandler(waveType(), &makeWaveFileHandler, nullptr,
                                      AMetaHandler::kRegistered | AMetaHandler::kWritable);
}

bool WaveFileHandler::readHeader()
{
    if (!byteStream_ || !file_)
        return false;
    FStream& stream = *byteStream_;
    stream.rewind();
    stream.byteOrder = 0;
    AudioFile& file = *file_;
    // Everything an earlier header may have left on the file is cleared before parsing, so that
    // loops, attributes or the undecodable flag of one read do not leak into the next.
    file.setBigEndian(0);
    file.setFormatTag(0);
    file.setMaxLoops(0);
    file.getLoopPoints().clear();
    file.removeAllAttributes();
    file.setFileFlag(AudioFile::kUndecodable, false);

    const int64_t fileSize = streamSize(stream);
    if (fileSize < 0)
        return false;
    ChunkWalker walker(stream, fileSize);
    int64_t blockAlign = 1;
    int64_t dataSize = 0;
    bool sawRiff = false, sawFormat = false, sawData = false;
    int64_t offset = 0;
    for (;;) {
        ChunkWalker::Chunk chunk;
        if (!walker.readAt(offset, chunk))
            return false;
        // The first chunk must be the RIFF container. Its body starts with the 4-byte form, so the
        // walk goes on at 8 + 4 = 12, inside the container; nextOffset would step over all of its
        // contents. A further RIFF chunk is refused below.
        if (!sawRiff) {
            uint8_t form[4];
            if (chunk.id != kRiff || stream.read(form, 4) != 4 || std::memcmp(form, "WAVE", 4) != 0)
                return false;
            sawRiff = true;
            offset = 12;
            continue;
        }
        switch (chunk.id) {
        case kRiff:
            return false;
        case kFmt: {
            if (sawFormat || chunk.available < 16)
                return false;
            sawFormat = true;
            uint16_t tag = 0;
            int16_t channels = 0, align = 0, bits = 8;
            int32_t rate = 0, bytesPerSecond = 0;
            if (!stream.readUInt16(tag) || !stream.readInt16(channels) || !stream.readInt32(rate) ||
                !stream.readInt32(bytesPerSecond) || !stream.readInt16(align))
                return false;
            int16_t storedBits = 0;
            if (!stream.readInt16(storedBits))
                return false;
            // With tag 0 the stored bits are read, to keep the stream in step, but ignored, and
            // bits stays at 8.
            if (tag != kTagUnknownPcm)
                bits = storedBits;
            if (rate <= 0 || rate > kMaxSampleRate || channels < 1 || channels > kMaxChannels)
                return false;
            CodecAttributes* codec = nullptr;
            if (tag > kTagPcm) {
                // The flag goes up before the refusal further down, so a caller can tell a codec
                // that is not supported from a damaged header. The record is attached by then as
                // well.
                if (tag != kTagFloat && tag != kTagExtensible)
                    file.setFileFlag(AudioFile::kUndecodable, true);
                int16_t extraSize = 0;
                if (chunk.available >= 18 && !stream.readInt16(extraSize))
                    return false;
                // A body of 16 bytes has no extra size field, and a size larger than the rest of
                // the chunk cannot be believed. In both cases the record is kept without extra
                // bytes, and nothing is read beyond the chunk.
                if (extraSize < 0 || extraSize > chunk.available - 18)
                    extraSize = 0;
                std::vector<uint8_t> extra(size_t(std::max<int16_t>(extraSize, 0)));
                if (!extra.empty() && stream.read(extra.data(), extraSize) != extraSize)
                    return false;
                codec = new CodecAttributes(tag, channels, rate, bits, align, bytesPerSecond);
                codec->setExtraData(extra.data(), extraSize);
                file.setObjectAttribute(kCodecName, codec);
            }
            if (tag != kTagUnknownPcm && tag != kTagPcm && tag != kTagFloat && tag != kTagExtensible)
                return false;
            if (bits < 1 || bits > 32)
                return false;
            // 20-bit samples occupy (20 + 7) / 8 = 3 bytes, so a stereo block must be 6 bytes, and
            // the file is given a width of 24 bits.
            const int32_t bytesPerSample = (bits + 7) / 8;
            // A block that does not hold one whole frame would misplace every sample.
            if (align != bytesPerSample * channels)
                return false;
            // Samples of up to 8 bits are unsigned in Wave files and wider integers are signed.
            // Float tags replace this choice below.
            int32_t type = bits <= 8 ? kSampleUnsigned : kSampleSigned;
            if (tag == kTagFloat) {
                if (bits != 32)
                    return false;
                type = kSampleFloat;
            } else if (tag == kTagExtensible && codec && codec->extraSize >= 22) {
                // The sub-format's first two bytes are its format tag.
                const uint8_t* e = codec->getExtraData();
                // Only 32-bit float and PCM sub-formats pass. A float sub-format of another width
                // also ends up in the refusing branch. An extensible record with fewer than 22
                // extra bytes skips this test and keeps the integer type.
                const int32_t subFormat = e[6] | e[7] << 8;
                if (subFormat == kTagFloat && bits == 32)
                    type = kSampleFloat;
                else if (subFormat != kTagPcm) {
                    file.setFileFlag(AudioFile::kUndecodable, true);
                    return false;
                }
            }
            file.setSampleRate(rate);
            file.setNumChannels(channels);
            file.setBitsPerSample(bytesPerSample * 8);
            file.setSampleType(type);
            blockAlign = align;
            break;
        }
        case kCue: {
            const int64_t room = chunk.available >= 4 ? (chunk.available - 4) / 24 : 0;
            // The number of loops follows the size the chunk states: 52 bytes give (52 - 4) / 24 =
            // 2 points and so 1 loop. The cap keeps the value within the int16_t passed on.
            file.setMaxLoops(int16_t(std::min<int64_t>(chunk.size >= 4 ? ((int64_t(chunk.size) - 4) / 24) / 2 : 0,
                                                       INT16_MAX)));
            int32_t count = 0;
            if (chunk.available >= 4 && !stream.readInt32(count))
                return false;
            // The stored count is limited to the points that fit the available bytes, and a
            // negative count becomes 0, which bounds the loop below.
            count = int32_t(std::clamp<int64_t>(count, 0, room));
            std::vector<int64_t>& points = file.getLoopPoints();
            int64_t pending = -1;
            for (int32_t i = 0; i < count; ++i) {
                uint8_t point[24];
                if (stream.read(point, 24) != 24)
                    return false;
                // Only points that refer to the "data" chunk with a zero in bytes 16 to 19 are
                // used. Others are skipped without breaking up a pair, so the points before and
                // after a skipped one can still form a loop.
                const bool usable = std::memcmp(point + 8, "data", 4) == 0 && point[16] == 0 && point[17] == 0 &&
                                    point[18] == 0 && point[19] == 0;
                if (!usable)
                    continue;
                const int64_t at = uint32_t(point[20] | point[21] << 8 | point[22] << 16 | uint32_t(point[23]) << 24);
                // Points are joined in file order, the first as the start and the second as the
                // end. A last point without a partner stays in pending and is dropped, so the list
                // always gets whole pairs.
                if (pending < 0) {
                    pending = at;
                } else {
                    points.push_back(pending);
                    points.push_back(at);
                    pending = -1;
                }
            }
            break;
        }
        case kData:
            // The first data chunk wins. Its frames are not read here; only the size and the
            // offset after the 8-byte chunk header are kept.
            if (!sawData) {
                sawData = true;
                dataSize = chunk.size;
                file.setDataOffset(chunk.offset + 8);
            }
            break;
        default:
            break;
        }
        // The walk ends once both chunks are known, whichever came first. A cue chunk after that
        // point is not read, and a file that lacks one of the two fails when readAt finds no
        // further chunk.
        if (sawFormat && sawData)
            break;
        offset = walker.nextOffset(chunk);
    }
    // The data the file really holds, also when its chunk claims more.
    const int64_t held = std::max<int64_t>(0, fileSize - file.getStoredDataOffset());
    // If the chunk claims 1000 bytes, 600 are held and a block is 4 bytes, the stored length is
    // 150 frames and the claimed length 250. The divisor is at least 1, as the "fmt " checks
    // refuse an empty block.
    file.setStoredLength(std::min(dataSize, held) / blockAlign);
    file.setClaimedLength(dataSize > held ? dataSize / blockAlign : 0);
    // Frame reads start at the first frame.
    stream.seek(file.getStoredDataOffset(), kSeekFromStart);
    return true;
}

bool WaveFileHandler::writeHeader()
{
    if (!byteStream_ || !file_)
        return false;
    FStream& stream = *byteStream_;
    AudioFile& file = *file_;
    stream.rewind();
    stream.byteOrder = 0;
    file.setBigEndian(0);
    file.setFormatTag(0);
    // 32-bit files are always written as floating point. The record has to be in place before
    // formatOf runs, because the tag is taken from it; without one the header would say PCM.
    if (file.getStoredBitsPerSample() == 32) {
        if (file.getStoredSampleType() != kSampleFloat)
            file.setSampleType(kSampleFloat);
        const int32_t channels = file.getStoredNumChannels();
        const int32_t rate = int32_t(file.getStoredSampleRate());
        // An extensible float record of the file's own layout stays: the plain float header
        // has no room for the speaker mask of more than two channels.
        if (!isExtensibleFloat(codecOf(file), channels, rate))
            file.setObjectAttribute(kCodecName, new CodecAttributes(kTagFloat, channels, rate, 32, 4 * channels,
                                                                    int32_t(4.0 * channels * rate)));
    }
    WaveFormat format;
    if (!formatOf(file, format))
        return false;
    const int32_t extra = format.codec ? format.codec->extraSize : 0;
    // The size leaves out the first 8 bytes of the file. For PCM it is 4 for "WAVE", 24 for "fmt
    // ", 60 for "cue " and 8 for the empty "data" chunk, 96 in all. The longer form adds 2 bytes
    // and the extra data.
    int64_t riffSize = format.tag == kTagPcm ? 96 : 98 + extra;
    int32_t pad = 0;
    // Filling up to a multiple of 4 puts the first frame at such an offset too. A float header
    // without extra bytes has 98, so pad is 2 and the size becomes 98 + 2 + 8 = 108; the 8 is the
    // header of the filler chunk.
    if (riffSize % 4 != 0) {
        pad = int32_t(4 - riffSize % 4);
        riffSize += pad + 8;
    }
    bool ok = writeId(stream, kRiff) && stream.writeUInt32(uint32_t(riffSize)) && writeId(stream, kWave);
    if (ok && pad > 0) {
        static const uint8_t zeros[4] = {};
        ok = writeId(stream, kFake) && stream.writeUInt32(uint32_t(pad)) && stream.write(zeros, pad) == pad;
    }
    ok = ok && writeId(stream, kFmt) && stream.writeUInt32(format.tag == kTagPcm ? 16u : uint32_t(18 + extra)) &&
         stream.writeUInt16(uint16_t(format.tag)) && writeFormatBody(stream, format);
    ok = ok && writeId(stream, kCue) && stream.writeUInt32(kCueBodySize) && writeCueBody(stream, file, 2, kCueBodySize);
    // The size is not known yet and stays 0 until updateHeader fills it in. This chunk must be
    // last, because the frames begin where the stream now stands.
    ok = ok && writeId(stream, kData) && stream.writeUInt32(0);
    if (!ok)
        return false;
    file.setDataOffset(stream.tell());
    stream.flush();
    return true;
}

bool WaveFileHandler::updateHeader(bool force)
{
    (void)force;
    if (!file_)
        return false;
    FStream* aux = nullptr;
    // Without a stream of its own the handler opens one for this call. From here on errors lead to
    // the end of the method instead of returning, so that closeAuxStream is reached.
    if (!byteStream_) {
        aux = openAuxStream(kOpenReadWriteMask);
        if (!aux)
            return false;
    }
    FStream& stream = byteStream_ ? *byteStream_ : *aux;
    AudioFile& file = *file_;
    stream.rewind();
    stream.byteOrder = 0;
    const int64_t fileSize = streamSize(stream);
    ChunkWalker walker(stream, fileSize);
    WaveFormat format;
    bool ok = fileSize >= 0 && formatOf(file, format);
    bool sawRiff = false, sawFormat = false, sawData = false;
    int64_t offset = 0;
    // Tracks the end of the last chunk handled, from which the RIFF size is derived. It starts
    // behind the 12 bytes of the container's header.
    int64_t end = 12;
    while (ok) {
        ChunkWalker::Chunk chunk;
        if (!walker.readAt(offset, chunk)) {
            ok = false;
            break;
        }
        if (!sawRiff) {
            uint8_t form[4];
            ok = chunk.id == kRiff && stream.read(form, 4) == 4 && std::memcmp(form, "WAVE", 4) == 0;
            sawRiff = true;
            offset = 12;
            continue;
        }
        int64_t next = walker.nextOffset(chunk);
        if (chunk.id == kRiff) {
            ok = false;
        } else if (chunk.id == kFmt && !sawFormat) {
            sawFormat = true;
            // The tag in the file is read and left as it is, which also puts the stream at the
            // field where writeFormatBody starts. The stored tag, not the new one, decides whether
            // the body has the extra part, so a 16-byte body is never written over its end.
            uint16_t storedTag = 0;
            ok = walker.seekBody(chunk, 0) && stream.readUInt16(storedTag);
            const int64_t room = storedTag > kTagPcm ? 18 + (format.codec ? format.codec->extraSize : 0) : 16;
            // The body is rewritten in place only when the new values fit it.
            ok = ok && chunk.available >= room;
            WaveFormat stored = format;
            stored.tag = storedTag;
            ok = ok && writeFormatBody(stream, stored);
        } else if (chunk.id == kData && !sawData) {
            sawData = true;
            const int64_t dataOffset = chunk.offset + 8;
            if (format.blockAlign <= 0) {
                ok = false;
                break;
            }
            // The length is cut to the whole frames present on disk and stored back in the file.
            // With 1001 bytes after the data offset and blocks of 4, a length of 300 becomes 250.
            int64_t length = std::min(file.getStoredLength(), std::max<int64_t>(0, (fileSize - dataOffset) / format.blockAlign));
            file.setStoredLength(length);
            const int64_t dataSize = length * format.blockAlign;
            // A size the 32-bit fields cannot hold is not wrapped.
            if (dataSize > int64_t(UINT32_MAX) - dataOffset) {
                ok = false;
                break;
            }
            ok = stream.seek(chunk.offset + 4, kSeekFromStart) == chunk.offset + 4 &&
                 stream.writeUInt32(uint32_t(dataSize));
            // The next chunk is found from the size just written, since the one read earlier may
            // still be the 0 from writeHeader. An odd size is followed by a padding byte: 3 bytes
            // of data move on by 4.
            next = dataOffset + dataSize + (dataSize & 1);
        } else if (chunk.id == kCue) {
            // The chunk keeps its size, so only as many points are written as it already has room
            // for.
            const auto room = int32_t(std::min<int64_t>(chunk.available >= 4 ? (chunk.available - 4) / 24 : 0, INT32_MAX));
            ok = walker.seekBody(chunk, 0) && writeCueBody(stream, file, room, 0);
        }
        end = next;
        if (sawFormat && sawData)
            break;
        offset = next;
    }
    // The container keeps covering the chunks that follow the data (LIST, id3 and others).
    if (ok && sawData)
        end = std::max(end, ChunkWalker(stream, fileSize).endOfWholeChunks(end));
    // sawRiff says only that the first chunk was looked at, so the id is checked again before
    // anything is overwritten. Reading those 4 bytes also leaves the stream at the size field,
    // which does not count the first 8 bytes of the file.
    if (sawRiff) {
        uint8_t id[4];
        if (stream.seek(0, kSeekFromStart) == 0 && stream.read(id, 4) == 4 && std::memcmp(id, "RIFF", 4) == 0)
            stream.writeUInt32(uint32_t(std::min<int64_t>(end - 8, UINT32_MAX)));
    }
    stream.flush();
    ok = ok && !hasFailed(stream);
    closeAuxStream(aux);
    return ok;
}

// Takes over clones, so the source list keeps its own attributes. The origin time is taken only
// along with broadcast attributes. As it may come before them in the list, it is remembered and
// added after the loop; of several, the first counts. The handler must have a file.
void WaveFileHandler::importAttributes(CmArray& attributeList)
{
    bool broadcast = false;
    const AudioAttribute* origin = nullptr;
    for (int32_t i = 0; i < attributeList.getCount(); ++i) {
        CmObject* element = attributeList.at(i);
        if (!element || !element->isA("AudioAttribute"))
            continue;
        auto* attribute = static_cast<AudioAttribute*>(element);
        const CmStr& name = attribute->getName();
        if (name.compare(kBroadcastName) == 0 || name.compare(kCodecName) == 0) {
            broadcast = broadcast || name.compare(kBroadcastName) == 0;
            file_->getAttributeList().add(attribute->clone());
        } else if (name.compare(kOriginName) == 0 && !origin) {
            origin = attribute;
        }
    }
    if (broadcast && origin)
        file_->getAttributeList().add(origin->clone());
}

// With one or two channels there is no need for a speaker mask, so the record is dropped and the
// next header is plain PCM, or plain float when writeHeader finds 32 bits.
void WaveFileHandler::validateAttributes()
{
    if (file_->getStoredNumChannels() < 3)
        file_->removeAttribute(kCodecName);
}

// For three or more channels the name comes from the index-th set bit of the speaker mask, counted
// from the lowest. A mask of 0x60F has bits 0 to 3, 9 and 10 set, so index 4 finds bit 9, "Sl".
// The name is written only when such a bit exists among the 18 known ones.
bool WaveFileHandler::getChannelName(int32_t index, CmStr& name)
{
    if (file_->getNumChannels() < 3)
        return AudioFileHandler::getChannelName(index, name);
    const CodecAttributes* codec = codecOf(*file_);
    // The speaker mask sits in extra bytes 2 to 5.
    if (!codec || codec->extraSize < 6 || !codec->getExtraData())
        return false;
    const uint8_t* e = codec->getExtraData();
    const uint32_t mask = uint32_t(e[2]) | uint32_t(e[3]) << 8 | uint32_t(e[4]) << 16 | uint32_t(e[5]) << 24;
    int32_t seen = 0;
    for (int32_t bit = 0; bit < 18; ++bit) {
        if ((mask & (1u << bit)) == 0)
            continue;
        if (seen++ == index) {
            name = kSpeakerNames[bit];
            break;
        }
    }
    return true;
}

void registerWaveFileHandlerClasses()
{
    registerClass<WaveFileHandler>(AudioFileHandler::classRecord(), &createWaveFileHandler);
    // A static local, so the start-up hook is created once even if this function is called again.
    static FInitializer hook(&WaveFileHandler::startUp, "WaveFileHandler");
}

} // namespace lumetra
