// An exclusive solo (Command held) over 352 registered switches against a plain loop that
// calls each owner's applyMute once: the cost of the studio's rules per owner call. And a
// port value's maximum over 500 registered ports, from the shared cache against counted
// afresh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "devices/DevicesRegistration.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "devices/ui/PPortValue.h"

namespace {

using namespace lumetra;

constexpr int32_t kSwitches = 352;

class Channel : public SoloMuteSwitch {
public:
    bool applyMute(bool on) override
    {
        muted = on;
        benchmark::DoNotOptimize(muted);
        return on;
    }
    bool applySolo(bool on) override
    {
        soloed = on;
        benchmark::DoNotOptimize(soloed);
        return on;
    }
    bool muted = false;
    bool soloed = false;
};

struct CommandHeld : PModifierSource {
    uint32_t getModifiers() override { return 0; }
    uint32_t getLastModifiers() override { return PStudio::kCommandKey; }
};

struct Mixer {
    Mixer()
    {
        registerDevices();
        channels.reserve(kSwitches);
        for (int32_t i = 0; i < kSwitches; ++i) {
            channels.push_back(std::make_unique<Channel>());
            studio.addSoloMuteSwitch(channels.back().get());
        }
    }
    ~Mixer()
    {
        PModifierSource::set(nullptr);
        for (auto& channel : channels)
            studio.removeSoloMuteSwitch(channel.get());
    }
    PStudio studio;
    std::vector<std::unique_ptr<Channel>> channels;
};

void BM_ExclusiveSolo352(benchmark::State& state)
{
    Mixer mixer;
    CommandHeld keys;
    PModifierSource::set(&keys);
    int32_t next = 0;
    for (auto _ : state) {
        // Each solo takes the previous one's place: every other switch is unsoloed and
        // stays muted, the new one is soloed and unmuted.
        mixer.studio.setSolo(mixer.channels[size_t(next)].get(), true);
        next = (next + 1) % kSwitches;
    }
    state.SetItemsProcessed(state.iterations() * kSwitches);
}
BENCHMARK(BM_ExclusiveSolo352);

void BM_PlainMuteLoop352(benchmark::State& state)
{
    Mixer mixer;
    std::vector<SoloMuteSwitch*> switches;
    for (auto& channel : mixer.channels)
        switches.push_back(channel.get());
    bool on = false;
    for (auto _ : state) {
        on = !on;
        for (SoloMuteSwitch* item : switches)
            item->setMute(item->applyMute(on));
    }
    state.SetItemsProcessed(state.iterations() * kSwitches);
}
BENCHMARK(BM_PlainMuteLoop352);

class KindDevice : public PDevice {
public:
    KindDevice(const char* kind, const char* name) : PDevice(name), kind_(kind) {}
    bool isA(const char* name) const override { return (name && std::strcmp(name, kind_) == 0) || PDevice::isA(name); }

private:
    const char* kind_;
};

// 500 MIDI outputs over devices of the five listed kinds, and a track input's value.
struct PortWorld {
    PortWorld()
    {
        registerDevices();
        const char* kinds[] = {"PMidiInterface", "ZOVSynthDevice", "PMidiParameterDevice", "PMidiInstrument",
                               "ZOVSkarnMidiDevice"};
        for (int32_t d = 0; d < 50; ++d) {
            auto* device = new KindDevice(kinds[d % 5], "Device");
            for (int32_t p = 0; p < 10; ++p)
                device->addOutput(new PMidiOutput(device, "Out"), true);
            studio.addDevice(device, 0);
        }
        track = new PMidiInput(nullptr, "Track In");
        value = studio.createPortValue(track, "PMidiEvent", 0);
    }
    ~PortWorld()
    {
        value->release();
        track->release();
        studio.clear();
    }
    PStudio studio;
    PMidiInput* track;
    PPortValue* value;
};

void BM_PortValueMaxCached500(benchmark::State& state)
{
    PortWorld world;
    benchmark::DoNotOptimize(world.value->getMax());
    for (auto _ : state)
        benchmark::DoNotOptimize(world.value->getMax());
}
BENCHMARK(BM_PortValueMaxCached500);

void BM_PortValueMaxUncached500(benchmark::State& state)
{
    PortWorld world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.value->computeMax());
}
BENCHMARK(BM_PortValueMaxUncached500);

} // namespace

BENCHMARK_MAIN();
