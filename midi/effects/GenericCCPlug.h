#pragma once
// "Control": eight rows of a controller number and a value, sent on the track's channel when a
// row changes, on a locate, on "Send Settings" and when automation plays a row. A row whose
// value is off (-1) sends nothing; events pass through unchanged.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "transport/TTransport.h"

#include <array>
#include <atomic>
#include <memory>

namespace lumetra {

class GenericCCPlug : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(GenericCCPlug, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Control";
    static constexpr int32_t kRows = 8;
    static constexpr int32_t kFirstNumberId = 8;
    static constexpr int32_t kChannelId = 16;
    static constexpr int32_t kOff = -1;
    // Stored row counts past this are refused (a damaged record, not a panel).
    static constexpr int32_t kMaximumStoredRows = 4096;

    GenericCCPlug();
    ~GenericCCPlug() override;

    bool processEvent(PEvent* event) override { return takeParameterEvent(*this, event) || passOn(event); }
    void sendSettings(double position) override;
    bool handleMessage(FMessage* message) override;
    // A locate sends the rows, unless automation reads or the effect is bypassed.
    bool onLocate();

    UValue* queryParameterKind5(int32_t tag) override;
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
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    class Client;
    bool nameOf(int32_t tag, CmStr& text) const;
    void sendRow(int32_t row, int32_t value, double time);

    std::array<PProgramValue, kRows> values_;
    std::array<PControllerValue, kRows> numbers_;
    PMidiChannelValue channel_;
    // Edits arrive on the main thread, locates on the transport's: one guard per effect.
    std::atomic<int32_t> reentered_{0};
    std::unique_ptr<Client> client_;
};

} // namespace lumetra
