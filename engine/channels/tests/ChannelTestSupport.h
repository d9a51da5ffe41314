/*
 * Doubles for what a ChannelPool is given through its setters, so that a test can drive the pool
 * and then read plain public members. Calls come in from the pool and leave counters, flags or
 * lists of channel numbers behind; a few members work the other way and steer the answers the pool
 * gets. The feeder closes the loop: the pool's event list asks it for a window, and it appends the
 * matching requests to that same list. The channel number indexes fixed arrays unchecked, so it
 * must stay below kMaxChannels.
 */
#pragma once
// The channels' surroundings for tests: a strip that records what channel processing
// asks of it (without allocating, so that it can run under the real-time guard), an
// automation sink that counts, a recorder and an input monitor that answer as told, and
// a feeder that hands out a scripted list of play requests.

#include "engine/channels/ChannelPool.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace lumetra {

class RecordingStrip : public PlaybackStrip {
public:
    static constexpr int32_t kChannels = ChannelPool::kMaxChannels;

    void render(int32_t channel, int32_t frames) override
    {
        // Counts only grow; a test that wants the count of one block writes 0 here first.
        ++renders[size_t(channel)];
        renderedFrames[size_t(channel)] += frames;
    }
    void renderStopped(int32_t channel, int32_t, bool fade) override
    {
        ++stoppedRenders[size_t(channel)];
        // Counts only the stopped renders that were asked to fade: two blocks after a stop give
        // stoppedRenders 2 but fades 1.
        fades[size_t(channel)] += fade ? 1 : 0;
    }
    void setInputMode(int32_t channel, bool on) override { inputMode[size_t(channel)] = on; }
    void setPairFlag(int32_t channel, bool on) override { pairFlag[size_t(channel)] = on; }
    bool rendersPair(int32_t) const override { return false; }
    void setBlockOffset(int32_t channel, int32_t offset) override { blockOffset[size_t(channel)] = offset; }
    void setCurrentGains(int32_t channel, float value) override { currentGain[size_t(channel)] = value; }
    void snapGains(int32_t channel) override { ++snaps[size_t(channel)]; }
    void clearEqHistories(int32_t channel) override { ++eqClears[size_t(channel)]; }
    int32_t latency(int32_t channel) const override { return latencies[size_t(channel)]; }
    // The sides differ, so a swap of left and right shows.
    void levels(int32_t, float* left, float* right) const override { *left = 0.5f, *right = 0.25f; }
    void outputs(int32_t channel, int32_t* left, int32_t* right) const override
    {
        *left = outputL[size_t(channel)];
        *right = outputR[size_t(channel)];
    }
    void setOutputs(int32_t channel, int32_t left, int32_t right) override
    {
        outputL[size_t(channel)] = left;
        outputR[size_t(channel)] = right;
    }
    void routeSend(int32_t channel, int32_t slot, int32_t target) override
    {
        sendTarget[size_t(channel)][size_t(slot)] = target;
    }
    void resetRouting(int32_t channel) override
    {
        sendTarget[size_t(channel)].fill(-1);
        setOutputs(channel, 0, 1);
    }
    void resetEq(int32_t channel) override { ++eqResets[size_t(channel)]; }
    // Each insert is worth 64 samples whatever its slot, and null takes 64 away again, so a
    // compensated cue at 1000 moves to 1064. The record is never dereferenced, which lets tests
    // pass a made-up pointer.
    void setInsert(int32_t channel, int32_t, ZovEffectRecord* effect) override
    {
        latencies[size_t(channel)] += effect ? 64 : -64;
    }

    std::array<int32_t, kChannels> renders{}, renderedFrames{}, stoppedRenders{}, fades{}, snaps{}, eqClears{},
        latencies{}, blockOffset{};
    std::array<uint8_t, kChannels> inputMode{}, pairFlag{};
    std::array<float, kChannels> currentGain{};
    std::array<int32_t, kChannels> outputL{}, outputR{}, eqResets{};
    // Holds 0 until resetRouting writes -1, the mark for a send without a target.
    std::array<std::array<int32_t, 8>, kChannels> sendTarget{};
};

class CountingAutomation : public AutomationSink {
public:
    void advance(int32_t frames) override
    {
        ++advances;
        advancedFrames += frames;
    }
    int32_t advances = 0;
    int64_t advancedFrames = 0;
};

// Its lists grow on the heap, so unlike the strip it does not belong under the real-time guard.
class FakeRecorder : public ChannelRecorder {
public:
    bool hasFile(int32_t) const override { return withFile; }
    bool arm(int32_t channel, bool) override
    {
        armed.push_back(channel);
        return true;
    }
    void disarm(int32_t channel) override { disarmed.push_back(channel); }
    int32_t start(int32_t channel) override
    {
        startedChannels.push_back(channel);
        return 1;
    }
    void stop(int32_t channel) override { stopped.push_back(channel); }
    bool withFile = true;
    std::vector<int32_t> armed, disarmed, startedChannels, stopped;
};

class FakeInputMonitor : public ChannelInputMonitor {
public:
    bool setMonitorBit(int32_t channel, bool on) override
    {
        // Only switching on can be refused, and the bit then keeps its old value.
        if (on && refuse)
            return false;
        bits[size_t(channel)] = on;
        return true;
    }
    void setMonitorRouting(int32_t channel, float, float, int32_t, int32_t) override { routed.push_back(channel); }
    bool refuse = false;
    std::array<uint8_t, ChannelPool::kMaxChannels> bits{};
    std::vector<int32_t> routed;
};

// Hands out the requests of a channel that overlap the asked window. The feeder callback
// carries only the channel, so the feeder in use is process-wide.
class ScriptedFeeder {
public:
    ScriptedFeeder() { current() = this; }
    ~ScriptedFeeder()
    {
        // A feeder that a later one has replaced must not unhook its successor.
        if (current() == this)
            current() = nullptr;
    }
    static int32_t feed(int32_t from, int32_t to, uint32_t channel)
    {
        ScriptedFeeder* self = current();
        if (!self)
            return 0;
        ++self->calls;
        // Both ranges are half-open: a request over [0, 1000) is left out of a window from 1000
        // but handed out for one from 999.
        for (const PlayRequest& r : self->requests)
            if (r.channel == int32_t(channel) && r.start < to && r.end() > from)
                self->pool->channel(int32_t(channel))->events.append(r);
        // Says the question was answered, even when no request matched.
        return 1;
    }
    static ScriptedFeeder*& current()
    {
        static ScriptedFeeder* feeder = nullptr;
        return feeder;
    }
    // Keeps a path for the requests (they point at it).
    const char* keep(const std::string& path) { return paths.emplace_back(path).c_str(); }

    ChannelPool* pool = nullptr;
    std::vector<PlayRequest> requests;
    // A deque leaves its strings in place when it grows at the end, so the pointers from keep stay
    // valid; a vector would move them.
    std::deque<std::string> paths;
    int32_t calls = 0;
};

} // namespace lumetra
