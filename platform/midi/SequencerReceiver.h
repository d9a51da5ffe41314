#pragma once
// The receive side of one sequencer client: the events its receive thread reads, handed
// out as packet lists to the read procedures of its input ports, and the announcements of
// the system, coalesced into one setup-change notification per idle pass.
//
// A data event goes to the connection of its input port and sending address: it is decoded
// by that source's own decoder into one packet, stamped with its queue real time mapped to
// host time when it carries a real-time stamp of the client's queue, else with its time of
// arrival, and the read procedure gets the connection's refCon.
//
// An announcement of a client or port that starts, exits or changes marks the setup as
// changed, unless it is about one of the program's own clients: the driver's rebuild makes
// ports of its own, and hearing about those would make it rebuild without end.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/midi/MidiServices.h"
#include "platform/midi/SequencerCodec.h"
#include "platform/midi/SequencerTimeMap.h"

namespace lumetra::midi {

// The sequencer client numbers of the program's own clients, shared by its receivers and
// the endpoint scan.
class OwnClients {
public:
    void add(int32_t client);
    void remove(int32_t client);
    bool contains(int32_t client) const;
    std::vector<int32_t> list() const;

private:
    mutable std::mutex lock_;
    std::vector<int32_t> clients_;
};

// Announcements in, at most one setup change out per take.
class AnnounceCoalescer {
public:
    explicit AnnounceCoalescer(const OwnClients& own) : own_(own) {}
    // True when `event` is an announcement that changes another client's endpoints; it is
    // then pending until takePending.
    bool take(const snd_seq_event_t& event);
    // Whether a change is pending, clearing it.
    bool takePending() { return pending_.exchange(false, std::memory_order_acq_rel); }

private:
    const OwnClients& own_;
    std::atomic<bool> pending_{false};
};

class SequencerReceiver {
public:
    // The largest packet a read procedure gets; a longer system-exclusive event is cut.
    static constexpr size_t kMaximumPacket = 0xFFFF;

    SequencerReceiver(const SequencerTimeMap& timeMap, const OwnClients& own);
    ~SequencerReceiver();

    // The client's number and queue, once the sequencer gave them.
    void setClient(int32_t client, int32_t queue);

    void addInputPort(int32_t port, ReadProc read, void* refCon);
    // Forgets the port and its connections; waits for a delivery in progress.
    void removeInputPort(int32_t port);
    // Connects a source address to an input port (a connected one takes the new refCon);
    // false for a port not added or when no decoder could be made.
    bool connect(int32_t port, int32_t sourceClient, int32_t sourcePort, void* connectionRefCon);
    // False when it was not connected; waits for a delivery in progress.
    bool disconnect(int32_t port, int32_t sourceClient, int32_t sourcePort);
    bool isConnected(int32_t port, int32_t sourceClient, int32_t sourcePort) const;

    enum class Outcome { ignored, delivered, setupChanged };
    // One event the sequencer gave at host time `arrival`.
    Outcome handle(const snd_seq_event_t& event, uint64_t arrival);

    // Main thread: whether a setup change reached the client since the last take.
    bool takeSetupChanged() { return announcements_.takePending(); }

private:
    struct InputPort {
        int32_t port;
        ReadProc read;
        void* refCon;
    };
    struct Connection {
        int32_t port;
        int32_t sourceClient;
        int32_t sourcePort;
        void* refCon;
        std::unique_ptr<SequencerDecoder> decoder;
    };
    const InputPort* findPort(int32_t port) const;
    Connection* findConnection(int32_t port, int32_t sourceClient, int32_t sourcePort);
    void deliver(const InputPort& port, const Connection& connection, uint64_t stamp, const uint8_t* bytes, size_t count);

    const SequencerTimeMap& timeMap_;
    AnnounceCoalescer announcements_;
    std::atomic<int32_t> client_{-1};
    std::atomic<int32_t> queue_{-1};
    // Held while a read procedure runs, so that removing a port or a connection waits for
    // it; recursive, so that a read procedure may disconnect.
    mutable std::recursive_mutex deliveryLock_;
    std::vector<InputPort> ports_;
    std::vector<Connection> connections_;
    std::vector<uint8_t> decoded_; // one packet's bytes
    std::vector<uint8_t> list_;    // the list handed to the read procedure
};

} // namespace lumetra::midi
