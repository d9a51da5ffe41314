#pragma once
// The channel order as a walk reaches it that starts again from the second channel after
// every move: the reference the device's sort must match (and beat on reversed lists).

#include "mixer/model/PMixerDevice.h"

namespace lumetra::test {

inline uint32_t channelIdOf(PDeviceNode* node)
{
    auto* channel = dynamic_cast<PChannel*>(node);
    return channel ? channel->getChannelId() : 0;
}

inline bool restartWalkSort(PMixerDevice& device)
{
    bool moved = false;
    for (int32_t i = 1; i < device.getChannelCount();) {
        PDeviceNode* channel = device.getChannel(i);
        if (channelIdOf(device.getChannel(i - 1)) > channelIdOf(channel)) {
            device.removeChannelAt(i);
            device.insertChannelSorted(channel);
            moved = true;
            i = 1;
            continue;
        }
        ++i;
    }
    return moved;
}

} // namespace lumetra::test
