#pragma once
// "AutoPan": while the track plays, one controller message (pan unless chosen otherwise) on
// each point of a tick grid, its value following a waveform between a lower and an upper
// value. What comes in passes on.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>

namespace lumetra {

class FByteStream;
class FMemoryStream;

class PAutoPanner : public PMidiEffect, public PPresetDataSource {
    LUMETRA_DECLARE_CLASS(PAutoPanner, PMidiEffect)
public:
    static constexpr const char* kComponent = "AutoPan";
    static constexpr int32_t kTag = 0x6170616E; // "apan"
    static constexpr int32_t kVersion = 0x20010801;
    static constexpr double kLookahead = 1920.0;
    static constexpr int32_t kWaveforms = 8;
    // The values by tag; the local id of each is kFirstId + tag.
    enum Tag : int32_t { kQuantize, kType, kLength, kPeriod, kMinValue, kMaxValue, kNumber, kFirstSwitch, kTagCount = 15 };
    static constexpr int32_t kFirstId = 0x2000;
    static constexpr int32_t kRisingSine = 5;
    static constexpr int32_t kFallingSine = 6;

    PAutoPanner();
    ~PAutoPanner() override;
    CmObject* clone() const override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    bool processEvent(PEvent* event) override;
    bool ignoresEvent(PEvent*) override { return true; }
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    void onLocated(const TBarPosition& signature) override;
    void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature) override;
    // The waveform goes on from where the transport stopped.
    bool onStopped() override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    bool parameterChanged(UValue* value, double time) override;
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override { return closeBuiltinEditors(*this); }

    // The preset control "Preset"; none for other elements.
    UView* createCustomView(UIElement* element, UIDescription* description) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool writeBlock(FByteStream& stream) const;
    bool readBlock(FByteStream& stream, FArchive* archive = nullptr);
    // "Preset": the list of the effect's presets (made on first use); other names none.
    CmObject* findObject(const char* name) { return preset_.find(name); }
    FMemoryStream* createPresetData() const override;
    bool applyPresetData(CmObject* object) override;

    UValue& value(int32_t tag) { return *values_[size_t(tag)]; }
    const UValue& value(int32_t tag) const { return *values_[size_t(tag)]; }
    // The playing thread's oscillator.
    const PpqOscillator& getOscillator() const { return oscillator_; }
    double getNextPosition() const { return next_; }

protected:
    bool answersSendCondition() const override { return true; }

private:
    // The choice's switch alone on, the fade period enabled for the two fading sines.
    void showChoice();
    void refreshPlayed();
    void takeSettings();

    UStringListValue type_;
    UIntValue minValue_{0, 126};
    UIntValue maxValue_{1, 127};
    PControllerValue number_{10};
    PTicksValue quantize_;
    PTicksValue length_;
    UIntValue period_{1, 32};
    std::array<UIntValue, kWaveforms> switches_{};
    std::array<UValue*, kTagCount> values_{};
    // What the playing thread reads: the main thread writes them with each edit.
    enum Played : int32_t { kPlayedType, kPlayedMin, kPlayedMax, kPlayedNumber, kPlayedStep, kPlayedLength, kPlayedPeriod, kPlayedCount };
    std::array<std::atomic<int32_t>, kPlayedCount> played_{};
    // Owned by the playing thread.
    PpqOscillator oscillator_{0, 480, 30, 1, 127, 0.0};
    double next_ = 0.0;
    PEffectPreset preset_{*this, kComponent, *this};
};

void registerAutoPannerClass();

} // namespace lumetra
