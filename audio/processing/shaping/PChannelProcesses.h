#pragma once
// The processes that work frame by frame on the channels of a range: "Phase
// Reverse" inverts all channels or the left or right one; "Stereo Flip" swaps,
// copies, merges or subtracts the two channels of a stereo range. Their setups
// are one option menu each.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>

namespace lumetra {

class PPhaseReverse : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PPhaseReverse, PAudioProcess)
public:
    enum : int32_t { kAllChannels = 0, kLeftChannel = 1, kRightChannel = 2 };

    PPhaseReverse();
    PPhaseReverse(const PPhaseReverse& other);
    CmObject* clone() const override { return new PPhaseReverse(*this); }

    int32_t getMode() const { return mode_.load(std::memory_order_relaxed); }
    void setMode(int32_t mode) { mode_.store(mode, std::memory_order_relaxed); }
    // Channel k (1 .. c) is inverted when mode AND k is not 0; mode 0 inverts
    // every sample.
    static void invert(float* samples, int32_t frames, int32_t channels, int32_t mode);

    // A mono clip gets no setup: every channel is inverted without a dialog.
    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    PAudioWorker* createWorker() override;
    virtual void loadSettings();

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    std::atomic<int32_t> mode_{0};
};

class PStereoProcess : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PStereoProcess, PAudioProcess)
public:
    enum : int32_t { kFlip = 0, kLeftToStereo = 1, kRightToStereo = 2, kMerge = 3, kSubtract = 4 };

    PStereoProcess();
    PStereoProcess(const PStereoProcess& other);
    CmObject* clone() const override { return new PStereoProcess(*this); }

    int32_t getMode() const { return mode_.load(std::memory_order_relaxed); }
    void setMode(int32_t mode) { mode_.store(mode, std::memory_order_relaxed); }
    // Interleaved stereo frames in place; another mode changes nothing.
    static void apply(float* samples, int32_t frames, int32_t mode);

    // "Only works with stereo audio!" and false unless the clip has two channels.
    bool runDialog(int32_t flags) override;
    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    // None unless the clip has two channels.
    PAudioWorker* createWorker() override;
    virtual void loadSettings();

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    std::atomic<int32_t> mode_{0};
};

// One option menu over an index into a process's mode.
class PModeSetup : public PAudioSetup {
public:
    using Get = int32_t (*)(const PAudioProcess*);
    using Set = void (*)(PAudioProcess*, int32_t);
    PModeSetup(PAudioProcess* process, const char* control, int32_t items, Get get, Set set, int32_t width);
    std::vector<std::string> getControlNames() const override { return {control_}; }
    bool hasControl(std::string_view name) const override { return name == control_; }
    double getValue(std::string_view name) const override;
    // The index, limited to the menu's items; a running preview follows at its
    // next block.
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;
    int32_t getWidth() const override { return width_; }

private:
    PAudioProcess* process_;
    std::string control_;
    int32_t items_;
    Get get_;
    Set set_;
    int32_t width_;
    int32_t index_;
};

} // namespace lumetra
