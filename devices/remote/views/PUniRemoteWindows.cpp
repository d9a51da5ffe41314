/*
 * Ties each remote's status window to its setup window through a value of 0 or 1. The status
 * window listens to that value: turned on, it makes, hands to the remote and shows the setup
 * window; turned off, it closes it. When the setup window closes by itself, its kHintDestroyed
 * notice sets the value back to 0. A file-wide pointer remembers the setup window last opened, so
 * opening one for another remote closes the first.
 */
#include "devices/remote/views/PUniRemoteWindows.h"

#include <cstdio>
#include <string>

#include "devices/midi/PRemote.h"
#include "devices/remote/PUniRemote.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace {

UTranslatedString kSetupTitle{"%s Setup"};
UTranslatedString kSetupSwitchText{"Setup"};

constexpr int32_t kMargin = 4;
constexpr int32_t kSwitchWidth = 40;

// Shared by all remotes and not owned: the constructor sets it, close() or the destructor clears
// it.
PUniRemoteSetupWindow* gOpenSetupWindow = nullptr;

std::string setupTitle(const PUniRemote* remote)
{
    // A longer title is cut at 255 characters; without a remote the name part is empty.
    char title[256];
    std::snprintf(title, sizeof title, kSetupTitle.getText(), remote ? remote->getName().text() : "");
    return title;
}

URect placed(const UPoint& where, int32_t width, int32_t height)
{
    return URect(where.x, where.y, where.x + width, where.y + height);
}

} // namespace

PUniRemoteStatusWindow::PUniRemoteStatusWindow(PUniRemote* remote)
    : UPanel(placed(PUniRemote::statusWindowLocation(), kWidth, kHeight), kStyleCloseBox,
             remote ? remote->getName().text() : ""),
      remote_(remote)
{
    setup_ = new UIntValue(0, 1);
    // With a width of 100, the bank menu spans 4 to 52 and the switch 56 to 96, both from 4 to 26
    // in height. The switch keeps its place when there is no bank value and so no menu.
    const int32_t top = kMargin, bottom = kHeight - kMargin;
    if (remote_ && remote_->getBankValue()) {
        bankMenu_ = new UOptionMenu(URect(kMargin, top, kWidth - 2 * kMargin - kSwitchWidth, bottom), 0,
                                    remote_->getBankValue(), "", 0);
        addChild(bankMenu_);
    }
    setupButton_ = new UTextSwitch(URect(kWidth - kMargin - kSwitchWidth, top, kWidth - kMargin, bottom), nullptr,
                                   kSetupSwitchText.getText(), USwitchBase::kToggle, setup_);
    addChild(setupButton_);
    // Listening starts last, once the controls that share the value exist; the destructor stops it
    // before giving up its reference.
    setup_->addDependent(this);
}

PUniRemoteStatusWindow::~PUniRemoteStatusWindow()
{
    followSetupWindow(nullptr);
    if (setup_) {
        setup_->removeDependent(this);
        setup_->release();
    }
}

// Moves the dependency from the old window to the new one; null just stops following. Every change
// of setupWindow_ goes through here, so this object stays a dependent of the followed window only.
void PUniRemoteStatusWindow::followSetupWindow(UWindow* window)
{
    if (setupWindow_)
        setupWindow_->removeDependent(this);
    setupWindow_ = window;
    if (setupWindow_)
        setupWindow_->addDependent(this);
}

void PUniRemoteStatusWindow::update(CmObject* sender, int32_t hint)
{
    if (sender == setup_ && hint == UValue::kHintChanged) {
        if (setup_->getValue() != 0) {
            if (setupWindow_) {
                setupWindow_->bringToFront();
                return;
            }
            if (!remote_)
                return;
            auto* window = new PUniRemoteSetupWindow(remote_);
            remote_->setSetupWindow(window);
            followSetupWindow(window);
            window->show();
        } else if (UWindow* window = setupWindow_) {
            // Unfollowed first, because close() sends kHintDestroyed and this window would
            // otherwise handle the closing a second time.
            followSetupWindow(nullptr);
            window->close();
        }
        return;
    }
    // The second test keeps a null sender from matching when no window is followed. Following ends
    // before the value is set to 0, so a change notice from that finds nothing left to close.
    if (sender == setupWindow_ && setupWindow_ && hint == UValue::kHintDestroyed) {
        followSetupWindow(nullptr);
        setup_->setValue(0);
        return;
    }
    UPanel::update(sender, hint);
}

void PUniRemoteStatusWindow::onMoved()
{
    UPanel::onMoved();
    // Only moves of a shown window count; placing it while hidden must not overwrite the shared
    // location.
    if (isShown())
        PUniRemote::statusWindowLocation() = getPosition();
}

PUniRemoteSetupWindow::PUniRemoteSetupWindow(PUniRemote* remote)
    : UDocWindow(placed(PUniRemote::setupWindowLocation(), 0, 0), kStyleCloseBox | kStyleResizable,
                 setupTitle(remote).c_str())
{
    // This must come before the pointer is set, or the new window would close itself. The old
    // window's close() also turns off the switch that follows it.
    if (gOpenSetupWindow)
        gOpenSetupWindow->close();
    gOpenSetupWindow = this;
    if (!remote)
        return;
    panel_ = remote->createView(PRemote::kSetupPageKind);
    if (!panel_)
        return;
    const int32_t width = panel_->getWidth(), height = panel_->getHeight();
    // The window was made with no size, as the page's size is known only now; it takes that size
    // at the remembered place.
    setFrame(placed(PUniRemote::setupWindowLocation(), width, height), false);
    panel_->setFrame(URect(0, 0, width, height), false);
    panel_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(panel_);
}

PUniRemoteSetupWindow::~PUniRemoteSetupWindow()
{
    // A newer window may already hold the pointer, so only this window's own entry is cleared.
    if (gOpenSetupWindow == this)
        gOpenSetupWindow = nullptr;
}

PUniRemoteSetupWindow* PUniRemoteSetupWindow::getOpen() { return gOpenSetupWindow; }

void PUniRemoteSetupWindow::close()
{
    // Cleared before the notice goes out, so a dependent that asks getOpen() no longer finds the
    // closing window.
    if (gOpenSetupWindow == this)
        gOpenSetupWindow = nullptr;
    // Its status window's switch turns off before the window goes.
    changed(UValue::kHintDestroyed);
    UDocWindow::close();
}

void PUniRemoteSetupWindow::onMoved()
{
    UDocWindow::onMoved();
    if (isShown())
        PUniRemote::setupWindowLocation() = getPosition();
}

void registerUniRemoteWindowClasses()
{
    registerClass<PUniRemoteStatusWindow>(UPanel::classRecord(), &createDefaultInstance<PUniRemoteStatusWindow>);
    registerClass<PUniRemoteSetupWindow>(UDocWindow::classRecord(), &createDefaultInstance<PUniRemoteSetupWindow>);
}

} // namespace lumetra
