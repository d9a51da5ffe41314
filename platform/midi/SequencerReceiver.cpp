/*
 * Turns the events of one ALSA sequencer client into packet lists for read procedures and into a
 * setup-change flag. handle sorts each event: those from the system client go to the coalescer,
 * and data events addressed to this client are matched to a connection, stamped, decoded and
 * passed to deliver. Ports must be added before sources can be connected to them, and setClient
 * must have run before data events are accepted. deliveryLock_ covers the port and connection
 * tables and the two packet buffers, and stays held while a read procedure runs.
 */
#include "platform/midi/SequencerReceiver.h"

#include <algorithm>
#include <alsa/asoundlib.h>

namespace lumetra::midi {

// --- OwnClients -----------------------------------------------------------------------------

void OwnClients::add(int32_t client)
{
    std::lock_guard guard(lock_);
    clients_.push_back(client);
}

void OwnClients::remove(int32_t client)
{
    std::lock_guard guard(lock_);
    auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found != clients_.end())
        clients_.erase(found);
}

bool OwnClients::contains(int32_t client) const
{
    std::lock_guard guard(lock_);
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

// Returns a copy, so the caller can walk it without the lock while clients come and go.
std::vector<int32_t> OwnClients::list() const
{
    std::lock_guard guard(lock_);
    return clients_;
}

// --- AnnounceCoalescer ----------------------------------------------------------------------

bool AnnounceCoalescer::take(const snd_seq_event_t& event)
{
    // The system client also has a timer port, so the port is checked as well as the client.
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM || event.source.port != SND_SEQ_PORT_SYSTEM_ANNOUNCE)
        return false;
    switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        break;
    default:
        return false; // subscriptions change no endpoint
    }
    // data.addr names the client the announcement is about; event.source is the announce port
    // itself.
    if (own_.contains(event.data.addr.client))
        return false;
    // The flag does not count: five announcements before the next takePending each return true
    // here, but give one pending change.
    pending_.store(true, std::memory_order_release);
    return true;
}

// --- SequencerReceiver ----------------------------------------------------------------------

SequencerReceiver::SequencerReceiver(const SequencerTimeMap& timeMap, const OwnClients& own)
    : timeMap_(timeMap), announcements_(own), decoded_(kMaximumPacket),
      list_(kListHeaderSize + kPacketHeaderSize + kMaximumPacket)
{
}

SequencerReceiver::~SequencerReceiver() = default;

void SequencerReceiver::setClient(int32_t client, int32_t queue)
{
    // Until this runs both numbers are -1, which the unsigned 8-bit client and queue fields of an
    // event cannot equal, so handle ignores data events.
    client_.store(client, std::memory_order_release);
    queue_.store(queue, std::memory_order_release);
}

const SequencerReceiver::InputPort* SequencerReceiver::findPort(int32_t port) const
{
    for (const InputPort& p : ports_)
        if (p.port == port)
            return &p;
    return nullptr;
}

// The caller holds deliveryLock_. The pointer is good only until connections_ next changes, since
// adding or erasing moves the elements.
SequencerReceiver::Connection* SequencerReceiver::findConnection(int32_t port, int32_t sourceClient,
                                                                 int32_t sourcePort)
{
    for (Connection& c : connections_)
        if (c.port == port && c.sourceClient == sourceClient && c.sourcePort == sourcePort)
            return &c;
    return nullptr;
}

void SequencerReceiver::addInputPort(int32_t port, ReadProc read, void* refCon)
{
    std::lock_guard delivery(deliveryLock_);
    ports_.push_back(InputPort{port, read, refCon});
}

void SequencerReceiver::removeInputPort(int32_t port)
{
    std::lock_guard delivery(deliveryLock_);
    std::erase_if(ports_, [&](const InputPort& p) { return p.port == port; });
    // The connections go too, so a port added later under the same number starts with none.
    std::erase_if(connections_, [&](const Connection& c) { return c.port == port; });
}

bool SequencerReceiver::connect(int32_t port, int32_t sourceClient, int32_t sourcePort, void* connectionRefCon)
{
    std::lock_guard delivery(deliveryLock_);
    if (!findPort(port))
        return false;
    // Connecting twice changes only the refCon. The connection keeps its decoder and whatever
    // state that holds, and the source is not delivered twice.
    if (Connection* existing = findConnection(port, sourceClient, sourcePort)) {
        existing->refCon = connectionRefCon;
        return true;
    }
    auto decoder = std::make_unique<SequencerDecoder>();
    if (!decoder->isValid())
        return false;
    connections_.push_back(Connection{port, sourceClient, sourcePort, connectionRefCon, std::move(decoder)});
    return true;
}

bool SequencerReceiver::disconnect(int32_t port, int32_t sourceClient, int32_t sourcePort)
{
    std::lock_guard delivery(deliveryLock_);
    const size_t before = connections_.size();
    std::erase_if(connections_, [&](const Connection& c) {
        return c.port == port && c.sourceClient == sourceClient && c.sourcePort == sourcePort;
    });
    return connections_.size() < before;
}

bool SequencerReceiver::isConnected(int32_t port, int32_t sourceClient, int32_t sourcePort) const
{
    std::lock_guard delivery(deliveryLock_);
    return const_cast<SequencerReceiver*>(this)->findConnection(port, sourceClient, sourcePort) != nullptr;
}

// Builds a one-packet list in the shared list_ buffer, which the next delivery overwrites, so the
// list is good only during the call. The count must not exceed kMaximumPacket, the largest value
// the 16-bit length can carry.
void SequencerReceiver::deliver(const InputPort& port, const Connection& connection, uint64_t stamp,
                                const uint8_t* bytes, size_t count)
{
    PacketListBuilder builder(list_.data(), list_.size());
    if (!port.read || !builder.add(stamp, bytes, uint16_t(count)))
        return;
    port.read(builder.list(), port.refCon, connection.refCon);
}

SequencerReceiver::Outcome SequencerReceiver::handle(const snd_seq_event_t& event, uint64_t arrival)
{
    if (event.source.client == SND_SEQ_CLIENT_SYSTEM)
        return announcements_.take(event) ? Outcome::setupChanged : Outcome::ignored;
    if (event.dest.client != client_.load(std::memory_order_acquire))
        return Outcome::ignored;

    uint64_t stamp = 0;
    // Queue time counts only if it is real time on this client's own queue. A stamp of 2 s and 5
    // ns becomes 2000000005 before the offset is added; a result of 0 means no usable mapping, and
    // the arrival time is used instead.
    if ((event.flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL &&
        event.queue == queue_.load(std::memory_order_acquire))
        stamp = timeMap_.hostTimeOf(uint64_t(event.time.time.tv_sec) * 1000000000u + event.time.time.tv_nsec);
    if (stamp == 0)
        stamp = arrival;

    // Taken before the lookup, so another thread cannot remove the port or connection between
    // finding it and calling its read procedure.
    std::lock_guard delivery(deliveryLock_);
    const InputPort* port = findPort(event.dest.port);
    Connection* connection = port ? findConnection(event.dest.port, event.source.client, event.source.port) : nullptr;
    if (!connection)
        return Outcome::ignored; // a sender the program did not connect
    if (event.type == SND_SEQ_EVENT_SYSEX && event.data.ext.len > kMaximumPacket) {
        // Longer than a packet holds: in pieces, which the parser joins again.
        const auto* bytes = static_cast<const uint8_t*>(event.data.ext.ptr);
        // These pieces bypass the decoder and share one stamp. An event of 150000 bytes goes out
        // as 65535, 65535 and 18930.
        for (size_t at = 0; bytes && at < event.data.ext.len; at += kMaximumPacket) {
            const size_t count = std::min<size_t>(kMaximumPacket, event.data.ext.len - at);
            // A read procedure may have disconnected the source: look again.
            const InputPort* again = findPort(event.dest.port);
            Connection* still = again ? findConnection(event.dest.port, event.source.client, event.source.port) : nullptr;
            if (!still)
                break;
            deliver(*again, *still, stamp, bytes + at, count);
        }
        return Outcome::delivered;
    }
    // A result of 0 or less means there are no bytes to hand out, so the read procedure is not
    // called.
    const long count = connection->decoder->decode(event, decoded_.data(), decoded_.size());
    if (count <= 0)
        return Outcome::ignored;
    deliver(*port, *connection, stamp, decoded_.data(), size_t(count));
    return Outcome::delivered;
}

} // namespace lumetra::midi
