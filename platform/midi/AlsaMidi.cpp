/*
 * Runs MIDI clients, ports and endpoints on the ALSA sequencer, handing out numbered handles that
 * are looked up in maps under stateLock_. Creating a client opens a sequencer handle, starts its
 * queue and launches a receive thread, which feeds incoming events to the client's receiver.
 * Connecting and sending copy what they need under the lock and do the slow work after releasing
 * it. Announcements heard by a receive thread mark the endpoint lists stale, and a later count or
 * name lookup rescans them. Disposal unregisters the client first, then stops its thread, then
 * closes the handle.
 */
#include "platform/midi/AlsaMidi.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "platform/midi/SequencerSender.h"

namespace lumetra::midi {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";

void quiet(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its own lines to stderr when the open fails; the caller reports the
// failure itself.
int openSequencer(snd_seq_t** seq)
{
    // The handler is shared by the whole process, so it is replaced just for the open; passing
    // nullptr afterwards restores alsa-lib's default one.
    snd_lib_error_set_handler(&quiet);
    const int result = snd_seq_open(seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    return result;
}
// How long a send waits for room in the sequencer before it gives up.
constexpr int kWriteTimeoutMs = 1000;

// Widening before the multiplication matters: 5 s is 5000000000 ns, which no longer fits 32 bits.
// A time of 2 s and 500 ns gives 2000000500.
uint64_t nanosOf(const snd_seq_real_time_t& time) { return uint64_t(time.tv_sec) * 1000000000u + time.tv_nsec; }

// Polls the sequencer's descriptors until one reports something or the timeout passes. A signal
// restarts the poll with the full timeout, so the total wait can exceed timeoutMs. False means
// timeout, poll failure or no descriptors.
bool waitFor(snd_seq_t* seq, short events, int timeoutMs)
{
    const int count = snd_seq_poll_descriptors_count(seq, events);
    if (count <= 0)
        return false;
    std::vector<pollfd> fds(static_cast<size_t>(count));
    snd_seq_poll_descriptors(seq, fds.data(), unsigned(count), events);
    int result;
    do
        result = poll(fds.data(), fds.size(), timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

// The sequencer as the sender's output: the client's buffer, drained into the kernel,
// waiting for room when the kernel's pool is full.
class AlsaOutput : public SequencerOutput {
public:
    // Borrowed from the owning Client, which opens and closes it; clientCreate sets it before the
    // first drain.
    snd_seq_t* seq = nullptr;

    // Puts one event in the client's buffer. The handle is non-blocking, so a full buffer shows up
    // as -EAGAIN, and the event is retried once the sequencer becomes writable. Returns 0, or the
    // error that ended the attempts.
    int output(snd_seq_event_t& event) override
    {
        for (;;) {
            const int result = snd_seq_event_output(seq, &event);
            if (result >= 0)
                return 0;
            if (result != -EAGAIN || !waitFor(seq, POLLOUT, kWriteTimeoutMs))
                return result;
        }
    }

    // Pushes the buffer into the kernel. A positive result from alsa-lib means bytes are still
    // left, which is handled like -EAGAIN: wait for room and go on. The timeout applies to each
    // wait, not to the whole drain.
    int drain() override
    {
        for (;;) {
            const int result = snd_seq_drain_output(seq);
            if (result == 0)
                return 0;
            if ((result > 0 || result == -EAGAIN) && waitFor(seq, POLLOUT, kWriteTimeoutMs))
                continue;
            // An event the sequencer refused (its destination went away) would stay in
            // front of every later one.
            snd_seq_drop_output(seq);
            // Callers test for negative values, so a leftover byte count such as 56 must not get
            // out as if it were success; it becomes -EAGAIN.
            return result > 0 ? -EAGAIN : result;
        }
    }
};

} // namespace

// What one client owns: its sequencer handle, queue, wake descriptor and receive thread. It is
// held through shared_ptr by clients_, by its Port records and by its thread, so an operation that
// copied a Port can finish after the client has left the maps.
struct AlsaMidi::Client {
    explicit Client(const OwnClients& own) : receiver(timeMap, own), sender(output, timeMap) {}

    snd_seq_t* seq = nullptr;
    int32_t id = -1;
    int32_t queue = -1;
    NotifyProc notify = nullptr;
    void* refCon = nullptr;
    // Declaration order counts here: timeMap comes before the receiver and sender, and output
    // before the sender, because their constructors are given references to them.
    SequencerTimeMap timeMap;
    SequencerReceiver receiver;
    AlsaOutput output;
    SequencerSender sender;
    // An eventfd that the receive thread polls beside the sequencer, so that stopClient can end a
    // poll early.
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    // Disposed from its own receive thread: the thread closes the sequencer as it ends.
    std::atomic<bool> closeOnExit{false};
    int32_t announcePort = -1; // under the backend's state lock

    // Pairs a host time with the queue's real time. The queue is read somewhere between two host
    // clock readings, so their midpoint is used: with 1000 before and 1400 after, the queue time
    // is matched to 1200. A failed query leaves the map as it was.
    void measure()
    {
        snd_seq_queue_status_t* status = nullptr;
        snd_seq_queue_status_alloca(&status);
        const uint64_t before = currentHostTime();
        if (snd_seq_get_queue_status(seq, queue, status) < 0)
            return;
        const uint64_t after = currentHostTime();
        const snd_seq_real_time_t* real = snd_seq_queue_status_get_real_time(status);
        if (real)
            timeMap.measure(before + (after - before) / 2, nanosOf(*real));
    }

    // Resets both members after closing them, so a second call does nothing. The receive thread
    // uses both, so it must have ended, or be the caller.
    void close()
    {
        if (seq)
            snd_seq_close(seq);
        seq = nullptr;
        if (wakeFd >= 0)
            ::close(wakeFd);
        wakeFd = -1;
    }
};

// Allocated once on first use and never deleted, so its destructor does not run at program exit
// while receive threads may still be working.
AlsaMidi& AlsaMidi::instance()
{
    static AlsaMidi* backend = new AlsaMidi;
    return *backend;
}

AlsaMidi::AlsaMidi() = default;

AlsaMidi::~AlsaMidi()
{
    // The handles are copied out first because clientDispose takes stateLock_ itself, which is not
    // recursive, and erases from the map being walked.
    std::vector<ClientRef> refs;
    {
        std::lock_guard state(stateLock_);
        for (const auto& [ref, client] : clients_)
            refs.push_back(ref);
    }
    for (ClientRef ref : refs)
        clientDispose(ref);
}

bool AlsaMidi::isAvailable(std::string* why)
{
    // Testing for the device first answers on a machine without a sequencer before any ALSA
    // function is called.
    if (access(kSequencerDevice, F_OK) != 0) {
        if (why)
            *why = "no /dev/snd/seq";
        return false;
    }
    snd_seq_t* seq = nullptr;
    const int result = openSequencer(&seq);
    if (result < 0) {
        if (why)
            *why = std::string("snd_seq_open: ") + snd_strerror(result);
        return false;
    }
    snd_seq_close(seq);
    return true;
}

// --- Clients and ports ----------------------------------------------------------------------

Status AlsaMidi::clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out)
{
    if (out)
        *out = 0;
    if (!out)
        return kStatusInvalidObject;
    // From here until the entry in clients_ is made, no other call can find the client, so the
    // failure paths need to undo just what this function did.
    auto client = std::make_shared<Client>(own_);
    client->notify = notify;
    client->refCon = refCon;
    if (openSequencer(&client->seq) < 0) {
        client->seq = nullptr;
        return kStatusServerFailed;
    }
    client->output.seq = client->seq;
    const std::string utf8 = sequencerNameOf(name ? name : "");
    snd_seq_set_client_name(client->seq, utf8.c_str());
    client->id = snd_seq_client_id(client->seq);
    client->queue = snd_seq_alloc_queue(client->seq);
    client->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Starting the queue merely places an event in the output buffer; the drain is what delivers
    // it, so the queue would not run without it.
    if (client->id < 0 || client->queue < 0 || client->wakeFd < 0 ||
        snd_seq_start_queue(client->seq, client->queue, nullptr) < 0 || client->output.drain() < 0) {
        client->close();
        return kStatusServerFailed;
    }
    // A first measurement is taken before the thread starts, so that the time map normally has a
    // pair of clocks to work from when events arrive.
    client->measure();
    client->receiver.setClient(client->id, client->queue);
    client->sender.setQueue(client->queue);
    // Registered as our own before the handle is returned, so that endpoint scans can leave its
    // ports out.
    own_.add(client->id);
    try {
        // std::thread keeps its own copy of the shared_ptr, so the client outlives its receive
        // loop even when every map has dropped it.
        client->thread = std::thread(&AlsaMidi::receiveLoop, client, this);
    } catch (const std::system_error&) {
        own_.remove(client->id);
        client->close();
        return kStatusServerFailed;
    }
    std::lock_guard state(stateLock_);
    const ClientRef ref = newRef();
    clients_[ref] = client;
    *out = ref;
    return kStatusOk;
}

// Sets the flag before writing to wakeFd, so the woken thread finds it set. Called without
// stateLock_, since the join may wait for a read procedure that itself calls into the backend.
void AlsaMidi::stopClient(const std::shared_ptr<Client>& client)
{
    client->stopping.store(true, std::memory_order_release);
    const uint64_t one = 1;
    if (client->wakeFd >= 0 && write(client->wakeFd, &one, sizeof one) < 0) {
        // The receive thread still sees `stopping` when its poll times out.
    }
    // A read procedure that disposes its own client runs on this very thread, which cannot join
    // itself. It is detached instead, and receiveLoop does the closing once the procedure has
    // returned.
    if (client->thread.get_id() == std::this_thread::get_id()) {
        client->closeOnExit.store(true, std::memory_order_release);
        client->thread.detach();
        return;
    }
    if (client->thread.joinable())
        client->thread.join();
    // The id leaves own_ after the close; in the other order a scan in between could take our
    // still open client for another program's.
    const int32_t id = client->id;
    client->close();
    own_.remove(id);
}

Status AlsaMidi::clientDispose(ClientRef ref)
{
    std::shared_ptr<Client> client;
    {
        std::lock_guard state(stateLock_);
        auto found = clients_.find(ref);
        if (found == clients_.end())
            return kStatusInvalidObject;
        client = found->second;
        clients_.erase(found);
        // The ports go under the same lock as the client, so no lookup finds a port whose client
        // is already gone. Dropping their records also releases their references to the client.
        std::erase_if(ports_, [&](const auto& entry) { return entry.second.client == client; });
    }
    // Closing the client takes its ports, subscriptions and queue with it.
    stopClient(client);
    return kStatusOk;
}

// Connects the system's announce port to one of the client's input ports. On failure announcePort
// keeps its value; while it is negative, refreshLocked rescans on every call rather than trusting
// announcements.
bool AlsaMidi::subscribeAnnouncementsLocked(Client& client, int32_t port)
{
    if (snd_seq_connect_from(client.seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        return false;
    client.announcePort = port;
    // Whatever changed before now went unheard.
    stale_.store(true, std::memory_order_release);
    return true;
}

Status AlsaMidi::inputPortCreate(ClientRef ref, const char* name, ReadProc read, void* refCon, PortRef* out)
{
    if (out)
        *out = 0;
    std::shared_ptr<Client> client;
    {
        std::lock_guard state(stateLock_);
        auto found = clients_.find(ref);
        if (found == clients_.end() || !out)
            return kStatusInvalidObject;
        client = found->second;
    }
    // The alloca form takes the record from this function's stack, so it needs no free and must
    // not be kept after the return.
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_name(info, sequencerNameOf(name ? name : "").c_str());
    snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // These three settings have the kernel stamp arriving events with the real time of the
    // client's queue, the clock that measure() relates to host time.
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, client->queue);
    if (snd_seq_create_port(client->seq, info) < 0)
        return kStatusServerFailed;
    const int32_t port = snd_seq_port_info_get_port(info);
    // Called with stateLock_ released, as the lock order demands. The receiver knows the port
    // before its handle exists, so a later connect finds it in place.
    client->receiver.addInputPort(port, read, refCon);
    std::lock_guard state(stateLock_);
    // One announcement subscription per client is enough, so an input port takes it on just when
    // no other port holds it.
    if (client->announcePort < 0)
        subscribeAnnouncementsLocked(*client, port);
    const PortRef portRef = newRef();
    ports_[portRef] = Port{client, port, true};
    *out = portRef;
    return kStatusOk;
}

Status AlsaMidi::outputPortCreate(ClientRef ref, const char* name, PortRef* out)
{
    if (out)
        *out = 0;
    // Held throughout, unlike in inputPortCreate, because an output port involves no receiver and
    // so no delivery to wait for.
    std::lock_guard state(stateLock_);
    auto found = clients_.find(ref);
    if (found == clients_.end() || !out)
        return kStatusInvalidObject;
    const std::shared_ptr<Client>& client = found->second;
    const int port = snd_seq_create_simple_port(client->seq, sequencerNameOf(name ? name : "").c_str(),
                                                SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0)
        return kStatusServerFailed;
    const PortRef portRef = newRef();
    ports_[portRef] = Port{client, port, false};
    *out = portRef;
    return kStatusOk;
}

// Removes the handle first, so new calls fail, then stops deliveries to the port, then deletes it
// from the sequencer. The middle steps run without stateLock_ because a delivery in progress may
// need it.
Status AlsaMidi::portDispose(PortRef ref)
{
    Port port;
    {
        std::lock_guard state(stateLock_);
        auto found = ports_.find(ref);
        if (found == ports_.end())
            return kStatusInvalidObject;
        port = found->second;
        ports_.erase(found);
    }
    if (port.isInput)
        port.client->receiver.removeInputPort(port.port); // waits for a delivery in progress
    snd_seq_delete_port(port.client->seq, port.port);
    std::lock_guard state(stateLock_);
    // The announcement subscription vanished with the port. The client's remaining input ports are
    // tried in handle order until one takes it over; with none left, the client stays without
    // announcements.
    if (port.client->announcePort == port.port) {
        port.client->announcePort = -1;
        for (const auto& [other, record] : ports_)
            if (record.client == port.client && record.isInput && subscribeAnnouncementsLocked(*port.client, record.port))
                break;
    }
    return kStatusOk;
}

// --- Endpoints ------------------------------------------------------------------------------

void AlsaMidi::scanLocked()
{
    // Cleared before the scan, not after: a change announced while the scan runs sets it again and
    // leads to another scan instead of being lost.
    stale_.store(false, std::memory_order_release);
    scanned_ = true;
    std::vector<SequencerEndpoint> found[2]; // sources, destinations
    // Borrows the first client's handle if there is one; otherwise a temporary one is opened and
    // closed again. If that fails too, the lists come out empty and scanned_ is still set.
    snd_seq_t* seq = clients_.empty() ? nullptr : clients_.begin()->second->seq;
    snd_seq_t* own = nullptr;
    if (!seq) {
        if (openSequencer(&own) < 0)
            own = nullptr;
        seq = own;
    }
    if (seq) {
        // The temporary handle is a sequencer client as well, so its id joins ours for
        // classifyPort.
        std::vector<int32_t> ours = own_.list();
        if (own)
            ours.push_back(snd_seq_client_id(own));
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_client_info_alloca(&clientInfo);
        snd_seq_port_info_alloca(&portInfo);
        // Both queries return the next number above the one in the record, so -1 starts before
        // client 0, and the port query is reset to -1 for each client.
        snd_seq_client_info_set_client(clientInfo, -1);
        while (snd_seq_query_next_client(seq, clientInfo) >= 0) {
            const int32_t client = snd_seq_client_info_get_client(clientInfo);
            const std::string clientName = boundedName(snd_seq_client_info_get_name(clientInfo));
            snd_seq_port_info_set_client(portInfo, client);
            snd_seq_port_info_set_port(portInfo, -1);
            while (snd_seq_query_next_port(seq, portInfo) >= 0) {
                const PortCapabilities kind =
                    classifyPort(client, snd_seq_port_info_get_capability(portInfo), ours);
                if (!kind.source && !kind.destination)
                    continue;
                SequencerEndpoint endpoint;
                endpoint.client = client;
                endpoint.port = snd_seq_port_info_get_port(portInfo);
                endpoint.clientName = clientName;
                endpoint.portName = boundedName(snd_seq_port_info_get_name(portInfo));
                // A port may be both source and destination. The source list gets a copy, so the
                // move into the destination list must come second.
                if (kind.source)
                    found[0].push_back(endpoint);
                if (kind.destination)
                    found[1].push_back(std::move(endpoint));
            }
        }
    }
    if (own)
        snd_seq_close(own);

    // An endpoint keeps its handle while its port and names stay what they were.
    std::map<EndpointRef, Endpoint> endpoints;
    std::vector<EndpointRef> lists[2];
    for (int direction = 0; direction < 2; ++direction) {
        identifyEndpoints(found[direction]);
        for (SequencerEndpoint& endpoint : found[direction]) {
            EndpointRef ref = 0;
            // Matches on direction, client, port and both names. A port found in both directions
            // therefore has two handles, and a renamed port gets a new one. Handles start at 1, so
            // 0 can mean not found.
            for (const auto& [oldRef, old] : endpoints_)
                if (old.isSource == (direction == 0) && old.info.client == endpoint.client &&
                    old.info.port == endpoint.port && old.info.clientName == endpoint.clientName &&
                    old.info.portName == endpoint.portName) {
                    ref = oldRef;
                    break;
                }
            if (!ref)
                ref = newRef();
            endpoints[ref] = Endpoint{direction == 0, std::move(endpoint)};
            lists[direction].push_back(ref);
        }
    }
    // Replaced as a whole at the end, since the matching above still reads the old map. Handles
    // without a match are invalid from here on.
    endpoints_ = std::move(endpoints);
    sources_ = std::move(lists[0]);
    destinations_ = std::move(lists[1]);
}

void AlsaMidi::refreshLocked()
{
    // The lists are reused just when there are clients and all of them hear announcements. With
    // two clients, one lacking an input port, each call scans.
    bool hearing = !clients_.empty();
    for (const auto& [ref, client] : clients_)
        hearing = hearing && client->announcePort >= 0;
    if (!scanned_ || !hearing || stale_.load(std::memory_order_acquire))
        scanLocked();
}

int32_t AlsaMidi::getNumberOfSources()
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    return int32_t(sources_.size());
}

EndpointRef AlsaMidi::getSource(int32_t index)
{
    std::lock_guard state(stateLock_);
    // Does not refresh a stale list, so the indexes 0 to 2 that follow a count of 3 are not
    // shifted by a port that appears in between. An index out of range gives 0.
    if (!scanned_)
        scanLocked();
    return index >= 0 && size_t(index) < sources_.size() ? sources_[size_t(index)] : 0;
}

int32_t AlsaMidi::getNumberOfDestinations()
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    return int32_t(destinations_.size());
}

EndpointRef AlsaMidi::getDestination(int32_t index)
{
    std::lock_guard state(stateLock_);
    if (!scanned_)
        scanLocked();
    return index >= 0 && size_t(index) < destinations_.size() ? destinations_[size_t(index)] : 0;
}

// Knows endpoint handles alone; a client or port handle gives kStatusInvalidObject. A null out is
// reported as kStatusNoProperty.
Status AlsaMidi::getStringProperty(ObjectRef object, Property property, std::string* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    if (property != Property::name || !out)
        return kStatusNoProperty;
    *out = found->second.info.displayName;
    return kStatusOk;
}

Status AlsaMidi::getIntegerProperty(ObjectRef object, Property property, int32_t* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    if (property != Property::uniqueID || !out)
        return kStatusNoProperty;
    *out = found->second.info.uniqueID;
    return kStatusOk;
}

EndpointRef AlsaMidi::findDestination(const std::string& name)
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    // If several destinations match, the first in list order wins; 0 means none did.
    for (EndpointRef ref : destinations_)
        if (isNamedBy(endpoints_.at(ref).info, name))
            return ref;
    return 0;
}

bool AlsaMidi::addressOf(ObjectRef object, int32_t& client, int32_t& port) const
{
    std::lock_guard state(stateLock_);
    // Endpoints and ports draw their handles from the same counter, so a handle is in at most one
    // of the two maps and the search order does not matter.
    if (auto e = endpoints_.find(object); e != endpoints_.end()) {
        client = e->second.info.client;
        port = e->second.info.port;
        return true;
    }
    if (auto p = ports_.find(object); p != ports_.end()) {
        client = p->second.client->id;
        port = p->second.port;
        return true;
    }
    return false;
}

// --- Connections and sending ----------------------------------------------------------------

Status AlsaMidi::portConnectSource(PortRef portRef, EndpointRef source, void* connectionRefCon)
{
    Port port;
    SequencerEndpoint from;
    {
        std::lock_guard state(stateLock_);
        auto p = ports_.find(portRef);
        auto e = endpoints_.find(source);
        if (p == ports_.end() || !p->second.isInput || e == endpoints_.end() || !e->second.isSource)
            return kStatusInvalidObject;
        port = p->second;
        from = e->second.info;
    }
    Client& client = *port.client;
    // Asked before connect() changes the answer. An existing connection already has its sequencer
    // subscription, so the call then ends after passing on the new connectionRefCon.
    const bool connected = client.receiver.isConnected(port.port, from.client, from.port);
    // The receiver learns of the connection before the subscription exists, so the first event to
    // arrive already has somewhere to go.
    if (!client.receiver.connect(port.port, from.client, from.port, connectionRefCon))
        return kStatusServerFailed;
    if (connected)
        return kStatusOk;
    // Stamped in real time on the client's queue as the events arrive.
    snd_seq_port_subscribe_t* subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    const snd_seq_addr_t sender{uint8_t(from.client), uint8_t(from.port)};
    const snd_seq_addr_t dest{uint8_t(client.id), uint8_t(port.port)};
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &dest);
    snd_seq_port_subscribe_set_queue(subscription, client.queue);
    snd_seq_port_subscribe_set_time_update(subscription, 1);
    snd_seq_port_subscribe_set_time_real(subscription, 1);
    const int result = snd_seq_subscribe_port(client.seq, subscription);
    // -EBUSY means the sequencer already has this subscription, which is the wanted state. Other
    // errors take the receiver's entry back, keeping the two in step.
    if (result < 0 && result != -EBUSY) {
        client.receiver.disconnect(port.port, from.client, from.port);
        return kStatusServerFailed;
    }
    return kStatusOk;
}

Status AlsaMidi::portDisconnectSource(PortRef portRef, EndpointRef source)
{
    Port port;
    SequencerEndpoint from;
    {
        std::lock_guard state(stateLock_);
        auto p = ports_.find(portRef);
        if (p == ports_.end() || !p->second.isInput)
            return kStatusInvalidObject;
        auto e = endpoints_.find(source);
        if (e == endpoints_.end())
            return kStatusNoConnection;
        port = p->second;
        from = e->second.info;
    }
    // Waits for a delivery in progress.
    if (!port.client->receiver.disconnect(port.port, from.client, from.port))
        return kStatusNoConnection;
    snd_seq_disconnect_from(port.client->seq, port.port, from.client, from.port);
    return kStatusOk;
}

// Copies the port and address under the lock and sends after releasing it, because the output can
// wait for room, up to kWriteTimeoutMs at a time. Handles are checked before the list, so a bad
// handle is reported first.
Status AlsaMidi::send(PortRef portRef, EndpointRef destination, const PacketList& list)
{
    Port port;
    SequencerEndpoint to;
    {
        std::lock_guard state(stateLock_);
        auto p = ports_.find(portRef);
        auto e = endpoints_.find(destination);
        if (p == ports_.end() || p->second.isInput || e == endpoints_.end() || e->second.isSource)
            return kStatusInvalidObject;
        port = p->second;
        to = e->second.info;
    }
    if (!list.holdsWhatItClaims())
        return kStatusBadList;
    return port.client->sender.send(port.port, to.client, to.port, list, currentHostTime());
}

// --- The receive thread and notifications ---------------------------------------------------

void AlsaMidi::receiveLoop(const std::shared_ptr<Client>& client, AlsaMidi* backend)
{
    Client& c = *client;
    const int count = snd_seq_poll_descriptors_count(c.seq, POLLIN);
    // One extra slot at the end holds wakeFd; the error check below stops before it.
    std::vector<pollfd> fds(size_t(std::max(count, 0)) + 1);
    if (count > 0)
        snd_seq_poll_descriptors(c.seq, fds.data(), unsigned(count), POLLIN);
    fds.back() = pollfd{c.wakeFd, POLLIN, 0};
    while (!c.stopping.load(std::memory_order_acquire)) {
        const uint64_t now = currentHostTime();
        if (c.timeMap.isDue(now))
            c.measure();
        const uint64_t wait = c.timeMap.untilDue(currentHostTime());
        // The division rounds down, so 1 is added: 2500000 ns gives 3 ms, and a wait under a
        // millisecond gives 1 rather than 0, which would make the loop spin. The cap bounds how
        // long a missed wake-up can go unnoticed.
        const int timeoutMs = int(std::min<uint64_t>(wait / 1000000u + 1, SequencerTimeMap::kRemeasureInterval / 1000000u));
        const int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (c.stopping.load(std::memory_order_acquire))
            break;
        bool broken = false;
        for (size_t i = 0; i + 1 < fds.size(); ++i)
            broken = broken || (fds[i].revents & (POLLERR | POLLNVAL));
        if (broken)
            break; // the sequencer went away; the client stays without input
        // Reads until nothing is left, because alsa-lib fetches several events at once and those
        // in its own buffer would not wake the next poll. The non-blocking handle ends the loop
        // with -EAGAIN.
        while (!c.stopping.load(std::memory_order_acquire)) {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(c.seq, &event);
            if (result == -ENOSPC)
                continue; // the input overran: what was lost is lost, the rest still comes
            if (result < 0 || !event)
                break;
            if (c.receiver.handle(*event, currentHostTime()) == SequencerReceiver::Outcome::setupChanged)
                backend->stale_.store(true, std::memory_order_release);
        }
    }
    // Set by stopClient on this same thread when a read procedure disposed the client. Otherwise
    // stopClient closes the handle after its join.
    if (c.closeOnExit.load(std::memory_order_acquire)) {
        const int32_t id = c.id;
        c.close();
        backend->own_.remove(id);
    }
}

// Gathers the clients with a pending change under the lock, then calls their procedures without
// it, so a procedure may call back into the backend. Several changes since the last pass yield one
// notification per client.
void AlsaMidi::deliverNotifications()
{
    std::vector<ClientRef> due;
    {
        std::lock_guard state(stateLock_);
        for (const auto& [ref, client] : clients_)
            if (client->receiver.takeSetupChanged())
                due.push_back(ref);
    }
    for (ClientRef ref : due) {
        NotifyProc notify = nullptr;
        void* refCon = nullptr;
        {
            // A client disposed by an earlier procedure of this pass hears nothing.
            std::lock_guard state(stateLock_);
            auto found = clients_.find(ref);
            if (found == clients_.end())
                continue;
            notify = found->second->notify;
            refCon = found->second->refCon;
        }
        if (notify)
            notify(Notification{kNotifySetupChanged, sizeof(Notification)}, refCon);
    }
}

} // namespace lumetra::midi
