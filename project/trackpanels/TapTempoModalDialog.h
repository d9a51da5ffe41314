#pragma once
// The tap tempo dialog: the user taps the space bar or a mouse button in time
// and sees the tempo of the taps. A pause after a long enough series ends it,
// so the next tap starts afresh; a pause inside a short series counts as one of
// its intervals.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class UFloatValue;

class TapTempoModalDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(TapTempoModalDialog, UModalDialog)
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 120;
    static constexpr float kMinTempo = 1.0f;
    static constexpr float kMaxTempo = 300.0f;
    // A pause ends a series only when it holds more intervals than this.
    static constexpr int32_t kMinimumSeries = 4;
    static constexpr int32_t kSeriesPauseMs = 2000;
    static constexpr int32_t kNoTap = -1;
    static constexpr const char* kInstruction =
        "Tap the space bar or mouse button to set tempo.\nPress the ESC key when "
        "you are done.";

    // The class factory's dialog: no server window.
    TapTempoModalDialog();
    // Shows the tempo (clamped to 1 to 300) until the first interval is tapped.
    explicit TapTempoModalDialog(double tempo);
    TapTempoModalDialog(const TapTempoModalDialog&) = delete;
    TapTempoModalDialog& operator=(const TapTempoModalDialog&) = delete;
    ~TapTempoModalDialog() override;
    // The tempo display holds the value: a copy would share it.
    CmObject* clone() const override { return nullptr; }

    // Any button taps, then the window's own handling.
    bool onMouseDown(const UPoint& where) override;
    // Space taps; every other key goes to the dialog (Esc ends it).
    bool onKeyDown(const UKeyCode& key) override;
    // Ends a series after its pause.
    bool onIdle() override;

    // One tap at the user-interface clock's time.
    void tap();
    // The tempo of the series so far, once more (nothing without an interval).
    void applySeries();
    // trunc(10 × (60000 × count / sum)) / 10 in single precision: cut, not
    // rounded.
    static float tempoOf(int32_t intervals, float sumMs);

    UFloatValue* getTempoValue() const { return tempo_; }
    float getTempo() const;
    int32_t getLastTap() const { return lastTap_; }
    int32_t getIntervalCount() const { return intervals_; }
    float getIntervalSum() const { return sum_; }

private:
    UFloatValue* tempo_ = nullptr;
    int32_t lastTap_ = kNoTap;
    int32_t minimumSeries_ = kMinimumSeries;
    int32_t intervals_ = 0;
    float sum_ = 0.0f;
};

void registerTapTempoClasses();

} // namespace lumetra
