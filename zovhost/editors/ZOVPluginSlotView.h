#pragma once
// The control group of one effect slot (on/off, editor, program name and choice, next and previous
// program), built from a skin template. Its six controls bind to proxies that follow whichever
// effect is in the slot, and lose their targets while it is empty.

#include <array>
#include <cstdint>

#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UView.h"

namespace lumetra {

class ANEffect;
class PDeviceNode;
class UValueProxy;

class ZOVPluginSlotView : public UView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(ZOVPluginSlotView, UView)
public:
    enum Proxy : int32_t { kEdit, kPower, kProgramName, kProgramChoice, kProgramUp, kProgramDown, kProxyCount };

    // By class name: no owner, no slot, the six proxies without targets.
    ZOVPluginSlotView() : ZOVPluginSlotView(nullptr, 0, -1, nullptr) {}
    // Kind 0 a send slot, 1 a master insert slot, 4 an instrument slot; the owner (the mixer or a
    // channel) answers value tags, other names and conditions.
    ZOVPluginSlotView(PDeviceNode* owner, int32_t slot, int32_t kind, const char* templateName);
    ~ZOVPluginSlotView() override;
    CmObject* clone() const override;

    int32_t getSlot() const { return slot_; }
    int32_t getKind() const { return kind_; }
    ANEffect* getEffect() const { return effect_; }
    UValue* getSlotValue() const { return slotValue_; }
    UValueProxy* getProxy(Proxy which) const { return proxies_[size_t(which)]; }

    // Both bases count through the view.
    void retain() override { UView::retain(); }
    void release() override { UView::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    // "UpdateView": the slot's effect looked up again; handled when there is one.
    bool handleMessage(FMessage* message) override;
    // The proxies on the effect's values, or on none without an effect.
    void bindEffectValues();

private:
    void forgetEffect();
    ANEffect* lookUpEffect() const;

    PDeviceNode* owner_ = nullptr;
    int32_t slot_ = 0;
    int32_t kind_ = 0;
    CmStr template_;
    UValue* slotValue_ = nullptr;
    ANEffect* effect_ = nullptr;
    std::array<UValueProxy*, kProxyCount> proxies_{};
};

void registerZOVPluginSlotView();

} // namespace lumetra
