#pragma once
// The stream player on the real root graph over the fake engine: a manual millisecond clock
// whose sleeps run graph blocks (the audio the writer waits for), and a capture of the
// master's tap.
#include "devices/audio/ABusOps.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "devices/audio/tests/GraphFixture.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <functional>
#include <vector>

namespace lumetra::testing {

struct ManualClock {
    int32_t now = 0;
    int32_t sleeps = 0;
    int32_t updates = 0;
    std::function<void()> onSleep; // what happens meanwhile

    PlayerClock clock()
    {
        return PlayerClock{
            [](void* c, int32_t ms) {
                auto* self = static_cast<ManualClock*>(c);
                self->now += ms;
                ++self->sleeps;
                if (self->onSleep)
                    self->onSleep();
            },
            [](void* c) { return static_cast<ManualClock*>(c)->now; },
            [](void* c) { ++static_cast<ManualClock*>(c)->updates; }, this};
    }
};

// The master's input samples, per channel, block after block (the engine's thread writes).
struct MasterCapture {
    std::vector<float> channel[2];

    void install()
    {
        for (auto& c : channel)
            c.reserve(1 << 20);
        master()->setTap(true, &MasterCapture::tap, reinterpret_cast<uintptr_t>(this));
    }
    static AMasterBus* master() { return dynamic_cast<AMasterBus*>(rootContainer()->findOperator("Master")); }
    static int16_t tap(int16_t c, float* samples, int32_t bytes, uintptr_t user)
    {
        auto* self = reinterpret_cast<MasterCapture*>(user);
        if (c >= 0 && c < 2)
            self->channel[c].insert(self->channel[c].end(), samples, samples + bytes / 4);
        return 1;
    }
};

class PlayerFixture : public GraphFixture {
protected:
    static constexpr int32_t kBlock = 64;

    void SetUp() override
    {
        GraphFixture::SetUp();
        ChannelGainTable::instance().setPanLaw(2);
        createOperatorGraph();
        capture.install();
        ZOVAudioStreamPlayer::setDefaultClock(&playerClock);
    }
    void TearDown() override
    {
        ZOVAudioStreamPlayer::setDefaultClock(nullptr);
        GraphFixture::TearDown();
    }
    void runBlocks(int32_t blocks)
    {
        for (int32_t i = 0; i < blocks; ++i)
            graphProcessHook(nullptr, kBlock);
    }
    // Planar frames: channel c, frame k holds value(c, k).
    static std::vector<float> planar(int32_t channels, int32_t frames, float (*value)(int32_t, int32_t))
    {
        std::vector<float> v(size_t(channels) * size_t(frames));
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t k = 0; k < frames; ++k)
                v[size_t(c) * size_t(frames) + size_t(k)] = value(c, k);
        return v;
    }

    FakeFxManager manager;
    ManualClock manual;
    PlayerClock playerClock = manual.clock();
    MasterCapture capture;
};

} // namespace lumetra::testing
