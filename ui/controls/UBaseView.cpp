/*
 * Moves a panel between windows and keeps its settings across the moves. openWindow() takes the
 * panel out of its old window, builds one of the wanted kind and hands it the name, owner, limits
 * and help key kept in the fields; the setters write the field and also the current window, if the
 * panel has it to itself. Pane changes are not made here but posted as "ChangeTemplate" messages.
 * Messages are offered to the controller unless it also owns the window. Three function pointers,
 * null until installed, connect the panel to the skin code.
 */
#include "ui/controls/UBaseView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

UTranslatedString kAlwaysOnTop{"Always on Top"};
constexpr const char* kStateKey = "State";

// Returned by reference, so the static setter below and the callers share one slot; callers test
// it for null first.
UBaseView::DropHook& dropHook()
{
    static UBaseView::DropHook hook = nullptr;
    return hook;
}

UBaseView::PaneMenuHook& paneMenuHook()
{
    static UBaseView::PaneMenuHook hook = nullptr;
    return hook;
}

UBaseView::WizardHook& wizardHook()
{
    static UBaseView::WizardHook hook = nullptr;
    return hook;
}

// Null for 0, 4 and unknown numbers; openWindow() then leaves the panel without a window.
UWindow* newWindowOfKind(int32_t kind, const URect& frame, uint32_t style, const char* name)
{
    switch (kind) {
    case UBaseView::kDocumentWindow:
        return new UDocWindow(frame, style, name);
    case UBaseView::kFloatingPanel:
        return new UPanel(frame, style, name);
    case UBaseView::kPopupWindow:
        return new UPopupWindow(frame, style, name);
    case UBaseView::kDialogWindow:
        return new UDialog(frame, style, name);
    default:
        return nullptr;
    }
}

} // namespace

UBaseView::UBaseView(const URect& frame, uint32_t windowStyle, const char* name)
    : UView(frame, name), windowStyle_(windowStyle), sizeLimits_(80, 20, 10000, 10000)
{
}

UBaseView::~UBaseView()
{
    // Runs while the derived parts are already destroyed, so the hook can treat the pointer as a
    // plain UBaseView at most.
    if ((kindWord_ & kRegistered) && dropHook())
        dropHook()(this);
    // Frees the list alone; the elements it points to stay alive.
    delete alternatives_;
}

void UBaseView::setPaneMenuHook(PaneMenuHook hook) { paneMenuHook() = hook; }
void UBaseView::setWizardHook(WizardHook hook) { wizardHook() = hook; }
void UBaseView::setDropHook(DropHook hook) { dropHook() = hook; }

// --- The own window ----------------------------------------------------------------------------

UWindow* UBaseView::getOwnWindow() const
{
    // A panel that shares its window with a sibling gets null, so moving, hiding or renaming it
    // leaves the shared window as it is.
    UView* parent = getParent();
    if (!parent || !parent->isA("UWindow") || parent->getChildCount() != 1)
        return nullptr;
    return static_cast<UWindow*>(parent);
}

// Runs in two stages: a nested call with kNoWindow detaches the panel and resets the kind, then
// the new window is built around the bare panel. The result is true on every path, so it does not
// tell whether a window was made.
bool UBaseView::openWindow(int32_t kind, bool constrain)
{
    if (kind == kStoredKind) {
        restorable_ = 1;
        int32_t stored = kDocumentWindow;
        // With 2 stored the panel opens as a floating panel; with nothing stored, as a document
        // window. The key is per class, so panels of one class share it.
        kind = FDefaultPool::lookupInt(getClassName(), kStateKey, stored) ? stored : kDocumentWindow;
        // Without an earlier setPosition() there is no chosen place to respect, so the window is
        // fitted to the screen.
        if (!positionSet_)
            constrain = true;
    }
    if (kind == kNoWindow) {
        UView* parent = getParent();
        if (parent && parent->isA("UWindow")) {
            auto* window = static_cast<UWindow*>(parent);
            // The frame keeps the panel's size but takes the window's position, so the place
            // outlives the window. A 300 by 200 panel in a window at (50, 40) ends with the frame
            // (50, 40, 350, 240).
            URect frame = getFrame();
            frame.moveTo(window->getPosition());
            // The panel leaves before the window closes, so it is no longer a child of the closing
            // window.
            window->removeChild(this);
            window->close();
            setFrame(frame, true);
        }
        setWindowKind(kNoWindow);
        return true;
    }
    // The parent window must be looked up now, since the nested call below may close the old
    // window.
    UWindow* oldWindow = getWindow();
    UWindow* oldParent = oldWindow ? oldWindow->getParentWindow() : nullptr;
    // The new window takes over the reference the old window held (or the creator's, for a
    // panel in no window); without a new window it stays with the caller.
    openWindow(kNoWindow, true);
    // Read after the detach, when the frame holds the old window's position; the new window starts
    // from it.
    const URect former = getFrame();
    UWindow* window = newWindowOfKind(kind, former, windowStyle_, getName().text());
    if (!window)
        return true;
    // Written once a window exists, so neither a detach nor an unknown kind overwrites the
    // remembered one.
    FDefaultPool::setInt(getClassName(), kStateKey, kind);
    window->setName(getName().text());
    if (controller_)
        if (auto* owner = dynamic_cast<UWindowOwner*>(controller_))
            window->setOwner(owner);
    window->setSettingsKey(getClassName());
    window->setSizeLimits(sizeLimits_);
    window->setStandardState(standardState_);
    if (!helpKey_.isEmpty())
        window->setHelpKey(helpKey_.text());
    // The panel fills the window's local area first and is then attached to all four edges, so it
    // follows later size changes.
    URect local;
    window->getLocalRect(local);
    setFrame(local, false);
    setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    window->addChild(this);
    if (constrain)
        window->constrainToScreen();
    else
        window->setPosition(UPoint(former.left, former.top));
    if (oldParent)
        oldParent->attachWindow(window);
    window->show();
    // Set again here because the nested detach reset the kind to 0.
    setWindowKind(kind);
    return true;
}

void UBaseView::closeWindow()
{
    if (UWindow* window = getWindow())
        window->close();
}

// The result is the view's own; the window merely follows, as in hide().
bool UBaseView::show()
{
    const bool shown = UView::show();
    if (UWindow* window = getOwnWindow())
        window->show();
    return shown;
}

bool UBaseView::hide()
{
    const bool hidden = UView::hide();
    if (UWindow* window = getOwnWindow())
        window->hide();
    return hidden;
}

void UBaseView::setName(const char* name)
{
    UView::setName(name);
    if (UWindow* window = getOwnWindow())
        window->setName(name);
}

void UBaseView::setHelpKey(const char* key)
{
    // Null becomes an empty key. The field is kept so that a window opened later receives it too.
    helpKey_ = key ? key : "";
    if (UWindow* window = getOwnWindow())
        window->setHelpKey(helpKey_.text());
}

void UBaseView::onAttached(UView* parent)
{
    // Uses getWindow(), not getOwnWindow(): a panel embedded deeper or beside others also sets the
    // key of the window around it.
    if (!helpKey_.isEmpty())
        if (UWindow* window = getWindow())
            window->setHelpKey(helpKey_.text());
    UView::onAttached(parent);
}

void UBaseView::bringToFront()
{
    if (UWindow* window = getOwnWindow())
        window->bringToFront();
}

void UBaseView::setPosition(const UPoint& where)
{
    // Remembered even without a window: a later open with the stored kind then does not force the
    // fit to the screen.
    positionSet_ = true;
    // In its own window the panel's frame stays put and the window moves; getPosition() makes the
    // same distinction.
    if (UWindow* window = getOwnWindow()) {
        window->setPosition(where);
        return;
    }
    URect frame = getFrame();
    frame.moveTo(where);
    setFrame(frame, false);
}

void UBaseView::getPosition(UPoint& out) const
{
    if (UWindow* window = getOwnWindow())
        window->getPosition(out);
    else
        out = UPoint(getFrame().left, getFrame().top);
}

void UBaseView::setContentSize(const UPoint& size)
{
    if (UWindow* window = getOwnWindow()) {
        window->setSize(size);
        return;
    }
    // Top left stays fixed: a panel at (10, 20) given the size (300, 200) gets the frame (10, 20,
    // 310, 220).
    const URect& f = getFrame();
    setFrame(URect(f.left, f.top, f.left + size.x, f.top + size.y), false);
}

void UBaseView::setSizeLimits(const URect& limits)
{
    sizeLimits_ = limits;
    if (UWindow* window = getOwnWindow())
        window->setSizeLimits(limits);
}

void UBaseView::setStandardState(const URect& rect)
{
    standardState_ = rect;
    if (UWindow* window = getOwnWindow())
        window->setStandardState(rect);
}

bool UBaseView::readWindowState(FByteStream& stream)
{
    UWindow* window = getWindow();
    return window && window->readState(stream);
}

// Has no effect without an own window, and is not kept for the next one.
void UBaseView::setWindowPlaced(bool placed)
{
    if (UWindow* window = getOwnWindow())
        window->setStateBits(UWindow::kStateRestored, placed);
}

bool UBaseView::saveAttributes(FAttributes& attributes)
{
    // The window alone has attributes to store; without one the call still succeeds and leaves
    // them untouched.
    if (UWindow* window = getWindow())
        window->saveAttributes(attributes);
    return true;
}

bool UBaseView::loadAttributes(FAttributes& attributes)
{
    if (UWindow* window = getWindow())
        window->loadAttributes(attributes);
    return true;
}

// --- Panes -------------------------------------------------------------------------------------

bool UBaseView::hasPanes() const { return alternatives_ && !alternatives_->empty() && currentTemplate_; }

void UBaseView::clearPanes()
{
    // hasPanes() needs both the template and a filled list, so it is false from here on.
    currentTemplate_ = nullptr;
    delete alternatives_;
    alternatives_ = nullptr;
}

void UBaseView::setAlternatives(Alternatives* list)
{
    // Passing the current list again must not delete it.
    if (list == alternatives_)
        return;
    delete alternatives_;
    alternatives_ = list;
}

bool UBaseView::showPaneMenu(const UPoint& where)
{
    if (!hasPanes() || !paneMenuHook())
        return false;
    return paneMenuHook()(this, where);
}

void UBaseView::activateNextPane()
{
    if (!hasPanes())
        return;
    const int32_t count = int32_t(alternatives_->size());
    // A current template missing from the list counts as the first pane. With three panes, 1 leads
    // to 2, 2 wraps to 0, and a missing one leads to 1.
    int32_t current = 0;
    for (int32_t i = 0; i < count; ++i)
        if ((*alternatives_)[size_t(i)] == currentTemplate_)
            current = i;
    selectPane(current + 1 < count ? current + 1 : 0);
}

namespace {

// True means the request was posted, not that the pane has changed; the rebuild is up to the
// receiver, which gets the message later.
bool postChangeTemplate(UBaseView* view, int32_t index, CmObject* receiver)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (!receiver || !messenger)
        return false;
    auto* message = new FMessage("ChangeTemplate");
    // The message holds the panel until it is handled, so a panel closed meanwhile is no
    // dangling pointer.
    message->setObject("BaseView", view, 2);
    message->setInt("Selection", index);
    messenger->post(receiver, message);
    return true;
}

} // namespace

// Neither checks the index nor reports a missing wizard, unlike selectAlternative(), which refuses
// index 3 in a list of three.
void UBaseView::selectPane(int32_t index) { postChangeTemplate(this, index, wizardHook() ? wizardHook()() : nullptr); }

bool UBaseView::selectAlternative(int32_t index, CmObject* receiver)
{
    if (!alternatives_ || index < 0 || index >= int32_t(alternatives_->size()))
        return false;
    return postChangeTemplate(this, index, receiver);
}

// --- Messages ----------------------------------------------------------------------------------

bool UBaseView::controllerIsWindowOwner() const
{
    UWindow* window = getWindow();
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    if (!owner || !controller_)
        return false;
    // The two match as the same object or as wrappers of the same object. The null test keeps two
    // owners without an object from counting as equal.
    return dynamic_cast<UWindowOwner*>(controller_) == owner ||
           (controller_->getObject() && controller_->getObject() == owner->getOwnerObject());
}

// Returns 0 when nobody took the message. An owner is skipped because the window already offers it
// the message, which would otherwise arrive twice. If the controller has a target object, that
// object's answer is final and the controller's own handler is not asked.
int32_t UBaseView::passToController(FMessage* message, bool contextMenu)
{
    if (!controller_ || controllerIsWindowOwner())
        return 0;
    if (CmObject* target = controller_->getObject()) {
        // An edit unit's controller builds its context menu through its editor.
        if (contextMenu && target->isA("GEditUnitController"))
            return 0;
        return offerMessage(target, message);
    }
    return controller_->handleMessage(message) ? 1 : 0;
}

bool UBaseView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        int32_t answer = 0;
        UView* parent = getParent();
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        // restorable_ is set by opening with the stored kind, so a panel opened with a fixed kind
        // gets no such item. The panel is the item's target, which brings the command back to this
        // method.
        if (restorable_ > 0 && parent && parent->isA("UWindow") && menu) {
            if (UMenuItem* item = menu->appendItem(kAlwaysOnTop.getText(), kAlwaysOnTopTag, this))
                item->setChecked(getWindowKind() == kFloatingPanel);
            answer = 2;
        }
        // A zero from the controller keeps the 2 set above, so the added item still counts as an
        // answer.
        if (const int32_t passed = passToController(message, true))
            answer = passed;
        setMessageAnswer(message, answer);
        return answer != 0;
    }
    if (message->isID(UController::kMenuCommandMessage)) {
        // The controller comes first, even for the panel's own tag; a nonzero answer ends the
        // handling here.
        if (const int32_t passed = passToController(message, false)) {
            setMessageAnswer(message, passed);
            return true;
        }
        if (message->getInt("Tag") != kAlwaysOnTopTag)
            return false;
        // Switches 1 to 2 and 2 to 1, without the screen fit so the window keeps its place. In any
        // other kind the command is consumed without effect.
        if (getWindowKind() == kDocumentWindow)
            openWindow(kFloatingPanel, false);
        else if (getWindowKind() == kFloatingPanel)
            openWindow(kDocumentWindow, false);
        return true;
    }
    // Must stand before the general enable case below, which would pass this tag to the
    // controller.
    if (message->isID(UController::kMenuEnableMessage) && message->getInt("Tag") == kAlwaysOnTopTag)
        return true;
    if (message->is("SetActivePane")) {
        // Panels sharing a window have one help key between them, so the newly active one puts its
        // own in; an empty key leaves the previous one.
        if (UWindow* window = getWindow(); window && !helpKey_.isEmpty())
            window->setHelpKey(helpKey_.text());
        return true;
    }
    if (message->isID(UController::kMenuEnableMessage)) {
        // The controller's own answer reaches the menu: only 1 enables the entry.
        const int32_t passed = passToController(message, false);
        setMessageAnswer(message, passed);
        return passed != 0;
    }
    return false;
}

// The controller is the window's owner and hears the window's messages first.
int32_t UBaseView::handleContentMessage(FMessage*) { return 0; }

} // namespace lumetra
