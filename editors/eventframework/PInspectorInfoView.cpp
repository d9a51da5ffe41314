/*
 * Shows the inspector view made for one object and remembers, per class name, which of its
 * sections are open. setObject drives it: the open sections of the outgoing view go to the store,
 * that view is taken down, and a new one is made, given its stored sections and added as the
 * child. Saving reads both the current object and the current view, so it has to come before
 * either is changed; the destructor keeps to the same order.
 */
#include "editors/eventframework/PInspectorInfoView.h"

#include "foundation/containers/CmBitSet.h"
#include "editors/eventframework/MEventController.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/URowColumn.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The rack of sections an inspector view holds as its first child, or none.
URackView* rackOf(UView* view)
{
    if (!view)
        return nullptr;
    std::vector<UView*> children;
    view->getChildren(children);
    return !children.empty() && children.front()->isA("URackView") ? static_cast<URackView*>(children.front())
                                                                   : nullptr;
}

// Only shared objects are counted; a plain object is lent (its release would destroy it).
void hold(CmObject* object)
{
    if (object && object->isA("FShared"))
        object->retain();
}

// The shown event's controller keeps plain references to views of the panel: it forgets
// them before the panel goes.
void resetControllerOf(CmObject* object, UView* panel)
{
    auto* event = object && object->isA("MEvent") ? static_cast<MEvent*>(object) : nullptr;
    if (event && panel && event->hasController())
        if (MEventController* controller = MEventController::of(event))
            controller->resetState(panel);
}

// Mirrors the test in hold, so a plain object is neither retained nor released and the counts stay
// balanced.
void drop(CmObject* object)
{
    if (object && object->isA("FShared"))
        object->release();
}

} // namespace

PInspectorInfoView::PInspectorInfoView(const URect& frame, FAttributes* store)
    : UFrame(frame, 0, nullptr), store_(store)
{
    if (store_)
        store_->retain();
    updateBounds();
}

PInspectorInfoView::~PInspectorInfoView()
{
    if (store_) {
        // Needs the store, the object and the view all still in place, so it runs before any of
        // them is let go.
        saveSections();
        store_->release();
        store_ = nullptr;
    }
    if (inspector_) {
        resetControllerOf(object_, inspector_);
        removeChild(inspector_);
        inspector_->release();
        inspector_ = nullptr;
    }
    drop(object_);
    delete brush_;
}

void PInspectorInfoView::setBackgroundBrush(const UBrush* brush)
{
    if (!brush) {
        delete brush_;
        brush_ = nullptr;
        return;
    }
    if (!brush_)
        brush_ = new UBrush(*brush);
    else
        *brush_ = *brush;
}

bool PInspectorInfoView::drawBackground(const URect& area)
{
    if (!brush_)
        return true;
    UDrawPort port(this);
    port.focus();
    port.setBrush(*brush_);
    port.fillRect(area);
    return true;
}

void PInspectorInfoView::saveSections()
{
    URackView* rack = rackOf(inspector_);
    // Without a rack, an object or a store nothing is written, and an earlier entry for the class
    // stays as it was.
    if (!rack || !object_ || !store_)
        return;
    CmBitSet open(32);
    rack->getExpansionStates(open);
    store_->storeMember(object_->getClassName(), &open);
}

void PInspectorInfoView::restoreSections(UView* view)
{
    URackView* rack = rackOf(view);
    if (!rack)
        return;
    CmBitSet open(32);
    if (!store_ || !object_ || !store_->restoreMember(object_->getClassName(), &open)) {
        // Whatever the failed restore left in the set is cleared, so that section 0 is the only
        // one marked open.
        open.clearAll();
        open.set(0);
    }
    rack->setExpansionStates(open);
}

bool PInspectorInfoView::setObject(CmObject* object)
{
    // Setting the same object again keeps the view, along with the sections the user has opened in
    // it.
    if (object == object_)
        return true;
    UWindow* window = getWindow();
    // A caller may already be holding updates back; its state is put back below, and the pending
    // update is handled here only when it was not.
    const bool wasHeld = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    if (inspector_) {
        saveSections();
        resetControllerOf(object_, inspector_);
        removeChild(inspector_);
        inspector_->release();
        inspector_ = nullptr;
    }
    drop(object_);
    object_ = object;
    if (object_) {
        hold(object_);
        CmObject* made = FComponentManager::createView(object_, this, kCategory, 0);
        if (made && made->isA("UView")) {
            auto* view = static_cast<UView*>(made);
            // Looks up the sections by the class of object_, so the new object has to be set by
            // now.
            restoreSections(view);
            URect bounds;
            getLocalRect(bounds);
            view->setFrame(bounds, false);
            view->setSizeMode(0xF00);
            addChild(view);
            // There is no release after addChild: the reference from creation is given up by the
            // release that follows removeChild.
            inspector_ = view;
        } else if (made) {
            made->release();
        }
    }
    if (window) {
        window->setUpdateDeferred(wasHeld);
        if (!wasHeld)
            window->handleUpdateEvent();
    }
    return true;
}

void PInspectorInfoView::setSectionStore(FAttributes* store)
{
    // Retained before the old one is released, so that passing the current store again does not
    // destroy it.
    if (store)
        store->retain();
    if (store_)
        store_->release();
    store_ = store;
    restoreSections(inspector_);
}

} // namespace lumetra
