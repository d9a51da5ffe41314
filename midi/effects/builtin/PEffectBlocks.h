#pragma once
// The head of the blocks the timed effects store after their base record: a magic word, the
// effect's four-character tag and a version whose upper half names the layout.

#include "foundation/object/FArchive.h"
#include "midi/effects/PMidiEffect.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>

namespace lumetra {

class CmObject;
class FByteStream;

namespace effectblocks {

constexpr int32_t kMagic = 0x12349998;
constexpr uint32_t kLayoutMask = 0xFFFF0000u;

uint32_t reversed(int32_t word);
bool writeHead(FByteStream& stream, int32_t tag, int32_t version);
// Reads the head of a block of `tag` whose version has the layout of `version`. A head
// without the magic (an older layout, compared in both byte orders when `eitherOrder`)
// has one stored base record before its tag, skipped when `archive` is given. A tag with
// its bytes reversed switches the stream to the other byte order for the values. True when
// the values follow; otherwise the stream is back where the tag began. Either way the
// caller restores the stream's byte order after the values.
bool readHead(FByteStream& stream, FArchive* archive, int32_t tag, int32_t version, bool eitherOrder);
// The tag and version alone, for a block without the magic: as readHead after its magic.
bool readTagged(FByteStream& stream, int32_t tag, int32_t version);
// Values read past the end of the stream read as 0.
int32_t readValue(FByteStream& stream);

// A timed effect's own block after its base record (E: writeBlock, readBlock).
template <class E>
bool write(E& effect, FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return effect.PMidiEffect::write(archive) && stream && effect.writeBlock(*stream);
}
template <class E>
bool read(E& effect, FArchive& archive)
{
    if (!effect.PMidiEffect::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    return stream && effect.readBlock(*stream, &archive);
}
// A preset: the block in a little-endian memory stream the caller owns.
template <class E>
FMemoryStream* makePreset(const E& effect)
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 0;
    effect.writeBlock(*stream);
    stream->rewind();
    return stream;
}
// False for anything but a memory stream.
template <class E>
bool applyPreset(E& effect, CmObject* object)
{
    auto* stream = dynamic_cast<FMemoryStream*>(object);
    if (!stream)
        return false;
    stream->byteOrder = 0;
    stream->rewind();
    return effect.readBlock(*stream);
}

} // namespace effectblocks
} // namespace lumetra
