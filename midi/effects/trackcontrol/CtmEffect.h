#pragma once
// "Track Control": a panel of up to twelve controls for one external instrument of the
// script library. A control's message goes out when its value changes, when the song
// position is set, and on Reset and Off; what comes in passes through unchanged.

#include "midi/effects/PBuiltinEffects.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <memory>

namespace lumetra {

class CTMValueDef;
class CtmEffect;

// One control of the panel: 0-127 until its definition gives the range. A control is "set"
// once a value was given to it since the device was chosen; only those are sent on a locate
// and stored as such.
class CTMGenericValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(CTMGenericValue, UIntValue)
public:
    CTMGenericValue();
    CmObject* clone() const override { return nullptr; }
    void setValue(int32_t value) override;
    // One step; at the range's end the value stays there without telling anyone.
    void decrement() override;
    void increment() override;
    void changeValue(int32_t value) override;
    // The definition's text of the value; empty without one.
    void getString(CmStr& text) const override;

    int16_t getControlIndex() const { return controlIndex_; }
    void setControlIndex(int16_t index) { controlIndex_ = index; }
    const CTMValueDef* getDefinition() const { return definition_; }
    void setDefinition(const CTMValueDef* definition) { definition_ = definition; }
    bool isSet() const { return set_; }
    void setSet(bool set) { set_ = set; }
    // The value without marking the control set (a new device's defaults).
    void assign(int32_t value) { UIntValue::setValue(value); }

private:
    int16_t controlIndex_ = 0;
    const CTMValueDef* definition_ = nullptr;
    bool set_ = false;
};

// The chosen device: its library index, -1 for none.
class CTMMixMapValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(CTMMixMapValue, UIntValue)
public:
    CTMMixMapValue();
    CmObject* clone() const override { return nullptr; }
    // The device's short name, or "Off".
    void getString(CmStr& text) const override;
};

class CtmEffect : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(CtmEffect, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Track Control";
    static constexpr int32_t kControls = 128;
    static constexpr int32_t kAutomatedControls = 12;
    static constexpr int32_t kFirstControlTag = 5000;
    static constexpr int32_t kDeviceTag = 5131;
    static constexpr int32_t kResetTag = 5133;
    static constexpr int32_t kOffTag = 5134;
    static constexpr int32_t kNameTag = 1024;
    static constexpr int32_t kSecondNameTag = 5135;
    // Dependents hear this when the effect goes away from its track: an open window closes.
    static constexpr int32_t kClosingHint = 2;
    // The longest message a control sends (a script's message buffer).
    static constexpr int32_t kMessageBytes = 32;

    // What the UI layer does when the device changes: the effect's view rebuilds its panel,
    // and its windows hear "Rebuilt All".
    using RebuildHook = void (*)(CtmEffect& effect);
    static void setRebuildHook(RebuildHook hook);
    // The window and view of the effect's editor (installed by the UI layer).
    using EditorOpener = UView* (*)(CtmEffect& effect, int32_t mode, const char* title);
    static void setEditorOpener(EditorOpener opener);

    CtmEffect();
    ~CtmEffect() override;

    bool processEvent(PEvent* event) override { return takeParameterEvent(*this, event) || passOn(event); }
    // Sends every set control that has a definition, now, whatever the position.
    void sendSettings(double position) override;
    bool handleMessage(FMessage* message) override;
    // A locate sends the set controls, unless the effect is bypassed.
    bool onLocate();
    void activate() override {}
    void deactivate() override;

    UValue* queryParameterKind5(int32_t tag) override;
    // A tag written as a number ("5002"), else the device node's names.
    UValue* getParameterTag(const char* name) override;
    bool getParameterName(int32_t tag, CmStr& text) override { return nameOf(tag, text); }
    bool getEffectParameterName(int32_t tag, CmStr& text) const override { return nameOf(tag, text); }
    bool effectWantsEditBrackets(int32_t tag) const override;
    void update(CmObject* sender, int32_t hint) override;
    bool parameterChanged(UValue*, double) override { return true; }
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

    // After the base data: the control count, the device's unique id (0 for none), then per
    // control its value (int32) and whether it was set (16 bits).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    CTMGenericValue& control(int32_t index) { return controls_[size_t(index)]; }
    const CTMGenericValue& control(int32_t index) const { return controls_[size_t(index)]; }
    CTMMixMapValue& deviceSelector() { return selector_; }
    UIntValue& resetValue() { return reset_; }
    UIntValue& offValue() { return off_; }
    int32_t getControlCount() const { return controlCount_; }
    // The chosen device; its controls take its ranges, and are cleared of being set when
    // `reset` is true.
    void rebuildValues(bool reset);
    // Every control with a definition to its default value, not sent; `mark` sets them (a new
    // effect's), otherwise they stay unset until a value is given to them (a new device's).
    void applyDefaults(bool mark);
    // The message of control i with value v at time t (-1: now), through output 0.
    void sendControl(int32_t index, int32_t value, double time);
    // Reset (every control to its default value) and Off (to its reset value): sent unless
    // the control's definition says otherwise.
    void resetControls(bool toOff);
    // The device menu's choice, as the effect handles it.
    void chooseDevice(int32_t index);
    // Events the effect could not send: an empty event reserve or system exclusive store on
    // a locate.
    int64_t getLostEventCount() const { return lost_.load(std::memory_order_relaxed); }

private:
    class Client;
    bool nameOf(int32_t tag, CmStr& text) const;
    int32_t controlOf(const UValue* value) const;
    void sendEvent(PMidiEvent* event, double time);

    std::array<CTMGenericValue, kControls> controls_;
    CTMMixMapValue selector_;
    UIntValue reset_{0, 1};
    UIntValue off_{0, 1};
    int32_t controlCount_ = 0;
    // One per effect: an update that arrives while one is handled is ignored.
    std::atomic<int32_t> updating_{0};
    std::atomic<int64_t> lost_{0};
    // The system exclusive messages in flight: one per control, made in advance, so that
    // a locate or automation on the transport's thread takes nothing from the heap.
    PEventStore sysex_{PEventStore::kSysex, kControls, kMessageBytes};
    std::unique_ptr<Client> client_;
};

void registerTrackControlClasses();

} // namespace lumetra
