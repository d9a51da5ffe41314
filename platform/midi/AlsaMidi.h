#pragma once
// The MIDI services on the ALSA sequencer: other programs' ports, hardware ports and
// "Midi Through" as sources and destinations ("alsa" for LUMETRA_MIDI_BACKEND).
//
// Each client is a sequencer client of its own (opened duplex, named with the UTF-8 form
// of its name) with one queue that runs in real time. Its input ports are WRITE|SUBS_WRITE
// and stamp what arrives in real time on that queue; its output ports are READ|SUBS_READ.
// The first input port also hears the system's announcements, which become the client's
// setup-change notifications (SequencerReceiver.h). A receive thread per client polls the
// sequencer and calls the read procedures.
//
// Endpoints: the ports of other clients, sources those that can be read from and
// subscribed to, destinations those that can be written to and subscribed to, in order of
// client number and port number; names, display names and unique IDs as in
// SequencerEndpoints.h, where the unique-ID rule that stored connections rely on is written
// down. Endpoint handles stay the same while their port does.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/MidiServices.h"
#include "platform/midi/SequencerEndpoints.h"
#include "platform/midi/SequencerReceiver.h"

namespace lumetra::midi {

class AlsaMidi : public Backend {
public:
    static AlsaMidi& instance();
    AlsaMidi();
    ~AlsaMidi() override;
    AlsaMidi(const AlsaMidi&) = delete;
    AlsaMidi& operator=(const AlsaMidi&) = delete;

    // Whether a sequencer can be opened here; `why` says what is missing when not.
    static bool isAvailable(std::string* why = nullptr);

    // The sequencer address of one of our ports or of an endpoint; false for other handles.
    bool addressOf(ObjectRef object, int32_t& client, int32_t& port) const;

    const char* backendName() const override { return "alsa"; }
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
    // "client:port" (UTF-8) as the sequencer's own tools take it, each side a number or a
    // name (a name may hold ':').
    EndpointRef findDestination(const std::string& name) override;
    Status portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon) override;
    Status portDisconnectSource(PortRef port, EndpointRef source) override;
    Status send(PortRef port, EndpointRef destination, const PacketList& list) override;
    void deliverNotifications() override;

private:
    struct Client;
    struct Port {
        std::shared_ptr<Client> client;
        int32_t port = -1;
        bool isInput = false;
    };
    struct Endpoint {
        bool isSource = false;
        SequencerEndpoint info;
    };

    ObjectRef newRef() { return nextRef_++; }
    // Scans when something changed since the last scan, or when no client hears the
    // announcements that would say so. The state lock is held.
    void refreshLocked();
    void scanLocked();
    void stopClient(const std::shared_ptr<Client>& client);
    static void receiveLoop(const std::shared_ptr<Client>& client, AlsaMidi* backend);
    // The state lock is held.
    bool subscribeAnnouncementsLocked(Client& client, int32_t port);

    // Lock order: a receiver's delivery lock, then stateLock_. Read procedures run with the
    // delivery lock held and stateLock_ free, so nothing here calls into a receiver with
    // stateLock_ held when that could wait for a delivery.
    mutable std::mutex stateLock_;
    ObjectRef nextRef_ = 1;
    OwnClients own_;
    std::map<ClientRef, std::shared_ptr<Client>> clients_;
    std::map<PortRef, Port> ports_;
    std::map<EndpointRef, Endpoint> endpoints_;
    std::vector<EndpointRef> sources_;
    std::vector<EndpointRef> destinations_;
    bool scanned_ = false;
    std::atomic<bool> stale_{true};
};

} // namespace lumetra::midi
