#pragma once
// "MidiEcho": repeats every note-on a number of times, each repeat later, with its pitch,
// velocity and length changed; what comes in passes on as it came.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>

namespace lumetra {

class FByteStream;
class FMemoryStream;
class FStream;

class PEchoGenerator : public PMidiEffect, public PPresetDataSource {
    LUMETRA_DECLARE_CLASS(PEchoGenerator, PMidiEffect)
public:
    static constexpr const char* kComponent = "MidiEcho";
    static constexpr int32_t kTag = 0x6563686F; // "echo"
    static constexpr int32_t kVersion = 0x20010801;
    static constexpr double kLookahead = 15.0;
    // The values by index; the local id of each is kFirstId + index.
    enum Index : int32_t {
        kVelocityDecay,
        kPitchDecay,
        kRepeatRate,
        kQuantize,
        kLength,
        kEcho,
        kEchoDecay,
        kLengthDecay,
        kChannel,
        kValueCount
    };
    static constexpr int32_t kFirstId = 0x2000;
    // Without the channel: automation has no channel parameter.
    static constexpr int32_t kAutomated = 8;
    // The order of the stored block.
    static constexpr std::array<int32_t, kValueCount> kStoredOrder = {
        kVelocityDecay, kPitchDecay, kRepeatRate, kQuantize, kLength, kLengthDecay, kEcho, kEchoDecay, kChannel};

    PEchoGenerator();
    ~PEchoGenerator() override;
    CmObject* clone() const override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    bool processEvent(PEvent* event) override;
    // Live input goes the same way as played input; it is queued on the live side.
    bool processLiveEvent(PEvent* event) override { return processEvent(event); }
    // Note-ons only (a velocity of 0 too).
    bool ignoresEvent(PEvent* event) override;
    // flag 0: the played input in [from, to); any other: the live input.
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    void onTimer(int32_t id) override;
    void onLocated(const TBarPosition& signature) override;
    void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature) override;
    bool onStopped() override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    bool getParameterName(int32_t tag, CmStr& text) override { return nameOf(tag, text); }
    bool getEffectParameterName(int32_t tag, CmStr& text) const override { return nameOf(tag, text); }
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

    // The preset control "Preset"; none for other elements.
    UView* createCustomView(UIElement* element, UIDescription* description) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The echo's own block (magic, tag, version, the nine values), in the stream's order;
    // a block of another tag or version leaves the values as they are.
    bool writeBlock(FByteStream& stream) const;
    // With an archive, a block without its magic has one older base record to skip first.
    bool readBlock(FByteStream& stream, FArchive* archive = nullptr);
    // "Preset": the list of the effect's presets (made on first use); other names none.
    CmObject* findObject(const char* name) { return preset_.find(name); }
    // The block as a preset: a little-endian memory stream the caller owns.
    FMemoryStream* createPresetData() const override;
    // False for anything but a memory stream.
    bool applyPresetData(CmObject* object) override;

    UIntValue& value(int32_t index) { return *values_[size_t(index)]; }
    const UIntValue& value(int32_t index) const { return *values_[size_t(index)]; }
    // What the playing thread reads.
    int32_t playedValue(int32_t index) const { return played_[size_t(index)].load(std::memory_order_relaxed); }
    double getQuantizeOrigin() const { return quantizeOrigin_; }

protected:
    bool answersSendCondition() const override { return true; }

private:
    bool nameOf(int32_t tag, CmStr& text) const;
    int32_t indexOf(int32_t localId) const;
    void refreshPlayed();
    void echo(PMidiEvent& note, bool live);

    UIntValue velocityDecay_{-36, 36};
    UIntValue pitchDecay_{-24, 24};
    UIntValue repeatRate_{0, 12};
    PTicksValue quantize_;
    PTicksValue length_;
    PTicksValue echo_;
    UIntValue echoDecay_{25, 200};
    UIntValue lengthDecay_{25, 100};
    PMidiChannelValue channel_;
    std::array<UIntValue*, kValueCount> values_;
    // The values as the playing thread reads them: the main thread writes them with each edit.
    std::array<std::atomic<int32_t>, kValueCount> played_{};
    // Owned by the playing thread.
    double quantizeOrigin_ = 0.0;
    PEffectPreset preset_{*this, kComponent, *this};
};

void registerMidiEchoClass();

} // namespace lumetra
