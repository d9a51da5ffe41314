#pragma once
// The deck's ports, one input and one output per engine playback channel in use: port i
// is "Channel i+1" with channel number i. An input refresh asks the engine to refill its
// channel; an output passes messages and events on through the output port of the mixer
// channel that holds its number (the road of "RecordEnable" and "RecordDisable").

#include "devices/core/PPort.h"

#include <cstdint>

namespace lumetra {

class ZOVInput : public PInput {
    LUMETRA_DECLARE_CLASS(ZOVInput, PInput)
public:
    ZOVInput() = default;
    ZOVInput(PDevice* device, const char* name, int32_t channel) : PInput(device, name), channel_(channel) {}
    ZOVInput(const ZOVInput& other) : PInput(other), channel_(other.channel_) {}
    CmObject* clone() const override { return new ZOVInput(*this); }

    int32_t getChannelIndex() const { return channel_; }
    // "PAudioSegment" alone.
    bool acceptsEventClass(const char* className) const override;
    // The engine refills the port's playback channel.
    void refresh();

private:
    int32_t channel_ = 0;
};

class ZOVOutput : public POutput {
    LUMETRA_DECLARE_CLASS(ZOVOutput, POutput)
public:
    ZOVOutput() = default;
    ZOVOutput(PDevice* device, const char* name, int32_t channel) : POutput(device, name), channel_(channel) {}
    ZOVOutput(const ZOVOutput& other) : POutput(other), channel_(other.channel_) {}
    CmObject* clone() const override { return new ZOVOutput(*this); }

    int32_t getChannelIndex() const { return channel_; }
    bool acceptsEventClass(const char* className) const override;
    // Through the output port of the deck's table channel at the number; 0 without one.
    intptr_t sendMessage(FMessage* message);
    intptr_t sendEvent(CmObject* event) override;

private:
    // That port, or none.
    PPort* channelOutput() const;

    int32_t channel_ = 0;
};

void registerZovPortClasses();

} // namespace lumetra
