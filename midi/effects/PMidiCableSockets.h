#pragma once
// The ports of a multi-cable MIDI interface: the program's events reach the interface through
// an out socket, which puts a cable-select message (0xF5, cable + 1) in front of each one, and
// received events come from the interface through an in socket. A socket's owner device is a
// `PMidiCableOwner`.

#include "devices/core/PPort.h"

#include <cstdint>

namespace lumetra {

class PMidiEvent;

// What the sockets need of the device that owns them.
class PMidiCableOwner {
public:
    // Takes over the event's reference. The owner keeps its sending safe itself.
    virtual void sendCableEvent(PMidiEvent* event) = 0;
    // The transport's current time in seconds, for notes that play now.
    virtual double getCableTime() const = 0;

protected:
    ~PMidiCableOwner() = default;
};

class PMidiCableOutSocket : public PMultiInput {
    LUMETRA_DECLARE_CLASS(PMidiCableOutSocket, PMultiInput)
public:
    // Events so marked are not for the interface.
    static constexpr uint16_t kPassOverFlag = 0x40;
    static constexpr uint8_t kCableSelect = 0xF5;

    PMidiCableOutSocket() = default;
    PMidiCableOutSocket(PDevice* owner, const char* name, PMidiCableOwner* sender, int32_t cable = -1)
        : PMultiInput(owner, name), sender_(sender), cable_(cable)
    {
    }
    PMidiCableOutSocket(const PMidiCableOutSocket& other)
        : PMultiInput(other), sender_(other.sender_), cable_(other.cable_)
    {
    }
    CmObject* clone() const override { return new PMidiCableOutSocket(*this); }
    bool acceptsEventClass(const char* className) const override;
    // 0 for parameter events, marked events and without an owner; 1 once sent.
    intptr_t receiveEvent(CmObject* event) override;
    void setCable(int32_t cable) { cable_ = cable; }
    int32_t getCable() const { return cable_; }
    void setSender(PMidiCableOwner* sender) { sender_ = sender; }

private:
    // A cable select at that time, first, when the socket stands for a cable.
    void select(double time);

    PMidiCableOwner* sender_ = nullptr; // not owned
    int32_t cable_ = -1;
};

class PMidiCableInSocket : public PMultiOutput {
    LUMETRA_DECLARE_CLASS(PMidiCableInSocket, PMultiOutput)
public:
    PMidiCableInSocket() = default;
    PMidiCableInSocket(PDevice* owner, const char* name, int32_t cable = -1) : PMultiOutput(owner, name), cable_(cable) {}
    PMidiCableInSocket(const PMidiCableInSocket& other) : PMultiOutput(other), cable_(other.cable_) {}
    CmObject* clone() const override { return new PMidiCableInSocket(*this); }
    bool acceptsEventClass(const char* className) const override;
    void setCable(int32_t cable) { cable_ = cable; }
    int32_t getCable() const { return cable_; }

private:
    int32_t cable_ = -1;
};

void registerMidiCableSocketClasses();

} // namespace lumetra
