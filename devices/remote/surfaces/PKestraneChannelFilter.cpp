/*
 * Sorts a device's channels into kind bits and counts or finds the ones whose bit meets a filter's
 * mask. Both walks use the same test in the same order, so positions from 0 up to the count less
 * one each give a channel.
 */
#include "devices/remote/surfaces/PKestraneChannelFilter.h"

#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "zovhost/mixer/ZOVChannel.h"

namespace lumetra {

int32_t PKestraneChannelFilter::kindBit(const PDeviceNode* channel)
{
    if (!channel)
        return 0;
    // The classes exactly: a channel of a class made from either is neither.
    if (channel->isTypeOf("ZOVChannel")) {
        // The order decides for mixed kinds: one with both the disk and the synth bit gives 1.
        const int32_t kind = static_cast<const ZOVChannel*>(channel)->getKind();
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
    return channel->isTypeOf("PMidiChannel") ? 16 : 0;
}

int32_t PKestraneChannelFilter::countPassing(const PKestraneChannelFilter* filter, const PDevice* device)
{
    int32_t count = 0;
    for (int32_t i = 0; device && i < device->getChannelCount(); ++i)
        if (!filter || filter->match(device->getChannel(i)))
            ++count;
    return count;
}

int32_t PKestraneChannelFilter::passingChannel(const PKestraneChannelFilter* filter, const PDevice* device,
                                               int32_t position)
{
    // With device channels 1, 4 and 5 passing, position 1 gives 4; position 3 or a negative one
    // gives -1.
    int32_t passing = 0;
    for (int32_t i = 0; device && i < device->getChannelCount(); ++i)
        if (!filter || filter->match(device->getChannel(i))) {
            if (passing == position)
                return i;
            ++passing;
        }
    return -1;
}

} // namespace lumetra
