/*
 * Keeps MIDI clients, ports and endpoints in memory and moves packets between them at their due
 * times. Sends and injections enter one time-ordered schedule; a due item is captured at a
 * destination or becomes an arrival for the read procedures connected to a source, and a loopback
 * destination does both. Either two threads drive this, one scheduling and one delivering, or a
 * caller does with pump. stateLock_ guards the tables and queues, and deliveryLock_ is held while
 * read procedures run; code that needs both takes deliveryLock_ first.
 */
#include "platform/midi/VirtualMidi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include "platform/posix/TMonotonicClock.h"

namespace lumetra::midi {

namespace {
// The scheduler waits on its condition until this long before a due time, then sleeps the
// rest on the clock itself: the condition wakes it for a packet due earlier, the clock
// sleep is precise.
constexpr uint64_t kFinalSleep = 200000; // ns

// Round-robin scheduling when the system allows it (an rtprio limit); otherwise the threads
// keep time-sharing, and their timing suffers under load. A time-sharing thread's timed
// waits may otherwise end up to 50 us late (the default timer slack), on every wake.
void askForRealTime()
{
    // Acts on the calling thread, so each loop calls it for itself as it starts.
    sched_param parameters{};
    parameters.sched_priority = std::min(48, sched_get_priority_max(SCHED_RR));
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) != 0)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// The time is absolute, so starting again after a signal does not lengthen the sleep, and a time
// already past returns at once. A due time of 2500000000 becomes 2 s and 500000000 ns.
void sleepUntil(uint64_t due)
{
    timespec at{};
    at.tv_sec = time_t(due / 1000000000u);
    at.tv_nsec = long(due % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Builds the list a read procedure gets for one arrival. The buffer fits the one packet exactly,
// so the false header added for an oversized list begins right where the real packet ends. The
// caller keeps bytes within 0xFFFF, since the length is cast to 16 bits.
std::vector<uint8_t> onePacketList(uint64_t stamp, const std::vector<uint8_t>& bytes, bool oversized)
{
    std::vector<uint8_t> list(kListHeaderSize + kPacketHeaderSize + bytes.size());
    PacketListBuilder builder(list.data(), list.size());
    builder.add(stamp, bytes.data(), uint16_t(bytes.size()));
    if (oversized) {
        // One more packet claimed, whose header says it runs far past the end.
        const uint32_t count = 2;
        std::memcpy(list.data(), &count, sizeof count);
        const uint64_t lateStamp = stamp;
        const uint16_t length = 0xFFFF;
        const size_t at = list.size();
        list.resize(at + kPacketHeaderSize);
        std::memcpy(list.data() + at, &lateStamp, sizeof lateStamp);
        // The length follows the eight-byte stamp in the packet header.
        std::memcpy(list.data() + at + 8, &length, sizeof length);
    }
    return list;
}
} // namespace

VirtualMidi& VirtualMidi::instance()
{
    // Made on the first call and not deleted, so its destructor does not run at exit and a
    // reference to it stays good for the life of the process.
    static VirtualMidi* backend = new VirtualMidi;
    return *backend;
}

VirtualMidi::~VirtualMidi() { stopThreads(); }

void VirtualMidi::reset()
{
    // Must come before the locks: the receiver needs both to finish a delivery, and joining it
    // while holding them would wait forever. The threads stay stopped until startThreads is called
    // again.
    stopThreads();
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    clients_.clear();
    ports_.clear();
    endpoints_.clear();
    sources_.clear();
    destinations_.clear();
    loopCount_ = 0;
    captures_.clear();
    faults_ = Faults{};
    dropped_ = 0;
    outputLatency_ = 0;
    schedule_.clear();
    arrivals_.clear();
}

// --- Endpoints ------------------------------------------------------------------------------

EndpointRef VirtualMidi::addEndpoint(const EndpointSpec& spec, bool isSource, int32_t index)
{
    std::lock_guard state(stateLock_);
    const EndpointRef ref = newRef();
    endpoints_[ref] = Endpoint{isSource, spec, 0};
    std::vector<EndpointRef>& list = isSource ? sources_ : destinations_;
    // An index outside the list appends. With two entries, index 1 puts the new one between them,
    // while -1 or 5 puts it last.
    if (index < 0 || size_t(index) >= list.size())
        list.push_back(ref);
    else
        list.insert(list.begin() + index, ref);
    setupChangedLocked();
    return ref;
}

EndpointRef VirtualMidi::addSource(const EndpointSpec& spec, int32_t index) { return addEndpoint(spec, true, index); }

EndpointRef VirtualMidi::addDestination(const EndpointSpec& spec, int32_t index)
{
    return addEndpoint(spec, false, index);
}

bool VirtualMidi::removeEndpoint(EndpointRef endpoint)
{
    // Connections to a source go with it, so no read procedure sees it afterwards.
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(endpoint);
    if (found == endpoints_.end())
        return false;
    // A loopback destination whose source goes away stays as a plain destination: it still
    // captures, but nothing arrives from it.
    for (auto& [ref, endpointRecord] : endpoints_)
        if (endpointRecord.loopSource == endpoint)
            endpointRecord.loopSource = 0;
    std::vector<EndpointRef>& list = found->second.isSource ? sources_ : destinations_;
    list.erase(std::remove(list.begin(), list.end(), endpoint), list.end());
    for (auto& [ref, port] : ports_)
        std::erase_if(port.connections, [&](const Connection& c) { return c.source == endpoint; });
    // Packets already waiting for the endpoint are dropped with it, whether still scheduled or
    // already queued for the receiver. Captures are kept.
    std::erase_if(arrivals_, [&](const Arrival& a) { return a.source == endpoint; });
    std::erase_if(schedule_, [&](const auto& entry) { return entry.second.endpoint == endpoint; });
    endpoints_.erase(found);
    setupChangedLocked();
    return true;
}

VirtualMidi::Loopback VirtualMidi::addLoopback()
{
    std::lock_guard state(stateLock_);
    // The count goes up with each pair and returns to 0 in reset, so the first pair after a reset
    // is "Loop 1" again. Both ends share the name.
    const std::string name = "Loop " + std::to_string(++loopCount_);
    EndpointSpec spec{name, true, 0, false};
    Loopback loop;
    loop.source = newRef();
    endpoints_[loop.source] = Endpoint{true, spec, 0};
    sources_.push_back(loop.source);
    loop.destination = newRef();
    // The third field ties the destination to its source; arriveLocked follows it to turn what is
    // sent here into an arrival there.
    endpoints_[loop.destination] = Endpoint{false, spec, loop.source};
    destinations_.push_back(loop.destination);
    setupChangedLocked();
    return loop;
}

// Only sets flags, as the caller holds stateLock_. The notify procedures run later, from
// deliverNotifications, and several changes before then make one notification.
void VirtualMidi::setupChangedLocked()
{
    for (auto& [ref, client] : clients_)
        client.setupChanged = true;
}

int32_t VirtualMidi::getNumberOfSources()
{
    std::lock_guard state(stateLock_);
    return int32_t(sources_.size());
}

EndpointRef VirtualMidi::getSource(int32_t index)
{
    std::lock_guard state(stateLock_);
    // A negative or too large index gives 0, which stands for no endpoint.
    return index >= 0 && size_t(index) < sources_.size() ? sources_[size_t(index)] : 0;
}

int32_t VirtualMidi::getNumberOfDestinations()
{
    std::lock_guard state(stateLock_);
    return int32_t(destinations_.size());
}

EndpointRef VirtualMidi::getDestination(int32_t index)
{
    std::lock_guard state(stateLock_);
    return index >= 0 && size_t(index) < destinations_.size() ? destinations_[size_t(index)] : 0;
}

Status VirtualMidi::getStringProperty(ObjectRef object, Property property, std::string* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    // An unknown object was reported first, so this status means that the endpoint exists but the
    // property is of another kind, marked unreadable, or has nowhere to be written.
    if (property != Property::name || !found->second.spec.nameReadable || !out)
        return kStatusNoProperty;
    *out = found->second.spec.name;
    return kStatusOk;
}

Status VirtualMidi::getIntegerProperty(ObjectRef object, Property property, int32_t* out)
{
    std::lock_guard state(stateLock_);
    auto found = endpoints_.find(object);
    if (found == endpoints_.end())
        return kStatusInvalidObject;
    if (property != Property::uniqueID || !found->second.spec.uniqueIDReadable || !out)
        return kStatusNoProperty;
    *out = found->second.spec.uniqueID;
    return kStatusOk;
}

// --- Clients and ports ----------------------------------------------------------------------

Status VirtualMidi::clientCreate(const char*, NotifyProc notify, void* refCon, ClientRef* out)
{
    std::lock_guard state(stateLock_);
    // Cleared before any check, so a failed call leaves 0 and not an old reference.
    if (out)
        *out = 0;
    if (faults_.failClientCreate)
        return kStatusServerFailed;
    if (!out)
        return kStatusInvalidObject;
    const ClientRef ref = newRef();
    clients_[ref] = Client{notify, refCon, false};
    *out = ref;
    return kStatusOk;
}

Status VirtualMidi::clientDispose(ClientRef client)
{
    // Waits for a read procedure running on another thread. After that the client's ports, and the
    // connections they hold, are gone before the call returns.
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    if (!clients_.erase(client))
        return kStatusInvalidObject;
    std::erase_if(ports_, [&](const auto& entry) { return entry.second.client == client; });
    return kStatusOk;
}

Status VirtualMidi::inputPortCreate(ClientRef client, const char*, ReadProc read, void* refCon, PortRef* out)
{
    std::lock_guard state(stateLock_);
    if (out)
        *out = 0;
    if (!clients_.count(client) || !out)
        return kStatusInvalidObject;
    const PortRef ref = newRef();
    ports_[ref] = Port{client, true, read, refCon, {}};
    *out = ref;
    return kStatusOk;
}

Status VirtualMidi::outputPortCreate(ClientRef client, const char*, PortRef* out)
{
    std::lock_guard state(stateLock_);
    if (out)
        *out = 0;
    if (!clients_.count(client) || !out)
        return kStatusInvalidObject;
    const PortRef ref = newRef();
    ports_[ref] = Port{client, false, nullptr, nullptr, {}};
    *out = ref;
    return kStatusOk;
}

Status VirtualMidi::portDispose(PortRef port)
{
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    return ports_.erase(port) ? kStatusOk : kStatusInvalidObject;
}

Status VirtualMidi::portConnectSource(PortRef port, EndpointRef source, void* connectionRefCon)
{
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    auto p = ports_.find(port);
    auto e = endpoints_.find(source);
    if (p == ports_.end() || !p->second.isInput || e == endpoints_.end() || !e->second.isSource)
        return kStatusInvalidObject;
    // The fault applies only to a request that is otherwise valid; a bad port or source still
    // gives kStatusInvalidObject.
    if (faults_.failConnect)
        return kStatusServerFailed;
    // Connecting again replaces the refCon and adds no second entry, so the read procedure is not
    // called twice for one packet.
    for (Connection& c : p->second.connections)
        if (c.source == source) {
            c.refCon = connectionRefCon;
            return kStatusOk;
        }
    p->second.connections.push_back(Connection{source, connectionRefCon});
    return kStatusOk;
}

Status VirtualMidi::portDisconnectSource(PortRef port, EndpointRef source)
{
    // Taking the delivery lock waits for a read procedure that is running now.
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard state(stateLock_);
    auto p = ports_.find(port);
    if (p == ports_.end() || !p->second.isInput)
        return kStatusInvalidObject;
    // erase_if leaves the list as it was when nothing matches, so comparing sizes tells a real
    // disconnect from a source that was not connected.
    const size_t before = p->second.connections.size();
    std::erase_if(p->second.connections, [&](const Connection& c) { return c.source == source; });
    return p->second.connections.size() < before ? kStatusOk : kStatusNoConnection;
}

// --- Sending and injecting ------------------------------------------------------------------

Status VirtualMidi::send(PortRef port, EndpointRef destination, const PacketList& list)
{
    // Read before the lock, so time spent waiting for it does not push the packets back.
    const uint64_t now = currentHostTime();
    std::lock_guard state(stateLock_);
    auto p = ports_.find(port);
    auto e = endpoints_.find(destination);
    if (p == ports_.end() || p->second.isInput || e == endpoints_.end() || e->second.isSource)
        return kStatusInvalidObject;
    if (list.size() > kMaximumListSize)
        return kStatusBadList;
    // The whole list must hold what it claims before any of it goes.
    if (!list.holdsWhatItClaims())
        return kStatusBadList;
    Packet packet;
    // A positive count drops that many lists and then stops; a negative one drops until the faults
    // are set again. The sender is told kStatusOk either way. Lists refused above use up none of
    // the count.
    if (faults_.dropSends != 0) {
        if (faults_.dropSends > 0)
            --faults_.dropSends;
        ++dropped_;
        return kStatusOk;
    }
    for (bool more = list.first(packet); more; more = list.next(packet)) {
        Item item;
        item.endpoint = destination;
        item.timeStamp = packet.timeStamp;
        item.bytes.assign(packet.data, packet.data + packet.length);
        // Heard at its stamp, or one output latency after it went if that is later.
        scheduleLocked(std::max(packet.timeStamp, now + outputLatency_), std::move(item));
    }
    return kStatusOk;
}

void VirtualMidi::setOutputLatency(uint64_t nanos)
{
    std::lock_guard state(stateLock_);
    // Setting the same value notifies nobody. A new one applies to later sends; packets already
    // scheduled keep their due times.
    if (nanos == outputLatency_)
        return;
    outputLatency_ = nanos;
    for (auto& [ref, client] : clients_)
        client.latencyChanged = true;
}

Status VirtualMidi::getOutputLatency(PortRef port, uint64_t* nanos)
{
    std::lock_guard state(stateLock_);
    auto p = ports_.find(port);
    if (p == ports_.end() || p->second.isInput || !nanos)
        return kStatusInvalidObject;
    *nanos = outputLatency_;
    return kStatusOk;
}

bool VirtualMidi::inject(EndpointRef source, uint64_t timeStamp, const uint8_t* bytes, size_t length)
{
    const uint64_t now = currentHostTime();
    // onePacketList stores the length in 16 bits, so a longer packet could not be described.
    if (length > 0xFFFF)
        return false;
    std::lock_guard state(stateLock_);
    auto e = endpoints_.find(source);
    if (e == endpoints_.end() || !e->second.isSource)
        return false;
    Item item;
    item.endpoint = source;
    item.timeStamp = timeStamp;
    item.bytes.assign(bytes, bytes + length);
    scheduleLocked(std::max(timeStamp, now), std::move(item));
    return true;
}

bool VirtualMidi::injectList(EndpointRef source, const void* bytes, size_t size)
{
    const uint64_t now = currentHostTime();
    std::lock_guard state(stateLock_);
    auto e = endpoints_.find(source);
    if (e == endpoints_.end() || !e->second.isSource)
        return false;
    Item item;
    item.endpoint = source;
    // Marks the bytes as a complete list, which deliver hands over as given instead of building
    // one. Neither its contents nor its size are checked here, so a malformed list can be given to
    // a read procedure.
    item.rawList = true;
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    item.bytes.assign(first, first + size);
    scheduleLocked(now, std::move(item));
    return true;
}

void VirtualMidi::scheduleLocked(uint64_t due, Item item)
{
    // The scheduler sleeps towards the first entry, so only a new first one needs to wake it: if
    // it waits for 500, adding 700 leaves it asleep and adding 300 wakes it.
    const bool earliest = schedule_.empty() || due < schedule_.begin()->first.first;
    // The running number keeps items with the same due time in the order they were added, and
    // makes each key unique.
    schedule_.emplace(std::make_pair(due, scheduleOrder_++), std::move(item));
    if (earliest)
        scheduleChanged_.notify_all();
}

std::vector<Capture> VirtualMidi::captured(EndpointRef destination) const
{
    std::lock_guard state(stateLock_);
    auto found = captures_.find(destination);
    return found == captures_.end() ? std::vector<Capture>{} : found->second;
}

void VirtualMidi::clearCaptures()
{
    std::lock_guard state(stateLock_);
    captures_.clear();
}

int32_t VirtualMidi::droppedSends() const
{
    std::lock_guard state(stateLock_);
    return dropped_;
}

void VirtualMidi::setFaults(const Faults& faults)
{
    std::lock_guard state(stateLock_);
    faults_ = faults;
}

Faults VirtualMidi::faults() const
{
    std::lock_guard state(stateLock_);
    return faults_;
}

size_t VirtualMidi::pendingCount() const
{
    std::lock_guard state(stateLock_);
    // A packet the receiver has taken but not finished delivering is not counted; waitIdle does
    // take it into account.
    return schedule_.size() + arrivals_.size();
}

bool VirtualMidi::nextDueTime(uint64_t& due) const
{
    std::lock_guard state(stateLock_);
    if (schedule_.empty())
        return false;
    due = schedule_.begin()->first.first;
    return true;
}

// --- Delivery -------------------------------------------------------------------------------

bool VirtualMidi::popDueLocked(uint64_t now, Item& item, uint64_t& due)
{
    if (schedule_.empty() || schedule_.begin()->first.first > now)
        return false;
    due = schedule_.begin()->first.first;
    item = std::move(schedule_.begin()->second);
    schedule_.erase(schedule_.begin());
    return true;
}

// Settles what a due item turns into. True means that arrival is filled and must be delivered;
// false means that the item ended here, either captured at a destination without a loop or
// addressed to an endpoint that no longer exists. The caller holds stateLock_.
bool VirtualMidi::arriveLocked(Item& item, uint64_t now, uint64_t due, Arrival& arrival)
{
    auto e = endpoints_.find(item.endpoint);
    if (e == endpoints_.end())
        return false;
    if (!e->second.isSource) {
        // Copies the bytes, because a loopback still needs them for the arrival below. Keeping now
        // beside due shows how late the packet was handled.
        captures_[item.endpoint].push_back(Capture{item.bytes, item.timeStamp, now, due});
        const EndpointRef loop = e->second.loopSource;
        if (!loop || !endpoints_.count(loop))
            return false;
        arrival.source = loop;
    } else {
        arrival.source = item.endpoint;
    }
    arrival.time = now;
    arrival.bytes = std::move(item.bytes);
    arrival.rawList = item.rawList;
    return true;
}

// Collects the matching read procedures under stateLock_, then calls them without it, so that a
// procedure can send or query the backend. The caller holds deliveryLock_, which keeps the
// collected connections from being removed by another thread meanwhile.
void VirtualMidi::deliver(const Arrival& arrival)
{
    struct Target {
        ReadProc read;
        void* refCon;
        void* connectionRefCon;
    };
    std::vector<Target> targets;
    bool oversized = false;
    {
        std::lock_guard state(stateLock_);
        oversized = faults_.oversizedLists;
        for (const auto& [ref, port] : ports_) {
            if (!port.isInput || !port.read)
                continue;
            for (const Connection& c : port.connections)
                if (c.source == arrival.source)
                    targets.push_back(Target{port.read, port.refCon, c.refCon});
        }
    }
    if (targets.empty())
        return;
    // One list serves every target and is freed on return, so a read procedure must copy what it
    // wants to keep. It is stamped with the arrival time, not with the stamp the sender gave.
    const std::vector<uint8_t> bytes =
        arrival.rawList ? arrival.bytes : onePacketList(arrival.time, arrival.bytes, oversized);
    const PacketList list(bytes.data(), bytes.size());
    for (const Target& target : targets)
        target.read(list, target.refCon, target.connectionRefCon);
}

void VirtualMidi::pump(uint64_t now)
{
    std::lock_guard delivery(deliveryLock_);
    // Takes one item per turn and delivers it before looking again, so whatever a read procedure
    // schedules that is due by now goes out in this same call, in due order.
    for (;;) {
        Arrival arrival;
        {
            std::lock_guard state(stateLock_);
            Item item;
            uint64_t due = 0;
            if (!popDueLocked(now, item, due))
                return;
            // An ideal scheduler: everything happens at its due time.
            if (!arriveLocked(item, due, due, arrival))
                continue;
        }
        deliver(arrival);
    }
}

bool VirtualMidi::startThreads()
{
    // Nothing is started when the current clock does not drive timer threads.
    if (!TMonotonicClock::current().drivesTimerThreads())
        return false;
    std::lock_guard state(stateLock_);
    if (threaded_)
        return true;
    // Cleared before the threads start, or they would leave at once. They block on stateLock_
    // until this method returns.
    stopping_ = false;
    try {
        scheduler_ = std::thread([this] { schedulerLoop(); });
        receiver_ = std::thread([this] { receiverLoop(); });
    } catch (const std::system_error&) {
        stopping_ = true;
        scheduleChanged_.notify_all();
        arrivalsChanged_.notify_all();
        return false;
    }
    threaded_ = true;
    return true;
}

// Can be called when nothing runs, since only joinable threads are joined. It must not be called
// from a read procedure on the receiver thread, which would then join itself. Items still
// scheduled or queued stay where they are.
void VirtualMidi::stopThreads()
{
    {
        std::lock_guard state(stateLock_);
        stopping_ = true;
        scheduleChanged_.notify_all();
        arrivalsChanged_.notify_all();
    }
    // Joined without stateLock_, because both loops need it to see stopping_ and leave.
    if (scheduler_.joinable())
        scheduler_.join();
    if (receiver_.joinable())
        receiver_.join();
    std::lock_guard state(stateLock_);
    threaded_ = false;
    idle_.notify_all();
}

bool VirtualMidi::isThreaded() const
{
    std::lock_guard state(stateLock_);
    return threaded_;
}

bool VirtualMidi::waitIdle(double seconds)
{
    std::unique_lock state(stateLock_);
    // All three must hold: a packet can have left both queues and still be in a read procedure.
    // Returns false if the time runs out first.
    return idle_.wait_for(state, std::chrono::duration<double>(seconds),
                          [&] { return schedule_.empty() && arrivals_.empty() && !delivering_; });
}

void VirtualMidi::schedulerLoop()
{
    askForRealTime();
    std::unique_lock state(stateLock_);
    while (!stopping_) {
        if (schedule_.empty()) {
            idle_.notify_all();
            // Woken by a new first item or by stopThreads. A wake without cause does no harm,
            // since the loop checks everything again.
            scheduleChanged_.wait(state);
            continue;
        }
        const uint64_t due = schedule_.begin()->first.first;
        uint64_t now = currentHostTime();
        // For a packet due at 1000000 with now at 500000, the condition waits until 800000 and
        // sleepUntil covers the last 200000. The due time is read again after each wake, as an
        // earlier packet may have come in.
        if (due > now + kFinalSleep) {
            const auto wake = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due - kFinalSleep));
            scheduleChanged_.wait_until(state, wake);
            continue;
        }
        if (due > now) {
            // The lock is released for the sleep so that senders are not held up. The schedule may
            // change meanwhile, so the clock is read again and popDueLocked looks at the first
            // entry afresh.
            state.unlock();
            sleepUntil(due);
            state.lock();
            now = currentHostTime();
        }
        Item item;
        uint64_t itemDue = 0;
        // Takes everything that is due by now in one go, but gives up between items once a stop is
        // asked for.
        while (!stopping_ && popDueLocked(now, item, itemDue)) {
            Arrival arrival;
            if (arriveLocked(item, now, itemDue, arrival)) {
                arrivals_.push_back(std::move(arrival));
                arrivalsChanged_.notify_all();
            }
        }
    }
}

void VirtualMidi::receiverLoop()
{
    askForRealTime();
    for (;;) {
        Arrival arrival;
        {
            std::unique_lock state(stateLock_);
            arrivalsChanged_.wait(state, [&] { return stopping_ || !arrivals_.empty(); });
            if (stopping_)
                return;
            arrival = std::move(arrivals_.front());
            arrivals_.pop_front();
            // Set under the same lock that took the arrival off the queue, so waitIdle cannot find
            // both queues empty and miss this packet.
            delivering_ = true;
        }
        {
            // The source may be disconnected or removed before this lock is taken; deliver looks
            // the connections up only afterwards, so the packet then reaches nobody.
            std::lock_guard delivery(deliveryLock_);
            deliver(arrival);
        }
        std::lock_guard state(stateLock_);
        delivering_ = false;
        if (schedule_.empty() && arrivals_.empty())
            idle_.notify_all();
    }
}

// --- Notifications --------------------------------------------------------------------------

void VirtualMidi::deliverNotifications()
{
    std::vector<std::pair<ClientRef, int32_t>> due;
    {
        std::lock_guard state(stateLock_);
        // Flags are copied and cleared in one step under the lock. A change made by a notify
        // procedure below sets them again and is reported in the next pass. A client with both
        // flags hears of the setup first.
        for (auto& [ref, client] : clients_) {
            if (client.setupChanged)
                due.emplace_back(ref, kNotifySetupChanged);
            if (client.latencyChanged)
                due.emplace_back(ref, kNotifyLatencyChanged);
            client.setupChanged = client.latencyChanged = false;
        }
    }
    for (const auto& [ref, messageID] : due) {
        // Copied out so that the procedure runs without stateLock_ and can create, dispose or
        // query clients itself.
        NotifyProc notify = nullptr;
        void* refCon = nullptr;
        {
            // A client disposed by an earlier procedure of this pass hears nothing.
            std::lock_guard state(stateLock_);
            auto found = clients_.find(ref);
            if (found == clients_.end())
                continue;
            notify = found->second.notify;
            refCon = found->second.refCon;
        }
        if (notify)
            notify(Notification{messageID, sizeof(Notification)}, refCon);
    }
}

} // namespace lumetra::midi
