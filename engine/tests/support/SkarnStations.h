#pragma once
// Computers of a link ring for the tap's tests: each a link channel, its tap, an engine that
// plays or not at a position, and a deck that takes the tap's requests as the audio deck does
// while the link is Active and Online.

#include "engine/EngineStatus.h"
#include "engine/bsio/SkarnChannel.h"
#include "engine/bsio/SkarnTap.h"
#include "foundation/object/RealTimeGuard.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra::skarn_test {

inline constexpr int32_t kFrames = 256;
inline constexpr double kRate = 44100.0;
inline constexpr int32_t kSecond = int32_t(kRate) / kFrames + 1; // blocks

// One computer of the ring.
struct Station {
    explicit Station(uint8_t id) : channel(id), tap(channel, status)
    {
        channel.setActive(true);
        channel.setFollowSync(true);
        tap.setSyncSending(true);
        tap.setMidiCallback(&Station::onMidi, this);
    }

    static void onMidi(double time, const uint8_t bytes[4], bool flag, void* context)
    {
        auto* s = static_cast<Station*>(context);
        ++s->midiReceived;
        s->midiTime = time;
        s->midiFlag = flag;
        std::memcpy(s->midiBytes, bytes, 4);
    }

    // The audio thread's block: decode, render (the chase of a start), encode.
    void block(int64_t blockIndex)
    {
        RealTimeSection section;
        tap.processInput(in.data(), kFrames, 24, 0, false, double(blockIndex * kFrames), kRate, kFrames);
        if (chasePending) {
            chasePending = false;
            if (tap.linkRunning() && tap.locateTarget() < 0)
                position = tap.getPosition();
        }
        tap.processOutput(out.data(), kFrames, 24, 0, false, position, 0, running);
        if (running)
            position += kFrames;
    }

    // The main thread after the block.
    void deck()
    {
        const uint32_t requests = status.take();
        requestsSeen |= requests;
        if (requests & kSkarnRequestStart)
            start();
        if ((requests & kSkarnRequestStop) && running)
            stop();
        if ((requests & kSkarnRequestLocate) && !running)
            locate(tap.getPosition());
    }

    void start()
    {
        if (running)
            return;
        ++starts;
        running = true;
        chasePending = true;
        tap.onEngineStart();
    }
    void stop()
    {
        ++stops;
        running = false;
        tap.onEngineStop();
    }
    void locate(double to)
    {
        position = to;
        tap.onEngineLocate(to);
    }
    // The user's stop: the transport cues the engine where it stopped.
    void userStop()
    {
        stop();
        locate(position);
    }

    SkarnChannel channel;
    EngineErrorFlags status;
    SkarnTap tap;
    std::array<uint8_t, kFrames * 3> in{};
    std::array<uint8_t, kFrames * 3> out{};
    double position = 0;
    bool running = false;
    bool chasePending = false;
    int32_t starts = 0, stops = 0;
    uint32_t requestsSeen = 0;
    int32_t midiReceived = 0;
    double midiTime = 0;
    bool midiFlag = false;
    uint8_t midiBytes[4] = {};
};

// Stations whose outputs feed the next one's inputs a block later, the last the first's.
class Ring {
public:
    explicit Ring(std::vector<uint8_t> ids)
    {
        for (uint8_t id : ids)
            stations_.push_back(std::make_unique<Station>(id));
    }
    Station& operator[](size_t i) { return *stations_[i]; }
    size_t size() const { return stations_.size(); }

    void run(int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b) {
            const size_t n = stations_.size();
            for (size_t i = 0; i < n; ++i)
                stations_[i]->in = stations_[(i + n - 1) % n]->out;
            for (auto& s : stations_)
                s->block(block_);
            for (auto& s : stations_)
                s->deck();
            ++block_;
        }
    }
    // Runs until `done` holds; answers the blocks it took, or -1 after `limit`.
    template <typename Done>
    int32_t runUntil(int32_t limit, Done done)
    {
        for (int32_t b = 0; b < limit; ++b) {
            if (done())
                return b;
            run(1);
        }
        return done() ? limit : -1;
    }

private:
    std::vector<std::unique_ptr<Station>> stations_;
    int64_t block_ = 0;
};

} // namespace lumetra::skarn_test
