#pragma once
// "Noise Gate" silences the quiet stretches of a range: a gate per channel (or
// one for all) opens when a sample rises above the threshold, fades in over the
// attack time, stays open at least the minimum opening time and fades out over
// the release time once it closes.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>

namespace lumetra {

class PNoiseGate : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PNoiseGate, PAudioProcess)
public:
    PNoiseGate();
    PNoiseGate(const PNoiseGate& other);
    CmObject* clone() const override { return new PNoiseGate(*this); }

    float getThreshold() const { return threshold_.load(std::memory_order_relaxed); }
    void setThreshold(float linear) { threshold_.store(linear, std::memory_order_relaxed); }
    int32_t getAttackTime() const { return attack_.load(std::memory_order_relaxed); }
    void setAttackTime(int32_t ms) { attack_.store(ms, std::memory_order_relaxed); }
    int32_t getReleaseTime() const { return release_.load(std::memory_order_relaxed); }
    void setReleaseTime(int32_t ms) { release_.store(ms, std::memory_order_relaxed); }
    int32_t getOpeningTime() const { return opening_.load(std::memory_order_relaxed); }
    void setOpeningTime(int32_t ms) { opening_.store(ms, std::memory_order_relaxed); }
    bool isLinked() const { return linked_.load(std::memory_order_relaxed) != 0; }
    void setLinked(bool on) { linked_.store(on ? 1 : 0, std::memory_order_relaxed); }

    // Milliseconds at the rate as frames, (float)ms / 1000 x rate truncated; the
    // release is at least one frame.
    static int32_t framesOf(int32_t ms, double rate);
    int32_t attackFrames(double rate) const { return framesOf(getAttackTime(), rate); }
    int32_t releaseFrames(double rate) const { return std::max(1, framesOf(getReleaseTime(), rate)); }
    int32_t openingFrames(double rate) const { return framesOf(getOpeningTime(), rate); }

    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    PAudioWorker* createWorker() override;
    virtual void loadSettings();

    // The process's form, then threshold f32, opening, release and attack time
    // and the linked flag as int32.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    std::atomic<float> threshold_{0.1f};
    std::atomic<int32_t> attack_{0};
    std::atomic<int32_t> release_{30};
    std::atomic<int32_t> opening_{100};
    std::atomic<int32_t> linked_{0};
};

// "Threshold" in dB (-47 to 0), "Attack Time" (0 to 1000 ms), "Min. Opening
// Time" (1 to 10000 ms), "Release Time" (0 to 1000 ms) and, for more than one
// channel, "Linked Channels".
class PNoiseGateSetup : public PAudioSetup {
public:
    static constexpr double kMinimumDb = -47.0;
    explicit PNoiseGateSetup(PNoiseGate* process, bool channelsToLink);
    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;

private:
    PNoiseGate* process_;
    bool channelsToLink_;
    double dB_;
    int32_t attack_, opening_, release_;
    bool linked_;
};

} // namespace lumetra
