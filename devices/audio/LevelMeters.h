#pragma once
// The displayed level and held peak of every input channel and output, updated at most
// every 25 ms, falling at the decay rate, and delayed by the output latency so that what
// is shown matches what is heard. Used from the main thread only.

#include <cstdint>
#include <vector>

namespace lumetra {

class LevelMeters {
public:
    using Clock = int32_t (*)(); // milliseconds

    LevelMeters();

    static LevelMeters& instance();
    static void resetInstance();

    // The clock the meters read (by default the interface's millisecond clock).
    void setClock(Clock clock) { clock_ = clock; }
    // True when the meters were updated.
    bool update();

    float getInputLevel(int32_t channel) const;
    float getOutputLevel(int32_t output) const;
    float takeInputPeak(int32_t channel);
    float takeOutputPeak(int32_t output);
    void setDecay(int32_t amount) { decay_ = amount; }

    int32_t ringLength() const { return ringLength_; }

private:
    struct Meter {
        float level;
        float peak;
    };

    double now() const;
    void reconfigure(double nowNs);
    int32_t inputIndex(int32_t channel) const;
    // Moves a meter's displayed level towards p: at once upwards, by `fall` downwards.
    static void follow(Meter& meter, float raw, float position, float fall);
    const Meter* shown(int32_t index) const;

    Clock clock_;
    double lastUpdate_ = 0.0;
    double interval_ = 25000000.0;
    std::vector<Meter> ring_;
    std::vector<Meter> live_; // input meters, then output meters
    int32_t decay_ = 26;
    int32_t ringLength_ = 0;
    int32_t ringIndex_ = 0;
    int32_t outputLatency_ = 0;
    int32_t sampleRate_ = 0;
    int32_t audioInputs_ = 0;
    int32_t inputMeters_ = -1;
    int32_t outputMeters_ = -1;
    int32_t recordSize_ = 0;
    int32_t outputOffset_ = 0;
};

} // namespace lumetra
