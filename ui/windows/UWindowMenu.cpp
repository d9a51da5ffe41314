// The menu bar's "Window" menu: its command entries, the window entries that windows add
// and remove as they open, close and change their name, and the commands the bar answers.
#include <algorithm>
#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString kWindowTitle{"Window"};
UTranslatedString kCloseTitle{"Close"};
UTranslatedString kCloseAllTitle{"Close All"};
UTranslatedString kMinimizeAllTitle{"Minimize All"};
UTranslatedString kRestoreAllTitle{"Restore All"};
UTranslatedString kWindowsTitle{"Windows..."};

UWindowMenuHooks& hooks()
{
    static UWindowMenuHooks h;
    return h;
}

bool flatWindowMenu()
{
    UController* c = UController::getController();
    return c && c->getMode() == UController::kWindowMenuBars;
}

UWindow* windowOf(const UMenuItem* item)
{
    // The menu's command entries target the bar, not a window, so the tag is tested first; entries
    // with any other tag give null without a cast.
    return item && item->getTag() == UMenuBar::kWindowEntry ? dynamic_cast<UWindow*>(item->getTarget()) : nullptr;
}

// The window or one attached to it, directly or further down.
bool isOrDescendsFrom(const UWindow* window, const UWindow* ancestor)
{
    for (const UWindow* w = window; w; w = w->getParentWindow())
        if (w == ancestor)
            return true;
    return false;
}

// Two spaces per parent window above it, then the name (mode 1: the plain name).
std::string entryTitle(const UWindow* window)
{
    std::string title;
    if (!flatWindowMenu())
        for (const UWindow* p = window->getParentWindow(); p; p = p->getParentWindow())
            title += "  ";
    return title + window->getName().text();
}

} // namespace

UMenuItem* UWindowMenu::findWindowItem(const UWindow* window) const
{
    // windowOf gives null for command entries, so the extra test of window keeps a null argument
    // from matching the first of them.
    for (int32_t i = 0; i < countItems(); ++i)
        if (windowOf(getItem(i)) == window && window)
            return getItem(i);
    return nullptr;
}

int32_t UWindowMenu::countWindowItems() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < countItems(); ++i)
        n += windowOf(getItem(i)) != nullptr;
    return n;
}

void UMenuBar::setWindowMenuHooks(const UWindowMenuHooks& h) { hooks() = h; }

const UWindowMenuHooks& UMenuBar::getWindowMenuHooks() { return hooks(); }

bool UMenuBar::buildWindowMenu(bool withLayouts)
{
    if (windowMenu_)
        return false;
    auto* menu = new UWindowMenu(kWindowTitle.getText());
    menu->addItem(kCloseTitle.getText(), kClose, UKeyCode(), this);
    menu->addItem(kCloseAllTitle.getText(), kCloseAll, UKeyCode(), this);
    menu->addItem(kMinimizeAllTitle.getText(), kMinimizeAll, UKeyCode(), this);
    menu->addItem(kRestoreAllTitle.getText(), kRestoreAll, UKeyCode(), this);
    const UWindowMenuHooks& h = hooks();
    if (withLayouts && h.createLayoutMenu) {
        // Static, so the commands are registered once for the whole program, while each bar built
        // with layouts asks for a submenu of its own. The flag is set only after the hook ran; if
        // the hook is missing, the next bar looks for it again.
        static bool registered = false;
        if (!registered && h.registerLayoutCommands) {
            h.registerLayoutCommands();
            registered = true;
        }
        if (UMenu* layouts = h.createLayoutMenu()) {
            menu->addSeparator();
            menu->appendSubMenu(layouts->getTitle().c_str(), layouts);
        }
    }
    menu->addItem(kWindowsTitle.getText(), kWindowsBrowser, UKeyCode(), this);
    menu->addSeparator();
    // Taken after the last separator and before any window entry exists, so it is the index where
    // window entries begin; addWindowItem starts its search there. Adding a fixed entry after this
    // point would make it wrong.
    menu->fixedCount_ = menu->countItems();
    windowMenu_ = menu;
    addMenu(menu);
    return true;
}

std::vector<UWindow*> UMenuBar::listedWindows() const
{
    // Collected into a separate list because closing a window removes its entry, which would shift
    // the indexes under a direct loop over the menu. Windows waiting in overflow_ are not
    // included.
    std::vector<UWindow*> windows;
    if (windowMenu_)
        for (int32_t i = 0; i < windowMenu_->countItems(); ++i)
            if (UWindow* w = windowOf(windowMenu_->getItem(i)))
                windows.push_back(w);
    return windows;
}

void UMenuBar::addWindowItem(UWindow* window)
{
    // A window is either listed in the menu or waiting in overflow_, and the test below looks in
    // both places so that none is added twice. The overflow list continues the menu's order.
    UWindowMenu* menu = windowMenu_;
    if (!menu || !window || menu->findWindowItem(window) ||
        std::find(menu->overflow_.begin(), menu->overflow_.end(), window) != menu->overflow_.end())
        return;
    if (!menu->isEnabled())
        menu->setEnabled(true);
    const bool overflow = menu->countWindowItems() >= UWindowMenu::kMaxWindowEntries;
    const std::string title = entryTitle(window);
    auto entry = [&] { return new UMenuItem(title.c_str(), kWindowEntry, UKeyCode(), window); };
    const UWindow* parent = flatWindowMenu() ? nullptr : window->getParentWindow();
    // Starts as the end of the menu, and stays there for a window without a parent or when neither
    // the parent nor a window below it has an entry.
    int32_t position = menu->countItems();
    if (parent) {
        // After the last entry of the parent or of a window attached below it.
        for (int32_t i = menu->fixedCount_; i < menu->countItems(); ++i)
            if (UWindow* w = windowOf(menu->getItem(i)); w && isOrDescendsFrom(w, parent))
                position = i + 1;
    }
    if (position >= menu->countItems()) {
        if (overflow)
            menu->overflow_.push_back(window);
        else
            menu->addItem(entry());
        return;
    }
    if (!overflow) {
        menu->insertItem(entry(), position + 1);
        return;
    }
    // The place counted from the first window entry: with fixedCount_ 6 and position 9, k is 3,
    // the fourth window place. At or past the limit, the place lies in the overflow list.
    const int32_t k = position - menu->fixedCount_;
    if (k >= UWindowMenu::kMaxWindowEntries) {
        menu->overflow_.insert(menu->overflow_.begin() + std::min<size_t>(size_t(k), menu->overflow_.size()), window);
        return;
    }
    // The last window entry makes room and waits at the front of the overflow list.
    for (int32_t i = menu->countItems(); i-- > 0;)
        if (UWindow* last = windowOf(menu->getItem(i))) {
            menu->overflow_.insert(menu->overflow_.begin(), last);
            // removeItem is called directly because removeWindowItem would refill the free place
            // from the front of overflow_, with the very window just put there.
            menu->removeItem(menu->getItem(i));
            break;
        }
    menu->insertItem(entry(), position + 1);
}

void UMenuBar::removeWindowItem(UWindow* window)
{
    UWindowMenu* menu = windowMenu_;
    if (!menu || !window)
        return;
    auto waiting = std::find(menu->overflow_.begin(), menu->overflow_.end(), window);
    if (waiting != menu->overflow_.end()) {
        menu->overflow_.erase(waiting);
        return;
    }
    if (!menu->removeItem(menu->findWindowItem(window)))
        return;
    if (!menu->overflow_.empty()) {
        UWindow* next = menu->overflow_.front();
        // The window must leave the list before addWindowItem runs, which ignores one it still
        // finds in overflow_. It is not simply appended to the menu: it is placed beside its
        // parent again.
        menu->overflow_.erase(menu->overflow_.begin());
        addWindowItem(next);
    }
}

void UMenuBar::updateWindowItem(UWindow* window)
{
    // Only the text changes, not the place. A waiting window has no entry to change; its title is
    // built from the current name when it moves into the menu.
    if (UMenuItem* item = windowMenu_ ? windowMenu_->findWindowItem(window) : nullptr)
        item->setTitle(entryTitle(window).c_str());
}

bool UMenuBar::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kMenuCommandMessage) || !windowMenu_)
        return false;
    const UWindowMenuHooks& h = hooks();
    // The windows browser window stays where it is while the others are arranged.
    std::vector<UWindow*> except;
    if (h.findWindowsBrowserWindow)
        if (UWindow* browser = h.findWindowsBrowserWindow())
            except.push_back(browser);
    UDesktop* desktop = UDesktop::getDesktop();
    UController* controller = UController::getController();
    // From here on the result is true, even for an unknown tag or an absent desktop: the message
    // counts as handled.
    switch (message->getInt("Tag")) {
    case kTileHorizontally:
    case kTileVertically:
        if (desktop)
            desktop->tileWindows(message->getInt("Tag") == kTileHorizontally ? kTileHorizontal : kTileVertical, nullptr);
        break;
    case kCascade:
        if (desktop)
            desktop->cascadeWindows(nullptr, &except);
        break;
    case kWindowsBrowser:
        if (!flatWindowMenu()) {
            if (h.runWindowsBrowserDialog)
                h.runWindowsBrowserDialog();
        } else if (h.showWindowsBrowserWindow) {
            h.showWindowsBrowserWindow();
        }
        break;
    case kClose:
        if (UWindow* active = controller ? controller->getActiveWindow() : nullptr)
            active->requestClose();
        break;
    case kCloseAll:
        // In menu order; a window that closes takes its entry with it, one that refuses
        // stays. Each is asked only while it is still listed.
        for (UWindow* window : listedWindows())
            if (windowMenu_->findWindowItem(window))
                window->requestClose();
        break;
    case kRestoreAll:
    case kMinimizeAll: {
        const bool collapse = message->getInt("Tag") == kMinimizeAll;
        UDesktop* desktop = UDesktop::getDesktop();
        if (collapse && desktop) {
            // Recorded before anything collapses, and replaced by each further Minimize All.
            const std::vector<UWindow*> order = desktop->getWindows(UDesktop::kDocumentPlane);
            orderBeforeMinimizing_.assign(order.begin(), order.end());
        }
        std::vector<UWindow*> windows = listedWindows();
        // Waiting windows have no entry, yet must collapse and reappear with the others.
        windows.insert(windows.end(), windowMenu_->overflow_.begin(), windowMenu_->overflow_.end());
        for (UWindow* window : windows)
            window->collapse(collapse);
        // With A, B, C recorded front to back, the loop selects C, B, then A, so A ends in front.
        // The recorded pointers are only compared with the desktop's present windows, never
        // followed, so a window closed in the meantime is passed over.
        if (!collapse && desktop && controller) {
            // Back to front, so that the one in front before ends in front on the desktop
            // as on the screen.
            for (auto at = orderBeforeMinimizing_.rbegin(); at != orderBeforeMinimizing_.rend(); ++at)
                for (UWindow* window : desktop->getWindows(UDesktop::kDocumentPlane))
                    if (window == *at && window->isShown())
                        controller->selectWindow(window);
            orderBeforeMinimizing_.clear();
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace lumetra
