#pragma once
// A plug-in's own view in a view tree: drawing, clicks, keys, idle passes, wheel turns and
// size changes go to the plug-in's view object. Drawing, clicks and activation need the
// plug-in's extended view; without it only the plain view's calls are made.

#include "foundation/misc/CmUnknown.h"
#include "ui/controls/UPlugViewInterfaces.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UPlugViewHost;

class UPlugView : public UView {
    LUMETRA_DECLARE_CLASS(UPlugView, UView)
public:
    UPlugView() : UPlugView(URect(), nullptr, nullptr) {}
    // Takes over the caller's reference to the plug-in's view, asks it for the extended
    // view and wants the keyboard focus.
    UPlugView(const URect& frame, const char* name, UPlugViewInterface* plugView);
    UPlugView(const UPlugView&) = delete;
    UPlugView& operator=(const UPlugView&) = delete;
    ~UPlugView() override;

    UPlugViewInterface* getPlugView() const { return plugView_; }
    // The host object the plug-in made for this view, while both live.
    UPlugViewHost* getViewHost() const { return viewHost_; }
    UPlugExtendedView* getExtendedView() const { return extended_; }

    // The idle message and "Wheel" ("Distance") reach the plug-in inside a drawing port
    // of this view; nothing else is handled or passed on.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& update) override;
    bool activate(bool active) override;
    bool onMouseDown(const UPoint& where) override;
    // Handled when the plug-in answers 0.
    bool onKeyDown(const UKeyCode& key) override;
    void onResized(const URect& oldBounds) override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;

private:
    friend class UPlugViewHost;

    UPlugViewInterface* plugView_;
    UPlugExtendedView* extended_ = nullptr;
    UPlugViewHost* viewHost_ = nullptr; // not retained: each tells the other when it goes
    bool idleRegistered_ = false;
};

// The host object behind UPlugViewHostInterface: made with one reference for the plug-in,
// it finds the UPlugView that shows the view it stands for, so that the plug-in can redraw
// and size its view on screen. It outlives neither side's knowledge of the other.
class UPlugViewHost final : public CmUnknown, public CmInterfaceFaceOf<UPlugViewHostInterface> {
public:
    static constexpr int32_t kMaxSize = 10000;

    UPlugViewHost() = default;
    UPlugViewHost(const UPlugViewHost&) = delete;
    UPlugViewHost& operator=(const UPlugViewHost&) = delete;
    ~UPlugViewHost() override;
    CmObject* clone() const override { return nullptr; }

    // A new host with one reference, as the plug-in receives it.
    static UPlugViewHostInterface* create();
    UPlugViewHostInterface* face() { return this; }
    // The host standing for the view; none.
    static UPlugViewHost* findFor(const UPlugViewInterface* view);
    UPlugView* getShownView() const { return shown_; }

    int32_t setView(UPlugViewInterface* view) override;
    int32_t invalidate(const UPlugRect* rect) override;
    int32_t resizeView(int32_t width, int32_t height) override;
    int32_t getViewBounds(UPlugRect* bounds) override;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

private:
    friend class UPlugView;
    void show(UPlugView* view);

    UPlugViewInterface* view_ = nullptr;
    UPlugView* shown_ = nullptr;
};

void registerPlugViewClass();

} // namespace lumetra
