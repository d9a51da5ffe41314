/*
 * Keeps a channel's play requests in a ring and finds the one covering a position. A lookup drops
 * finished requests from the front, scans the rest, then asks the feeder, which answers by calling
 * queue before the second scan.
 */
#include "engine/channels/ChannelRecord.h"

namespace lumetra {

bool ChannelRecord::queue(const PlayRequest& request)
{
    if (count_ >= kCapacity)
        return false;
    // The index wraps: with first_ 62 and count_ 3 the new request lands in slot 1.
    PlayRequest& slot = requests_[(first_ + count_) % kCapacity];
    slot = request;
    if (slot.kind < 0 || slot.kind > 8)
        slot.kind = 0;
    ++count_;
    return true;
}

PlayRequest* ChannelRecord::findCovering(int32_t p)
{
    // Requests that ended before p are done with.
    while (count_ > 0 && at(0).end() <= p) {
        at(0) = PlayRequest{};
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    for (int32_t i = 0; i < count_; ++i) {
        PlayRequest& r = at(i);
        if (r.start <= p && p < r.end())
            return &r;
    }
    return nullptr;
}

PlayRequest* ChannelRecord::requestCovering(int32_t p, int32_t window)
{
    if (PlayRequest* r = findCovering(p))
        return r;
    if (!feeder_)
        return nullptr;
    const int32_t to = p + window;
    // Skips what was already asked: position 1000, p 800, window 500 asks for [1000, 1300).
    const int32_t from = requestPosition > p ? requestPosition : p;
    if (from >= to)
        return nullptr;
    requestPosition = to;
    feeder_(channel_, from, to, context_);
    return findCovering(p);
}

void ChannelRecord::clearRequests()
{
    while (count_ > 0) {
        at(0) = PlayRequest{};
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    first_ = 0;
    requestPosition = 0;
}

} // namespace lumetra
