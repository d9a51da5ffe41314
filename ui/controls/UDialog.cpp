/*
 * Ties windows that have their own server window to the controller's planes, focus and modal loop.
 * The constructors that take arguments make the server window first; all but the modal dialog then
 * register with the controller, while the modal dialog waits for runModal. Destructors detach
 * before they dispose of the server window. Buttons made by the modal dialog report to it through
 * their values: update opens help or passes the change to the runner, and close saves the geometry
 * and ends the loop.
 */
#include "ui/controls/UDialog.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint32_t kStyleFramelessBits = 0xF0;
constexpr int32_t kDialogBrush = SchemeElement::kDialogBack; // 14
constexpr int16_t kAttachRightBottom = 0xC00;
constexpr int16_t kAttachLeftBottom = 0x900;

// Turns style bits into server attributes. A modal window gets no close, zoom or collapse box
// whatever its style says. The result is null when there is no window server, and the caller then
// simply stores a null window ref.
ui::Window* newServerWindow(ui::WindowClass windowClass, uint32_t style, const URect& frame, const char* title,
                            bool modal)
{
    if (!ui::WindowServer::hasInstance())
        return nullptr;
    uint32_t attributes = 0;
    if (style & UWindow::kStyleResizable)
        attributes |= ui::kWindowResizable;
    if (!modal) {
        if (style & UWindow::kStyleCloseBox)
            attributes |= ui::kWindowCloseBox;
        if (style & UWindow::kStyleZoomBox)
            attributes |= ui::kWindowZoomBox;
        if (style & UWindow::kStyleCollapseBox)
            attributes |= ui::kWindowCollapseBox;
    }
    if (style & UWindow::kStyleFrameless)
        attributes |= ui::kWindowPlain;
    return ui::WindowServer::instance().newWindow(
        windowClass, attributes, raster::rect(frame.left, frame.top, frame.right, frame.bottom), title ? title : "");
}

void disposeServerWindow(UWindow& window)
{
    // Only a window that the server still claims is disposed of, so a null ref or a server that
    // has already gone is skipped.
    auto* native = static_cast<ui::Window*>(window.getWindowRef());
    if (native && ui::WindowServer::hasInstance() && ui::WindowServer::instance().owns(native))
        ui::WindowServer::instance().disposeWindow(native);
}

// The qualified call to UView::getScheme bypasses virtual dispatch. A plain call would come back
// through the dialog's own getScheme and recurse without end when there is no default scheme.
UScheme* defaultScheme(const UView& view)
{
    UScheme* scheme = UScheme::getDefaultScheme();
    return scheme ? scheme : view.UView::getScheme();
}

} // namespace

// --- UDialog ------------------------------------------------------------------------------

UDialog::UDialog(const URect& frame, uint32_t style, const char* title) : UWindow(frame, style | kStyleAdded, title)
{
    // getStyle() is passed instead of the parameter, so that the bits from kStyleAdded count too.
    setWindowRef(newServerWindow(ui::WindowClass::document, getStyle(), frame, title, false));
    if (UController* controller = UController::getController())
        controller->addDialogWindow(this);
    updateFrame();
    updateBounds();
    if (!(getStyle() & kStyleNoSchemeBackground))
        setWindowBackground(this, kDialogBrush);
}

UDialog::~UDialog()
{
    // Detaching runs while the window ref still points to a live server window; disposing first
    // would leave it dangling during this call.
    onDetached(nullptr);
    disposeServerWindow(*this);
}

UScheme* UDialog::getScheme() const { return defaultScheme(*this); }

void UDialog::onWindowActivated()
{
    UController* controller = UController::getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    // A dialog already in front stops here, so repeated activation neither reorders the plane nor
    // moves the focus.
    if (!desktop || desktop->getFrontDocumentWindow() == this)
        return;
    if (UView* plane = getParent())
        plane->bringChildToFront(this);
    controller->focusWindow(this);
}

bool UDialog::handleMessage(FMessage* message)
{
    if (UWindow::handleMessage(message))
        return true;
    // What the dialog leaves unhandled goes to its parent window, but never to the desktop: there
    // the answer is false.
    UWindow* parent = getParentWindow();
    UController* controller = UController::getController();
    const UWindow* desktop = controller ? controller->getDesktop() : nullptr;
    return parent && parent != desktop && parent->handleMessage(message);
}

// --- UModalDialog -------------------------------------------------------------------------

UModalDialog::UModalDialog(const URect& frame, uint32_t style, const char* title)
    : UWindow(frame, style == uint32_t(-2) ? 0x40040u : style | kStyleAdded, title)
{
    // For a frameless request the 0xF0 bits that kStyleAdded brought in are taken out again:
    // 0x400F2 leaves 0x40002, plus the caller's other bits. This must come before the server
    // window is made, which reads the style. The value -2 stands for exactly 0x40040 and is
    // excluded, because as a bit pattern it would match nearly any flag.
    if (style != uint32_t(-2) && (style & kStyleFrameless))
        setStyle(getStyle() & ~kStyleFramelessBits);
    setWindowRef(newServerWindow(ui::WindowClass::modal, getStyle(), frame, title, true));
    updateFrame();
    updateBounds();
    if (!(getStyle() & kStyleNoSchemeBackground))
        setWindowBackground(this, kDialogBrush);
    centerOnScreen();
}

UModalDialog::~UModalDialog()
{
    onDetached(nullptr);
    // Gives back the reference held on the default button and unmarks it while it still exists.
    setDefaultButton(nullptr);
    disposeServerWindow(*this);
}

bool UModalDialog::runModal()
{
    // Without a controller no loop runs and the call returns true at once. The result therefore
    // says nothing about which button was pressed.
    if (UController* controller = UController::getController())
        controller->runModal(this);
    return true;
}

void UModalDialog::close()
{
    // Each value is stored only if its style bit asks for it, and before the loop ends, so that
    // code resuming after runModal finds it already in the pool.
    const CmStr& key = getSettingsKey();
    if (getStyle() & kStyleKeepSize)
        FDefaultPool::setObject(key.text(), "Size", new UPoint(getWidth(), getHeight()), getSettingsVersion());
    if (getStyle() & kStyleKeepPosition)
        FDefaultPool::setObject(key.text(), "Location", new UPoint(frame_.left, frame_.top), getSettingsVersion());
    if (UController* controller = UController::getController())
        controller->endModal(this);
}

UScheme* UModalDialog::getScheme() const { return defaultScheme(*this); }

bool UModalDialog::onKeyDown(const UKeyCode& key)
{
    // Return presses the button by driving its value to the maximum. The key counts as handled
    // even if the button has no value; without a default button it goes on to UWindow.
    if (key.virtualKey == UKeyCode::kReturn && defaultButton_) {
        if (UValue* value = defaultButton_->getValue())
            value->changeValue(value->getMax());
        return true;
    }
    if (key.virtualKey == UKeyCode::kEscape) {
        requestClose();
        return true;
    }
    return UWindow::onKeyDown(key);
}

void UModalDialog::update(CmObject* sender, int32_t hint)
{
    // Only a UValue carrying the help tag is dealt with here. Every other sender goes to the
    // runner, or nowhere if none is set. The runner is not retained, so it must be cleared with
    // setRunner before it goes away.
    if (const auto* value = dynamic_cast<const UValue*>(sender); value && value->getTag() == kHelpTag) {
        UWindow::showOnlineHelp(helpTopic_.text());
        return;
    }
    if (runner_)
        runner_->update(sender, hint);
}

void UModalDialog::setDefaultButton(UControl* button)
{
    // Retained before the old button is released, so that setting the same button again cannot
    // drop its last reference in between.
    if (button)
        button->retain();
    if (defaultButton_) {
        defaultButton_->setDefault(false);
        defaultButton_->release();
    }
    defaultButton_ = button;
    if (button)
        button->setDefault(true);
}

void UModalDialog::addOkCancelButtons(int32_t okTag, int32_t cancelTag, UPoint* topLeft)
{
    UScheme* scheme = getScheme();
    // Supplies the metrics when no scheme is found; it is declared at method level because the
    // pointer to it is used further down.
    UScheme standard;
    if (!scheme)
        scheme = &standard;
    const int32_t m0 = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t m6 = scheme->getMetric(SchemeMetric::kScrollBarWidth);
    const int32_t w = getWidth(), h = getHeight();
    // With margin 10, button height 20 and width 80, a dialog of 300 by 200 puts OK at (210, 170,
    // 290, 190). Cancel then moves left by 90 to (120, 170, 200, 190). A grow box first shifts the
    // row left by one scroll bar width.
    URect r(w - m0 - m2, h - m0 - m1, w - m0, h - m0);
    if (getStyle() & kStyleGrowBox)
        r.offset(-m6, 0);
    UControl* ok = makePushButton(r, "OK", okTag);
    setDefaultButton(ok);
    if (cancelTag != kNoCancel) {
        r.offset(-(m2 + m0), 0);
        addChild(makePushButton(r, "Cancel", cancelTag));
    }
    addChild(ok);
    // The rectangle still holds the last button placed: Cancel if there is one, otherwise OK.
    if (topLeft)
        *topLeft = UPoint(r.left, r.top);
}

UControl* UModalDialog::makePushButton(const URect& at, const char* title, int32_t tag)
{
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    UView* view = scheme->createControl(0, at, 0, nullptr, tr(title));
    // The scheme may return null or a view that is not a control. Such a view is released and a
    // plain UControl takes its place, so callers never get null.
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, tr(title), nullptr);
    }
    control->setSizeMode(kAttachRightBottom);
    // The owner brings a press to update, and the tag tells the buttons apart there.
    control->setOwner(this, tag);
    return control;
}

void UModalDialog::addHelpButton(const char* topic)
{
    // Kept even when no button gets made, so getHelpTopic answers either way; a null topic becomes
    // an empty one.
    helpTopic_ = topic ? topic : "";
    if (!UWindow::hasOnlineHelp())
        return;
    UScheme* scheme = getScheme();
    UScheme standard;
    if (!scheme)
        scheme = &standard;
    const int32_t m0 = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    // A push button as wide as OK and Cancel, titled with its translated "Help".
    const URect at(m0, getHeight() - m0 - m1, m0 + m2, getHeight() - m0);
    UView* view = scheme->createControl(1, at, 0, nullptr, helpTopic_.text());
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, "?", nullptr);
    }
    control->setSizeMode(kAttachLeftBottom);
    control->setOwner(this, kHelpTag);
    addChild(control);
}

// --- UPanel -------------------------------------------------------------------------------

namespace {
constexpr int32_t kPanelBrush = SchemeElement::kPanelBack; // 15
const char* const kPanelName = "Panel";
} // namespace

UPanel::UPanel(const URect& frame, uint32_t style, const char* title)
    : UWindow(frame, style | kStyleAdded, title && *title ? title : kPanelName)
{
    // The state is worked out inwards from the desktop. For (0, 0, 1000, 800) and a title bar of
    // 20, the inset gives (2, 2, 998, 798) and the adjustments (2, 22, 997, 797).
    URect standard = UDesktop::getDesktopRect();
    standard.inset(kStandardInset, kStandardInset);
    standard.top += getTitleBarHeight();
    standard.right -= 1;
    standard.bottom -= 1;
    setStandardState(standard);
    // The name is used rather than the title parameter, so that the fallback "Panel" reaches the
    // server window as well.
    setWindowRef(newServerWindow(ui::WindowClass::floating, getStyle(), frame, getName().text(), false));
    if (UController* controller = UController::getController())
        controller->addPanel(this);
    updateFrame();
    updateBounds();
    if (!(getStyle() & kStyleNoSchemeBackground))
        setWindowBackground(this, kPanelBrush);
}

UPanel::~UPanel()
{
    onDetached(nullptr);
    disposeServerWindow(*this);
}

UScheme* UPanel::getScheme() const
{
    // Panels follow the current scheme, whereas the dialogs ask for the default one. The UView
    // call is qualified to avoid calling this method again.
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme : UView::getScheme();
}

void UPanel::onWindowActivated()
{
    UController* controller = UController::getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (!desktop || desktop->getFrontPanel() == this)
        return;
    if (UView* plane = getParent())
        plane->bringChildToFront(this);
    controller->focusWindow(this);
}

// --- UFullScreenWindow --------------------------------------------------------------------

namespace {
const char* const kFullScreenName = "FullScreen";
} // namespace

UFullScreenWindow::UFullScreenWindow(int16_t style) : UWindow(UDesktop::getDesktopRect(), 0u, kFullScreenName)
{
    // Widening through int32_t lets the sign fill the upper half: 0x8000 becomes 0xFFFF8000.
    setStyle(uint32_t(int32_t(style)));
    if (ui::WindowServer::hasInstance()) {
        ui::WindowServer& server = ui::WindowServer::instance();
        const URect& frame = getFrame();
        // Frameless, and in the panels' layer so that it can lie behind the last of them.
        ui::Window* native = server.newWindow(ui::WindowClass::floating, ui::kWindowPlain,
                                              raster::rect(frame.left, frame.top, frame.right, frame.bottom),
                                              getName().text());
        UController* controller = UController::getController();
        UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
        UWindow* lastPanel = desktop ? desktop->getLastPanel() : nullptr;
        auto* behind = lastPanel ? static_cast<ui::Window*>(lastPanel->getWindowRef()) : nullptr;
        // Going behind the last panel keeps all panels visible above this window. With no panel,
        // or one whose server window is not the server's own, it goes to the front.
        if (behind && server.owns(behind))
            server.sendBehind(native, behind);
        else
            server.bringToFront(native);
        setWindowRef(native);
    }
    if (UController* controller = UController::getController())
        controller->addFullScreenWindow(this);
    updateBounds();
}

UFullScreenWindow::~UFullScreenWindow()
{
    onDetached(nullptr);
    disposeServerWindow(*this);
    setWindowRef(nullptr);
}

void registerDialogClasses()
{
    // The factories use the default constructors, so an instance made through its class record
    // gets no server window and is not announced to the controller.
    registerClass<UPanel>(UWindow::classRecord(), &createDefaultInstance<UPanel>);
    registerClass<UFullScreenWindow>(UWindow::classRecord(), &createDefaultInstance<UFullScreenWindow>);
    registerClass<UDialog>(UWindow::classRecord(), &createDefaultInstance<UDialog>);
    registerClass<UModalDialog>(UWindow::classRecord(), &createDefaultInstance<UModalDialog>);
}

} // namespace lumetra
