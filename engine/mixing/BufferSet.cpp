/*
 * Allocates and frees mono sample buffers, singly or as equal slices of one block. A set owns the
 * block and its member objects, while the members just point into it, so the samples are freed
 * with the set and not by a member.
 */
#include "engine/mixing/BufferSet.h"

#include <cstring>

#include "engine/EngineMemory.h"

namespace lumetra {

ChannelBuffer::ChannelBuffer(uint32_t length_, uint32_t tag_, float* storage)
    : tag(tag_), length(length_)
{
    if (!storage && length_ != 0) {
        data = static_cast<float*>(engineAlloc(size_t(length_) * sizeof(float)));
        ownsData = data ? 1 : 0;
        if (!data)
            length = 0;
    } else {
        data = storage;
    }
    if (data)
        clear(true);
}

ChannelBuffer::~ChannelBuffer()
{
    if (ownsData)
        engineFree(data);
}

void ChannelBuffer::clear(bool force)
{
    if (cleared && !force)
        return;
    if (data)
        std::memset(data, 0, size_t(length) * sizeof(float));
    cleared = 1;
}

BufferSet::BufferSet(uint32_t length_, int32_t count_, uint32_t tag_) : length(length_), tag(tag_)
{
    if (count_ <= 0 || count_ > kMaxChannels || length_ == 0)
        return;
    storage = static_cast<float*>(engineAlloc(size_t(count_) * length_ * sizeof(float)));
    if (!storage)
        return;
    // With a length of 256, member 2 starts at sample 512. A member that cannot be created is
    // skipped and later ones move up, so the first count entries hold no null.
    for (int32_t k = 0; k < count_; ++k) {
        auto* member = engineNew<ChannelBuffer>(length_, tag_, storage + size_t(k) * length_);
        if (member)
            channels[count++] = member;
    }
}

BufferSet::~BufferSet()
{
    for (int32_t k = 0; k < count; ++k)
        engineDelete(channels[k]);
    engineFree(storage);
}

void BufferSet::clearWritten()
{
    for (int32_t k = 0; k < count; ++k)
        channels[k]->written = 0;
}

} // namespace lumetra
