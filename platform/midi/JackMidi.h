#pragma once
// The MIDI services on a JACK server ("jack" for LUMETRA_MIDI_BACKEND): the other clients'
// JACK MIDI ports as sources (their outputs) and destinations (their inputs), named
// "client:port".
//
// Each client is a JACK client of its own (named with the UTF-8 form of its name) on the
// server LUMETRA_JACK_SERVER names, else the default one; the program never starts a
// server. Another client or its MIDI port registered or unregistered posts the client's
// setup-changed notification; the client itself, its own ports, audio ports and
// connections do not (they change no endpoint).
//
// Output ports are JACK MIDI output ports. JACK mixes whatever a port carries into each port
// it is connected to, so an output has a JACK port for each destination it sends to: the
// first destination gets the output's own port, each further one a port of the same name
// with a number after it ("Out 2", "Out 3"), made and connected at the first send there, so
// that a send reaches its destination alone. `send` queues a list into that port's lock-free
// ring (all of it or, when the ring is full, none of it and an error); a port writes nothing
// until the server's graph has its new connection, else what it wrote meanwhile would reach
// nobody. The process callback writes every packet due in its period at the frame its
// host-time stamp maps to, less that port's playback latency, late ones and "now" at offset
// 0, in the order they were sent to that destination (a packet waits for the ones queued
// before it). A packet larger than the room left in the period's buffer goes out in pieces
// over the next periods (continuation events), never dropped. A port closing (or its
// client) first sends what it still holds, at once.
//
// Input ports are JACK MIDI input ports. The process callback stamps each event with the
// host time of its frame (never earlier than the port's previous stamp) and hands it
// through the port's ring to the client's reader thread, which calls the read procedure
// with the stamp on the frame clock's held line as it stands then (a line that moved since
// the event came moves its stamp: the transport's map, which follows the line, keeps it on
// its frame);
// an event longer than a list's room arrives as continuation packets. JACK mixes the
// sources connected to a port into one stream, so each source an input takes comes in on a
// JACK port of its own (the input's own port for the first, a lane named after it with a
// number for each further one), and the read procedure gets that source's connection refCon.
//
// A client whose server went away is closed (`releaseLostClients`) and opens again on the
// server when it returns (`rejoinLostClients`), under the name the server had given it and
// with its ports under theirs. The notification pass does both by itself: it closes a lost
// client at once and looks for its server every kRejoinInterval, so MIDI on JACK comes back
// whichever device the audio runs on. The
// connections of its ports come back as they were, once their other ends are there: the
// program's own as the setup says, and a patch bay's, which are remembered as last seen
// (one lost with its client as well, until that client is back; one a patch bay took away
// is forgotten).
//
// Host time is the monotonic clock that the JACK audio device stamps its periods with, and
// it reaches frames (and frames reach it) through the same server's frame clock as the
// device's stamps (`jack::JackFrameClock`): MIDI timed from the audio's samples lands on them.
// The process callback allocates nothing, takes no lock and does no I/O.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "platform/midi/MidiServices.h"

namespace lumetra::midi {

class JackMidi : public Backend {
public:
    static JackMidi& instance();
    // Closes the clients whose server went away (their ports stay, doing nothing): until they
    // are, no client of this process may open on any server.
    void releaseLostClients();
    // Opens each client closed that way again, on the server there now (the same server
    // name's), under the client name it had there, with its ports and lanes under their names;
    // the connections the program had come back in the next notification pass, where the
    // other end is there. False while a client does not open (no server answers); true when
    // none was lost.
    bool rejoinLostClients();
    // How often the notification pass looks for the server of a lost client, in seconds.
    static constexpr double kRejoinInterval = 0.25;
    // `serverName` empty: LUMETRA_JACK_SERVER, else JACK's default server.
    explicit JackMidi(std::string serverName = {});
    ~JackMidi() override;
    JackMidi(const JackMidi&) = delete;
    JackMidi& operator=(const JackMidi&) = delete;

    // Room in each port's ring, in bytes (12 bytes of stamp and length per packet included); a power of two.
    static constexpr size_t kRingBytes = 1u << 17;
    // Ports per client.
    static constexpr int kMaxPorts = 64;
    // Room of the lists the read procedures receive.
    static constexpr size_t kListBytes = 4096;

    // The JACK client (jack_client_t) of one of our clients, and the full JACK name of one
    // of our ports; null and empty for other handles.
    void* jackClientOf(ClientRef client) const;
    std::string jackPortName(PortRef port) const;
    // The other ends of the connections not the program's own (a patch bay's) that the port
    // and its lanes are made again with after their server or client came back, as last seen.
    std::vector<std::string> rememberedConnections(PortRef port) const;
    // Events an input port had to drop because its reader fell a ring behind.
    uint64_t droppedInput(PortRef port) const;

    const char* backendName() const override { return "jack"; }
    // Opens the client on a thread of its own, for the clientCreate of the same name on the
    // same server that comes next, which takes it as it is (the program's start opens its
    // audio device meanwhile). A client that is not taken so is closed by the next
    // clientCreate, the next prepare, dropPreparedClient or the backend's end.
    void prepareClient(const char* name) override;
    void dropPreparedClient() override;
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
    Status getOutputLatency(PortRef port, uint64_t* nanos) override;
    // The JACK MIDI input port of the full name "client:port" (UTF-8).
    EndpointRef findDestination(const std::string& name) override;
    Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon) override;
    Status portDisconnectSource(PortRef port, EndpointRef source) override;
    Status send(PortRef port, EndpointRef destination, const PacketList& list) override;
    void deliverNotifications() override;

    struct Client;
    struct Port;

private:
    struct Endpoint {
        bool isSource = false;
        std::string jackName;  // "client:port", UTF-8
        std::string name;      // in the application's encoding
        int32_t uniqueID = 0;
    };

    void* openJack(const std::string& utf8Name) const;
    // Any thread; it sets none of the library's process-wide settings (quietenJack does).
    static void* openJack(const std::string& utf8Name, const std::string& server);
    static void quietenJack();
    // The client's JACK callbacks, on its (newly opened) JACK client of that server.
    void installCallbacks(Client& client, const std::string& server);
    // A client opened, called back and active, with its reader; null when the server refuses.
    // Any thread: it touches none of the backend's state.
    std::unique_ptr<Client> openClient(const std::string& requestedName, const std::string& server);
    // The prepared client, once its opening has ended, when it was opened under this name on
    // this server; one opened otherwise is closed. Null when none was prepared.
    std::unique_ptr<Client> takePrepared(const std::string& requestedName, const std::string& server);
    // The state lock is held.
    bool rejoinLocked(Client& client);
    Status createPort(ClientRef client, const char* name, bool isInput, ReadProc read, void* refCon, PortRef* out);
    static int freeSlot(const Client& client);
    // The port that carries `port`'s sends to `destination`, made and connected at the first
    // send there; null when the server refuses one. The state lock is held.
    Port* laneLocked(Port& port, EndpointRef destination, const std::string& jackName);
    // The input port or lane that carries `source` (0: one that carries none), or null. The
    // state lock is held.
    static Port* inputLaneCarrying(Port& port, EndpointRef source);
    // The one that carries `source`, else a free one, else a lane made for it (not yet
    // connected); null when the server refuses one. The state lock is held.
    Port* inputLaneLocked(Port& port, EndpointRef source);
    void stopClient(Client& client);
    // The state lock is held.
    void refreshLocked();
    // Connections the program made that are gone (a patch bay took one away, a client came
    // back with its ports) made again, where the other end is there; and the patch bay's own
    // that were lost with their client or the server, once that is back.
    void restoreConnectionsLocked(Client& client);
    // Each port's connections as the server shows them, with those still to be made again.
    void rememberConnectionsLocked(Client& client);

    // The server named at construction, else the one LUMETRA_JACK_SERVER names now.
    std::string serverName() const;
    // Main thread, each notification pass: lost clients closed at once, and opened again
    // once their server is back.
    void keepLostClients();

    std::string server_;
    mutable std::mutex stateLock_;
    ObjectRef nextRef_ = 1;
    std::map<ClientRef, std::unique_ptr<Client>> clients_;
    std::map<PortRef, Port*> ports_;
    std::map<EndpointRef, Endpoint> endpoints_;
    std::map<std::string, EndpointRef> byJackName_;
    std::vector<EndpointRef> sources_;
    std::vector<EndpointRef> destinations_;
    std::atomic<bool> stale_{true};
    // When a lost client's server was last looked for (main thread).
    std::chrono::steady_clock::time_point lookedAt_{};
    // The client prepareClient opens, for whom, and its opener; under the lock.
    std::mutex preparedLock_;
    std::thread preparer_;
    std::unique_ptr<Client> prepared_;
    std::string preparedName_;
    std::string preparedServer_;
};

} // namespace lumetra::midi
