/*
 * Shows the desktop's windows as a tree and lets the user activate, minimize, restore or close
 * them, from either a modeless window or a modal dialog. Both frames hold the same panel, which
 * owns an informer that feeds the tree and rebuilds it when the desktop reports a change. A
 * button's value calls the panel's update; OK and tag -1 go on to the enclosing window, which
 * closes itself, while other tags run a command on the collected windows. The modeless window
 * stores its place in the settings when destroyed and reads it back when next built. Registration
 * must run before the window menu can reach either frame through its hooks.
 */
#include "framework/treeviewers/GWindowsBrowser.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

#include <algorithm>

namespace lumetra {

namespace {

// Set by the window's constructor and cleared by its destructor. It holds no reference, so it must
// not outlive the window it points at.
GWindowsBrowserWindow* gOpenBrowser = nullptr;

// Without an application object the answer is 0, the same as run mode 0, so the panel then shows
// its Activate button too.
int32_t runMode()
{
    UApplication* application = UApplication::getApplication();
    return application ? application->getRunMode() : 0;
}

// Puts a process-wide switch back to what it was when the command began.
struct SwitchScope {
    // The old state is read in the initializer list, before the body applies the new one; reading
    // it later would save the value just set.
    SwitchScope(bool (*get)(), void (*set)(bool), bool on) : set_(set), was_(get())
    {
        set_(on);
    }
    ~SwitchScope() { set_(was_); }
    // A copy would put the switch back a second time, perhaps in the middle of another command.
    SwitchScope(const SwitchScope&) = delete;
    SwitchScope& operator=(const SwitchScope&) = delete;
    void (*set_)(bool);
    bool was_;
};

// The value starts as the fallback, so a lookup that leaves it untouched yields the fallback.
int32_t setting(const char* name, int32_t fallback)
{
    int32_t value = fallback;
    FDefaultPool::lookupInt(kWindowsBrowserSection, name, value);
    return value;
}

} // namespace

// --- GWindowsInformer ---------------------------------------------------------------------

GWindowsInformer::GWindowsInformer() : GTreeInformer(new GTree(nullptr, UDesktop::getDesktop(), 0), 3)
{
    getTree()->release(); // the informer keeps it
    getTree()->setAllExpanded(true);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->addDependent(this);
}

// Undoes the constructor's registration, so the desktop does not go on notifying a dead informer.
// The desktop is looked up afresh because it may be gone by now.
GWindowsInformer::~GWindowsInformer()
{
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->removeDependent(this);
}

// On false the title is left as the caller passed it.
bool GWindowsInformer::getTitle(CmObject* object, CmStr& title)
{
    if (!object || !object->isA("UWindow"))
        return false;
    title = static_cast<UWindow*>(object)->getName().text();
    return true;
}

int32_t GWindowsInformer::getIcon(CmObject*, bool, CmObject*& icon)
{
    icon = nullptr;
    return -1;
}

// True for a window with nothing attached as well; getChildren then simply adds nothing.
bool GWindowsInformer::hasChildren(CmObject* object) { return object && object->isA("UWindow"); }

// An object that is not a window gives an empty list and still counts as success.
bool GWindowsInformer::getChildren(CmObject* object, CmContainer& list, int32_t&)
{
    if (object && object->isA("UWindow"))
        for (UWindow* window : static_cast<UWindow*>(object)->getAttachedWindows())
            list.add(window);
    return true;
}

// Bit 1 must be set and bit 2 clear: a clickKind of 1 or 5 is taken, while 0, 2 and 3 are refused.
bool GWindowsInformer::onCellClick(GTreeEntry* entry, const URect&, int32_t, UView*, int32_t clickKind)
{
    if ((clickKind & 1) == 0 || (clickKind & 2) != 0 || !entry)
        return false;
    CmObject* object = entry->getDataObject();
    if (!object || !object->isA("UWindow"))
        return false;
    static_cast<UWindow*>(object)->bringToFront();
    // Raising another window comes first, then focus goes to the first view on this tree, so the
    // browser keeps it after the click.
    if (UController* controller = UController::getController(); controller && countViews() > 0)
        controller->setFocusView(getView(0));
    return true;
}

// A notice from the desktop, whatever its hint, rebuilds the whole tree; other senders get the
// inherited handling. The order matters: clear the selections, drop the entries, fetch them again,
// then resize the views.
void GWindowsInformer::update(CmObject* sender, int32_t hint)
{
    if (!sender || sender != UDesktop::getDesktop()) {
        GTreeInformer::update(sender, hint);
        return;
    }
    for (int32_t i = 0; i < countViews(); ++i)
        if (UView* view = getView(i); view && view->isA("GTreeViewerBase")) {
            // Selections must be emptied while the entries still exist, otherwise they would refer
            // to entries that dropRootChildren has removed.
            auto* viewer = static_cast<GTreeViewerBase*>(view);
            viewer->getSelection()->removeAll();
            viewer->selectEntry(nullptr, false, false);
        }
    GTree* tree = getTree();
    tree->dropRootChildren();
    // The walk of setAllExpanded steps past a root without children: fetch them first.
    tree->setExpanded(tree->getRoot(), true);
    tree->setAllExpanded(true);
    for (int32_t i = 0; i < countViews(); ++i)
        if (UView* view = getView(i); view && view->isA("GTreeViewerBase")) {
            // Runs after the tree is complete, so the size reflects the new entries.
            static_cast<GTreeViewerBase*>(view)->sizeToContent();
            view->redraw();
        }
}

// --- GWindowsBrowserView ------------------------------------------------------------------

void GWindowsBrowserView::measures(const UView* view, int32_t& m, int32_t& bh, int32_t& bw)
{
    UScheme& scheme = view ? controlScheme(*view) : currentControlScheme();
    m = scheme.getMetric(0);
    bh = scheme.getMetric(1);
    // The fraction is cut off: a metric of 75 gives 112.
    bw = int32_t(1.5 * scheme.getMetric(2));
}

// Lays out the tree on the left and a column of buttons on the right. With w 350, m 10 and bw 100,
// the column starts at x = 240 and the tree ends at 230, leaving a gap of m. At the end x + bw + m
// works out to w again, so the final setFrame can make the panel taller but not wider.
GWindowsBrowserView::GWindowsBrowserView(const URect& frame) : UView(frame, nullptr)
{
    int32_t m = 0;
    int32_t bh = 0;
    int32_t bw = 0;
    measures(this, m, bh, bw);
    const int32_t w = frame.getWidth();
    const int32_t h = frame.getHeight();
    // The reference from this creation belongs to the panel and is given back in its destructor.
    informer_ = new GWindowsInformer;
    treeView_ = new GTreeView(URect(m, m, w - m - (m + bw), h - m), informer_, 314, 19, 16);
    treeView_->setSizeMode(0xF00);
    addChild(treeView_);
    const int32_t x = w - m - bw;
    int32_t y = m;
    // Builds one button at the current y and moves y to its lower edge; callers add the gap. The
    // tag is set twice: on the value, where update reads it, and on the control, where findButton
    // looks for it.
    const auto button = [&](int32_t tag, const char* title, int32_t height) {
        auto* made = new UTextButton(URect(x, y, x + bw, y + height), 0, nullptr, title);
        made->getValue()->setOwner(this, tag);
        made->setTag(tag);
        made->setSizeMode(0x700);
        addChild(made);
        y += height;
    };
    button(kOkTag, "OK", bh);
    y += 2 * m;
    // getMode compares the chosen number directly with the kMode constants, so the order here must
    // stay in step with them. The null ends the list.
    static const char* const kModes[] = {"Selected", "Cascaded", "All", nullptr};
    mode_ = new UStringListValue(kModes);
    auto* toggle = new UOptionToggle(URect(x, y, x + bw, y + bh - m / 2), 1, mode_, "Mode", 3 * bw / 4);
    mode_->release(); // the control holds it
    toggle->setSizeMode(0x700);
    addChild(toggle);
    y += bh - m / 2 + m;
    if (runMode() == 0) {
        button(kActivateTag, "Activate", bh);
        y += m;
    }
    button(kMinimizeTag, "Minimize", bh);
    y += m;
    button(kRestoreTag, "Restore", bh);
    y += m;
    button(kCloseTag, "Close Windows", bh);
    if (UOnlineHelp::get()) {
        // Placed from the bottom edge h, not from the running y, so it takes no part in the
        // column's height.
        auto* help = new UHelpButton(URect(x, h - m - bh, x + bw, h - m), UModalDialog::kHelpTag, nullptr, "window/windows");
        help->setSizeMode(0x700);
        addChild(help);
    }
    // Sized around the children with a margin of m.
    setFrame(URect(frame.left, frame.top, frame.left + std::max(w, x + bw + m), frame.top + std::max(h, y + m)), false);
}

GWindowsBrowserView::~GWindowsBrowserView()
{
    if (informer_)
        informer_->release();
}

// Without a mode value the narrowest choice, the selection, applies.
int32_t GWindowsBrowserView::getMode() const { return mode_ ? mode_->getValue() : kModeSelected; }

void GWindowsBrowserView::setMode(int32_t mode)
{
    if (mode_)
        mode_->setValue(mode);
}

// Gives null when no text button has the tag, as for kActivateTag when the panel was built in a
// run mode other than 0.
UView* GWindowsBrowserView::findButton(int32_t tag) const
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (child->isA("UTextButton") && static_cast<UControl*>(child)->getTag() == tag)
            return child;
    return nullptr;
}

// Appends to the list without clearing it and without retaining the windows, so a caller that may
// cause windows to close must hold them itself.
void GWindowsBrowserView::collectWindows(std::vector<UWindow*>& out, bool all)
{
    GTree* tree = informer_ ? informer_->getTree() : nullptr;
    if (!tree)
        return;
    if (all) {
        GTreeIterator it(tree, GTreeIterator::kAll);
        // The walk covers nested windows too. The root is skipped because it stands for the
        // desktop, which is no target for a command.
        while (GTreeEntry* entry = it.next())
            if (entry != tree->getRoot() && entry->getDataObject() && entry->getDataObject()->isA("UWindow"))
                out.push_back(static_cast<UWindow*>(entry->getDataObject()));
        return;
    }
    // The desktop can be selected like other entries, so it is filtered out here as well.
    CmLinkedList selected;
    informer_->getSelection(selected, true, nullptr);
    CmIterator* it = selected.newIterator();
    while (CmObject* object = it->next())
        if (object->isA("UWindow") && object != UDesktop::getDesktop())
            out.push_back(static_cast<UWindow*>(object));
    delete it;
}

// Collects the target windows, retains them, acts and releases them. Cascaded mode collects the
// same list as Selected; the difference lies in the cascade switch, which is on for the length of
// the command. In All mode it stays off, since the tree walk already lists nested windows.
void GWindowsBrowserView::perform(int32_t tag)
{
    const int32_t mode = getMode();
    SwitchScope cascade(&UWindow::isCascadeCollapse, &UWindow::setCascadeCollapse, mode == kModeCascaded);
    std::vector<UWindow*> windows;
    // Closing or restoring one window may close or release others: each is held meanwhile.
    const auto held = [](std::vector<UWindow*>& list) {
        for (UWindow* window : list)
            window->retain();
    };
    const auto letGo = [](std::vector<UWindow*>& list) {
        for (UWindow* window : list)
            window->release();
    };
    switch (tag) {
    case kActivateTag: {
        collectWindows(windows, mode == kModeAll);
        // The window to raise comes from the selection even in All mode. With nothing selected
        // there, the windows are still restored but none is raised.
        std::vector<UWindow*> first;
        collectWindows(first, false);
        held(windows);
        if (!first.empty())
            first.front()->bringToFront();
        for (UWindow* window : windows)
            window->collapse(false);
        letGo(windows);
        break;
    }
    case kMinimizeTag:
    case kRestoreTag:
        collectWindows(windows, mode == kModeAll);
        held(windows);
        for (UWindow* window : windows)
            window->collapse(tag == kMinimizeTag);
        letGo(windows);
        break;
    case kCloseTag: {
        // Lets windows close while a modal dialog runs, as is the case when the panel sits in the
        // dialog. Both switches return to their earlier state when this case returns.
        SwitchScope closing(&UWindow::canCloseDuringModal, &UWindow::setCloseDuringModal, true);
        // All mode takes the desktop's directly attached windows, not the whole tree, so nested
        // windows are not asked separately.
        if (mode == kModeAll) {
            if (UDesktop* desktop = UDesktop::getDesktop())
                windows = desktop->getAttachedWindows(); // a copy: closing changes the list
        } else {
            collectWindows(windows, false);
        }
        held(windows);
        // The browser's own window can be in this list, so nothing after the loop may touch
        // members of the panel.
        for (UWindow* window : windows)
            window->requestClose();
        letGo(windows);
        return;
    }
    default:
        return;
    }
    // Runs before the cascade scope ends, so events handled here still see the switch as this
    // command set it.
    if (UController* controller = UController::getController())
        controller->flushEvents();
}

// Reacts to a UValue with hint 1. OK and -1 are passed to the enclosing window, because closing
// differs between the modeless window and the dialog; without a window they are dropped.
void GWindowsBrowserView::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue") || hint != 1) {
        UView::update(sender, hint);
        return;
    }
    const int32_t tag = static_cast<UValue*>(sender)->getTag();
    if (tag == kOkTag || tag == -1) {
        if (UWindow* window = getWindow())
            window->update(sender, hint);
        return;
    }
    perform(tag);
}

// --- GWindowsBrowserWindow ----------------------------------------------------------------

GWindowsBrowserWindow::GWindowsBrowserWindow() : UDocWindow(URect(0, 0, 350, 350), kStyle, "Windows")
{
    gOpenBrowser = this;
    URect local;
    getLocalRect(local);
    panel_ = new GWindowsBrowserView(local);
    panel_->setSizeMode(0xF00);
    addChild(panel_);
    int32_t m = 0;
    int32_t bh = 0;
    int32_t bw = 0;
    GWindowsBrowserView::measures(this, m, bh, bw);
    const int32_t x = setting("XPos", -1);
    // An XPos of -1 means no place is stored, and the 350 by 350 frame from the constructor call
    // is kept; the other three settings are then not read.
    if (x != -1) {
        setPosition(UPoint(x, setting("YPos", 0)));
        setSize(UPoint(setting("Width", 350), setting("Height", 350)));
    }
    // A stored place from another screen set-up must not leave the window off screen.
    constrainToScreen();
    // Left and top carry the smallest size, right and bottom the largest. With m 10, bh 20 and bw
    // 100 the minimum is 200 by 190.
    setSizeLimits(URect(2 * bw, 6 * bh + 7 * m, 1000, 1000));
    show();
}

GWindowsBrowserWindow::~GWindowsBrowserWindow()
{
    // The test keeps an older window from clearing the pointer when a newer one has replaced it.
    if (gOpenBrowser == this)
        gOpenBrowser = nullptr;
    const URect frame = getFrame();
    FDefaultPool::setInt(kWindowsBrowserSection, "Width", frame.getWidth());
    FDefaultPool::setInt(kWindowsBrowserSection, "Height", frame.getHeight());
    FDefaultPool::setInt(kWindowsBrowserSection, "XPos", frame.left);
    FDefaultPool::setInt(kWindowsBrowserSection, "YPos", frame.top);
}

GWindowsBrowserWindow* GWindowsBrowserWindow::getOpen() { return gOpenBrowser; }

// Keeps to one browser window: an open one is raised instead of building another. The new window
// records itself in gOpenBrowser from its constructor.
void GWindowsBrowserWindow::showBrowser()
{
    if (gOpenBrowser) {
        gOpenBrowser->bringToFront();
        return;
    }
    new GWindowsBrowserWindow; // the desktop keeps it until it is closed
}

void GWindowsBrowserWindow::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UValue") && hint == 1) {
        const int32_t tag = static_cast<UValue*>(sender)->getTag();
        // The panel forwards its OK value under kOkTag, so this literal 1, like the one in the
        // dialog, must equal that constant for OK to close the window.
        if (tag == 1 || tag == -1) {
            requestClose();
            return;
        }
    }
    UDocWindow::update(sender, hint);
}

// --- GWindowsBrowserDialog ----------------------------------------------------------------

GWindowsBrowserDialog::GWindowsBrowserDialog() : UModalDialog(URect(0, 0, 450, 350), 0x2000, "Windows")
{
    URect local;
    getLocalRect(local);
    panel_ = new GWindowsBrowserView(local);
    addChild(panel_);
    // Read back after construction because the panel may have grown taller than the rectangle it
    // was given; the dialog then takes on that height.
    const URect around = panel_->getFrame();
    setSize(UPoint(around.right, around.bottom));
}

void GWindowsBrowserDialog::runBrowser()
{
    auto* dialog = new GWindowsBrowserDialog;
    dialog->runModal();
    // Gives up the creation reference, which keeps the dialog alive until runModal has returned.
    dialog->release();
}

void GWindowsBrowserDialog::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UValue") && hint == 1) {
        const int32_t tag = static_cast<UValue*>(sender)->getTag();
        if (tag == 1 || tag == -1) {
            // OK sends "Activate" to the first selected window, whereas -1 just closes. The
            // selection is read before requestClose, while the panel is still in place.
            if (tag == 1) {
                std::vector<UWindow*> selected;
                panel_->collectWindows(selected, false);
                if (!selected.empty())
                    if (FMessenger* messenger = FMessenger::getMessenger())
                        messenger->post(selected.front(), new FMessage("Activate"));
            }
            requestClose();
            return;
        }
    }
    UModalDialog::update(sender, hint);
}

// --- Registration -------------------------------------------------------------------------

bool windowsBrowserStartupHook()
{
    // Fills in settings that are absent and leaves stored ones alone, so a saved place survives
    // the next start. The -1 for XPos makes the first window open at its default place.
    const struct {
        const char* name;
        int32_t value;
    } defaults[] = {{"Width", 350}, {"Height", 350}, {"XPos", -1}, {"YPos", -1}};
    for (const auto& entry : defaults) {
        int32_t stored = 0;
        if (!FDefaultPool::lookupInt(kWindowsBrowserSection, entry.name, stored))
            FDefaultPool::setInt(kWindowsBrowserSection, entry.name, entry.value);
    }
    return true;
}

void registerWindowsBrowserClasses()
{
    registerClass<GWindowsInformer>(GTreeInformer::classRecord(), &createDefaultInstance<GWindowsInformer>);
    registerClass<GWindowsBrowserView>(UView::classRecord(), &createDefaultInstance<GWindowsBrowserView>);
    registerClass<GWindowsBrowserWindow>(UDocWindow::classRecord(), &createDefaultInstance<GWindowsBrowserWindow>);
    registerClass<GWindowsBrowserDialog>(UModalDialog::classRecord(), &createDefaultInstance<GWindowsBrowserDialog>);
    // Being static, it is constructed once even if registration runs again, and it lives until the
    // program ends.
    static FInitializer startup(&windowsBrowserStartupHook, kWindowsBrowserSection);
    // The present hooks are read, changed and written back, so entries not set here keep their
    // values.
    UWindowMenuHooks hooks = UMenuBar::getWindowMenuHooks();
    hooks.runWindowsBrowserDialog = &GWindowsBrowserDialog::runBrowser;
    hooks.showWindowsBrowserWindow = &GWindowsBrowserWindow::showBrowser;
    // Returns null while no browser window is open.
    hooks.findWindowsBrowserWindow = [] { return static_cast<UWindow*>(GWindowsBrowserWindow::getOpen()); };
    UMenuBar::setWindowMenuHooks(hooks);
}

} // namespace lumetra
