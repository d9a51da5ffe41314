#pragma once
// Which mixer channels a surface's strips address: a channel passes when its kind bit meets
// the mask (the mixer window's display filter bits).

#include <cstdint>

namespace lumetra {

class PDevice;
class PDeviceNode;

class PKestraneChannelFilter {
public:
    static constexpr int32_t kAllChannels = 0x7fffffff;
    explicit PKestraneChannelFilter(int32_t mask = kAllChannels) : mask(mask) {}
    // An audio channel's kind gives bits 1 to 8; a MIDI channel 16; anything else 0.
    static int32_t kindBit(const PDeviceNode* channel);
    bool match(const PDeviceNode* channel) const { return (kindBit(channel) & mask) != 0; }
    // The device's channels that pass (none: every channel passes); the device index of the
    // passing channel at a position among them, -1 beyond them.
    static int32_t countPassing(const PKestraneChannelFilter* filter, const PDevice* device);
    static int32_t passingChannel(const PKestraneChannelFilter* filter, const PDevice* device, int32_t position);

    int32_t mask = kAllChannels;
};

} // namespace lumetra
