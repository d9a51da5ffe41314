// One idle pass of the mixer's meters over 352 channels (every other one stereo) and 128
// outputs, every level moving so that each meter, maximum and peak is written, against one
// 60 Hz interface frame (16.7 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "devices/audio/tests/AudioFakes.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMeterReader.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

namespace {

using namespace lumetra;

// Times ZOVMixerOutputs::idle() with both of its sources scripted: BenchHost answers every
// question about channels, outputs and time, and MovingMeters supplies the levels. Neither reads a
// device or the real clock, so the levels follow from the number of poll() calls and the time from
// the number of getMilliseconds() calls. BM_MeterPass makes the host, the reader and the value set
// before the outputs object that is built on them, so that object is also destroyed before them.
constexpr double kFrameSeconds = 0.0167;

class MovingMeters : public MeterReader {
public:
    float level = 0.25f;
    bool poll() override
    {
        // Alternates between two levels: 0.25 becomes 0.55, which is above 0.5 and so returns to
        // 0.25. Two polls in a row therefore never leave the same level behind.
        level = level > 0.5f ? 0.25f : level + 0.3f;
        return true;
    }
    // The remainder spreads neighbouring channels over seven values, so at level 0.55 channel 6
    // reads 0.61 and channel 7 reads 0.55 again.
    float getChannelLevel(int32_t n) override { return level + float(n % 7) * 0.01f; }
    float takeChannelPeak(int32_t) override { return level * 1.5f; }
    float getOutputLevel(int32_t i) override { return level + float(i % 5) * 0.01f; }
    float takeOutputPeak(int32_t) override { return level * 1.5f; }
    void setFallRate(int32_t) override {}
};

class BenchHost : public ZOVOutputsHost {
public:
    std::vector<ZOVChannel*> channels;
    int32_t getOutputCount() override { return 128; }
    bool isOutputActive(int32_t) override { return true; }
    void setHostOutputGain(int32_t, int32_t) override {}
    void setOutputName(int32_t, const char*) override {}
    void setOutputPairActive(int32_t, bool) override {}
    void applyConfiguration() override {}
    void setBusOutput(int32_t, int32_t) override {}
    int32_t getBusOutput(int32_t bus) override { return bus; }
    void routeSend(int32_t, int32_t) override {}
    int32_t getChannelOutput(int32_t) override { return 0; }
    int32_t getChannelMapping(int32_t) override { return 0; }
    int32_t getSendDestination(int32_t, int32_t) override { return 0; }
    int32_t getFxOutput(int32_t) override { return 0; }
    AGainOp* getMasterGainOp() override { return nullptr; }
    int32_t getChannelCount() override { return int32_t(channels.size()); }
    // The index is not checked; callers must stay below getChannelCount().
    ZOVChannel* getChannel(int32_t i) override { return channels[size_t(i)]; }
    void updateChannelPorts(ZOVChannel&) override {}
    bool isRecording() override { return false; }
    bool isRecordEnabled(int32_t) override { return false; }
    bool isMonitored(int32_t) override { return false; }
    bool isMeterInput(int32_t) override { return false; }
    void flushDeferred() override {}
    void parameterChanged(int32_t, double) override {}
    double getPlayTime() override { return 0.0; }
    // Each call moves the time on by 17 ms, about one 60 Hz frame, however quickly the iterations
    // follow each other. The first call returns 17.
    int32_t getMilliseconds() override { return ms += 17; }
    int32_t getEngineLoad(float& cpu, float& disk) override
    {
        cpu = 0.5f;
        disk = 0.25f;
        return 0;
    }
    void setEngineLoadMeasuring(bool) override {}
    int32_t ms = 0;
};

void BM_MeterPass(benchmark::State& state)
{
    registerZovHost();
    FakeEngine engine;
    BenchHost host;
    for (int32_t n = 0; n < 352; ++n) {
        const std::string name = "Channel " + std::to_string(n + 1);
        auto* channel = new ZOVChannel(name.c_str(), nullptr, n, n % 2 == 0);
        channel->setChannelFormat(uint32_t(n));
        host.channels.push_back(channel);
    }
    MovingMeters meters;
    ZOVOutputValueSet values;
    values.own(nullptr);
    ZOVMixerOutputs outputs(host, meters, values.values());
    outputs.setChannelMetering(true);
    outputs.setOutputMetering(true);
    values.meterHold.setValue(1);
    outputs.setLoadDisplay(true);
    double busy = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        outputs.idle();
        // Summed by hand in seconds because the counter below needs the mean pass time as a plain
        // number.
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::ClobberMemory();
    }
    // Mean seconds per pass divided by the frame length: a pass of 167 microseconds gives 0.01,
    // one hundredth of a frame.
    state.counters["share_of_frame"] = busy / double(state.iterations()) / kFrameSeconds;
    outputs.setLoadDisplay(false);
    // The vector holds plain pointers, so the reference from each new is given back here.
    for (ZOVChannel* channel : host.channels)
        channel->release();
}
BENCHMARK(BM_MeterPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
