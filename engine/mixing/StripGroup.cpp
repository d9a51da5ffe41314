#include "engine/mixing/StripGroup.h"

#include <cstring>

#include "engine/mixing/ChannelStrip.h"

namespace lumetra {

void StripGroup::mix(ChannelStrip& strip, float* left, const float* source, int32_t count, float* right)
{
    const int32_t sends = count <= kMaxFrames ? groupableSends(strip, count) : -1;
    // A strip that waits already would take its second block before its first, and two
    // strips of one number would each start from the peak before the other.
    bool joins = sends >= 0 && (held_ == 0 || count == frames_);
    for (int32_t g = 0; joins && g < held_; ++g)
        joins = mixes_[g].strip->index != strip.index;
    if (!joins) {
        flush();
        if (sends < 0) {
            (strip.*strip.kernelFloat)(left, source, count, right);
            return;
        }
    }
    GroupedMix& m = mixes_[held_];
    m.strip = &strip;
    m.left = left;
    m.right = right;
    m.sendCount = sends;
    for (int32_t j = 0; j < sends; ++j)
        m.sends[j] = strip.activeSendBlock[j];
    frames_ = count;
    if (++held_ == kGroupWidth) {
        m.source = source;
        flush();
        return;
    }
    float* copy = copies_[held_ - 1];
    std::memcpy(copy, source, size_t(count) * sizeof(float));
    m.source = copy;
}

void StripGroup::flush()
{
    if (held_ == 0)
        return;
    mixGrouped(mixes_, held_, frames_);
    held_ = 0;
}

} // namespace lumetra
