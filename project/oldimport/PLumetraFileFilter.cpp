/*
 * Walks a stream of tagged chunks and hands each one to the subclass until an end tag arrives.
 * Reads and skips go through readBytes and skip, which compare the wanted count with remaining
 * before they touch the stream. That bound rests on the length cached by streamEnd, which the
 * progress display uses too.
 */
#include "project/oldimport/PLumetraFileFilter.h"

#include "persistence/streams/FStream.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {

PLumetraFileFilter::PLumetraFileFilter(const FFileType* fileType, const char* targetClass)
    : UFileFilter(fileType, targetClass)
{
}

int32_t PLumetraFileFilter::chunkVersion(uint32_t id)
{
    // An id ending in "45" gives 10 * 4 + 5 = 45.
    const int32_t c3 = int32_t((id >> 8) & 0xFF);
    const int32_t c4 = int32_t(id & 0xFF);
    return 10 * (c3 - '0') + (c4 - '0');
}

int64_t PLumetraFileFilter::streamEnd()
{
    FStream* stream = getStream();
    if (!stream)
        return 0;
    if (measured_ != stream) {
        // The position is put back after the seek to the end, so measuring in the middle of a read
        // does not disturb the caller.
        const int64_t here = stream->tell();
        end_ = stream->seek(0, kSeekFromEnd);
        stream->seek(here, kSeekFromStart);
        measured_ = stream;
    }
    return end_;
}

int64_t PLumetraFileFilter::remaining()
{
    FStream* stream = getStream();
    if (!stream)
        return 0;
    const int64_t left = streamEnd() - stream->tell();
    return left > 0 ? left : 0;
}

bool PLumetraFileFilter::skip(int64_t count)
{
    FStream* stream = getStream();
    if (!stream || count < 0 || count > remaining())
        return false;
    return count == 0 || stream->seek(count, kSeekFromCurrent) >= 0;
}

bool PLumetraFileFilter::readBytes(void* buffer, int64_t count)
{
    FStream* stream = getStream();
    return stream && count >= 0 && count <= remaining() && stream->readBytes(buffer, count);
}

void PLumetraFileFilter::showPosition()
{
    if (!progress_ || !getStream())
        return;
    const int64_t end = streamEnd();
    progress_->setFraction(end > 0 ? double(getStream()->tell()) / double(end) : 0.0);
}

bool PLumetraFileFilter::readChunks()
{
    if (!getStream())
        return false;
    for (;;) {
        uint8_t header[10];
        if (!readBytes(header, sizeof header))
            return false;
        const auto id = uint32_t(readBE32(header));
        const int16_t count = readBE16(header + 4);
        const int32_t size = readBE32(header + 6);
        showPosition();
        if (id == chunkId("S000") || id == chunkId("D000")) {
            endOfChunks();
            return true;
        }
        // The version must come from the unmasked id: masking turns a last character '5' (0x35)
        // into '0' (0x30), so version 45 would read as 40.
        if (readChunk(maskChunkId(id), chunkVersion(id), count, size))
            continue;
        // Without records there is no content to step over, whatever the size says.
        if (count <= 0)
            continue;
        // A negative size would move the stream backwards, and could loop for ever.
        if (size < 0 || !skip(int64_t(count) * int64_t(size)))
            return false;
    }
}

} // namespace lumetra
