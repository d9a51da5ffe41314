#pragma once
// "Quantizer": moves each played note onto a musical grid measured from the start of its bar,
// with a strength, a swing and a delay; in cycle playback every pass quantizes alike.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <atomic>

namespace lumetra {

class ReGroover : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(ReGroover, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Quantizer";
    static constexpr int32_t kQuantizeId = 0;
    static constexpr int32_t kSwingId = 1;
    static constexpr int32_t kStrengthId = 2;
    static constexpr int32_t kDelayId = 3;
    static constexpr int32_t kChannelId = 4;
    static constexpr int32_t kGridChoices = 13;
    // The grid of each choice in ticks (480 a quarter note); "Off" is one tick.
    static constexpr int32_t kGridTicks[kGridChoices] = {40, 60, 90, 80, 120, 180, 160, 240, 360, 320, 480, 720, 1};
    static constexpr int32_t kReservedWords = 3;

    ReGroover();
    ~ReGroover() override;

    // The start a note at `pos` ticks into its bar moves to, in ticks into that bar.
    static int32_t quantizePosition(int32_t pos, int32_t grid, int32_t strength, int32_t swing);

    bool processEvent(PEvent* event) override;
    void quantizeNote(PMidiEvent& event);
    // The player's step: its cycle state, which the next notes are placed by.
    void advance(const PMidiPlayerState& state) override { state_ = state; }
    void setClock(PMidiEffectClock* clock) { clock_ = clock ? clock : &PMidiEffectClock::transport(); }

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override { return parameters_.byName(*this, name); }
    bool getParameterName(int32_t tag, CmStr& text) override { return parameters_.nameOf(*this, tag, text); }
    bool getEffectParameterName(int32_t tag, CmStr& text) const override { return parameters_.nameOf(*this, tag, text); }
    bool parameterChanged(UValue* value, double time) override;
    bool setParameterFromEvent(const PParamEvent& event) override;
    bool applyParamEvent(const PParamEvent& event) override { return applyOwnParameterEvent(*this, event); }
    bool handleGenericEvent(int32_t tag, double time, double value) override
    {
        return playTaggedAutomation(*this, tag, time, value);
    }
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override { return closeBuiltinEditors(*this); }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int32_t getRealTimeQuantize() const { return rtQuantize_.load(std::memory_order_relaxed); }
    int32_t getRealTimeSwing() const { return rtSwing_.load(std::memory_order_relaxed); }
    int32_t getRealTimeStrength() const { return rtStrength_.load(std::memory_order_relaxed); }
    int32_t getRealTimeDelay() const { return rtDelay_.load(std::memory_order_relaxed); }

protected:
    bool answersSendCondition() const override { return true; }

private:
    void refreshCopies();

    PMidiChannelValue channel_;
    UIntValue swing_{1, 100};
    UIntValue strength_{1, 100};
    UIntValue delay_{-50, 50};
    UStringListValue quantize_;
    PEffectParameterTable parameters_;
    // Written on the main thread (edits, loading) and by automation; read per note.
    std::atomic<int32_t> rtSwing_{1};
    std::atomic<int32_t> rtStrength_{100};
    std::atomic<int32_t> rtQuantize_{4};
    std::atomic<int32_t> rtDelay_{0};
    // The player's latest step, copied on the player's thread where the notes arrive.
    PMidiPlayerState state_;
    PMidiEffectClock* clock_;
};

} // namespace lumetra
