#pragma once
// What a channel strip takes from the bus engine: its channel buffers by number, the send
// busses with their levels and send-effect slots, the null channel, the shared work
// buffers and the external busses that serve as bus strips' own inputs. Strips call it
// from their setters only, never while mixing.

#include <cstdint>

namespace lumetra {

class ChannelBuffer;

class BusChannels {
public:
    virtual ~BusChannels() = default;

    // A block of floats that nothing reads; unused send and insert slots point at it.
    virtual float* nullChannel() = 0;
    // An output, a bus or an external bus by channel number (0 and up).
    virtual ChannelBuffer* busBuffer(int32_t index) = 0;
    // Channel `bus` (0-7) of the send set, or null when there is none.
    virtual ChannelBuffer* sendChannel(int32_t bus) = 0;
    // The level of send bus 0-7.
    virtual float busLevel(int32_t bus) = 0;
    // Whether the send-effect slot of send bus 0-7 is on (row 0 of the send mixer).
    virtual bool sendSlotOn(int32_t bus) = 0;
    // The four shared work buffers (0-3: left input, right input, scratch A, scratch B).
    virtual float* workBuffer(int32_t k) = 0;
    // A new external bus of block length, or null.
    virtual ChannelBuffer* createExternalBus() = 0;
    virtual void deleteExternalBus(ChannelBuffer* bus) = 0;
    // The bus engine's channel number of an external bus (128 and up), or -1.
    virtual int32_t externalBusIndex(const ChannelBuffer*) const { return -1; }
};

} // namespace lumetra
