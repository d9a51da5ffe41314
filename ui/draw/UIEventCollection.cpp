/*
 * Runs at most one event handler per view at a time. setHandler creates a view's record on demand;
 * fire finds the record, stops what was running and starts the handler for the event. A handler
 * that ends calls finished, which clears the record's running pointer. Records own their handlers
 * and are deleted by removeView or reset.
 */
#include "ui/draw/UIEventCollection.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void UIEventHandler::finished()
{
    // A handler that was already replaced may finish late; the comparison keeps it from clearing
    // its successor.
    if (owner_ && owner_->running == this)
        owner_->running = nullptr;
}

UIEventRecord::~UIEventRecord()
{
    for (UIEventHandler*& handler : handlers) {
        delete handler;
        handler = nullptr;
    }
}

UIEventCollection::~UIEventCollection() { reset(); }

UIEventCollection& UIEventCollection::instance()
{
    static auto* collection = new UIEventCollection();
    return *collection;
}

void UIEventCollection::setHandler(const void* view, int32_t code, UIEventHandler* handler)
{
    if (code < 0 || code >= UIEventRecord::kEventCount) {
        delete handler;
        return;
    }
    // Even a null handler creates a record here, after which fire returns true for the view.
    UIEventRecord*& record = records_[view];
    if (!record)
        record = new UIEventRecord();
    UIEventHandler*& slot = record->handlers[code];
    // The record must not refer to a destroyed handler, nor its animation run on.
    if (slot && record->running == slot) {
        // Cleared before stop, so a finished call made from inside stop finds nothing left to
        // clear.
        record->running = nullptr;
        slot->stop(true);
    }
    delete slot;
    slot = handler;
    if (handler)
        handler->owner_ = record;
}

bool UIEventCollection::fire(const void* view, int32_t code)
{
    auto found = records_.find(view);
    if (found == records_.end())
        return false;
    UIEventRecord* record = found->second;
    UIEventHandler* handler = code >= 0 && code < UIEventRecord::kEventCount ? record->handlers[code] : nullptr;
    if (!handler) {
        // An event without a handler still ends the current one, but not immediately: it stays
        // recorded as running until it calls finished.
        if (record->running)
            record->running->stop(false);
        return true;
    }
    // Firing the running handler again does not stop it; execute is simply called once more.
    if (record->running && record->running != handler)
        record->running->stop(true);
    // Set before execute, so a handler that finishes within execute leaves no stale running
    // pointer.
    record->running = handler;
    handler->execute();
    return true;
}

UIEventHandler* UIEventCollection::getHandler(const void* view, int32_t code) const
{
    auto found = records_.find(view);
    if (found == records_.end() || code < 0 || code >= UIEventRecord::kEventCount)
        return nullptr;
    return found->second->handlers[code];
}

UIEventHandler* UIEventCollection::getRunning(const void* view) const
{
    auto found = records_.find(view);
    return found == records_.end() ? nullptr : found->second->running;
}

void UIEventCollection::removeView(const void* view)
{
    auto found = records_.find(view);
    if (found == records_.end())
        return;
    delete found->second;
    records_.erase(found);
}

void UIEventCollection::reset()
{
    for (auto& [view, record] : records_)
        delete record;
    records_.clear();
}

void registerUIEventClasses()
{
    registerClass<UIEventHandler>(CmObject::classRecord(), &createDefaultInstance<UIEventHandler>);
    registerClass<UIEventCollection>(CmObject::classRecord(), &createDefaultInstance<UIEventCollection>);
}

} // namespace lumetra
