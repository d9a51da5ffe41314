/*
 * Reads a stored list of zoom locations only to move the stream past it, and writes a count of 0
 * in its place. read checks the count, then passes over each entry, with skipName taking the name;
 * no value is kept.
 */
#include "model/PZoomLocations.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MStoredBounds.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

bool skipName(FByteStream& stream)
{
    int32_t length = 0;
    if (!stream.readInt32(length) || length < 0 || length > PZoomLocations::kMaxNameLength)
        return false;
    // A negative answer skips this check, and a short stream then shows up as a failed readBytes.
    const int64_t remaining = remainingBytes(&stream);
    if (remaining >= 0 && length > remaining)
        return false;
    char bytes[256];
    // A name of 600 bytes passes through the buffer as 256, 256 and 88.
    while (length > 0) {
        const int32_t part = length < int32_t(sizeof bytes) ? length : int32_t(sizeof bytes);
        if (!stream.readBytes(bytes, part))
            return false;
        length -= part;
    }
    return true;
}

} // namespace

bool PZoomLocations::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // A count that the bytes left cannot hold is damage, not a list to walk through.
    const int64_t remaining = remainingBytes(stream);
    // An entry takes at least 36 bytes: with 100 left, a count of 2 (72) passes and 3 (108) fails.
    // The 64-bit product cannot overflow.
    if (remaining >= 0 && int64_t(count) * kMinEntryBytes > remaining)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        TTime start, end;
        int32_t first = 0, second = 0;
        if (!skipName(*stream) || !start.read(archive) || !end.read(archive) || !stream->readInt32(first) ||
            !stream->readInt32(second))
            return false;
    }
    return true;
}

bool PZoomLocations::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(0);
}

void registerZoomLocationClasses()
{
    registerClass<PZoomLocations>(FShared::classRecord(), &createDefaultInstance<PZoomLocations>);
}

} // namespace lumetra
