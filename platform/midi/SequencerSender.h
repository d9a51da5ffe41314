#pragma once
// The send side of one sequencer client: packet lists to destination addresses, through one
// encoder per destination. A packet stamped 0, or due already, goes direct; a later one is
// scheduled on the client's queue at its stamp less the queue's offset, in real time. After
// each list the output is drained, so nothing waits in the client's buffer.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/midi/MidiServices.h"
#include "platform/midi/SequencerCodec.h"
#include "platform/midi/SequencerTimeMap.h"

namespace lumetra::midi {

// Where events go: the sequencer, or a test's capture.
class SequencerOutput {
public:
    virtual ~SequencerOutput() = default;
    // Takes one event (copying what it points to); negative on failure.
    virtual int output(snd_seq_event_t& event) = 0;
    // Hands everything taken to the sequencer; negative on failure, which drops it.
    virtual int drain() = 0;
};

class SequencerSender {
public:
    SequencerSender(SequencerOutput& output, const SequencerTimeMap& timeMap);
    ~SequencerSender();

    // The client's queue, once the sequencer gave it.
    void setQueue(int32_t queue);

    // Sends a list (which the caller checked) from `sourcePort` to a destination address,
    // as of host time `now`. kStatusServerFailed when the sequencer refused it.
    Status send(int32_t sourcePort, int32_t client, int32_t port, const PacketList& list, uint64_t now);

private:
    struct Emit;
    static int emitEvent(snd_seq_event_t& event, void* context);

    SequencerOutput& output_;
    const SequencerTimeMap& timeMap_;
    int32_t queue_ = -1;
    // One sender at a time: the encoders keep the state of messages in progress.
    std::mutex lock_;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<SequencerEncoder>> encoders_;
};

} // namespace lumetra::midi
