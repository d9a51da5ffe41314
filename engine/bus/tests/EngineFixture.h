#pragma once
// A built engine over the fake driver "Fake One": the bus engine, the channel pool and
// the services, with a feeder that hands out scripted play requests, a host clock the
// test drives, and the output block the driver got last.

#include "engine/EngineLifecycle.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelEventList.h"
#include "engine/channels/ChannelPool.h"
#include "engine/tests/support/BsioTestFixture.h"
#include "engine/threads/EngineThreads.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace lumetra {

class EngineTest : public BsioTest {
protected:
    void SetUp() override
    {
        BsioTest::SetUp();
        // These tests drive housekeeping and the disk passes by hand, on virtual time.
        engineThreads().setThreadsEnabled(false);
        current() = this;
        clockNs = 0;
        setEngineHostClock(&clock);
    }
    void TearDown() override
    {
        engineDestroy();
        setEngineHostClock(nullptr);
        engineThreads().reset();
        current() = nullptr;
        BsioTest::TearDown();
    }

    // Loads the driver with the given rate and block and builds the engine.
    void build(int32_t channels, double rate = 48000, int32_t block = 256, int32_t buffers = 64,
               int32_t bufferSize = 4096)
    {
        one.config().sampleRate = rate;
        one.config().preferredBlock = block;
        openOne(false);
        ASSERT_TRUE(engineCreate(channels, buffers, bufferSize)) << std::hex << engineErrorFlags().peek();
        ASSERT_NE(channelPool(), nullptr);
        ASSERT_NE(busEngine(), nullptr);
        pool().setFeeder(&feed);
    }
    static ChannelPool& pool() { return *channelPool(); }
    static BusEngine& bus() { return *busEngine(); }

    // Delivers one block (its input from `fill`); answers whether output 0 of that block is all
    // zero.
    bool blockSilent(const FakeBsioDriver::Fill& fill = {})
    {
        const int32_t half = int32_t(one.nextBlock() & 1);
        one.runBlocks(1, fill);
        const uint8_t* out = one.buffer(false, 0, half);
        const int32_t bytes = one.blockSize() * one.bytesPerSample(false, 0);
        for (int32_t i = 0; i < bytes; ++i)
            if (out[i])
                return false;
        return true;
    }
    // Blocks until the first one that is not silent (at most `limit`): the silent count.
    int32_t silentBlocks(int32_t limit)
    {
        int32_t n = 0;
        while (n < limit && blockSilent())
            ++n;
        return n;
    }
    // A render hook that puts a quarter of full scale on the main pair.
    static void fillMain(BusEngine* engine, int32_t frames)
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                engine->mainSet()->channels[c]->data[i] = 0.25f;
    }

    EngineBitSet all() const
    {
        EngineBitSet set(pool().channelCount());
        for (int32_t i = 0; i < pool().channelCount(); ++i)
            set.set(i);
        return set;
    }

    static int32_t feed(int32_t from, int32_t to, uint32_t channel)
    {
        EngineTest* self = current();
        for (const PlayRequest& r : self->script)
            if (r.channel == int32_t(channel) && r.start < to && r.end() > from)
                pool().channel(int32_t(channel))->events.append(r);
        return 1;
    }
    static double clock() { return double(current()->clockNs); }
    // Every reading moves the clock on by 10 µs.
    static double steppingClock()
    {
        current()->clockNs += 10000;
        return double(current()->clockNs);
    }
    static EngineTest*& current()
    {
        static EngineTest* test = nullptr;
        return test;
    }
    const char* keep(const std::string& path) { return paths.emplace_back(path).c_str(); }

    std::vector<PlayRequest> script;
    std::deque<std::string> paths;
    int64_t clockNs = 0;
};

} // namespace lumetra
