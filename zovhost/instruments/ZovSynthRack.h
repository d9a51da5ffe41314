#pragma once
// The instrument rack's stored block, which the mixer device writes into its record: the
// instruments of the two instrument slots with their states and display names. The rack
// runs no instrument operators yet, so a stored block's channel data is read past.

#include <cstdint>

namespace lumetra {

class FArchive;
class ZOVMixerDevice;

class ZovSynthRack {
public:
    static constexpr int32_t kMarker = -1;
    static constexpr uint32_t kTag = 0xFEDCFEDC;
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kMaxChannels = 128;

    // -1, the tag, version 1, the count of occupied slots, then per slot its effect record
    // and display name. False when an effect record cannot be written.
    static bool write(ZOVMixerDevice& mixer, FArchive& archive);
    // This layout and the older one that starts with the count. False for a negative first
    // word without the tag, an unreadable effect record, more than 128 channels or an
    // output index of 128 or more.
    static bool read(ZOVMixerDevice& mixer, FArchive& archive);
};

} // namespace lumetra
