#pragma once
// A mixer channel's audio ports in the device graph. Both take audio segments only; the
// input hands the question which port really receives a segment to the deck's input port
// of the channel's number.

#include "devices/core/PPort.h"

namespace lumetra {

class ZOVChannel;

class ZOVChannelInput : public PInput {
    LUMETRA_DECLARE_CLASS(ZOVChannelInput, PInput)
public:
    // By class name: a port without a channel.
    ZOVChannelInput() = default;
    explicit ZOVChannelInput(ZOVChannel* channel);
    CmObject* clone() const override { return new ZOVChannelInput(channel_); }

    bool acceptsEventClass(const char* className) const override;
    // The deck's input port of the channel's number answers; 0 without channel or port.
    intptr_t queryWith(intptr_t arg) override;
    ZOVChannel* getChannel() const { return channel_; }

private:
    ZOVChannel* channel_ = nullptr; // the owner, not counted
};

class ZOVChannelOutput : public POutput {
    LUMETRA_DECLARE_CLASS(ZOVChannelOutput, POutput)
public:
    // By class name: an unnamed port.
    ZOVChannelOutput() = default;
    // A channel's port, "Output": unlike the input it keeps nothing of its channel.
    static ZOVChannelOutput* forChannel() { return new ZOVChannelOutput(nullptr, "Output"); }
    CmObject* clone() const override { return forChannel(); }

    bool acceptsEventClass(const char* className) const override;

private:
    ZOVChannelOutput(PDevice* owner, const char* name) : POutput(owner, name) {}
};

void registerZovChannelPortClasses();

} // namespace lumetra
