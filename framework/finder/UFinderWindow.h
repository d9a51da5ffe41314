#pragma once
// The finder's two homes: a document window that remembers its size and place in the
// section named after the finder's class, and a modal dialog that answers the result the
// user accepts. Neither closes while a search runs before it has stopped it.

#include "ui/controls/UDialog.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class UControl;
class UFinder;
class UFinderView;

class UFinderWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(UFinderWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x400FB;
    static const URect kFrame;

    UFinderWindow() = default;
    UFinderWindow(UFinder* finder, int32_t openFlags, const char* title);
    CmObject* clone() const override { return nullptr; }

    UFinderView* getFinderView() const { return view_; }
    // Stores "Size" and "Location", stops a running search, then closes.
    void close() override;
    // Return presses Start while it is enabled.
    bool onKeyDown(const UKeyCode& key) override;
    // Action messages go to the chosen filter.
    bool handleMessage(FMessage* message) override;

private:
    UFinderView* view_ = nullptr; // the first child
    CmStr section_;
};

class UFinderDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UFinderDialog, UModalDialog)
public:
    enum Tag : int32_t { kAcceptTag = 1000, kCloseTag = 1001 };

    UFinderDialog() = default;
    UFinderDialog(UFinder* finder, int32_t openFlags, const char* title);
    ~UFinderDialog() override;
    CmObject* clone() const override { return nullptr; }

    UFinderView* getFinderView() const { return view_; }
    UControl* getAcceptButton() const { return accept_; }
    UControl* getCloseButton() const { return close_; }
    bool canClose() override;
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

private:
    UFinder* finder_ = nullptr; // the view counts it
    UFinderView* view_ = nullptr;
    UControl* accept_ = nullptr;
    UControl* close_ = nullptr;
};

void registerFinderWindowClasses();

} // namespace lumetra
