#include "score/model/ScoreSeams.h"

#include <algorithm>
#include <atomic>

namespace lumetra {

namespace {
std::atomic<ScoreSwitchSource> switchSource{nullptr};
} // namespace

void setScoreSwitchSource(ScoreSwitchSource source) { switchSource.store(source, std::memory_order_release); }

uint32_t programScoreSwitches()
{
    const ScoreSwitchSource source = switchSource.load(std::memory_order_acquire);
    return source ? source() : 0;
}

void ScMask::maskToBytes(uint8_t out[kMaskBytes]) const
{
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            out[w * 4 + b] = uint8_t(staffMask[w] >> (8 * b));
}

bool ScMask::maskFromBytes(const void* bytes, size_t size)
{
    if (!bytes || size != kMaskBytes)
        return false;
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (size_t w = 0; w < 4; ++w)
        staffMask[w] = uint32_t(in[w * 4]) | uint32_t(in[w * 4 + 1]) << 8 | uint32_t(in[w * 4 + 2]) << 16 |
                       uint32_t(in[w * 4 + 3]) << 24;
    return true;
}

void mergeUpdate(ScMask& into, const ScMask& other)
{
    into.from = std::min(into.from, other.from);
    into.to = std::max(into.to, other.to);
    for (size_t w = 0; w < 4; ++w)
        into.staffMask[w] |= other.staffMask[w];
    if (into.kind == ScMask::kNone)
        into.kind = other.kind;
}

} // namespace lumetra
