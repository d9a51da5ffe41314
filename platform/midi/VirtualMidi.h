#pragma once
// The in-process MIDI backend that tests and headless runs use: sources and destinations
// that the test adds and removes (with names and unique IDs, either of which may be made
// unreadable, at chosen places in the endpoint order), packets injected into sources,
// packets sent to destinations captured with their stamp and delivery time, and loopback
// pairs "Loop N" whose destination feeds its source.
//
// Delivery runs in one of two ways. Pumped (the default): nothing moves until pump(now),
// which delivers, in time order, everything due up to `now`, each as if at its due time,
// on the pumping thread; tests drive it from the manual clock. Threaded (startThreads): a
// scheduler thread sleeps to each due time with clock_nanosleep(TIMER_ABSTIME) and a
// receive thread calls the read procedures, as a real backend does; it needs the system
// clock.
//
// A packet is due at its stamp, or when it was sent or injected if that is later (a stamp
// of 0 is "now"); a sent packet, with an output latency set, no earlier than that long after
// it went. Packets that arrive at a source (injected or looped back) are stamped with
// their arrival time.
//
// Faults: client creation or source connection failing, sends dropped, and lists handed to
// read procedures that claim more than they hold.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiServices.h"

namespace lumetra::midi {

struct EndpointSpec {
    std::string name;
    bool nameReadable = true;
    int32_t uniqueID = 0;
    bool uniqueIDReadable = true;
};

// One packet as a destination received it.
struct Capture {
    std::vector<uint8_t> bytes;
    uint64_t timeStamp = 0;    // as sent
    uint64_t deliveryTime = 0; // when the destination took it
    uint64_t dueTime = 0;      // when it was to be heard: its stamp, or its send plus the output latency
};

struct Faults {
    bool failClientCreate = false;
    bool failConnect = false;
    // The next n sends are accepted and lost; -1 loses every send.
    int32_t dropSends = 0;
    // Every list handed to a read procedure claims one packet more than it holds, and
    // that packet's length runs past the end.
    bool oversizedLists = false;
};

class VirtualMidi : public Backend {
public:
    // The largest list send accepts.
    static constexpr size_t kMaximumListSize = 65536;

    static VirtualMidi& instance();
    VirtualMidi() = default;
    ~VirtualMidi() override;
    VirtualMidi(const VirtualMidi&) = delete;
    VirtualMidi& operator=(const VirtualMidi&) = delete;

    // Tests: stops the threads and forgets every client, port, endpoint, pending packet,
    // capture and fault.
    void reset();

    // --- What the test does -------------------------------------------------------------
    // index -1 (or past the end) appends. Each change tells every client that the setup
    // changed.
    EndpointRef addSource(const EndpointSpec& spec, int32_t index = -1);
    EndpointRef addDestination(const EndpointSpec& spec, int32_t index = -1);
    bool removeEndpoint(EndpointRef endpoint);
    struct Loopback {
        EndpointRef destination = 0;
        EndpointRef source = 0;
    };
    // "Loop 1", "Loop 2", …: a destination and a source of that name; unique IDs are not
    // readable.
    Loopback addLoopback();

    // One packet into a source. False for a handle that is not a source.
    bool inject(EndpointRef source, uint64_t timeStamp, const uint8_t* bytes, size_t length);
    // Bytes handed to the source's read procedures as a list, unchecked, due now.
    bool injectList(EndpointRef source, const void* bytes, size_t size);

    std::vector<Capture> captured(EndpointRef destination) const;
    void clearCaptures();
    int32_t droppedSends() const;

    // The playback latency every output port reports (the server's, as a JACK server
    // reports one): a packet sent later than its stamp less this is heard this long after it
    // went. Tells every client that it changed.
    void setOutputLatency(uint64_t nanos);

    void setFaults(const Faults& faults);
    Faults faults() const;

    // Pumped delivery: everything due up to `now` (host time).
    void pump(uint64_t now);
    void pump() { pump(currentHostTime()); }
    // Threaded delivery; false when the installed clock is not the system clock or the
    // threads cannot be made.
    bool startThreads();
    void stopThreads();
    bool isThreaded() const;
    // Threaded: waits until nothing is scheduled or being delivered, at most `seconds`.
    bool waitIdle(double seconds);
    // Packets scheduled and not yet delivered.
    size_t pendingCount() const;
    // The due time of the earliest scheduled packet; false when there is none.
    bool nextDueTime(uint64_t& due) const;

    // --- Backend ------------------------------------------------------------------------
    const char* backendName() const override { return "virtual"; }
    Status clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out) override;
    Status clientDispose(ClientRef client) override;
    Status inputPortCreate(ClientRef client, const char* name, ReadProc read, void* refCon, PortRef* out) override;
    Status outputPortCreate(ClientRef client, const char* name, PortRef* out) override;
    Status portDispose(PortRef port) override;
    int32_t getNumberOfSources() override;
    EndpointRef getSource(int32_t index) override;
    int32_t getNumberOfDestinations() override;
    EndpointRef getDestination(int32_t index) override;
    Status getStringProperty(ObjectRef object, Property property, std::string* out) override;
    Status getIntegerProperty(ObjectRef object, Property property, int32_t* out) override;
    Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon) override;
    Status portDisconnectSource(PortRef port, EndpointRef source) override;
    Status send(PortRef port, EndpointRef destination, const PacketList& list) override;
    Status getOutputLatency(PortRef port, uint64_t* nanos) override;
    void deliverNotifications() override;

private:
    struct Endpoint {
        bool isSource = false;
        EndpointSpec spec;
        EndpointRef loopSource = 0; // a loopback destination's source
    };
    struct Connection {
        EndpointRef source;
        void* refCon;
    };
    struct Port {
        ClientRef client = 0;
        bool isInput = false;
        ReadProc read = nullptr;
        void* refCon = nullptr;
        std::vector<Connection> connections;
    };
    struct Client {
        NotifyProc notify = nullptr;
        void* refCon = nullptr;
        bool setupChanged = false;
        bool latencyChanged = false;
    };
    // A packet on its way: to a destination (sent), or to a source (arrived).
    struct Item {
        EndpointRef endpoint = 0;
        uint64_t timeStamp = 0;
        std::vector<uint8_t> bytes;
        bool rawList = false; // bytes are a whole list for the read procedures
    };
    struct Arrival {
        EndpointRef source = 0;
        uint64_t time = 0;
        std::vector<uint8_t> bytes;
        bool rawList = false;
    };

    ObjectRef newRef() { return nextRef_++; }
    EndpointRef addEndpoint(const EndpointSpec& spec, bool isSource, int32_t index);
    void setupChangedLocked();
    void scheduleLocked(uint64_t due, Item item);
    // Takes the earliest item due by `now`; the state lock is held.
    bool popDueLocked(uint64_t now, Item& item, uint64_t& due);
    // A due item at time `now` (due at `due`): a destination captures it (and a loopback passes it on to
    // its source); a source's packet becomes an arrival. The state lock is held.
    bool arriveLocked(Item& item, uint64_t now, uint64_t due, Arrival& arrival);
    // Calls the read procedures of the ports connected to the arrival's source; the
    // delivery lock is held, the state lock is not.
    void deliver(const Arrival& arrival);
    void schedulerLoop();
    void receiverLoop();

    // Lock order: deliveryLock_, then stateLock_. Read procedures run with deliveryLock_
    // held (so a disconnect waits for a delivery in progress) and stateLock_ free.
    mutable std::recursive_mutex deliveryLock_;
    mutable std::mutex stateLock_;
    std::condition_variable scheduleChanged_;
    std::condition_variable arrivalsChanged_;
    std::condition_variable idle_;

    ObjectRef nextRef_ = 1;
    std::map<ClientRef, Client> clients_;
    std::map<PortRef, Port> ports_;
    std::map<EndpointRef, Endpoint> endpoints_;
    std::vector<EndpointRef> sources_;
    std::vector<EndpointRef> destinations_;
    int32_t loopCount_ = 0;
    std::map<EndpointRef, std::vector<Capture>> captures_;
    Faults faults_;
    int32_t dropped_ = 0;
    uint64_t outputLatency_ = 0;
    // Keyed by (due time, order of scheduling).
    std::map<std::pair<uint64_t, uint64_t>, Item> schedule_;
    uint64_t scheduleOrder_ = 0;
    std::deque<Arrival> arrivals_;
    bool delivering_ = false;

    bool threaded_ = false;
    bool stopping_ = false;
    std::thread scheduler_;
    std::thread receiver_;
};

} // namespace lumetra::midi
