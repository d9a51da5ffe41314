#pragma once
// A small oscilloscope: UProgressionDisplay samples a function at a fixed interval into a
// ring of 128 samples and draws them over a labelled grid, with a line where the next
// sample goes. UProgressionWindow shows one and turns the value tagged 1000 into its
// vertical zoom.

#include "ui/windows/UDocWindow.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class UDrawPort;

class UProgressionDisplay : public UView {
    LUMETRA_DECLARE_CLASS(UProgressionDisplay, UView)
public:
    static constexpr int32_t kSampleCount = 128;
    using Sampler = double (*)(uint32_t time, void* context);
    struct Sample {
        double value = 0.0;
        uint32_t time = 0;
    };

    UProgressionDisplay();
    explicit UProgressionDisplay(const URect& frame);
    ~UProgressionDisplay() override;

    // Starts sampling every `interval` ms (at least 1) from now; false, nothing changed, for
    // a null function or a smaller interval. Without a sampler nothing is sampled.
    bool setSampler(Sampler sampler, void* context, int32_t interval);
    // A sample v is drawn v × factor half-heights above the centre. Only a positive, finite
    // factor is taken (false otherwise); 1 at first.
    bool setFactor(double factor);
    double getFactor() const { return factor_; }

    int32_t getWriteIndex() const { return writeIndex_; }
    int32_t getLastSampleTime() const { return lastSampleTime_; }
    const Sample& getSample(int32_t index) const { return samples_[index & (kSampleCount - 1)]; }

    void draw(const URect& area) override;
    using UView::update;
    bool update(const URect& area) override;
    // Samples when an interval has passed (after a pause of 4 intervals it only restarts).
    bool onIdle() override;

private:
    void paint(UDrawPort& port);

    double factor_ = 1.0;
    Sample samples_[kSampleCount];
    Sampler sampler_ = nullptr;
    void* samplerContext_ = nullptr;
    int32_t lastSampleTime_ = 0;
    int32_t interval_ = 0;
    int32_t wrapFlag_ = 0;
    int32_t writeIndex_ = 0;
};

class UProgressionWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(UProgressionWindow, UDocWindow)
public:
    static constexpr int32_t kFactorTag = 1000;

    UProgressionWindow() = default;
    UProgressionWindow(const URect& frame, uint32_t style, const char* name = nullptr);
    ~UProgressionWindow() override;

    // The display whose factor the window sets (not counted).
    void setDisplay(UProgressionDisplay* display) { display_ = display; }
    UProgressionDisplay* getDisplay() const { return display_; }

    // A value tagged 1000 sets the display's factor: 2 × normalized, up to 1 linearly, then
    // 10000 × (x − 1) + 1; at most 0 gives 1e-7.
    using UDocWindow::update;
    void update(CmObject* sender, int32_t hint) override;
    static double factorFor(float normalized);

private:
    UProgressionDisplay* display_ = nullptr;
};

void registerProgressionClasses();

} // namespace lumetra
