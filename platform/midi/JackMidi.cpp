#include "platform/midi/JackMidi.h"
#include "platform/jack/JackClients.h"
#include "platform/jack/JackFrameClock.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/midi/SequencerEndpoints.h"

namespace lumetra::midi {

namespace {

// A record in a ring: the stamp, the length, then that many bytes.
constexpr size_t kRecordHeader = sizeof(uint64_t) + sizeof(uint32_t);

jack_client_t* jackOf(void* client) { return static_cast<jack_client_t*>(client); }

// The library's own messages (a missing server above all) would only alarm the user: every
// failure reaches the caller as a status.
void quietJack(const char*) {}

// A queue of bytes between one producing and one consuming thread, without locks. The
// producer puts a whole record and commits it at once, so the consumer never sees half of
// one. The storage is made once; nothing allocates afterwards.
class ByteRing {
public:
    explicit ByteRing(size_t capacity) : bytes_(capacity), mask_(capacity - 1) {}

    // Producer side.
    size_t writable() const { return bytes_.size() - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire)); }
    // Copies to `at` bytes past what is committed.
    void put(size_t at, const void* from, size_t size)
    {
        copy(write_.load(std::memory_order_relaxed) + at, static_cast<const uint8_t*>(from), size);
    }
    void commit(size_t size) { write_.store(write_.load(std::memory_order_relaxed) + size, std::memory_order_release); }

    // Consumer side.
    size_t readable() const { return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed); }
    void peek(void* to, size_t size) const
    {
        auto* out = static_cast<uint8_t*>(to);
        const size_t read = read_.load(std::memory_order_relaxed);
        for (size_t done = 0; done < size;) {
            const size_t at = (read + done) & mask_;
            const size_t n = std::min(size - done, bytes_.size() - at);
            std::memcpy(out + done, bytes_.data() + at, n);
            done += n;
        }
    }
    void skip(size_t size) { read_.store(read_.load(std::memory_order_relaxed) + size, std::memory_order_release); }
    void take(void* to, size_t size)
    {
        peek(to, size);
        skip(size);
    }

private:
    void copy(size_t position, const uint8_t* from, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const size_t at = (position + done) & mask_;
            const size_t n = std::min(size - done, bytes_.size() - at);
            std::memcpy(bytes_.data() + at, from + done, n);
            done += n;
        }
    }

    std::vector<uint8_t> bytes_;
    size_t mask_;
    // Free-running counts; their difference is the fill.
    alignas(64) std::atomic<size_t> write_{0};
    alignas(64) std::atomic<size_t> read_{0};
};

void putHeader(uint8_t* to, uint64_t stamp, uint32_t length)
{
    std::memcpy(to, &stamp, sizeof stamp);
    std::memcpy(to + sizeof stamp, &length, sizeof length);
}

void takeHeader(const uint8_t* from, uint64_t& stamp, uint32_t& length)
{
    std::memcpy(&stamp, from, sizeof stamp);
    std::memcpy(&length, from + sizeof stamp, sizeof length);
}

// One period: its first frame and where the server's frame clock puts it in host time, and
// how far the held line had moved in all when that line was read.
struct Cycle {
    jack_nframes_t startFrame = 0;
    jack::JackFrameClock::Line line;
    double moves = 0.0;
};

} // namespace

struct JackMidi::Port {
    ObjectRef ref = 0;
    Client* client = nullptr;
    bool isInput = false;
    jack_port_t* jack = nullptr;
    std::string shortName; // as registered, UTF-8: a client that opens again registers it again
    std::string fullName;  // "client:port"
    ReadProc read = nullptr;
    void* readRefCon = nullptr;
    ByteRing ring{kRingBytes};

    // Producers of an output port's ring serialise themselves; the process callback is its
    // only consumer.
    std::mutex sendLock;
    // JACK mixes what a port carries into every port it is connected to, so each destination
    // an output sends to has a JACK port of its own: the first one the output's own port, each
    // further one a lane (the state lock is held for these).
    EndpointRef destination = 0;  // 0: the port has sent nowhere yet
    Port* owner = nullptr;        // a lane's output port
    std::vector<std::unique_ptr<Port>> lanes;

    // The process callback's own: the bytes left of the output packet it is in the middle of.
    bool inPacket = false;
    uint32_t headLeft = 0;
    // The connections the server's graph is to show before the port writes again (0: none
    // awaited): a connection made by a send takes effect at a later period, and what is
    // written before would reach nobody. The process callback stops waiting after
    // kAwaitPeriods, for a destination that went away meanwhile.
    std::atomic<int> awaited{0};
    uint32_t awaitedFor = 0;  // the process callback's
    // Set while the port closes: what it still holds goes out now, in order, not at its time.
    std::atomic<bool> flushing{false};
    // The input port's last stamp, which the next one never precedes.
    uint64_t lastStamp = 0;
    std::atomic<uint64_t> dropped{0};
    // An output's playback latency, an input's capture latency, as the server reports it
    // (its connections decide it).
    std::atomic<uint32_t> latency{0};

    // JACK mixes every port connected to an input into it, so each source an input takes
    // comes in on a JACK port of its own, its first one the input's own port, each further
    // one a lane: the reader hands what a lane carries on with that source's connection
    // (`source` under the state lock; 0: the lane carries none).
    EndpointRef source = 0;
    std::atomic<bool> connected{false};
    std::atomic<void*> connectionRefCon{nullptr};

    // Under the state lock: the other ends ("client:port") of every connection the port had,
    // the program's and a patch bay's, as last seen (one whose client left is kept, to be made
    // again when it is back); those to be made again; and those found missing while their
    // other end stays, since when (a client that closes loses its connections a moment
    // before its ports).
    std::vector<std::string> seenEnds;
    std::vector<std::string> wantedEnds;
    std::map<std::string, std::chrono::steady_clock::time_point> doubtfulEnds;
};

struct JackMidi::Client {
    ObjectRef ref = 0;
    JackMidi* backend = nullptr;
    jack_client_t* jack = nullptr;
    jack::JackFrameClock* frameClock = nullptr;  // the server's
    std::string requestedName; // UTF-8, as asked for
    std::string jackName;      // the name the server gave it: the one it opens again under
    NotifyProc notify = nullptr;
    void* refCon = nullptr;
    std::vector<std::unique_ptr<Port>> owned;  // the state lock is held

    // What the process callback reads; a port leaves its slot before it is unregistered.
    std::atomic<Port*> slots[kMaxPorts] = {};
    std::atomic<int> inside{0};
    // Process callbacks that have ended.
    std::atomic<uint64_t> periods{0};
    std::atomic<bool> alive{true};
    std::atomic<bool> setupChanged{false};
    std::atomic<bool> latencyChanged{false};
    // A connection of one of our ports came or went (from JACK's notification thread).
    std::atomic<bool> connectionsChanged{false};
    // A port has connections found missing (under the state lock).
    bool doubtful = false;

    // The reader: woken by the process callback, it holds the delivery lock while it calls
    // read procedures.
    sem_t wake{};
    std::atomic<bool> stopping{false};
    std::thread reader;
    std::mutex deliveryLock;
    std::vector<uint8_t> listBytes = std::vector<uint8_t>(kListBytes);
    std::vector<uint8_t> chunk = std::vector<uint8_t>(kListBytes);

    static int processCallback(jack_nframes_t frames, void* self) { return static_cast<Client*>(self)->process(frames); }
    // From JACK's notification thread: the endpoints are to be read again.
    static void changed(void* self)
    {
        auto* client = static_cast<Client*>(self);
        client->backend->stale_.store(true, std::memory_order_release);
        client->setupChanged.store(true, std::memory_order_release);
    }
    int process(jack_nframes_t frames);
    void writeOutput(Port& port, jack_nframes_t frames, const Cycle& cycle);
    bool readInput(Port& port, jack_nframes_t frames, const Cycle& cycle);
    void readLoop();
    void drain(Port& port);
    // Waits until the process callback has written out what `port` holds (or every output
    // port's, for none), what is due within half a second at its time and the rest at once,
    // and a period has run after that, so the clients it is connected to have taken it; a
    // server that runs no period for a while gives up the rest.
    void flushOutputs(const Port* port);
};

int JackMidi::Client::process(jack_nframes_t frames)
{
    // Marked busy before the slots are looked at: a port taken away waits for this period.
    inside.fetch_add(1, std::memory_order_seq_cst);
    Cycle cycle;
    // The audio device's line while one runs: MIDI goes out and comes in on its samples. The
    // line and its moves are read as one (the device may move it meanwhile).
    const jack::JackFrameClock::Line period = frameClock->cycle(jack);
    for (int tries = 0;; ++tries) {
        const double before = frameClock->heldMoves();
        cycle.line = frameClock->scheduling(period);
        cycle.moves = frameClock->heldMoves();
        if (cycle.moves == before || tries == 2)
            break;
    }
    cycle.startFrame = jack_last_frame_time(jack);
    bool heard = false;
    for (std::atomic<Port*>& slot : slots) {
        Port* port = slot.load(std::memory_order_seq_cst);
        if (!port)
            continue;
        if (port->isInput)
            heard |= readInput(*port, frames, cycle);
        else
            writeOutput(*port, frames, cycle);
    }
    if (heard)
        sem_post(&wake);
    periods.fetch_add(1, std::memory_order_release);
    inside.fetch_sub(1, std::memory_order_release);
    return 0;
}

void JackMidi::Client::flushOutputs(const Port* only)
{
    if (!alive.load(std::memory_order_acquire))
        return;
    auto each = [&](auto&& visit) {
        for (std::atomic<Port*>& slot : slots)
            if (Port* port = slot.load(std::memory_order_acquire);
                port && !port->isInput && (!only || port == only || port->owner == only))
                visit(*port);
    };
    // What is due soon (the clocks and notes sent ahead of a stop) goes out at its time; what
    // is still held after that (a note's end far ahead) goes at once.
    constexpr auto kOnTime = std::chrono::milliseconds(500);
    const auto onTimeUntil = std::chrono::steady_clock::now() + kOnTime;
    bool flushing = false;
    // The bound is on a server that stopped running periods, not on a busy one: it restarts
    // with every period that ran.
    constexpr auto kStalled = std::chrono::seconds(2);
    uint64_t seen = periods.load(std::memory_order_acquire);
    auto until = std::chrono::steady_clock::now() + kStalled;
    uint64_t emptyAt = UINT64_MAX;
    while (alive.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
        if (!flushing && std::chrono::steady_clock::now() >= onTimeUntil) {
            each([](Port& port) { port.flushing.store(true, std::memory_order_release); });
            flushing = true;
        }
        const uint64_t now = periods.load(std::memory_order_acquire);
        if (now != seen) {
            seen = now;
            until = std::chrono::steady_clock::now() + kStalled;
        }
        bool empty = true;
        // The bytes of a packet in the middle of going out are still in the ring.
        each([&](Port& port) { empty = empty && port.ring.readable() == 0; });
        if (!empty)
            emptyAt = UINT64_MAX;
        else if (emptyAt == UINT64_MAX)
            emptyAt = now;
        // The period that took the last bytes may still be running: one more after it.
        else if (now >= emptyAt + 2)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JackMidi::Client::writeOutput(Port& port, jack_nframes_t frames, const Cycle& cycle)
{
    void* buffer = jack_port_get_buffer(port.jack, frames);
    jack_midi_clear_buffer(buffer);
    if (int awaited = port.awaited.load(std::memory_order_acquire); awaited > 0) {
        constexpr uint32_t kAwaitPeriods = 200;
        if (jack_port_connected(port.jack) < awaited && ++port.awaitedFor < kAwaitPeriods)
            return;  // what is queued waits: late, not lost
        port.awaitedFor = 0;
        // A send meanwhile may have asked for one more.
        port.awaited.compare_exchange_strong(awaited, 0, std::memory_order_acq_rel);
    }
    jack_nframes_t last = 0;  // events go out in order of time
    for (;;) {
        jack_nframes_t offset = last;
        if (!port.inPacket) {
            if (port.ring.readable() < kRecordHeader)
                return;
            uint8_t header[kRecordHeader];
            port.ring.peek(header, kRecordHeader);
            uint64_t stamp = 0;
            uint32_t length = 0;
            takeHeader(header, stamp, length);
            if (stamp != 0 && !port.flushing.load(std::memory_order_acquire)) {
                // Frames into this period, to the nearest; the clock is the audio device's, and
                // the stamp the moment the event is to be heard.
                const double at = std::floor(cycle.line.framesAfter(double(stamp)) -
                                             double(int32_t(cycle.startFrame - cycle.line.frame)) -
                                             double(port.latency.load(std::memory_order_relaxed)) + 0.5);
                if (at >= double(frames))
                    return;  // not this period's
                if (at > 0)
                    offset = std::max(last, jack_nframes_t(at));
            }
            port.ring.skip(kRecordHeader);
            port.inPacket = true;
            port.headLeft = length;
        }
        const size_t room = jack_midi_max_event_size(buffer);
        if (room == 0)
            return;
        const size_t n = std::min<size_t>(port.headLeft, room);
        if (n > 0) {
            jack_midi_data_t* to = jack_midi_event_reserve(buffer, offset, n);
            if (!to)
                return;
            port.ring.take(to, n);
            port.headLeft -= uint32_t(n);
        }
        last = offset;
        if (port.headLeft > 0)
            return;  // the rest goes out at the start of the next period
        port.inPacket = false;
    }
}

bool JackMidi::Client::readInput(Port& port, jack_nframes_t frames, const Cycle& cycle)
{
    void* buffer = jack_port_get_buffer(port.jack, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    bool heard = false;
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        // Stamped with the moment it was played: its capture latency before it came. The ring
        // holds it less the held line's moves so far, and the reader hands it on with the moves
        // of its delivery: a line that moved meanwhile (the server's timing moved after an
        // xrun) moves the stamp with the map its receiver reads it by, and the note stays on
        // its frame.
        const auto host = std::llround(
            cycle.line.hostOf(cycle.startFrame + event.time - port.latency.load(std::memory_order_relaxed)) -
            cycle.moves);
        const uint64_t stamp = std::max(port.lastStamp, uint64_t(std::max<int64_t>(host, 1)));
        port.lastStamp = stamp;
        const size_t total = kRecordHeader + event.size;
        if (event.size > UINT32_MAX || port.ring.writable() < total) {
            port.dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        uint8_t header[kRecordHeader];
        putHeader(header, stamp, uint32_t(event.size));
        port.ring.put(0, header, kRecordHeader);
        port.ring.put(kRecordHeader, event.buffer, event.size);
        port.ring.commit(total);
        heard = true;
    }
    return heard;
}

void JackMidi::Client::readLoop()
{
    while (!stopping.load(std::memory_order_acquire)) {
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
        if (stopping.load(std::memory_order_acquire))
            break;
        std::lock_guard delivery(deliveryLock);
        for (std::atomic<Port*>& slot : slots)
            if (Port* port = slot.load(std::memory_order_acquire); port && port->isInput)
                drain(*port);
    }
}

// Hands what the port's ring holds to its read procedure, as lists of up to kListBytes; an
// event longer than a list's room goes on in continuation packets of the same stamp.
void JackMidi::Client::drain(Port& port)
{
    PacketListBuilder list(listBytes.data(), listBytes.size());
    const bool deliver = port.connected.load(std::memory_order_acquire) && port.read;
    // Where the held line stands now (see readInput).
    const auto moves = int64_t(std::llround(frameClock->heldMoves()));
    void* const connection = port.connectionRefCon.load(std::memory_order_acquire);
    auto flush = [&] {
        if (list.count() > 0)
            port.read(list.list(), port.readRefCon, connection);
        list.clear();
    };
    constexpr size_t kMostPerPacket = kListBytes - kListHeaderSize - kPacketHeaderSize;
    while (port.ring.readable() >= kRecordHeader) {
        uint8_t header[kRecordHeader];
        port.ring.take(header, kRecordHeader);
        uint64_t stamp = 0;
        uint32_t left = 0;
        takeHeader(header, stamp, left);
        stamp = uint64_t(std::max<int64_t>(int64_t(stamp) + moves, 1));
        while (left > 0) {
            const size_t n = std::min<size_t>(left, kMostPerPacket);
            port.ring.take(chunk.data(), n);
            left -= uint32_t(n);
            if (!deliver)
                continue;
            if (!list.add(stamp, chunk.data(), uint16_t(n))) {
                flush();
                list.add(stamp, chunk.data(), uint16_t(n));
            }
        }
    }
    if (deliver)
        flush();
}

// --- The backend ---------------------------------------------------------------------------

JackMidi& JackMidi::instance()
{
    static JackMidi* backend = new JackMidi();  // never destroyed: clients may outlive statics
    return *backend;
}

JackMidi::JackMidi(std::string serverName) : server_(std::move(serverName)) {}

std::string JackMidi::serverName() const
{
    // The backend lives as long as the process; the server it opens its clients on is the one
    // named when a client opens, as the audio device takes it, not when the backend was made.
    if (!server_.empty())
        return server_;
    const char* named = std::getenv("LUMETRA_JACK_SERVER");
    return named && named[0] ? named : "";
}

JackMidi::~JackMidi()
{
    dropPreparedClient();
    std::vector<std::unique_ptr<Client>> clients;
    {
        std::lock_guard state(stateLock_);
        for (auto& [ref, client] : clients_)
            clients.push_back(std::move(client));
        clients_.clear();
        ports_.clear();
    }
    for (auto& client : clients)
        stopClient(*client);
}

void* JackMidi::openJack(const std::string& utf8Name) const
{
    quietenJack();
    return openJack(utf8Name, serverName());
}

void JackMidi::quietenJack()
{
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
}

void* JackMidi::openJack(const std::string& utf8Name, const std::string& server)
{
    // A server that went away left clients to close first: none opens meanwhile.
    if (!jack::mayOpenClient())
        return nullptr;
    jack_status_t status{};
    const auto flags = jack_options_t(JackNoStartServer | (server.empty() ? 0 : JackServerName));
    jack_client_t* client = server.empty() ? jack_client_open(utf8Name.c_str(), flags, &status)
                                           : jack_client_open(utf8Name.c_str(), flags, &status, server.c_str());
    if (client)
        jack::clientOpened();
    return client;
}

void* JackMidi::jackClientOf(ClientRef client) const
{
    std::lock_guard state(stateLock_);
    auto found = clients_.find(client);
    return found == clients_.end() ? nullptr : found->second->jack;
}

std::string JackMidi::jackPortName(PortRef port) const
{
    std::lock_guard state(stateLock_);
    auto found = ports_.find(port);
    return found == ports_.end() ? std::string() : found->second->fullName;
}

std::vector<std::string> JackMidi::rememberedConnections(PortRef port) const
{
    std::lock_guard state(stateLock_);
    auto found = ports_.find(port);
    if (found == ports_.end())
        return {};
    std::vector<std::string> ends = found->second->seenEnds;
    for (const auto& lane : found->second->lanes)
        ends.insert(ends.end(), lane->seenEnds.begin(), lane->seenEnds.end());
    return ends;
}

uint64_t JackMidi::droppedInput(PortRef port) const
{
    std::lock_guard state(stateLock_);
    auto found = ports_.find(port);
    if (found == ports_.end())
        return 0;
    uint64_t dropped = found->second->dropped.load(std::memory_order_relaxed);
    for (const auto& lane : found->second->lanes)
        dropped += lane->dropped.load(std::memory_order_relaxed);
    return dropped;
}

Status JackMidi::clientCreate(const char* name, NotifyProc notify, void* refCon, ClientRef* out)
{
    if (out)
        *out = 0;
    if (!name || !out)
        return kStatusInvalidObject;
    const std::string requested = sequencerNameOf(name);
    std::unique_ptr<Client> client = takePrepared(requested, serverName());
    if (!client) {
        quietenJack();
        client = openClient(requested, serverName());
    }
    if (!client)
        return kStatusServerFailed;
    client->notify = notify;
    client->refCon = refCon;
    std::lock_guard state(stateLock_);
    client->ref = nextRef_++;
    *out = client->ref;
    clients_.emplace(client->ref, std::move(client));
    stale_.store(true, std::memory_order_release);
    return kStatusOk;
}

std::unique_ptr<JackMidi::Client> JackMidi::openClient(const std::string& requestedName, const std::string& server)
{
    auto client = std::make_unique<Client>();
    client->backend = this;
    client->requestedName = requestedName;
    client->jack = jackOf(openJack(requestedName, server));
    if (!client->jack)
        return nullptr;
    installCallbacks(*client, server);
    Client* c = client.get();
    sem_init(&c->wake, 0, 0);
    if (jack_activate(c->jack) != 0) {
        jack_client_close(c->jack);
        jack::clientClosed();
        sem_destroy(&c->wake);
        return nullptr;
    }
    c->reader = std::thread([c] { c->readLoop(); });
    return client;
}

void JackMidi::prepareClient(const char* name)
{
    dropPreparedClient();
    if (!name)
        return;
    std::lock_guard hold(preparedLock_);
    // Read here, not on the opener: the environment is the caller's thread's to change.
    preparedName_ = sequencerNameOf(name);
    preparedServer_ = serverName();
    // As the other settings of the library's, here: its opener sets none.
    quietenJack();
    preparer_ = std::thread([this, name = preparedName_, server = preparedServer_] {
        std::unique_ptr<Client> opened = openClient(name, server);
        std::lock_guard hold(preparedLock_);
        prepared_ = std::move(opened);
    });
}

std::unique_ptr<JackMidi::Client> JackMidi::takePrepared(const std::string& requestedName, const std::string& server)
{
    std::unique_ptr<Client> taken;
    bool same = false;
    {
        std::unique_lock hold(preparedLock_);
        if (!preparer_.joinable())
            return nullptr;
        std::thread opener = std::move(preparer_);
        hold.unlock();
        opener.join();
        hold.lock();
        taken = std::move(prepared_);
        same = preparedName_ == requestedName && preparedServer_ == server;
    }
    if (taken && !same) {
        stopClient(*taken);
        taken.reset();
    }
    return taken;
}

void JackMidi::dropPreparedClient()
{
    if (std::unique_ptr<Client> unused = takePrepared(std::string(), std::string()))
        stopClient(*unused);
}

void JackMidi::installCallbacks(Client& client, const std::string& server)
{
    jack_client_t* jack = client.jack;
    client.jackName = jack_get_client_name(jack);
    client.frameClock = &jack::JackFrameClock::forServer(server);
    Client* c = &client;
    jack_set_process_callback(jack, &Client::processCallback, c);
    jack_set_xrun_callback(
        jack,
        [](void* arg) {
            static_cast<Client*>(arg)->frameClock->restart();
            return 0;
        },
        c);
    // Each output learns its playback latency here, off the process thread, which writes an
    // event that much earlier so that it sounds at its time; each input its capture latency,
    // by which an event came after it was played.
    jack_set_latency_callback(
        jack,
        [](jack_latency_callback_mode_t mode, void* arg) {
            // Busy as the process callback is: a port taken away waits for it.
            auto* self = static_cast<Client*>(arg);
            const bool inputs = mode == JackCaptureLatency;
            self->inside.fetch_add(1, std::memory_order_seq_cst);
            for (std::atomic<Port*>& slot : self->slots)
                if (Port* port = slot.load(std::memory_order_seq_cst); port && port->isInput == inputs) {
                    jack_latency_range_t range{0, 0};
                    jack_port_get_latency_range(port->jack, mode, &range);
                    port->latency.store(range.max, std::memory_order_relaxed);
                }
            self->inside.fetch_sub(1, std::memory_order_release);
            if (!inputs)
                self->latencyChanged.store(true, std::memory_order_release);
        },
        c);
    // Another client coming or going and its MIDI ports change the endpoints (a client that
    // is not active has its ports announced only with it). Our own ports and this client
    // change none, nor do audio ports or connections (else every send that connects its
    // port to a new destination would have the driver go over its sockets mid-play).
    jack_set_port_registration_callback(
        jack,
        [](jack_port_id_t id, int, void* arg) {
            auto* self = static_cast<Client*>(arg);
            const jack_port_t* port = jack_port_by_id(self->jack, id);
            const char* type = port ? jack_port_type(port) : nullptr;
            if (port && (jack_port_is_mine(self->jack, port) || !type || std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) != 0))
                return;
            Client::changed(arg);
        },
        c);
    // A patch bay may take away a connection the program made: it is made again (in the next
    // notification pass, off JACK's threads).
    jack_set_port_connect_callback(
        jack,
        [](jack_port_id_t a, jack_port_id_t b, int, void* arg) {
            auto* self = static_cast<Client*>(arg);
            const jack_port_t* one = jack_port_by_id(self->jack, a);
            const jack_port_t* other = jack_port_by_id(self->jack, b);
            if ((one && jack_port_is_mine(self->jack, one)) || (other && jack_port_is_mine(self->jack, other)))
                self->connectionsChanged.store(true, std::memory_order_release);
        },
        c);
    jack_set_client_registration_callback(
        jack,
        [](const char* name, int, void* arg) {
            if (!name || static_cast<Client*>(arg)->jackName != name)
                Client::changed(arg);
        },
        c);
    jack_on_shutdown(
        jack,
        [](void* arg) {
            if (static_cast<Client*>(arg)->alive.exchange(false, std::memory_order_acq_rel))
                jack::clientLost();
            Client::changed(arg);
        },
        c);
}

void JackMidi::releaseLostClients()
{
    std::vector<Client*> lost;
    {
        std::lock_guard state(stateLock_);
        for (auto& [ref, client] : clients_)
            if (client->jack && !client->alive.load(std::memory_order_acquire))
                lost.push_back(client.get());
    }
    for (Client* client : lost) {
        stopClient(*client);
        std::lock_guard state(stateLock_);
        client->jack = nullptr;
        // The ports went with the client; theirs are made again when it opens again.
        for (auto& port : client->owned) {
            port->jack = nullptr;
            for (auto& lane : port->lanes)
                lane->jack = nullptr;
        }
    }
}

bool JackMidi::rejoinLostClients()
{
    std::lock_guard state(stateLock_);
    bool all = true;
    for (auto& [ref, client] : clients_)
        if (!client->jack && !client->alive.load(std::memory_order_acquire))
            all = rejoinLocked(*client) && all;
    return all;
}

void JackMidi::keepLostClients()
{
    bool lost = false, released = false;
    {
        std::lock_guard state(stateLock_);
        for (auto& [ref, client] : clients_) {
            if (client->alive.load(std::memory_order_acquire))
                continue;
            (client->jack ? lost : released) = true;
        }
    }
    // Until a lost client is closed no client of this process may open, on any server.
    if (lost)
        releaseLostClients();
    if (!lost && !released)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lookedAt_ < std::chrono::duration<double>(kRejoinInterval))
        return;
    lookedAt_ = now;
    rejoinLostClients();
}

bool JackMidi::rejoinLocked(Client& client)
{
    // Under the name it had there, so that its ports keep their names whichever of the
    // process's clients comes back first (the audio device's may ask for the same one).
    client.jack = jackOf(openJack(client.jackName.empty() ? client.requestedName : client.jackName));
    if (!client.jack)
        return false;
    client.alive.store(true, std::memory_order_release);
    client.stopping.store(false, std::memory_order_release);
    installCallbacks(client, serverName());
    // Every port and lane under its name again, each in a slot of its own. What one held for
    // the server that went is dropped: it was due there, not now.
    int slot = 0;
    auto registerAgain = [&](Port& port) {
        port.jack = jack_port_register(client.jack, port.shortName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                       port.isInput ? JackPortIsInput : JackPortIsOutput, 0);
        if (!port.jack)
            return; // left doing nothing, as a lost one
        port.fullName = jack_port_name(port.jack);
        // Connected as it was, once the other ends are there.
        for (const std::string& other : port.seenEnds)
            if (std::find(port.wantedEnds.begin(), port.wantedEnds.end(), other) == port.wantedEnds.end())
                port.wantedEnds.push_back(other);
        port.doubtfulEnds.clear();
        port.ring.skip(port.ring.readable());
        port.inPacket = false;
        port.headLeft = 0;
        port.awaited.store(0, std::memory_order_relaxed);
        port.awaitedFor = 0;
        port.flushing.store(false, std::memory_order_relaxed);
        port.latency.store(0, std::memory_order_relaxed);
        client.slots[slot++].store(&port, std::memory_order_seq_cst);
    };
    for (auto& port : client.owned) {
        registerAgain(*port);
        for (auto& lane : port->lanes)
            registerAgain(*lane);
    }
    sem_init(&client.wake, 0, 0);
    if (jack_activate(client.jack) != 0) {
        for (std::atomic<Port*>& each : client.slots)
            each.store(nullptr, std::memory_order_seq_cst);
        jack_client_close(client.jack);
        jack::clientClosed();
        sem_destroy(&client.wake);
        client.jack = nullptr;
        client.alive.store(false, std::memory_order_release);
        for (auto& port : client.owned) {
            port->jack = nullptr;
            for (auto& lane : port->lanes)
                lane->jack = nullptr;
        }
        return false;
    }
    Client* c = &client;
    c->reader = std::thread([c] { c->readLoop(); });
    // The endpoints are the new server's; the connections the program had are made again
    // in the next notification pass, and the owner hears that the setup changed.
    stale_.store(true, std::memory_order_release);
    client.connectionsChanged.store(true, std::memory_order_release);
    client.setupChanged.store(true, std::memory_order_release);
    return true;
}

void JackMidi::stopClient(Client& client)
{
    if (!client.jack)
        return; // released already
    client.flushOutputs(nullptr);
    for (std::atomic<Port*>& slot : client.slots)
        slot.store(nullptr, std::memory_order_seq_cst);
    // As in portDispose: read after the slots' clearing, never before.
    while (client.inside.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    client.stopping.store(true, std::memory_order_release);
    sem_post(&client.wake);
    if (client.reader.joinable())
        client.reader.join();
    if (client.alive.load(std::memory_order_acquire))
        jack_deactivate(client.jack);
    jack_client_close(client.jack);
    jack::clientClosed();
    sem_destroy(&client.wake);
}

Status JackMidi::clientDispose(ClientRef ref)
{
    std::unique_ptr<Client> client;
    {
        std::lock_guard state(stateLock_);
        auto found = clients_.find(ref);
        if (found == clients_.end())
            return kStatusInvalidObject;
        client = std::move(found->second);
        clients_.erase(found);
        for (auto& port : client->owned)
            ports_.erase(port->ref);
        stale_.store(true, std::memory_order_release);
    }
    stopClient(*client);
    // Senders that found a port before the client left finish queueing first.
    for (auto& port : client->owned) {
        std::lock_guard sending(port->sendLock);
        for (auto& lane : port->lanes)
            std::lock_guard sendingOnLane(lane->sendLock);
    }
    return kStatusOk;
}

Status JackMidi::createPort(ClientRef clientRef, const char* name, bool isInput, ReadProc read, void* refCon,
                            PortRef* out)
{
    if (out)
        *out = 0;
    if (!name || !out)
        return kStatusInvalidObject;
    std::lock_guard state(stateLock_);
    auto found = clients_.find(clientRef);
    if (found == clients_.end())
        return kStatusInvalidObject;
    Client& client = *found->second;
    if (!client.alive.load(std::memory_order_acquire))
        return kStatusServerFailed;
    const int free = freeSlot(client);
    if (free < 0)
        return kStatusServerFailed;
    auto port = std::make_unique<Port>();
    port->client = &client;
    port->isInput = isInput;
    port->read = read;
    port->readRefCon = refCon;
    port->jack = jack_port_register(client.jack, sequencerNameOf(name).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    isInput ? JackPortIsInput : JackPortIsOutput, 0);
    if (!port->jack)
        return kStatusServerFailed;
    port->shortName = jack_port_short_name(port->jack);
    port->fullName = jack_port_name(port->jack);
    port->ref = nextRef_++;
    *out = port->ref;
    ports_.emplace(port->ref, port.get());
    client.slots[free].store(port.get(), std::memory_order_seq_cst);
    client.owned.push_back(std::move(port));
    return kStatusOk;
}

Status JackMidi::inputPortCreate(ClientRef client, const char* name, ReadProc read, void* refCon, PortRef* out)
{
    return createPort(client, name, true, read, refCon, out);
}

Status JackMidi::outputPortCreate(ClientRef client, const char* name, PortRef* out)
{
    return createPort(client, name, false, nullptr, nullptr, out);
}

Status JackMidi::portDispose(PortRef ref)
{
    Client* client = nullptr;
    Port* port = nullptr;
    bool isOutput = false;
    {
        std::lock_guard state(stateLock_);
        auto found = ports_.find(ref);
        if (found == ports_.end())
            return kStatusInvalidObject;
        port = found->second;
        client = port->client;
        isOutput = !port->isInput;
    }
    // What the port queued goes out before it goes; a send meanwhile is the caller's race.
    if (isOutput)
        client->flushOutputs(port);
    {
        std::lock_guard state(stateLock_);
        if (ports_.erase(ref) == 0)
            return kStatusInvalidObject;
        for (std::atomic<Port*>& slot : client->slots)
            if (Port* in = slot.load(std::memory_order_acquire); in == port || (in && in->owner == port))
                slot.store(nullptr, std::memory_order_seq_cst);
    }
    // Sequentially consistent, as the callback's count and slot reads are: an acquire read
    // may be ordered before the slot's clearing above, and then see no callback while one
    // that still found the port runs (a weakly ordered processor does so).
    while (client->inside.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    // A delivery in progress ends before the port goes.
    std::lock_guard delivery(client->deliveryLock);
    std::lock_guard state(stateLock_);
    // A sender that found the port before it left finishes queueing first.
    port->sendLock.lock();
    for (auto& lane : port->lanes) {
        std::lock_guard sendingOnLane(lane->sendLock);
        if (client->alive.load(std::memory_order_acquire) && lane->jack)
            jack_port_unregister(client->jack, lane->jack);
    }
    if (client->alive.load(std::memory_order_acquire) && port->jack)
        jack_port_unregister(client->jack, port->jack);
    auto owned = std::find_if(client->owned.begin(), client->owned.end(),
                              [port](const std::unique_ptr<Port>& p) { return p.get() == port; });
    std::unique_ptr<Port> gone = std::move(*owned);
    client->owned.erase(owned);
    port->sendLock.unlock();
    return kStatusOk;
}

// --- Endpoints -------------------------------------------------------------------------------

void JackMidi::refreshLocked()
{
    jack_client_t* jack = nullptr;
    for (auto& [ref, client] : clients_)
        if (client->alive.load(std::memory_order_acquire)) {
            jack = client->jack;
            break;
        }
    // Without a client of ours nothing would say the setup changed: each listing asks anew.
    if (jack && !stale_.exchange(false, std::memory_order_acq_rel))
        return;
    jack_client_t* lister = jack ? nullptr : jackOf(openJack("Lumetra-list"));
    if (!jack && !lister) {
        endpoints_.clear();
        sources_.clear();
        destinations_.clear();
        return;
    }
    auto isOwn = [&](const std::string& fullName) {
        for (auto& [ref, client] : clients_)
            if (fullName.size() > client->jackName.size() && fullName.compare(0, client->jackName.size(), client->jackName) == 0 &&
                fullName[client->jackName.size()] == ':')
                return true;
        return false;
    };
    std::map<EndpointRef, Endpoint> endpoints;
    std::vector<EndpointRef> sources;
    std::vector<EndpointRef> destinations;
    std::vector<int32_t> ids;
    std::vector<EndpointRef> order;
    for (const bool isSource : {true, false}) {
        const char** names = jack_get_ports(jack ? jack : lister, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            isSource ? JackPortIsOutput : JackPortIsInput);
        for (const char** n = names; n && *n; ++n) {
            const std::string full = *n;
            if (isOwn(full))
                continue;
            EndpointRef& ref = byJackName_[(isSource ? "o " : "i ") + full];
            if (ref == 0)
                ref = nextRef_++;
            Endpoint e;
            e.isSource = isSource;
            e.jackName = full;
            e.name = applicationTextOf(full);
            endpoints.emplace(ref, e);
            (isSource ? sources : destinations).push_back(ref);
            order.push_back(ref);
            ids.push_back(positiveID(fnv1a32(full)));
        }
        if (names)
            jack_free(names);
    }
    resolveUniqueIDs(ids);
    for (size_t i = 0; i < order.size(); ++i)
        endpoints[order[i]].uniqueID = ids[i];
    endpoints_ = std::move(endpoints);
    sources_ = std::move(sources);
    destinations_ = std::move(destinations);
    if (lister) {
        jack_client_close(lister);
        jack::clientClosed();
    }
}

int32_t JackMidi::getNumberOfSources()
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    return int32_t(sources_.size());
}

EndpointRef JackMidi::getSource(int32_t index)
{
    std::lock_guard state(stateLock_);
    return index >= 0 && size_t(index) < sources_.size() ? sources_[size_t(index)] : 0;
}

int32_t JackMidi::getNumberOfDestinations()
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    return int32_t(destinations_.size());
}

EndpointRef JackMidi::findDestination(const std::string& name)
{
    std::lock_guard state(stateLock_);
    refreshLocked();
    for (EndpointRef ref : destinations_)
        if (endpoints_.at(ref).jackName == name)
            return ref;
    return 0;
}

EndpointRef JackMidi::getDestination(int32_t index)
{
    std::lock_guard state(stateLock_);
    return index >= 0 && size_t(index) < destinations_.size() ? destinations_[size_t(index)] : 0;
}

Status JackMidi::getStringProperty(ObjectRef object, Property property, std::string* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    if (property != Property::name || !out)
        return kStatusNoProperty;
    *out = found->second.name;
    return kStatusOk;
}

Status JackMidi::getIntegerProperty(ObjectRef object, Property property, int32_t* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    if (property != Property::uniqueID || !out)
        return kStatusNoProperty;
    *out = found->second.uniqueID;
    return kStatusOk;
}

// --- Connections and sending -------------------------------------------------------------------

JackMidi::Port* JackMidi::inputLaneLocked(Port& port, EndpointRef source)
{
    // A port the server refused when its client opened again carries nothing.
    if (Port* known = inputLaneCarrying(port, source))
        return known->jack ? known : nullptr;
    if (Port* free = inputLaneCarrying(port, 0); free && free->jack)
        return free;
    // A further source: a port of its own, named after the input with a number.
    Client& client = *port.client;
    if (!port.jack)
        return nullptr;
    const int slot = freeSlot(client);
    if (slot < 0)
        return nullptr;
    auto made = std::make_unique<Port>();
    made->client = &client;
    made->owner = &port;
    made->isInput = true;
    made->read = port.read;
    made->readRefCon = port.readRefCon;
    const std::string base = jack_port_short_name(port.jack);
    for (size_t n = port.lanes.size() + 2; !made->jack && n < port.lanes.size() + 2 + kMaxPorts; ++n)
        made->jack = jack_port_register(client.jack, (base + " " + std::to_string(n)).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                        JackPortIsInput, 0);
    if (!made->jack)
        return nullptr;
    made->shortName = jack_port_short_name(made->jack);
    made->fullName = jack_port_name(made->jack);
    Port* lane = made.get();
    port.lanes.push_back(std::move(made));
    // In its slot before it connects: the latency the connection brings finds it there.
    client.slots[slot].store(lane, std::memory_order_seq_cst);
    return lane;
}

Status JackMidi::portConnectSource(PortRef portRef, EndpointRef source, void* connectionRefCon)
{
    std::lock_guard state(stateLock_);
    auto p = ports_.find(portRef);
    auto e = endpoints_.find(source);
    if (p == ports_.end() || !p->second->isInput || e == endpoints_.end() || !e->second.isSource)
        return kStatusInvalidObject;
    Port& port = *p->second;
    if (!port.client->alive.load(std::memory_order_acquire))
        return kStatusServerFailed;
    Port* lane = inputLaneLocked(port, source);
    if (!lane)
        return kStatusServerFailed;
    const int result = jack_connect(port.client->jack, e->second.jackName.c_str(), lane->fullName.c_str());
    if (result != 0 && result != EEXIST)
        return kStatusServerFailed;
    lane->source = source;
    lane->connectionRefCon.store(connectionRefCon, std::memory_order_release);
    lane->connected.store(true, std::memory_order_release);
    return kStatusOk;
}

Status JackMidi::portDisconnectSource(PortRef portRef, EndpointRef source)
{
    Client* client = nullptr;
    {
        std::lock_guard state(stateLock_);
        auto p = ports_.find(portRef);
        if (p == ports_.end() || !p->second->isInput)
            return kStatusInvalidObject;
        Port& port = *p->second;
        Port* lane = source == 0 ? nullptr : inputLaneCarrying(port, source);
        if (!lane)
            return kStatusNoConnection;
        if (auto e = endpoints_.find(source); e != endpoints_.end() && port.client->alive.load())
            jack_disconnect(port.client->jack, e->second.jackName.c_str(), lane->fullName.c_str());
        lane->source = 0;
        lane->connected.store(false, std::memory_order_release);
        client = port.client;
    }
    // No delivery of the source is in progress once this returns.
    std::lock_guard delivery(client->deliveryLock);
    return kStatusOk;
}

JackMidi::Port* JackMidi::inputLaneCarrying(Port& port, EndpointRef source)
{
    if (port.source == source)
        return &port;
    for (auto& each : port.lanes)
        if (each->source == source)
            return each.get();
    return nullptr;
}

int JackMidi::freeSlot(const Client& client)
{
    for (int i = 0; i < kMaxPorts; ++i)
        if (!client.slots[i].load(std::memory_order_acquire))
            return i;
    return -1;
}

JackMidi::Port* JackMidi::laneLocked(Port& port, EndpointRef destination, const std::string& jackName)
{
    // A port the server refused when its client opened again carries nothing.
    if (port.destination == destination)
        return port.jack ? &port : nullptr;
    Port* lane = port.destination == 0 && port.jack ? &port : nullptr;
    for (auto& each : port.lanes) {
        if (each->destination == destination)
            return each->jack ? each.get() : nullptr;
        if (!lane && each->destination == 0 && each->jack)
            lane = each.get();  // one whose connection failed carries the next destination
    }
    Client& client = *port.client;
    if (!lane && !port.jack)
        return nullptr;
    if (!lane) {
        // A further destination: a port of its own, named after the output with a number.
        const int slot = freeSlot(client);
        if (slot < 0)
            return nullptr;
        auto made = std::make_unique<Port>();
        made->client = &client;
        made->owner = &port;
        const std::string base = jack_port_short_name(port.jack);
        for (size_t n = port.lanes.size() + 2; !made->jack && n < port.lanes.size() + 2 + kMaxPorts; ++n)
            made->jack = jack_port_register(client.jack, (base + " " + std::to_string(n)).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                            JackPortIsOutput, 0);
        if (!made->jack)
            return nullptr;
        made->shortName = jack_port_short_name(made->jack);
        made->fullName = jack_port_name(made->jack);
        lane = made.get();
        port.lanes.push_back(std::move(made));
        // In its slot before it connects: the latency the connection brings finds it there.
        client.slots[slot].store(lane, std::memory_order_seq_cst);
    }
    const int before = jack_port_connected(lane->jack);
    const int result = jack_connect(client.jack, lane->fullName.c_str(), jackName.c_str());
    if (result != 0 && result != EEXIST)
        return nullptr;
    if (result == 0)
        lane->awaited.store(before + 1, std::memory_order_release);
    lane->destination = destination;
    return lane;
}

Status JackMidi::send(PortRef portRef, EndpointRef destination, const PacketList& list)
{
    Port* port = nullptr;
    {
        std::lock_guard state(stateLock_);
        auto p = ports_.find(portRef);
        auto e = endpoints_.find(destination);
        if (p == ports_.end() || p->second->isInput || e == endpoints_.end() || e->second.isSource)
            return kStatusInvalidObject;
        if (!p->second->client->alive.load(std::memory_order_acquire))
            return kStatusServerFailed;
        if (!list.holdsWhatItClaims())
            return kStatusBadList;
        port = laneLocked(*p->second, destination, e->second.jackName);
        if (!port)
            return kStatusServerFailed;
        // The port cannot go while its sender is queueing: dispose takes the state lock.
        port->sendLock.lock();
    }
    std::lock_guard sending(port->sendLock, std::adopt_lock);
    size_t total = 0;
    Packet packet;
    for (bool more = list.first(packet); more; more = list.next(packet))
        if (packet.length > 0)
            total += kRecordHeader + packet.length;
    // All of the list or none of it, and the sender hears which.
    if (port->ring.writable() < total)
        return kStatusServerFailed;
    size_t at = 0;
    PacketList again(list.bytes(), list.size());
    for (bool more = again.first(packet); more; more = again.next(packet)) {
        if (packet.length == 0)
            continue;
        uint8_t header[kRecordHeader];
        putHeader(header, packet.timeStamp, packet.length);
        port->ring.put(at, header, kRecordHeader);
        port->ring.put(at + kRecordHeader, packet.data, packet.length);
        at += kRecordHeader + packet.length;
    }
    port->ring.commit(total);
    return kStatusOk;
}

void JackMidi::deliverNotifications()
{
    struct Call {
        NotifyProc notify;
        void* refCon;
        int32_t messageID;
    };
    keepLostClients();
    std::vector<Call> calls;
    {
        std::lock_guard state(stateLock_);
        for (auto& [ref, client] : clients_) {
            const bool setup = client->setupChanged.exchange(false, std::memory_order_acq_rel);
            const bool changed = client->connectionsChanged.exchange(false, std::memory_order_acq_rel);
            if ((changed || setup || client->doubtful) && client->alive.load(std::memory_order_acquire)) {
                restoreConnectionsLocked(*client);
                rememberConnectionsLocked(*client);
            }
            if (setup && client->notify)
                calls.push_back({client->notify, client->refCon, kNotifySetupChanged});
            if (client->latencyChanged.exchange(false, std::memory_order_acq_rel) && client->notify)
                calls.push_back({client->notify, client->refCon, kNotifyLatencyChanged});
        }
    }
    for (const Call& call : calls)
        call.notify(Notification{call.messageID, sizeof(Notification)}, call.refCon);
}

void JackMidi::restoreConnectionsLocked(Client& client)
{
    auto restore = [&](Port& lane) {
        const EndpointRef wanted = lane.isInput ? (lane.connected.load(std::memory_order_acquire) ? lane.source : 0)
                                                : lane.destination;
        if (wanted == 0 || !lane.jack)
            return;
        const auto e = endpoints_.find(wanted);
        if (e == endpoints_.end())
            return;
        const std::string& other = e->second.jackName;
        // Not there (yet): its client's registration brings us here again.
        if (!jack_port_by_name(client.jack, other.c_str()) || jack_port_connected_to(lane.jack, other.c_str()))
            return;
        if (lane.isInput) {
            jack_connect(client.jack, other.c_str(), lane.fullName.c_str());
        } else {
            const int before = jack_port_connected(lane.jack);
            if (jack_connect(client.jack, lane.fullName.c_str(), other.c_str()) == 0)
                lane.awaited.store(before + 1, std::memory_order_release);
        }
    };
    // The connections it had from elsewhere (a patch bay's), once their other end is there.
    auto restoreWanted = [&](Port& lane) {
        if (!lane.jack)
            return;
        for (auto other = lane.wantedEnds.begin(); other != lane.wantedEnds.end();) {
            bool made = jack_port_connected_to(lane.jack, other->c_str()) != 0;
            if (!made && jack_port_by_name(client.jack, other->c_str())) {
                const int result = lane.isInput ? jack_connect(client.jack, other->c_str(), lane.fullName.c_str())
                                                : jack_connect(client.jack, lane.fullName.c_str(), other->c_str());
                made = result == 0 || result == EEXIST;
            }
            other = made ? lane.wantedEnds.erase(other) : other + 1;
        }
    };
    for (auto& port : client.owned) {
        restore(*port);
        restoreWanted(*port);
        for (auto& lane : port->lanes) {
            restore(*lane);
            restoreWanted(*lane);
        }
    }
}

void JackMidi::rememberConnectionsLocked(Client& client)
{
    constexpr auto kTakenAway = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    client.doubtful = false;
    // The connection the program makes itself (its source or destination) is made again as
    // the setup says, above: only the others are remembered here.
    auto programsEnd = [&](const Port& lane) {
        const EndpointRef wanted = lane.isInput ? (lane.connected.load(std::memory_order_acquire) ? lane.source : 0)
                                                : lane.destination;
        for (const auto& [name, ref] : byJackName_)
            if (wanted != 0 && ref == wanted)
                return name.substr(2); // past "o " or "i "
        return std::string();
    };
    auto remember = [&](Port& lane) {
        if (!lane.jack)
            return;
        const std::string own = programsEnd(lane);
        std::vector<std::string> current;
        if (const char** ends = jack_port_get_all_connections(client.jack, lane.jack)) {
            for (const char** end = ends; *end; ++end)
                if (own != *end)
                    current.emplace_back(*end);
            jack_free(ends);
        }
        lane.wantedEnds.erase(std::remove(lane.wantedEnds.begin(), lane.wantedEnds.end(), own), lane.wantedEnds.end());
        lane.seenEnds.erase(std::remove(lane.seenEnds.begin(), lane.seenEnds.end(), own), lane.seenEnds.end());
        std::vector<std::string> next = current;
        auto keep = [&](const std::string& other) {
            if (std::find(next.begin(), next.end(), other) == next.end())
                next.push_back(other);
        };
        for (const std::string& other : current)
            lane.doubtfulEnds.erase(other);
        // Those still to be made stay: a server lost again before their client came back
        // hands them on too.
        for (const std::string& other : lane.wantedEnds)
            keep(other);
        for (const std::string& other : lane.seenEnds) {
            if (std::find(current.begin(), current.end(), other) != current.end())
                continue;
            if (!jack_port_by_name(client.jack, other.c_str())) {
                // Gone with its client: made again when that client is back.
                lane.doubtfulEnds.erase(other);
                if (std::find(lane.wantedEnds.begin(), lane.wantedEnds.end(), other) == lane.wantedEnds.end())
                    lane.wantedEnds.push_back(other);
                keep(other);
                continue;
            }
            const auto since = lane.doubtfulEnds.try_emplace(other, now).first;
            if (now - since->second < kTakenAway) {
                keep(other);
                client.doubtful = true;
            } else {
                lane.doubtfulEnds.erase(since); // taken away
            }
        }
        lane.seenEnds = std::move(next);
    };
    for (auto& port : client.owned) {
        remember(*port);
        for (auto& lane : port->lanes)
            remember(*lane);
    }
}

Status JackMidi::getOutputLatency(PortRef portRef, uint64_t* nanos)
{
    std::lock_guard state(stateLock_);
    auto p = ports_.find(portRef);
    if (p == ports_.end() || p->second->isInput || !nanos)
        return kStatusInvalidObject;
    const Port& port = *p->second;
    const jack_nframes_t rate = port.client->alive.load(std::memory_order_acquire) ? jack_get_sample_rate(port.client->jack) : 0;
    // Each destination's port writes its events its own latency early; the port as a whole
    // is heard as late as its slowest destination.
    uint32_t frames = port.latency.load(std::memory_order_relaxed);
    for (const auto& lane : port.lanes)
        frames = std::max(frames, lane->latency.load(std::memory_order_relaxed));
    *nanos = rate > 0 ? uint64_t(std::llround(1e9 * double(frames) / double(rate))) : 0;
    return kStatusOk;
}

} // namespace lumetra::midi
