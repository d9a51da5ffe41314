#include "devices/remote/surfaces/PKestraneChannelFilter.h"

#include "devices/core/PDeviceNode.h"
#include "zovhost/mixer/ZOVChannel.h"

namespace lumetra {

int32_t PKestraneChannelFilter::kindBit(const PDeviceNode* channel)
{
    if (!channel)
        return 0;
    if (const auto* audio = dynamic_cast<const ZOVChannel*>(channel)) {
        const int32_t kind = audio->getKind();
        if (kind & ZOVChannel::kDisk)
            return 1;
        if (kind == ZOVChannel::kSubmixer)
            return 2;
        if (kind & ZOVChannel::kSynth)
            return 4;
        if (kind & ZOVChannel::kRewire)
            return 8;
        return 0;
    }
    return channel->isA("PMidiChannel") ? 16 : 0;
}

} // namespace lumetra
