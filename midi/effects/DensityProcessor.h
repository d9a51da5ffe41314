#pragma once
// "Density": below 100 percent drops notes at random; above it adds copies of a note at
// pitches drawn from the notes seen lately.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>

namespace lumetra {

class DensityProcessor : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(DensityProcessor, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Density";
    static constexpr int32_t kDensityId = 8192;
    static constexpr int32_t kChannelId = 8193;
    static constexpr int32_t kHistory = 64;

    DensityProcessor();
    ~DensityProcessor() override;

    bool processEvent(PEvent* event) override;
    // The effect's own generator, for a test that repeats its draws.
    PEffectRandom& getRandom() { return random_; }

    UValue* queryParameterKind5(int32_t tag) override { return parameters_.answer(*this, localIdForTag(tag)); }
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
    // Channel and density; the history starts empty again.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    bool answersSendCondition() const override { return true; }

private:
    void thicken(const PMidiEvent& note, int32_t density);

    PMidiChannelValue channel_;
    UIntValue density_{0, 400};
    PEffectParameterTable parameters_;
    // Owned by the thread that plays.
    std::array<int16_t, kHistory> pitchHistory_{};
    // Counted in 32 bits, so that a long take never turns it negative.
    int32_t noteCount_ = 0;
    PEffectRandom random_;
    // Follows the density's edits; automation plays into it alone.
    std::atomic<int32_t> rtDensity_{100};
};

} // namespace lumetra
