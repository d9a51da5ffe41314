#pragma once
// The skin's rack of one effect slot in the send, master and instrument windows: the plug-in
// choice, power, program and editor controls of the slot's effect, and for send slots the send's
// level and output. Choosing another plug-in asks before changes would be lost.

#include <cstdint>

#include "ui/controls/UDescriptionClient.h"
#include "zovhost/editors/ZOVFXWindow.h"

namespace lumetra {

class ANEffect;
class PDeviceNode;
class ZOVEffectTypeValue;

class SvFXRack : public ZOVSlotRack, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(SvFXRack, ZOVSlotRack)
public:
    static constexpr int32_t kChoiceTag = 4098;
    static constexpr int32_t kMostNumberedSlots = 100;

    SvFXRack() = default;
    // Kind 0 send, 1 master, 4 instrument; the owner is the channel of an insert slot (none for
    // the mixer's own slots).
    SvFXRack(const URect& frame, int32_t kind, PDeviceNode* owner, int32_t slot);
    ~SvFXRack() override;
    CmObject* clone() const override { return new SvFXRack(getFrame(), getKind(), owner_, getSlot()); }

    // The slot's skin view built again ("ZOVSendSlot", "ZOVMasterSlot", "ZOVInstrumentSlot").
    void rebuild(int32_t kind) override;
    void rebuild() { rebuild(getKind()); }
    ANEffect* getEffect() const;
    ZOVEffectTypeValue* getChoice() const { return choice_; }

    void retain() override { ZOVSlotRack::retain(); }
    void release() override { ZOVSlotRack::release(); }
    CmObject* getObject() override { return this; }
    bool handleMessage(FMessage* message) override { return ZOVSlotRack::handleMessage(message); }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;
    // The plug-in choice (tag 4098).
    void update(CmObject* sender, int32_t hint) override;
    using ZOVSlotRack::update;

private:
    int32_t channelNumber() const;
    void dropChoice();

    PDeviceNode* owner_ = nullptr;
    ZOVEffectTypeValue* choice_ = nullptr;
};

// Makes the effect windows' racks SvFXRacks.
void registerSvFXRack();

} // namespace lumetra
