/*
 * Writes and checks the three-word head (magic, tag, version) in front of a timed effect's stored
 * values. readHead settles the magic, then hands over to readTagged, which may flip the stream's
 * byte order. Only after a true result does the caller go on to readValue.
 */
#include "midi/effects/builtin/PEffectBlocks.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "midi/effects/PMidiEffectBase.h"
#include "persistence/streams/FStream.h"

namespace lumetra::effectblocks {

namespace {
void stepBack(FByteStream& stream, int64_t bytes)
{
    if (auto* seekable = dynamic_cast<FStream*>(&stream))
        seekable->seek(-bytes, 1);
}
} // namespace

uint32_t reversed(int32_t word)
{
    const auto w = uint32_t(word);
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

bool writeHead(FByteStream& stream, int32_t tag, int32_t version)
{
    return stream.writeInt32(kMagic) && stream.writeInt32(tag) && stream.writeInt32(version);
}

bool readHead(FByteStream& stream, FArchive* archive, int32_t tag, int32_t version, bool eitherOrder)
{
    int32_t magic = 0;
    const bool read = stream.readInt32(magic);
    if (magic != kMagic && !(eitherOrder && reversed(magic) == uint32_t(kMagic))) {
        // These four bytes belong to the older record, so they go back before the archive skips it
        // whole. A failed read has nothing to put back.
        if (read)
            stepBack(stream, 4);
        if (archive)
            PMidiEffectBase::readLegacyParameterBlock(*archive);
    }
    return readTagged(stream, tag, version);
}

bool readTagged(FByteStream& stream, int32_t tag, int32_t version)
{
    int32_t storedTag = 0;
    int32_t storedVersion = 0;
    const bool tagRead = stream.readInt32(storedTag);
    const bool versionRead = stream.readInt32(storedVersion);
    if (reversed(storedTag) == uint32_t(tag)) {
        // Written in the other byte order: the values too.
        storedTag = tag;
        // For example, 0x01080120 becomes 0x20010801.
        storedVersion = int32_t(reversed(storedVersion));
        stream.byteOrder = stream.byteOrder == 1 ? 0 : 1;
    }
    // Only the upper halves have to agree: 0x20010000 passes for 0x20010801, 0x20020801 does not.
    if (storedTag == tag && (uint32_t(storedVersion) & kLayoutMask) == (uint32_t(version) & kLayoutMask))
        return true;
    stepBack(stream, (tagRead ? 4 : 0) + (versionRead ? 4 : 0));
    return false;
}

int32_t readValue(FByteStream& stream)
{
    int32_t value = 0;
    stream.readInt32(value);
    return value;
}

} // namespace lumetra::effectblocks
