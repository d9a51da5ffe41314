#pragma once
// A plug-in's own view in a view tree: drawing, clicks, keys, idle passes, wheel turns and
// size changes go to the plug-in's view object. Drawing, clicks and activation need the
// plug-in's extended view; without it only the plain view's calls are made.

#include "ui/windows/UView.h"

namespace lumetra {

class UPlugViewInterface;
class UPlugExtendedView;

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
    UPlugViewInterface* plugView_;
    UPlugExtendedView* extended_ = nullptr;
    bool idleRegistered_ = false;
};

void registerPlugViewClass();

} // namespace lumetra
