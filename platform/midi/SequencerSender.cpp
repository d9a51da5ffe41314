/*
 * Encodes packet lists into ALSA sequencer events and passes them to a SequencerOutput. For each
 * packet, send decides between direct and scheduled delivery and puts that choice in an Emit,
 * which the encoder hands back to emitEvent with each event. One lock covers the queue number, the
 * encoders and the whole of a send, so lists from different threads do not mix.
 */
#include "platform/midi/SequencerSender.h"

#include <alsa/asoundlib.h>

namespace lumetra::midi {

struct SequencerSender::Emit {
    SequencerOutput* output;
    int32_t sourcePort;
    int32_t client;
    int32_t port;
    int32_t queue;
    bool scheduled;
    uint64_t queueTime;
};

SequencerSender::SequencerSender(SequencerOutput& output, const SequencerTimeMap& timeMap)
    : output_(output), timeMap_(timeMap)
{
}

SequencerSender::~SequencerSender() = default;

void SequencerSender::setQueue(int32_t queue)
{
    std::lock_guard guard(lock_);
    queue_ = queue;
}

int SequencerSender::emitEvent(snd_seq_event_t& event, void* context)
{
    const auto& emit = *static_cast<const Emit*>(context);
    snd_seq_ev_set_source(&event, emit.sourcePort);
    snd_seq_ev_set_dest(&event, emit.client, emit.port);
    // A queue time of 1500000000 becomes 1 s and 500000000 ns. The 0 passed below marks the time
    // as absolute on the queue, not relative to now.
    if (emit.scheduled) {
        snd_seq_real_time_t at;
        at.tv_sec = unsigned(emit.queueTime / 1000000000u);
        at.tv_nsec = unsigned(emit.queueTime % 1000000000u);
        snd_seq_ev_schedule_real(&event, emit.queue, 0, &at);
    } else {
        snd_seq_ev_set_direct(&event);
    }
    return emit.output->output(event);
}

Status SequencerSender::send(int32_t sourcePort, int32_t client, int32_t port, const PacketList& list, uint64_t now)
{
    std::lock_guard guard(lock_);
    std::unique_ptr<SequencerEncoder>& encoder = encoders_[{client, port}];
    if (!encoder)
        encoder = std::make_unique<SequencerEncoder>();
    if (!encoder->isValid())
        return kStatusServerFailed;
    Packet packet;
    int result = 0;
    for (bool more = list.first(packet); more && result >= 0; more = list.next(packet)) {
        Emit emit{&output_, sourcePort, client, port, queue_, false, 0};
        // With no queue set (-1) the time map is not asked, and the packet goes direct.
        emit.scheduled = queue_ >= 0 && timeMap_.queueTimeFor(packet.timeStamp, now, emit.queueTime);
        result = encoder->encode(packet.data, packet.length, &emitEvent, &emit);
    }
    if (result < 0) {
        // What the encoder held belongs to a message that did not go.
        encoder->reset();
        // Events taken before the failure are still handed over; the status is a failure whatever
        // this drain returns.
        output_.drain();
        return kStatusServerFailed;
    }
    return output_.drain() < 0 ? kStatusServerFailed : kStatusOk;
}

} // namespace lumetra::midi
