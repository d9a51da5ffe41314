#include "engine/bsio/SkarnTap.h"

#include "engine/EngineStatus.h"

#include <cmath>
#include <cstring>

namespace lumetra {

SkarnTap::SkarnTap(SkarnChannel& channel, EngineErrorFlags& status) : channel_(channel), status_(status)
{
    reset();
}

void SkarnTap::reset()
{
    sendCountdown_ = 0.0;
    hold_ = 0;
    locateTarget_ = -1.0;
    mismatchCount_ = 0;
    startRequested_ = stopRequested_ = commandIssued_ = false;
    selfStart_ = selfStop_ = selfLocate_ = false;
}

SkarnTap::State SkarnTap::state() const
{
    return {linkPosition_, locateTarget_, hold_,          receiveHold_,   mismatchCount_, linkRunning_, startRequested_,
            stopRequested_, transmitLocal_, syncReceived_, selfStart_,     selfStop_,      selfLocate_};
}

void SkarnTap::pushEvent(int32_t kind, double position)
{
    if (!channel_.isActive())
        return;
    events_.push([&](Event& e) { e = {kind, position}; });
}

// A start or stop of the engine's own is announced; one the tap asked for is not.
void SkarnTap::announce(int32_t half, bool& self, bool& requested, bool& opposite)
{
    if (!self) {
        requested = true;
        hold_ = half;
    }
    self = false;
    opposite = false;
}

// The engine's notices, in the order they happened.
void SkarnTap::takeEvents()
{
    size_t ticket = 0;
    while (Event* e = events_.take(&ticket)) {
        const Event event = *e;
        events_.release(ticket);
        const auto half = int32_t(0.5 * sampleRate_);
        switch (event.kind) {
        case kStart:
            announce(half, selfStart_, startRequested_, stopRequested_);
            break;
        case kStop:
            announce(half, selfStop_, stopRequested_, startRequested_);
            break;
        default:
            if (!selfLocate_) {
                locateTarget_ = std::max(event.position, 0.0);
                hold_ = half;
            }
            selfLocate_ = false;
            break;
        }
    }
}

void SkarnTap::processInput(const uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits,
                            bool bigEndian, double blockPosition, double sampleRate, int32_t inputLatency)
{
    takeEvents();
    sampleRate_ = sampleRate;
    if (linkRunning_)
        linkPosition_ += frames;
    blockFrames_ = frames;
    inputLatency_ = inputLatency;
    blockStart_ = blockPosition;
    channel_.setReceiver(this);
    // Lowered towards 0 only: a word counting down for ever would overflow.
    if (receiveHold_ > 0)
        receiveHold_ = std::max(receiveHold_ - frames, 0);
    channel_.decode(buffer, frames, containerBits, paddingBits, bigEndian, blockPosition);
    publish();
}

void SkarnTap::receivePacket(const uint8_t* packet, double start)
{
    const uint8_t typeByte = packet[kSkarnTypeOffset];
    const uint8_t station = packet[kSkarnStationOffset];
    uint32_t time = 0;
    std::memcpy(&time, packet + kSkarnTimeOffset, 4);
    switch (typeByte & 7) {
    case kSkarnSyncPacket:
        if (!channel_.followsSync() || station == channel_.getStationId() || receiveHold_ > 0)
            return;
        linkPosition_ = double(time);
        linkRunning_ = (typeByte & kSkarnPacketFlag) != 0;
        // From the moment its first bit left the sender to the start of the block now played.
        if (linkRunning_)
            linkPosition_ += double(inputLatency_) - (start - blockStart_);
        syncReceived_ = true;
        return;
    case kSkarnMidiPacket: {
        if (station == channel_.getStationId())
            return; // it has been all the way round
        const bool flag = (typeByte & kSkarnPacketFlag) != 0;
        const double when = time == kSkarnNoTime ? -1.0 : double(time);
        channel_.queueMidi(when, packet + kSkarnMidiOffset, station, flag);
        void* context = nullptr;
        if (SkarnMidiCallback callback = midiCallback_.get(&context))
            callback(when, packet + kSkarnMidiOffset, flag, context);
        return;
    }
    case kSkarnDataPacket: {
        uint32_t length = 0, tag = 0;
        std::memcpy(&length, packet + kSkarnLengthOffset, 4);
        std::memcpy(&tag, packet + kSkarnTagOffset, 4);
        // Every length the channel sends is taken, the largest too.
        if (tag != kSkarnDataTag || length > uint32_t(kSkarnMaxDataBytes))
            return;
        void* context = nullptr;
        if (SkarnDataCallback callback = dataCallback_.get(&context))
            callback(packet, context);
        return;
    }
    default:
        return;
    }
}

bool SkarnTap::withinTolerance(double position) const
{
    return linkPosition_ >= position - kTolerance && linkPosition_ <= position + kTolerance;
}

// This computer started, located or stopped by itself: it sends its own position and, for
// a while, hears no other.
void SkarnTap::transmitOwn(double position, bool running)
{
    linkPosition_ = position;
    linkRunning_ = running;
    syncReceived_ = false;
    transmitLocal_ = true;
    hold_ = receiveHold_ = int32_t(1.5 * sampleRate_);
}

// The link has stopped (or drifted too far): stop, relocate to the link, follow again.
void SkarnTap::followStop(bool alsoCountdown)
{
    reset();
    transmitLocal_ = false;
    commandIssued_ = true;
    hold_ = int32_t(0.5 * sampleRate_);
    if (alsoCountdown)
        sendCountdown_ = int32_t(0.8 * sampleRate_);
    status_.raise(kSkarnRequestStop | kSkarnRequestLocate);
    selfStop_ = selfLocate_ = true;
}

void SkarnTap::decide(double p, int32_t latency, bool running)
{
    commandIssued_ = false;
    hold_ = 0;
    if (!syncReceived_)
        return;
    const auto half = int32_t(0.5 * sampleRate_);
    const auto later = int32_t(0.8 * sampleRate_);
    if (linkRunning_ && !running) {
        reset();
        transmitLocal_ = false;
        commandIssued_ = true;
        hold_ = half;
        sendCountdown_ = later;
        status_.raise(kSkarnRequestStart);
        selfStart_ = true;
    } else if (!linkRunning_ && running) {
        followStop(true);
    } else if (linkRunning_ && running) {
        const double d = linkPosition_ - (p - latency);
        if (d == 0 || std::fabs(d) <= kTolerance) {
            mismatchCount_ = 0;
        } else {
            sendCountdown_ = later;
            if (++mismatchCount_ >= kMismatchLimit) {
                mismatchCount_ = 0;
                followStop(true);
            }
        }
    } else if (linkPosition_ == p) {
        mismatchCount_ = 0;
    } else if (!withinTolerance(p)) {
        if (linkPosition_ < 0)
            linkPosition_ = 0.0;
        followStop(false);
    }
}

void SkarnTap::processOutput(uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits,
                             bool bigEndian, double p, int32_t latency, bool running)
{
    takeEvents();
    auto encodeOnly = [&] {
        channel_.encode(buffer, frames, containerBits, paddingBits, bigEndian);
        publish();
    };
    // 1. A request of the tap's own is being carried out.
    if (selfStart_ || selfStop_ || selfLocate_) {
        hold_ -= frames;
        if (hold_ > 0)
            return encodeOnly();
        reset();
    }
    // 2. Neither following nor sending: the link carries only MIDI and data.
    if (!channel_.followsSync() && !sendEnable_.load(std::memory_order_relaxed))
        return encodeOnly();
    if (startRequested_) {
        // 3. This computer has started.
        if (!running) {
            hold_ -= frames;
            if (hold_ > 0)
                return encodeOnly();
            reset();
        } else {
            reset();
            if (!(linkRunning_ && withinTolerance(p)))
                transmitOwn(p - latency, true);
        }
    } else if (locateTarget_ >= 0) {
        // 4. This computer has located.
        if (p != locateTarget_) {
            hold_ -= frames;
            if (hold_ > 0)
                return encodeOnly();
            reset();
        } else {
            reset();
            if (!(running == linkRunning_ && withinTolerance(p)))
                transmitOwn(p, running);
        }
    } else if (stopRequested_) {
        // 5. This computer has stopped. Once the engine stands, the stop is announced as a
        // locate is: otherwise the others, still playing, would start it again.
        if (running) {
            hold_ -= frames;
            if (hold_ <= 0)
                reset();
        } else {
            reset();
            if (linkRunning_ || !withinTolerance(p))
                transmitOwn(p, false);
        }
    }
    // 6.
    decide(p, latency, running);
    // 7. A sync packet every half second.
    if (sendCountdown_ > 0)
        sendCountdown_ -= frames;
    if (sendCountdown_ <= 0 && sendEnable_.load(std::memory_order_relaxed)) {
        sendCountdown_ = 0.5 * sampleRate_;
        double position = 0;
        bool flagRunning = false;
        if (transmitLocal_) {
            position = running ? p + transmitOffset() : p;
            flagRunning = running;
        } else {
            position = linkRunning_ ? linkPosition_ + latency : linkPosition_;
            flagRunning = linkRunning_;
        }
        channel_.queueSync(position, flagRunning ? kSkarnPacketFlag : 0);
    }
    // 8.
    encodeOnly();
}

} // namespace lumetra
