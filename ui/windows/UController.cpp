#include "ui/windows/UController.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
UController* current = nullptr;
}

UController::UController() : idleViews_(new CmLinkedList) { current = this; }

UController::~UController()
{
    delete idleViews_;
    if (current == this)
        current = nullptr;
}

UController* UController::getController() { return current; }

namespace {
std::string& appName()
{
    static std::string* name = new std::string;
    return *name;
}
} // namespace

const char* UController::getAppName() { return appName().c_str(); }

void UController::setAppName(const char* name) { appName() = name ? name : ""; }

void UController::setFocusView(UView* view)
{
    if (!view)
        return;
    if (UWindow* window = view->getWindow())
        window->setFocusView(view);
    if (view == focus_)
        return;
    if (UView* old = focus_) {
        focus_ = nullptr;
        if (old->getWindow()) {
            if (!old->isUpdateDeferred())
                old->drawFocusFrame(false);
            old->onFocusLost();
        }
    }
    focus_ = view;
    view->onFocusGained();
    if (!view->isUpdateDeferred())
        view->drawFocusFrame(true);
}

void UController::focusWindow(UWindow* window)
{
    if (UView* view = window ? window->getFocusView() : nullptr)
        setFocusView(view);
}

void UController::suspendFocus()
{
    UView* old = focus_;
    if (!old)
        return;
    focus_ = nullptr;
    if (!old->isUpdateDeferred())
        old->drawFocusFrame(false);
    old->onFocusLost();
}

void UController::setCursor(const CmObject* cursor, UView* view)
{
    cursor_ = cursor;
    cursorOwner_ = view;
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

void UController::idle()
{
    // A view may leave the list (or die) while the pass runs: walk a copy, and skip views
    // that are gone by the time their turn comes.
    std::vector<UView*> views;
    std::unique_ptr<CmIterator> it(idleViews_->newIterator());
    while (!it->isDone())
        views.push_back(static_cast<UView*>(it->next()));
    for (UView* view : views) {
        if (idleViews_->containsIdentical(view))
            view->onIdle();
    }
}

void UController::forgetView(UView* view)
{
    if (focus_ == view)
        focus_ = nullptr;
    if (mouseOver_ == view)
        mouseOver_ = nullptr;
    if (cursorOwner_ == view) {
        cursorOwner_ = nullptr;
        cursor_ = nullptr;
    }
    if (editView_ == view)
        editView_ = nullptr;
    registerIdleView(view, false);
}

bool UController::processUpdates()
{
    ++updates_;
    idle();
    return true;
}

} // namespace lumetra
