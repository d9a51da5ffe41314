#pragma once
// MIDI ports: an output with any number of destinations, and an input with any number of
// sources that hands every event to its handler (usually its device). Both accept exactly
// the event class "PMidiEvent", which is how the studio lists them as MIDI ports.

#include <cstdint>

#include "devices/core/PPort.h"

namespace lumetra {

class PMidiEvent;

// What a MIDI input hands each event to; called on whatever thread sent the event. The
// event is lent for the call: a handler that keeps it retains it.
class PMidiInputHandler {
public:
    virtual ~PMidiInputHandler() = default;
    virtual void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) = 0;
};

class PMidiInput : public PMultiInput {
    LUMETRA_DECLARE_CLASS(PMidiInput, PMultiInput)
public:
    PMidiInput() = default;
    PMidiInput(PDevice* owner, const char* name, PMidiInputHandler* handler = nullptr, int32_t inputIndex = 0)
        : PMultiInput(owner, name), handler_(handler), inputIndex_(inputIndex) {}
    PMidiInput(const PMidiInput& other) : PMultiInput(other), handler_(other.handler_), inputIndex_(other.inputIndex_) {}
    CmObject* clone() const override { return new PMidiInput(*this); }

    void setHandler(PMidiInputHandler* handler) { handler_ = handler; }
    PMidiInputHandler* getHandler() const { return handler_; }
    int32_t getInputIndex() const { return inputIndex_; }

    bool acceptsEventClass(const char* className) const override;
    // The handler's turn (a MIDI event only); then 1.
    intptr_t receiveEvent(CmObject* event) override;
    // "Reset MIDI" (optional "Channel" 1-16, else all sixteen): seven silencing events
    // per channel through receiveEvent at time -1.0. "PortConnected" goes to the sources.
    // Anything else goes to the owner device.
    bool handleMessage(FMessage* message) override;

private:
    PMidiInputHandler* handler_ = nullptr; // not owned
    int32_t inputIndex_ = 0;
};

class PMidiOutput : public PMultiOutput {
    LUMETRA_DECLARE_CLASS(PMidiOutput, PMultiOutput)
public:
    PMidiOutput() = default;
    PMidiOutput(PDevice* owner, const char* name) : PMultiOutput(owner, name) {}
    PMidiOutput(const PMidiOutput& other) : PMultiOutput(other) {}
    CmObject* clone() const override { return new PMidiOutput(*this); }

    bool acceptsEventClass(const char* className) const override;
    // The owner's answer; a rename tells the owner which output saw it through the
    // attribute "OutputPort", present only while the owner answers.
    bool handleMessage(FMessage* message) override;
};

// An output of a MIDI parameter device: the output half of the port pair whose position
// is its index; the input of the pair is the device's MIDI input with the same input index.
class PParamDeviceOutput : public PMidiOutput {
    LUMETRA_DECLARE_CLASS(PParamDeviceOutput, PMidiOutput)
public:
    PParamDeviceOutput() = default;
    PParamDeviceOutput(PDevice* owner, const char* name, int32_t index) : PMidiOutput(owner, name), index_(index) {}
    PParamDeviceOutput(const PParamDeviceOutput& other) : PMidiOutput(other), index_(other.index_) {}
    CmObject* clone() const override { return new PParamDeviceOutput(*this); }

    int32_t getIndex() const { return index_; }

private:
    int32_t index_ = 0;
};

void registerMidiPortClasses();

} // namespace lumetra
