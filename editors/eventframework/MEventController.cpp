/*
 * Ties a controller to an event, a context or a whole selection. createFor() and
 * createMultiController() obtain instances from the component manager, and of() finds the one an
 * event already carries. The context is borrowed until retainContext() switches to owning it; from
 * then on setContext() and the destructor keep its reference count balanced. removeUse() ends a
 * use and, after the last one, takes the controller out of its event's attributes.
 */
#include "editors/eventframework/MEventController.h"

#include <cstring>

#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"

namespace lumetra {

MEventController::~MEventController()
{
    if (retainsContext_ && context_)
        context_->release();
}

// May be called before or after a context is set: one already present is retained now, later ones
// in setContext(). The flag makes repeated calls harmless, so the destructor's single release
// matches.
void MEventController::retainContext()
{
    if (retainsContext_)
        return;
    retainsContext_ = true;
    if (context_)
        context_->retain();
}

void MEventController::setContext(MContext* context)
{
    if (context == context_)
        return;
    if (retainsContext_) {
        // The new context is retained before the old one is released, in case the old one holds
        // the last reference to it.
        if (context)
            context->retain();
        if (context_)
            context_->release();
    }
    context_ = context;
}

UValue* MEventController::findValue(const char*) { return nullptr; }

bool MEventController::handleMessage(FMessage* message)
{
    if (message && message->is("Reset State")) {
        resetState(message->getObject("Parent"));
        return true;
    }
    return FShared::handleMessage(message);
}

void MEventController::forgetView(UView*) {}

void MEventController::removeUse()
{
    // The event's 'Ctrl' may hold the last reference: the controller goes once the
    // attribute is out of the list, not while the list takes it out.
    retain();
    if (dropUse())
        detachFromEvent();
    release();
}

void MEventController::detachFromEvent()
{
    MEvent* event = event_;
    // The entry is removed only if it is this controller, so one that has since taken its place
    // stays.
    if (event && event->getAttributes().getObject(MEvent::kControllerId) == this)
        event->getAttributes().remove(MEvent::kControllerId);
}

MEventController* MEventController::of(MEvent* track)
{
    // hasController() is asked first, so getController() is not called for an event that has none.
    if (!track || !track->hasController())
        return nullptr;
    CmObject* controller = track->getController();
    return controller && controller->isA("MEventController") ? static_cast<MEventController*>(controller) : nullptr;
}

void MEventController::setSelection(CmContainer* selection, MEditContextHolder* holder)
{
    if (selection != selection_)
        selection_ = selection;
    if (holder != holder_)
        holder_ = holder;
}

MEventController* MEventController::createFor(CmObject* object)
{
    CmObject* made = object ? FComponentManager::createComponentFor(object, kCategory) : nullptr;
    // A component of another class cannot be returned, so its creation reference is released here
    // and the caller gets null.
    if (made && !made->isA("MEventController")) {
        made->release();
        return nullptr;
    }
    return static_cast<MEventController*>(made);
}

// Needs a non-empty selection made up of events of one exact class. Two events of one class plus
// one of another give null, as does a single object that is no event.
MEventController* MEventController::createMultiController(CmContainer* selection, MEditContextHolder* holder)
{
    if (!selection || !holder || selection->isEmpty())
        return nullptr;
    const char* kind = nullptr;
    MEvent* first = nullptr;
    CmIterator* it = selection->newIterator();
    bool same = true;
    while (CmObject* object = it->next()) {
        if (!object->isA("MEvent") || (kind && std::strcmp(object->getClassName(), kind) != 0)) {
            same = false;
            break;
        }
        if (!kind) {
            // The first object sets the class that the others must match, and it later stands for
            // them when the component is looked up.
            kind = object->getClassName();
            first = static_cast<MEvent*>(object);
        }
    }
    delete it;
    // The separate category lets the same event class have a different component for multiple
    // selection than for a single event.
    CmObject* made = same && first ? FComponentManager::createComponentFor(first, kMultiCategory) : nullptr;
    if (!made)
        return nullptr;
    if (!made->isA("MEventController")) {
        made->release();
        return nullptr;
    }
    auto* controller = static_cast<MEventController*>(made);
    // It serves the selection, never one event of it: its last use leaves every 'Ctrl' alone.
    controller->event_ = nullptr;
    controller->selectionController_ = true;
    controller->setSelection(selection, holder);
    return controller;
}

void registerEventControllerClass()
{
    registerClass<MEventController>(FShared::classRecord(), &createDefaultInstance<MEventController>);
}

// A message from the context's own node always counts. The root speaks for the whole project, so
// its message counts only while that node is marked as modified.
bool MEventController::isModelChange(CmObject* sender) const
{
    MContext* context = getContext();
    if (!context || !sender)
        return false;
    if (sender == context->getNode())
        return true;
    return sender == context->getRoot() && context->getNode() && context->getNode()->isModified();
}

} // namespace lumetra
