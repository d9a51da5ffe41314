/*
 * Runs the tool tip as a small state machine driven by mouse reports and idle messages. A move
 * over a view with a tip text records it as the candidate and restarts the delay; the idle pass
 * that finds the delay over checks the candidate again and shows the window server's tag. The
 * collection holds no references to views, so viewRemoved must be called before a view goes away.
 * Hiding returns it to idle from either other state.
 */
#include "ui/windows/UToolTipCollection.h"

#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UView* search(UView* parent, const UPoint& global)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (UView* child : children) {
        // Skipping a hidden child also skips everything inside it.
        if (!(child->getFlags() & UView::kVisible))
            continue;
        UPoint local = global;
        child->globalToLocal(local);
        if (!local.isInside(URect(0, 0, child->getWidth(), child->getHeight())))
            continue;
        if (UView* inner = search(child, global))
            return inner;
        if (!child->getToolTip().isEmpty())
            return child;
    }
    return nullptr;
}

void trackTip(UWindow* window, const UPoint& where) { UToolTipCollection::instance().mouseMoved(window, where); }

void hideTip() { UToolTipCollection::instance().hide(); }

} // namespace

UToolTipCollection& UToolTipCollection::instance()
{
    // Never destroyed, so that views destroyed late in the program's exit can still report to
    // viewRemoved.
    static auto* tips = new UToolTipCollection;
    return *tips;
}

void UToolTipCollection::install()
{
    UController::setToolTipTracker(&trackTip);
    UController::setToolTipHider(&hideTip);
}

void UToolTipCollection::resetForTests()
{
    UToolTipCollection& tips = instance();
    tips.hide();
    // hide keeps the candidate, so it is dropped separately.
    tips.candidate_ = nullptr;
}

UView* UToolTipCollection::findTipView(UView* root, const UPoint& where)
{
    if (!root)
        return nullptr;
    UPoint global = where;
    root->localToGlobal(global);
    return search(root, global);
}

void UToolTipCollection::startWaiting()
{
    // The collection joins the idle receivers once; a further move while waiting only replaces the
    // candidate and its start time.
    if (state_ == kWaiting)
        return;
    state_ = kWaiting;
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(this);
}

void UToolTipCollection::stopWaiting()
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
}

void UToolTipCollection::mouseMoved(UView* root, const UPoint& where)
{
    UController* controller = UController::getController();
    if (controller && controller->getEditView())
        return;
    UView* view = findTipView(root, where);
    if (!view) {
        if (state_ == kShown)
            hide();
        return;
    }
    if (state_ == kShown && shown_ == view)
        return;
    if (state_ == kShown)
        hide();
    candidate_ = view;
    // Each move over the view starts the delay again: with moves at 0 and 500, the tip can come
    // only after 1100.
    candidateMs_ = UController::getMilliseconds();
    startWaiting();
}

void UToolTipCollection::hide()
{
    if (state_ == kWaiting)
        stopWaiting();
    if ((state_ == kWaiting || state_ == kShown) && ui::WindowServer::hasInstance())
        ui::WindowServer::instance().hideHelpTag();
    state_ = kIdle;
    shown_ = nullptr;
}

void UToolTipCollection::viewRemoved(UView* view)
{
    if (!view)
        return;
    // A wait in progress runs on; idle then finds no candidate and ends without a tip.
    if (candidate_ == view)
        candidate_ = nullptr;
    if (shown_ == view)
        hide();
}

bool UToolTipCollection::handleMessage(FMessage* message)
{
    if (message && message->getID() == UController::kIdleMessage) {
        idle();
        return true;
    }
    return FShared::handleMessage(message);
}

void UToolTipCollection::idle()
{
    // At exactly 600 ms the wait goes on; the first idle pass at 601 or later ends it.
    if (state_ != kWaiting || UController::getMilliseconds() - candidateMs_ <= kDelayMs)
        return;
    // The wait ends before the checks, so each early return leaves the collection idle and a later
    // move can start over.
    stopWaiting();
    state_ = kIdle;
    UController* controller = UController::getController();
    if (!controller || !candidate_)
        return;
    UPoint where;
    controller->getMousePosition(where);
    UWindow* under = controller->getDesktop() ? controller->getDesktop()->findWindowAt(where) : nullptr;
    if (!under || candidate_->getWindow() != under)
        return;
    // A candidate can be hidden through an ancestor, which viewRemoved is not told about.
    if (!candidate_->isShown()) {
        candidate_ = nullptr;
        return;
    }
    URect visible;
    if (!candidate_->getToolTip().isEmpty() && controller->getMouseButtons() == 0 &&
        candidate_->getVisibleRect(visible) && ui::WindowServer::hasInstance()) {
        UPoint topLeft(visible.left, visible.top), bottomRight(visible.right, visible.bottom);
        candidate_->localToGlobal(topLeft);
        candidate_->localToGlobal(bottomRight);
        ui::WindowServer::instance().showHelpTag(candidate_->getToolTip().text(),
                                                 raster::rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y));
    }
    // Shown or not, this view gets no tip again until the mouse has left it.
    state_ = kShown;
    shown_ = candidate_;
}

void registerToolTipClasses()
{
    registerClass<UToolTipCollection>(FShared::classRecord(), &createDefaultInstance<UToolTipCollection>);
    UToolTipCollection::install();
}

} // namespace lumetra
