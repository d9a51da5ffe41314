#pragma once
// What the mixer's meter pass reads: the engine's levels and the peaks since the last read,
// per engine channel and per output, refreshed by poll. The live reader sits on the level
// meters of the device layer; tests and benchmarks give their own.

#include <cstdint>

namespace lumetra {

class LevelMeters;

class MeterReader {
public:
    virtual ~MeterReader() = default;
    // True when fresh levels were read.
    virtual bool poll() = 0;
    virtual float getChannelLevel(int32_t engineChannel) = 0;
    virtual float takeChannelPeak(int32_t engineChannel) = 0;
    virtual float getOutputLevel(int32_t output) = 0;
    virtual float takeOutputPeak(int32_t output) = 0;
    virtual void setFallRate(int32_t rate) = 0;
};

class LevelMetersReader final : public MeterReader {
public:
    explicit LevelMetersReader(LevelMeters& meters) : meters_(meters) {}
    bool poll() override;
    float getChannelLevel(int32_t engineChannel) override;
    float takeChannelPeak(int32_t engineChannel) override;
    float getOutputLevel(int32_t output) override;
    float takeOutputPeak(int32_t output) override;
    void setFallRate(int32_t rate) override;

private:
    LevelMeters& meters_;
};

} // namespace lumetra
