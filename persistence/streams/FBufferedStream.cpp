/*
 * Puts one block of memory between a caller and another stream, so that many small reads or writes
 * become few large ones. FBufferedStream works on blocks aligned to multiples of its capacity:
 * read and write copy within the block held, and seek drops or writes out that block when the
 * position leaves it. FBlockStreamReader instead reads ahead from wherever the stream stands and
 * counts the bytes used and left. Both keep their own position_, which can differ from the
 * underlying stream's.
 */
#include "persistence/streams/FBufferedStream.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

// The buffer has to exist before setStream runs, because blockOf divides by its capacity.
FBufferedStream::FBufferedStream(FStream* stream, uint32_t bufferSize, bool writeMode)
    : buffer_(int32_t(std::min<uint32_t>(bufferSize, INT32_MAX)), 0), writeMode_(writeMode)
{
    setStream(stream);
}

FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : FStream(other), buffer_(int32_t(other.buffer_.getCapacity()), 0), writeMode_(other.writeMode_)
{
}

// Written bytes still in the buffer are dropped here, so a writer calls flush before letting go of
// the object.
FBufferedStream::~FBufferedStream() { setStream(nullptr); }

int64_t FBufferedStream::blockOf(int64_t position) const
{
    const uint32_t size = buffer_.getCapacity();
    // With a capacity of 4096, position 10000 lies in block 2, which starts at 8192. Without a
    // buffer everything counts as block 0.
    return size ? position / size : 0;
}

void FBufferedStream::setStream(FStream* stream)
{
    // Retaining comes before releasing so that passing the stream already held cannot destroy it
    // in between.
    if (stream)
        stream->retain();
    if (stream_)
        stream_->release();
    stream_ = stream;
    buffer_.clear();
    dirty_ = false;
    writeFailed_ = false;
    dirtyStart_ = 0;
    if (stream_) {
        byteOrder = stream_->byteOrder;
        position_ = std::max<int64_t>(stream_->tell(), 0);
        block_ = blockOf(position_);
    }
}

int64_t FBufferedStream::read(void* target, int64_t count)
{
    if (!stream_ || !target || count <= 0)
        return 0;
    const uint32_t size = buffer_.getCapacity();
    // A reader takes a few bytes at a time: those within the block held need no more.
    if (!writeMode_ && buffer_.getLength() > 0) {
        const int64_t offset = position_ - blockStart();
        // The end must stay strictly below the capacity: a read that reaches the block's end has
        // to go through seek, which drops the block and enters the next one.
        if (offset >= 0 && offset + count <= int64_t(buffer_.getLength()) && offset + count < int64_t(size)) {
            std::memcpy(target, buffer_.getData() + offset, size_t(count));
            position_ += count;
            return count;
        }
    }
    // A capacity of zero always ends up here, since count is at least 1, so the modulo further
    // down never divides by zero. In write mode the pending bytes go out first, so that the read
    // can see them.
    if (count > int64_t(size) || writeMode_) {
        if (writeMode_)
            flush();
        stream_->seek(position_, kSeekFromStart);
        const int64_t got = stream_->read(target, count);
        seek(stream_->tell(), kSeekFromStart);
        return got;
    }
    auto* out = static_cast<uint8_t*>(target);
    int64_t copied = 0;
    while (copied < count) {
        if (buffer_.getLength() == 0) {
            // Filling starts at the block's start, not at position_, so that position_ % size is
            // the index into the buffer. A short fill marks the end of the data.
            stream_->seek(blockStart(), kSeekFromStart);
            const int64_t got = stream_->read(buffer_.getData(), size);
            buffer_.setLength(uint32_t(std::max<int64_t>(got, 0)));
        }
        const uint32_t offset = uint32_t(position_ % size);
        if (offset >= buffer_.getLength())
            break;
        const int64_t piece = std::min<int64_t>(count - copied, buffer_.getLength() - offset);
        std::memcpy(out + copied, buffer_.getData() + offset, size_t(piece));
        copied += piece;
        // With a capacity of 8, reading 4 bytes at position 6 copies 2; this seek then enters
        // block 1 and empties the buffer, and the next round loads it and copies the other 2.
        seek(position_ + piece, kSeekFromStart);
    }
    return copied;
}

int64_t FBufferedStream::write(const void* source, int64_t count)
{
    if (!stream_ || !source || count <= 0 || writeFailed_)
        return 0;
    const uint32_t size = buffer_.getCapacity();
    if (count > int64_t(size)) {
        // Pending bytes go out before the large write, so where the two overlap the later data
        // wins.
        if (!writeOut())
            return 0;
        stream_->seek(position_, kSeekFromStart);
        const int64_t written = std::max<int64_t>(stream_->write(source, count), 0);
        if (written < count)
            writeFailed_ = true;
        seek(stream_->tell(), kSeekFromStart);
        return written;
    }
    // An archive's many small writes: bytes that continue or overwrite the block's written
    // range and end inside the block go straight in.
    if (const uint32_t offset = uint32_t(position_ - blockStart());
        dirty_ && offset >= dirtyStart_ && offset <= buffer_.getLength() && offset + uint64_t(count) < size) {
        // Reaching the block's end is left to the loop below, whose seek writes the block out.
        // Here the block cannot change, so position_ moves without a seek.
        std::memcpy(buffer_.getData() + offset, source, size_t(count));
        if (buffer_.getLength() < offset + uint32_t(count))
            buffer_.setLength(offset + uint32_t(count));
        position_ += count;
        return count;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    int64_t placed = 0;
    while (placed < count) {
        const uint32_t offset = uint32_t(position_ % size);
        const uint32_t piece = uint32_t(std::min<int64_t>(count - placed, size - offset));
        // Between a disjoint piece and the range lie bytes nobody wrote since the block
        // was entered: the range goes out first and the piece starts a new one.
        if (dirty_ && (offset > buffer_.getLength() || offset + piece < dirtyStart_) && !writeOut())
            return placed;
        // With bytes 10 to 20 pending, a piece covering 4 to 12 moves the start down to 4 and
        // leaves the end at 20. The buffer below dirtyStart_ holds nothing meaningful and is not
        // written.
        if (!dirty_ || offset < dirtyStart_)
            dirtyStart_ = offset;
        std::memcpy(buffer_.getData() + offset, in + placed, piece);
        dirty_ = true;
        if (buffer_.getLength() < offset + piece)
            buffer_.setLength(offset + piece);
        seek(position_ + piece, kSeekFromStart);
        // Leaving the block wrote it out; its bytes of this call count only if they arrived.
        if (writeFailed_)
            return placed;
        placed += piece;
    }
    return count;
}

int64_t FBufferedStream::seek(int64_t offset, int32_t mode)
{
    if (mode == kSeekFromStart)
        position_ = std::max<int64_t>(offset, 0);
    else if (mode == kSeekFromCurrent)
        position_ = std::max<int64_t>(position_ + offset, 0);
    else if (mode == kSeekFromEnd && stream_) {
        // Readers bound what they read by the bytes left, which needs the end.
        if (writeMode_)
            flush();
        const int64_t end = stream_->seek(0, kSeekFromEnd);
        if (end < 0)
            return -1;
        // An end of 100 and an offset of -4 give position 96; a result below zero becomes 0.
        position_ = std::max<int64_t>(end + offset, 0);
    } else
        return position_;
    const int64_t block = blockOf(position_);
    // block_ changes after the flush, because writeOut computes its target from blockStart(),
    // which must still name the block being left.
    if (block != block_) {
        if (writeMode_)
            flush();
        else
            buffer_.clear();
        block_ = block;
    }
    return position_;
}

void FBufferedStream::flush() { writeOut(); }

bool FBufferedStream::writeOut()
{
    // With nothing pending the answer still reports an earlier loss, so write cannot carry on
    // after one.
    if (!writeMode_ || !dirty_ || !stream_)
        return !writeFailed_;
    if (buffer_.getLength() > dirtyStart_) {
        const int64_t length = buffer_.getLength() - dirtyStart_;
        stream_->seek(blockStart() + dirtyStart_, kSeekFromStart);
        if (stream_->write(buffer_.getData() + dirtyStart_, length) != length)
            writeFailed_ = true;
    }
    // The range is forgotten even after a short write; it is not tried again.
    buffer_.clear();
    dirty_ = false;
    dirtyStart_ = 0;
    // The underlying stream is left at the logical position, which in a flush from seek is already
    // the new one.
    stream_->seek(position_, kSeekFromStart);
    return !writeFailed_;
}

// Blocks are not aligned here: the first one starts wherever the stream stands.
FBlockStreamReader::FBlockStreamReader(FStream* stream, uint32_t blockSize)
    : stream_(stream), buffer_(int32_t(std::min<uint32_t>(blockSize, INT32_MAX)), 0)
{
    if (stream_) {
        stream_->retain();
        byteOrder = stream_->byteOrder;
        position_ = std::max<int64_t>(stream_->tell(), 0);
    }
}

FBlockStreamReader::FBlockStreamReader(const FBlockStreamReader& other)
    : FStream(other), buffer_(int32_t(other.buffer_.getCapacity()), 0)
{
}

FBlockStreamReader::~FBlockStreamReader()
{
    if (stream_)
        stream_->release();
}

int64_t FBlockStreamReader::read(void* target, int64_t count)
{
    if (!stream_ || !target || count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(target);
    const uint32_t size = buffer_.getCapacity();
    if (size == 0) {
        // No block to read ahead into: straight through.
        const int64_t got = std::max<int64_t>(stream_->read(out, count), 0);
        position_ += got;
        return got;
    }
    // With blocks of 100 and 40 bytes left, a read of 350 takes those 40, then three whole blocks
    // straight into the target, then 10 from a fresh block, leaving consumed_ at 10 and left_ at
    // 90.
    int64_t handed = std::min<int64_t>(count, left_);
    if (handed > 0)
        std::memcpy(out, buffer_.getData() + consumed_, size_t(handed));
    consumed_ += uint32_t(handed);
    left_ -= uint32_t(handed);
    bool ended = false;
    bool direct = false;
    while (count - handed >= int64_t(size)) {
        direct = true;
        const int64_t got = stream_->read(out + handed, size);
        if (got > 0)
            handed += got;
        // A short direct read counts as the end of the data, so the refill loop below is skipped.
        if (got < int64_t(size)) {
            ended = true;
            break;
        }
    }
    // The buffer no longer adjoins the position after direct reads; with the counters at zero,
    // seek cannot step back into stale bytes.
    if (direct)
        consumed_ = left_ = 0;
    while (!ended && handed < count) {
        const int64_t got = stream_->read(buffer_.getData(), size);
        if (got <= 0) {
            consumed_ = left_ = 0;
            break;
        }
        const int64_t piece = std::min(count - handed, got);
        std::memcpy(out + handed, buffer_.getData(), size_t(piece));
        handed += piece;
        consumed_ = uint32_t(piece);
        left_ = uint32_t(got - piece);
    }
    position_ += handed;
    return handed;
}

int64_t FBlockStreamReader::seek(int64_t offset, int32_t mode)
{
    int64_t distance;
    if (mode == kSeekFromCurrent)
        distance = offset;
    else if (mode == kSeekFromStart)
        distance = offset - position_;
    else
        return -1;
    // A target before the start is refused before anything has moved.
    if (position_ + distance < 0)
        return -1;
    // consumed_ is how far back the block reaches and left_ how far forward. With 30 and 70, a
    // step of -30 gives 0 and 100, and a step of 70 gives 100 and 0.
    if ((distance >= 0 && distance <= int64_t(left_)) ||
        (distance < 0 && -distance <= int64_t(consumed_))) {
        consumed_ = uint32_t(int64_t(consumed_) + distance);
        left_ = uint32_t(int64_t(left_) - distance);
        position_ += distance;
        return position_;
    }
    position_ += distance;
    if (stream_)
        stream_->seek(position_, kSeekFromStart);
    consumed_ = left_ = 0;
    return position_;
}

void FBlockStreamReader::flush()
{
    if (!stream_)
        return;
    stream_->flush();
    consumed_ = left_ = 0;
    position_ = std::max<int64_t>(stream_->tell(), 0);
}

void registerBufferedStreamClasses()
{
    registerClass<FBufferedStream>(FStream::classRecord(),
                                   &createDefaultInstance<FBufferedStream>);
    registerClass<FBlockStreamReader>(FStream::classRecord(),
                                      &createDefaultInstance<FBlockStreamReader>);
}

} // namespace lumetra
