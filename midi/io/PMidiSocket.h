#pragma once
// The sockets of a MIDI interface. An input socket is an output port of the interface: what
// arrives at its source flows from it to every connected input. It is open (receiving from
// its source) only while it is active and connected. An output socket is an input port: it
// takes playback events from the port graph, sends those already due at once and keeps the
// others in a time-ordered queue under the interface's lock until the dispatch hands them
// to its send operation.

#include "devices/core/PMidiPort.h"
#include "model/playback/PEvent.h"

namespace lumetra {

class PMidiInterface;

// What both kinds share: the owning interface, and being open only while active and
// connected. Base is the port kind the socket is to the port graph.
template <class Base>
class PMidiSocketBase : public Base {
public:
    PMidiSocketBase(PMidiInterface* interface, const char* name);
    CmObject* clone() const override { return nullptr; }

    PMidiInterface* getInterface() const { return interface_; }
    bool isOpen() const { return open_; }
    bool isActive() const { return active_; }

    bool activate() override;
    bool deactivate() override;
    bool connect(PPort* port) override;
    bool disconnect(PPort* port) override;
    bool disconnectAll() override;
    bool attach(PPort* port) override;
    bool detach(PPort* port) override;

    // Start and stop the traffic; open answers whether the socket is open now.
    virtual bool open() = 0;
    virtual bool close() = 0;

protected:
    void setOpen(bool open) { open_ = open; }

private:
    void openIfWanted();
    void closeIfUnwanted();

    PMidiInterface* interface_; // the owner
    bool open_ = false;
    bool active_ = false;
};

extern template class PMidiSocketBase<PMidiOutput>;
extern template class PMidiSocketBase<PMidiInput>;

class PMidiInSocket : public PMidiSocketBase<PMidiOutput> {
    LUMETRA_DECLARE_CLASS(PMidiInSocket, PMidiOutput)
public:
    PMidiInSocket(PMidiInterface* interface, const char* name) : PMidiSocketBase(interface, name) {}
    // Releases what is pending; the platform subclass has closed already.
    ~PMidiInSocket() override;

    // Start and stop receiving.
    bool open() override;
    bool close() override;

protected:
    // An object kept between two deliveries (a message not yet complete). adoptPending
    // takes over the caller's reference (and releases what was pending).
    CmObject* getPending() const { return pending_; }
    void adoptPending(CmObject* pending);
    void releasePending() { adoptPending(nullptr); }

private:
    CmObject* pending_ = nullptr;
};

class PMidiOutSocket : public PMidiSocketBase<PMidiInput> {
    LUMETRA_DECLARE_CLASS(PMidiOutSocket, PMidiInput)
public:
    // The answer of dispatchUntil when nothing is pending: one week.
    static constexpr double kNothingPending = 604800.0;
    // Not for transmission: meta events and parameter events.
    static constexpr uint16_t kNotForOutputFlags = 0x40 | 0x200;

    PMidiOutSocket(PMidiInterface* interface, const char* name);
    // Releases what is still queued.
    ~PMidiOutSocket() override;

    bool activate() override;

    // Every playback event sent to the socket; 0 when refused (not for output).
    intptr_t receiveEvent(CmObject* event) override;
    // Sends what is due now, queues a copy of the rest; under the interface's lock.
    virtual void schedule(PMidiEvent* event);
    // Sends every queued event earlier than `until`; answers the next one's time, or
    // kNothingPending.
    virtual double dispatchUntil(double until);
    // The platform subclass decides whether the destination takes output.
    bool open() override { return true; }
    bool close() override { return true; }
    // Transmits one event: a positive time is stamped, any other goes out at once. Called
    // with the interface's lock held.
    virtual void sendNow(PMidiEvent*) {}

    int32_t getQueuedCount() const;
    double getLastSentTime() const { return lastSentTime_; }

private:
    PEventQueue* queue_;
    double lastSentTime_ = 0.0;
};

void registerMidiSocketClasses();

} // namespace lumetra
