/*
 * Serves buffers from fixed sets and hands out external busses on request, counting those still
 * alive.
 */
#include "engine/mixing/tests/FakeBus.h"

#include "foundation/object/ByteOrder.h"

namespace lumetra {

FakeBus::FakeBus()
    : null_(kBlock), outputs_(kBlock, kOutputs, fourcc("Outp")), sends_(kBlock, 8, fourcc("Send")),
      work_(kBlock, 4, fourcc("Work"))
{
}

ChannelBuffer* FakeBus::busBuffer(int32_t index)
{
    // External busses are numbered from 128; a deleted one falls through to the outputs, so 128
    // then gives output 2.
    if (index >= 128 && index - 128 < int32_t(external_.size()) && external_[size_t(index - 128)])
        return external_[size_t(index - 128)].get();
    return outputs_.channels[index % kOutputs];
}

ChannelBuffer* FakeBus::sendChannel(int32_t bus) { return sendSetMissing ? nullptr : sends_.channels[bus]; }

ChannelBuffer* FakeBus::createExternalBus()
{
    external_.push_back(std::make_unique<ChannelBuffer>(kBlock, fourcc("Extn")));
    ++externalBusses;
    return external_.back().get();
}

void FakeBus::deleteExternalBus(ChannelBuffer* bus)
{
    for (auto& e : external_)
        if (e.get() == bus) {
            // The emptied slot stays in the vector, so later busses keep their index.
            e.reset();
            --externalBusses;
        }
}

} // namespace lumetra
