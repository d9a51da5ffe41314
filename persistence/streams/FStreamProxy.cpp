/*
 * Maps reads, writes and seeks on a window to absolute positions in a source stream. Reads and
 * writes share transfer, which cuts the count with allowed, moves the source to the proxy's own
 * position and afterwards takes the new position from the source. Callers see positions relative
 * to the window's start.
 */
#include "persistence/streams/FStreamProxy.h"

#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

FStreamProxy::FStreamProxy(FStream* source, int64_t start, int64_t length, int32_t flag)
    : source_(source), start_(start), position_(start), length_(length), flag_(flag)
{
    if (source_)
        byteOrder = source_->byteOrder;
}

int64_t FStreamProxy::allowed(int64_t count) const
{
    if (length_ < 1)
        return count;
    // With start 100, length 50 and position 140, a count of 20 is cut to 10; at position 150 it
    // becomes 0.
    return std::max<int64_t>(0, std::min(count, start_ + length_ - position_));
}

template <class Move>
int64_t FStreamProxy::transfer(int64_t count, Move&& move)
{
    if (!source_)
        return -1;
    count = allowed(count);
    if (count <= 0)
        return 0;
    // Another user of the source may have moved it since the last transfer. If the source cannot
    // reach the position, no bytes move.
    if (source_->seek(position_, kSeekFromStart) != position_)
        return 0;
    const int64_t moved = move(count);
    position_ = source_->tell();
    return moved;
}

int64_t FStreamProxy::read(void* buffer, int64_t count)
{
    return transfer(count, [&](int64_t n) { return source_->read(buffer, n); });
}

int64_t FStreamProxy::write(const void* buffer, int64_t count)
{
    return transfer(count, [&](int64_t n) { return source_->write(buffer, n); });
}

int64_t FStreamProxy::seek(int64_t offset, int32_t mode)
{
    if (!source_)
        return -1;
    int64_t target;
    switch (mode) {
    case kSeekFromStart: target = start_ + offset; break;
    case kSeekFromCurrent: target = position_ + offset; break;
    case kSeekFromEnd:
        if (length_ < 1) {
            // A window without an end ends where its source does.
            const int64_t end = source_->seek(offset, kSeekFromEnd);
            if (end < 0)
                return -1;
            target = source_->tell();
        } else {
            target = start_ + length_ + offset;
        }
        break;
    default: target = start_; break;
    }
    // A window of 50 bytes from 100 keeps the target within 100 to 150: seek(-60, kSeekFromEnd)
    // computes 90, lands on 100 and answers 0.
    target = std::max(target, start_);
    if (length_ >= 1)
        target = std::min(target, start_ + length_);
    position_ = target;
    return position_ - start_;
}

void FStreamProxy::flush()
{
    if (source_)
        source_->flush();
}

void registerStreamProxyClasses()
{
    registerClass<FStreamProxy>(FStream::classRecord(), &createDefaultInstance<FStreamProxy>);
}

} // namespace lumetra
