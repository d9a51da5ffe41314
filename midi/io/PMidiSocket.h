#pragma once
// The sockets of a MIDI interface. An input socket is an output port of the interface: what
// arrives at its source flows from it to every connected input. An output socket is an
// input port: it takes playback events from the port graph, sends those already due at
// once and keeps the others in a time-ordered queue until the interface's dispatch (or a
// flush) hands them to its send operation. It adds the note-off of every note it passes
// on. A socket is open (taking traffic from or to the platform) only while it is active
// and connected.

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>

#include "devices/core/PMidiPort.h"
#include "foundation/threads/FLock.h"
#include "model/playback/PEvent.h"

namespace lumetra {

class FMessage;
class PMidiInterface;
class PMidiOutSocket;

// What both kinds share: the owning interface, and being open only while active and
// connected. Base is the port kind the socket is to the port graph.
template <class Base>
class PMidiSocketBase : public Base {
public:
    PMidiSocketBase(PMidiInterface* interface, const char* name);
    CmObject* clone() const override { return nullptr; }

    PMidiInterface* getInterface() const { return interface_; }
    // Read by the dispatch on the timer thread while the main thread connects.
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    bool isActive() const { return active_.load(std::memory_order_acquire); }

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
    void setOpen(bool open) { open_.store(open, std::memory_order_release); }

private:
    void openIfWanted();
    void closeIfUnwanted();

    PMidiInterface* interface_; // the owner
    std::atomic<bool> open_{false};
    std::atomic<bool> active_{false};
};

extern template class PMidiSocketBase<PMidiOutput>;
extern template class PMidiSocketBase<PMidiInput>;

class PMidiInSocket : public PMidiSocketBase<PMidiOutput> {
    LUMETRA_DECLARE_CLASS(PMidiInSocket, PMidiOutput)
public:
    PMidiInSocket(PMidiInterface* interface, const char* name) : PMidiSocketBase(interface, name) {}
    // Releases what is pending; the platform subclass has closed already.
    ~PMidiInSocket() override;

    // Start and stop receiving. The generic socket only keeps the flag.
    bool open() override;
    bool close() override;
    // Wiring this source straight to a destination, past the port graph. The generic
    // socket declines (false), so the caller routes through the graph itself.
    virtual bool connectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);
    virtual bool disconnectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);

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
    static constexpr uint16_t kUrgentFlag = 0x10;
    // The dispatch interval while an urgent event waits.
    static constexpr double kUrgentInterval = 0.01;
    // A flush stamps the note-offs it sends this long after the last event sent.
    static constexpr double kFlushDelay = 0.1;

    PMidiOutSocket(PMidiInterface* interface, const char* name);
    // Stops being the studio's default MIDI output, then releases what is still queued.
    ~PMidiOutSocket() override;

    bool activate() override;

    // Every playback event sent to the socket; 0 when refused (not for output).
    intptr_t receiveEvent(CmObject* event) override;
    // Sends what is due now, queues a copy of the rest; called under the queue lock.
    virtual void schedule(PMidiEvent* event);
    // Sends every queued event earlier than `until`; answers the next one's time, or
    // kNothingPending.
    virtual double dispatchUntil(double until);
    // Sends the note-off of every note already sounding and drops everything else queued
    // (on transport stop and before an immediate All Notes Off).
    virtual void flushNoteOffs();
    // Drops what the source queued, sending its note-offs (all sources when null).
    virtual void flushSource(CmObject* source);
    // The port graph's flush of one source reaches flushSource.
    intptr_t flushEvents(CmObject* source) override;
    // "Flush Track" with the object "Track" flushes that source; the rest goes to the
    // MIDI input.
    bool handleMessage(FMessage* message) override;

    // The platform subclass decides whether the destination takes output.
    bool open() override { return true; }
    bool close() override { return true; }
    // Transmits one event: a positive time is stamped, any other goes out at once. Called
    // with the queue lock held, so the transmissions of one socket never overlap.
    virtual void send(PMidiEvent*) {}
    void sendNow(PMidiEvent* event) { send(event); }
    // After each immediate transmission and at the end of each dispatch or flush pass.
    virtual void afterSend() {}

    // Guards the queue and every transmission; taken after the interface's dispatch lock.
    FLock& getQueueLock() const { return queueLock_; }
    int32_t getQueuedCount() const { return queued_.load(std::memory_order_acquire); }
    double getLastSentTime() const;

private:
    // Pending events by time, equal times in arrival order; each holds one reference. A
    // tree, not a list sorted from its tail: the events of many tracks arrive interleaved,
    // and a list would walk back over every later event for each one.
    using Queue = std::multimap<double, PMidiEvent*>;

    // Under the queue lock.
    void insert(PMidiEvent* event);
    void insertCopy(PMidiEvent* event);
    // Earlier than the last dispatch looked: it came after the dispatch passed its time.
    bool dueNow(const PMidiEvent& event) const;
    bool passedByTheDispatch(const PMidiEvent& event) const;
    Queue::iterator sendRemoved(Queue::iterator at, double time);
    void countQueue();

    mutable FLock queueLock_{"FLock"};
    Queue queue_;
    std::atomic<int32_t> queued_{0};
    double lastSentTime_ = 0.0;
    // How far the last dispatch looked ahead (its `until`).
    std::atomic<double> dispatchedUntil_{-std::numeric_limits<double>::infinity()};
};

void registerMidiSocketClasses();

} // namespace lumetra
