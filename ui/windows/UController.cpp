#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FLoopWake.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FException.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UColorSpace.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UResLoader.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenuPainter.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UController* current = nullptr;
// The in-quit switch: set while the desktop closes every window for a quit.
bool gInQuit = false;
// Set by a preview thread while the main thread flushes: an atomic.
std::atomic<bool> gFlushBlocked{false};
int32_t gUnknownAlerts = 0;
// Tool tips hide through this once they exist.
void (*gHideToolTip)() = nullptr;

UTranslatedString kUnknownException{"Unknown exception. You should save your work and relaunch the program."};


} // namespace

// The run-loop step without an application (views and tests that run a controller alone)
// goes through a host of its own, so both keep the one step order of FApplicationHost.
class UController::StepHost : public FApplicationHost {
public:
    explicit StepHost(UController& controller) : controller_(controller) {}
    void dispatchEvent() override { controller_.waitAndDispatch(); }
    void serveIdleTasks() override { controller_.updateQueuedMenuBars(); }

private:
    UController& controller_;
};

UController::UController(uint32_t mode) : mode_(mode), idleViews_(new CmLinkedList)
{
    current = this;
    lastUpdatePass_ = getMilliseconds();
    gInQuit = false;
    gUnknownAlerts = 0;
    desktop_ = new UDesktop;
    UDesktop::setDesktop(desktop_);
    stepHost_ = new StepHost(*this);
    // Views tested on their own run a controller without a window server: there is no
    // platform to start then.
    if (ui::WindowServer::hasInstance()) {
        // Work handed over by other threads ends the loop's wait.
        setLoopWakeHook([] {
            noteHandedOver();
            ui::WindowServer::wakeInstalled();
        });
        if (!startUp())
            quitRequested_ = true;
        colorSpace_ = new UColorSpace(ui::server().devices());
        installMenuPainter();
    }
}

UController::~UController()
{
    if (cursor_) {
        cursor_->release();
        cursor_ = nullptr;
    }
    if (startedUp_) {
        FTerminator::endProgram();
        // The cursors this controller's run cached go with it: the next controller's window
        // server and skin give their own.
        UCursor::releaseAll();
    }
    if (menuBar_) {
        UMenuBar* bar = menuBar_;
        menuBar_ = nullptr;
        bar->remove();
        bar->release();
    }
    menuBarsToUpdate_.clear();
    if (current == this)
        setLoopWakeHook(nullptr);
    shutDown();
    std::vector<UTimer*> timers;
    timers.swap(timers_);
    for (UTimer* timer : timers)
        timer->release();
    drainReleases();
    if (pendingFiles_)
        pendingFiles_->release();
    UDesktop::setDesktop(nullptr);
    delete desktop_;
    if (colorSpace_) {
        removeMenuPainter();
        delete colorSpace_;
        colorSpace_ = nullptr;
        UScheme::resetSchemes();
    }
    delete stepHost_;
    delete idleViews_;
    if (current == this)
        current = nullptr;
}

UController* UController::getController() { return current; }

const char* UController::getAppName() { return FApplicationHost::getApplicationName(); }

void UController::setAppName(const char* name) { FApplicationHost::setApplicationName(name); }

bool UController::isQuitRequested() { return current && current->quitRequested_; }

bool UController::isInQuit() { return gInQuit; }

void UController::setToolTipHider(void (*hide)()) { gHideToolTip = hide; }

void UController::hideToolTip()
{
    if (gHideToolTip)
        gHideToolTip();
}

int32_t UController::getUnknownExceptionAlertCount() { return gUnknownAlerts; }

// --- Start-up ------------------------------------------------------------------------------

bool UController::startUp()
{
    ui::WindowServer& server = ui::server();
    // Threads are the posix layer's and always usable: no check stands in for one here.
    ui::InitCursor();
    // The bundle's "Contents" and the bundle's name.
    if (const char* contents = std::getenv("LUMETRA_CONTENTS"); contents && *contents) {
        contents_ = FNPath(contents, kPathFolder);
    } else {
        const std::string program = fsmeta::executableFolder();
        if (program.empty())
            return false;
        contents_ = FNPath(program.c_str(), kPathFolder);
        contents_.ascend();
        contents_.descend("share", kPathFolder);
        contents_.descend("lumetra", kPathFolder);
        contents_.descend("Contents", kPathFolder);
    }
    {
        FNPath bundle(contents_);
        bundle.ascend();
        bundleName_ = bundle.getName();
    }
    findFolders();
    {
        // The toolkit's resources come from the bundle's store.
        FNPath store(contents_);
        store.descend("Resources", kPathFolder);
        store.descend("rsrc", kPathFolder);
        UResLoader::getDefault().setFile(resources::openStore(store.nativePath()));
    }
    if (installAppleEventHandlers() != 0)
        return false;
    server.setWheelHandler([this](const ui::WheelEvent& event) { handleCarbonEvent(ui::fourCharCode("mous"), 10, event); });
    server.setDoubleClickTicks(ui::millisecondsToTicks(500));
    UOffscreen::setDesktopRectSource([] {
        const ui::Rect r = ui::server().desktopRect();
        return URect(r.left, r.top, r.right, r.bottom);
    });
    language_ = UTranslator::host().getSystemLanguage();
    installBusyCursorBackend(true);
    UDragPack::installHandlers();
    startedUp_ = true;
    return true;
}

bool UController::shutDown()
{
    if (!startedUp_ || !ui::WindowServer::hasInstance())
        return true;
    ui::WindowServer& server = ui::server();
    server.setWheelHandler(nullptr);
    installBusyCursorBackend(false);
    UDragPack::removeHandlers();
    for (const char* id : {"pref", "oapp", "odoc", "pdoc", "quit", "cnfg"}) {
        const uint32_t code = uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 |
                              uint32_t(uint8_t(id[2])) << 8 | uint32_t(uint8_t(id[3]));
        server.removeAppleEventHandler(ui::kCoreEventClass, code);
    }
    startedUp_ = false;
    return true;
}

// --- The run loop --------------------------------------------------------------------------

FApplicationHost& UController::stepHost()
{
    if (UApplication* application = UApplication::getApplication())
        return *application;
    return *stepHost_;
}

void UController::run(UApplication* application)
{
    desktop_->onRunLoopStart();
    application_ = application;
    if (application)
        application->processStartupEvents();
    if (pendingFiles_ && application) {
        CmLinkedList* files = pendingFiles_;
        pendingFiles_ = nullptr;
        files->setOwnershipMode(CmContainer::kModeOwned);
        application->openFiles(files);
        files->release();
    }
    for (;;) {
        while (runOnce()) {
        }
        if (gInQuit)
            break;
        if (application && !application->canQuit()) {
            quitRequested_ = false;
            continue;
        }
        gInQuit = true;
        quitRequested_ = desktop_->closeAllWindows();
        gInQuit = false;
        if (quitRequested_)
            break;
    }
    hideToolTip();
    while (countReleasesWaiting() > 0)
        drainReleases();
    if (menuBar_)
        menuBar_->remove();
}

bool UController::runOnce()
{
    try {
        stepHost().runOnce();
    } catch (const FException& e) {
        showNoteAlert(e.getText());
        trackingPaused_ = false;
    } catch (...) {
        if (gUnknownAlerts < kMaxUnknownExceptionAlerts) {
            ++gUnknownAlerts;
            showNoteAlert(kUnknownException.getText());
        }
        trackingPaused_ = false;
    }
    return !quitRequested_;
}

void UController::deliverPostedMessages()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->dispatch();
    FDependencies::getTable().flushDeferred(nullptr);
}

void UController::updateQueuedMenuBars()
{
    while (!menuBarsToUpdate_.empty()) {
        UMenuBar* bar = menuBarsToUpdate_.front();
        menuBarsToUpdate_.erase(menuBarsToUpdate_.begin());
        bar->update();
    }
}

bool UController::hasPendingEvents()
{
    if (!ui::WindowServer::hasInstance())
        return false;
    ui::EventRecord event;
    return ui::EventAvail(ui::everyEvent, &event);
}

bool UController::runOnceIfPending()
{
    if (hasPendingEvents())
        return runOnce();
    deliverPostedMessages();
    return true;
}

void UController::flushEvents()
{
    if (gFlushBlocked)
        return;
    while (hasPendingEvents())
        runOnce();
    deliverPostedMessages();
}

void UController::setFlushEventsBlocked(bool blocked) { gFlushBlocked = blocked; }

bool UController::isFlushEventsBlocked() { return gFlushBlocked; }

// --- The idle pass ---------------------------------------------------------------------------

bool UController::idle()
{
    if (idleGuard_)
        return true;
    if (!trackingPaused_ && !modalSession_) {
        UPoint where;
        getMousePosition(where);
        if (!mouseKnown_ || where != lastMouse_) {
            lastMouse_ = where;
            mouseKnown_ = true;
            // What follows the mouse (mouse-over, a tool tip's delay) wants the short sleep
            // for a while, as input does.
            if (ui::WindowServer::hasInstance())
                lastMouseMove_ = ui::server().backend().clock().ticks();
            updateMouseOver(where);
        }
    }
    // Taken before the pass delivers it: the next pass follows up on what it asked of the
    // views.
    if (takeHandedOver())
        followUp_ = true;
    {
        // A handler that throws ends the pass; the loop's guard reports it, and the next
        // pass must find the guard and the receiver list as they were.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{idleGuard_};
        idleGuard_ = true;

        // A view may leave the list (or die) while the pass runs: walk a copy, and skip
        // views that are gone by the time their turn comes.
        std::vector<UView*> views;
        {
            std::unique_ptr<CmIterator> it(idleViews_->newIterator());
            while (!it->isDone())
                views.push_back(static_cast<UView*>(it->next()));
        }
        for (UView* view : views)
            if (idleViews_->containsIdentical(view))
                view->onIdle();

        serveIdleReceivers();
        drainReleases();
    }
    deliverPostedMessages();
    drainReleases();
    return true;
}

void UController::serveIdleReceivers() { idleReceivers_.serve(); }

bool UController::blockIdle(bool block)
{
    const bool previous = idleGuard_;
    idleGuard_ = block;
    return previous;
}

void UController::addIdleReceiver(CmObject* receiver) { idleReceivers_.add(receiver); }

void UController::removeIdleReceiver(CmObject* receiver) { idleReceivers_.remove(receiver); }

int32_t UController::countIdleReceivers() { return idleReceivers_.count(); }

void UController::releaseLater(CmObject* object)
{
    if (!object)
        return;
    std::lock_guard<FLock> lock(releaseLock_);
    releases_.push_back(object);
}

int32_t UController::countReleasesWaiting()
{
    std::lock_guard<FLock> lock(releaseLock_);
    return int32_t(releases_.size());
}

void UController::drainReleases()
{
    // The queue is taken whole under the release lock and released after it: a release
    // may end in code that takes the idle-receiver lock, which must never be taken inside
    // the release lock.
    std::vector<CmObject*> taken;
    {
        std::lock_guard<FLock> lock(releaseLock_);
        taken.swap(releases_);
    }
    for (CmObject* object : taken)
        object->release();
}

void UController::registerIdleView(UView* view, bool idle)
{
    if (!view)
        return;
    const bool listed = idleViews_->containsIdentical(view);
    if (idle && !listed)
        idleViews_->addLast(view);
    else if (!idle && listed)
        idleViews_->removeObject(view);
}

bool UController::isIdleView(const UView* view) const { return idleViews_->containsIdentical(view); }

// --- Views, menus, messages --------------------------------------------------------------------

void UController::forgetView(UView* view)
{
    if (focus_ == view)
        focus_ = nullptr;
    if (rememberedFocus_ == view)
        rememberedFocus_ = nullptr;
    if (mouseOver_ == view)
        mouseOver_ = nullptr;
    if (cursorOwner_ == view) {
        cursorOwner_ = nullptr;
        if (cursor_)
            cursor_->release();
        cursor_ = nullptr;
    }
    if (editView_ == view)
        editView_ = nullptr;
    registerIdleView(view, false);
}

bool UController::setMenuBar(UMenuBar* bar)
{
    if (bar == menuBar_)
        return true;
    if (UMenuBar* old = menuBar_) {
        menuBar_ = nullptr;
        old->remove();
        forgetMenuBar(old);
        old->release();
    }
    menuBar_ = bar;
    if (bar) {
        bar->retain();
        bar->install();
    }
    return true;
}

void UController::forgetMenuBar(UMenuBar* bar)
{
    menuBarsToUpdate_.erase(std::remove(menuBarsToUpdate_.begin(), menuBarsToUpdate_.end(), bar),
                            menuBarsToUpdate_.end());
}

void UController::invalidateMenus(UMenuBar* bar)
{
    if (!bar)
        bar = menuBar_;
    if (!bar || (bar->getFlags() & UMenuBar::kUpdatePending))
        return;
    bar->setFlags(bar->getFlags() | UMenuBar::kUpdatePending);
    menuBarsToUpdate_.push_back(bar);
}

bool UController::handleMessage(FMessage* message)
{
    if (!message || !message->is("Notification"))
        return false;
    CmObject* text = message->getObject("Text");
    if (text && text->isA("CmString"))
        showNoteAlert(static_cast<CmString*>(text)->text());
    return true;
}

// --- Focus and cursor ---------------------------------------------------------------------------

// The focus operations live with the window registration (UControllerWindows.cpp).

UCursor* UController::reapplyCursor()
{
    // Its address only: it is never set, cached or released.
    static UCursor value;
    return &value;
}

bool UController::setCursor(UCursor* cursor, UView* owner)
{
    UCursor* const reapply = reapplyCursor();
    const bool real = cursor && cursor != reapply;
    // While the desktop owns the cursor, views cannot replace it.
    if (cursor && owner && desktop_ && cursorOwner_ == desktop_) {
        if (real)
            cursor->release();
        return true;
    }
    if (!cursor)
        ++arrowCursors_;
    if (isBusyCursorForced() || (cursor == cursor_ && owner == cursorOwner_)) {
        if (isBusyCursorForced() && cursor == reapply) {
            setBusyCursorForced(false);
            setBusyCursor(true);
        } else if (real) {
            cursor->release();
        }
        return true;
    }
    const bool server = ui::WindowServer::hasInstance();
    if (!cursor) {
        if (server)
            ui::InitCursor();
    } else if (cursor == reapply) {
        if (server)
            ui::SetCursor(cursor_ && cursor_->hasHandle() ? *cursor_->getHandle() : ui::arrowCursor());
        return true;
    } else {
        // The reference was handed over: a cursor that cannot show is given back.
        if (!cursor->hasHandle()) {
            cursor->release();
            return false;
        }
        if (server)
            ui::SetCursor(*cursor->getHandle());
    }
    if (cursor_)
        cursor_->release();
    cursor_ = cursor;
    cursorOwner_ = owner;
    return true;
}

void UController::showCursor()
{
    if (ui::WindowServer::hasInstance())
        ui::ShowCursor();
}

void UController::hideCursor()
{
    if (ui::WindowServer::hasInstance())
        ui::HideCursor();
}

// --- Timers ----------------------------------------------------------------------------------

UTimer* UController::createTimer(CmObject* receiver, int32_t value, int32_t interval)
{
    UTimer* timer = new UTimer(receiver, value, uint32_t(std::max(interval, 0)));
    timers_.push_back(timer);
    return timer;
}

void UController::releaseTimer(UTimer* timer)
{
    if (!timer)
        return;
    auto at = std::find(timers_.begin(), timers_.end(), timer);
    if (at != timers_.end())
        timers_.erase(at);
    timer->release(); // not counted: gone at once, and out of the idle receivers

}

void UController::sendTimerMessage(UTimer* timer)
{
    if (!timer || !timer->getReceiver())
        return;
    FMessage* message = new FMessage(kTimerMessage);
    message->setObject("Timer", timer, 0);
    timer->getReceiver()->handleMessage(message);
    message->release();
}

} // namespace lumetra
