#pragma once
// The windows that list the mixer's send effects, master effects and ZOV instruments: one
// rack per slot, stacked without gaps (the master effects with their gain strip between).

#include <cstdint>

#include "ui/controls/UBaseView.h"

namespace lumetra {

class ZOVMixerDevice;

// One slot's row. Until the mixer's skin racks are installed through the maker, a plain
// rack shows the slot's effect by name.
class ZOVSlotRack : public UView {
    LUMETRA_DECLARE_CLASS(ZOVSlotRack, UView)
public:
    static constexpr int32_t kWidth = 290;
    static constexpr int32_t kHeight = 25;

    ZOVSlotRack() = default;
    ZOVSlotRack(const URect& frame, int32_t kind, int32_t argument, int32_t slot);
    // Rebuilds the content for the kind and sizes the rack to it.
    virtual void rebuild(int32_t kind);
    int32_t getKind() const { return kind_; }
    int32_t getSlot() const { return slot_; }
    // The skin element the rack's row is built from for a kind.
    static const char* rowElement(int32_t kind);

    // What makes the racks (the skin's racks when installed); null: the plain rack.
    using Maker = ZOVSlotRack* (*)(const URect& frame, int32_t kind, int32_t argument, int32_t slot);
    static void setMaker(Maker maker);
    static ZOVSlotRack* make(const URect& frame, int32_t kind, int32_t argument, int32_t slot);

protected:
    // For racks that build their own content.
    void setKind(int32_t kind) { kind_ = kind; }

private:
    int32_t kind_ = 0;
    int32_t argument_ = 0;
    int32_t slot_ = 0;
};

class ZOVFXWindow : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVFXWindow, UBaseView)
public:
    static constexpr uint32_t kWindowStyle = 0x421F2;

    ZOVFXWindow() = default;
    ZOVFXWindow(ZOVMixerDevice* owner, int32_t kind, int32_t argument);
    ~ZOVFXWindow() override;
    CmObject* clone() const override { return nullptr; }

    // The translated title of a kind (0 send effects, 1 master effects, 4 instruments).
    static const char* titleOf(int32_t kind);
    int32_t getKind() const { return kind_; }
    void layoutRows();
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode&) override { return false; }

private:
    ZOVMixerDevice* owner_ = nullptr;
    int32_t kind_ = 0;
    int32_t argument_ = 0;
};

class ZOVMFXWindow : public ZOVFXWindow {
    LUMETRA_DECLARE_CLASS(ZOVMFXWindow, ZOVFXWindow)
public:
    ZOVMFXWindow() = default;
    explicit ZOVMFXWindow(ZOVMixerDevice* owner) : ZOVFXWindow(owner, 1, 0) {}
};

class ZOVSynFXWindow : public ZOVFXWindow {
    LUMETRA_DECLARE_CLASS(ZOVSynFXWindow, ZOVFXWindow)
public:
    ZOVSynFXWindow() = default;
    ZOVSynFXWindow(ZOVMixerDevice* owner, int32_t argument) : ZOVFXWindow(owner, 4, argument) {}
};

class ZOVIFXWindow : public ZOVFXWindow {
    LUMETRA_DECLARE_CLASS(ZOVIFXWindow, ZOVFXWindow)
public:
    ZOVIFXWindow() = default;
};

// The window class of a mixer window kind (1001, 1002, 1009); null for others.
const char* effectWindowClass(int32_t mixerKind);
// A new pane for a mixer window kind; null for others.
ZOVFXWindow* makeEffectWindow(ZOVMixerDevice* owner, int32_t mixerKind);
void registerZOVFXWindows();

} // namespace lumetra
