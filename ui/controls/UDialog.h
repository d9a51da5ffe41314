#pragma once
// The window classes that make their own server window. UDialog is a non-modal dialog in
// the document plane. UModalDialog is a movable-modal window that runs in the
// controller's modal loop, with the standard OK and Cancel buttons and a default button
// that Return presses; Esc asks it to close. UPanel floats in the panel plane;
// UFullScreenWindow covers the desktop in the full-screen plane.
//
// They sit beside the controls rather than with the other window classes because a modal
// dialog makes, marks and presses its push buttons, which the window layer below cannot
// name.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

class UControl;

class UDialog : public UWindow {
    LUMETRA_DECLARE_CLASS(UDialog, UWindow)
public:
    static constexpr uint32_t kStyleAdded = 0x40000;

    // No server window (the class factory's dialog).
    UDialog() = default;
    // The server window in the document plane, registered with the controller.
    UDialog(const URect& frame, uint32_t style, const char* title);
    ~UDialog() override;

    UScheme* getScheme() const override;
    // Comes to the front of the document plane and takes the focus.
    void onWindowActivated() override;
    void onWindowDeactivated() override {}
    bool handleMessage(FMessage* message) override;
};

class UModalDialog : public UWindow {
    LUMETRA_DECLARE_CLASS(UModalDialog, UWindow)
public:
    static constexpr uint32_t kStyleAdded = 0x400F2;
    // A text field hands Return and Enter on to the dialog after committing, and Esc after
    // cancelling its edit.
    static constexpr uint32_t kStyleReturnToDialog = 0x80000000u;
    static constexpr int32_t kNoCancel = -2;
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;

    UModalDialog() = default;
    // The server window, hidden and centred on the screen; not in a plane until it runs.
    UModalDialog(const URect& frame, uint32_t style, const char* title);
    // The default button goes, then the server window.
    ~UModalDialog() override;

    // The controller's modal loop until close ends it; true.
    virtual bool runModal();
    // Stores "Size" and "Location" as the style asks and ends the modal loop; the dialog
    // stays (whoever made it releases it).
    void close() override;
    bool canClose() override { return true; }
    UScheme* getScheme() const override;
    // Return presses the default button, Esc asks the dialog to close.
    bool onKeyDown(const UKeyCode& key) override;
    // A button's value change goes to the dialog's runner.
    using UWindow::update;
    void update(CmObject* sender, int32_t hint) override;

    // The OK button (and a Cancel button one button width and one margin to its left,
    // unless cancelTag is kNoCancel) at the bottom right, their values owned by the dialog
    // under the tags; OK becomes the default button. topLeft receives the top-left corner
    // of the left-most button.
    void addOkCancelButtons(int32_t okTag = kOkTag, int32_t cancelTag = kCancelTag, UPoint* topLeft = nullptr);
    // A push button of the scheme (a plain control without one) titled with the
    // translation, attached to the bottom right, its value owned by the dialog under the tag.
    UControl* makePushButton(const URect& at, const char* title, int32_t tag);
    // A help button for the topic at the bottom left, only while online help exists (none
    // on this platform yet); it shows the topic when pressed.
    static constexpr int32_t kHelpTag = -3;
    void addHelpButton(const char* topic);
    const CmStr& getHelpTopic() const { return helpTopic_; }
    // The old default button is unmarked and released, the new one retained and marked.
    void setDefaultButton(UControl* button);
    UControl* getDefaultButton() const { return defaultButton_; }
    // The object that runs the dialog and hears its buttons (not retained).
    void setRunner(CmObject* runner) { runner_ = runner; }
    CmObject* getRunner() const { return runner_; }

private:
    UControl* defaultButton_ = nullptr;
    CmObject* runner_ = nullptr;
    CmStr helpTopic_;
};

// A floating panel in the panel plane; it always has a collapse box.
class UPanel : public UWindow {
    LUMETRA_DECLARE_CLASS(UPanel, UWindow)
public:
    static constexpr uint32_t kStyleAdded = kStyleCollapseBox;
    // The standard state: the desktop inset by this, below the title bar.
    static constexpr int32_t kStandardInset = 2;

    UPanel() = default;
    // An empty title names the panel "Panel".
    UPanel(const URect& frame, uint32_t style, const char* title);
    ~UPanel() override;

    UScheme* getScheme() const override;
    // Comes to the front of the panel plane and takes the focus.
    void onWindowActivated() override;
    void onWindowDeactivated() override {}
};

// A frameless window of the desktop's size in the full-screen plane, lying behind the
// last panel (in front of the document windows).
class UFullScreenWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UFullScreenWindow, UWindow)
public:
    UFullScreenWindow() = default;
    // The 16-bit style word, sign-extended.
    explicit UFullScreenWindow(int16_t style);
    ~UFullScreenWindow() override;
};

void registerDialogClasses();

} // namespace lumetra
