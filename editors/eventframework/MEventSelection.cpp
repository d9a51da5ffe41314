/*
 * Treats the selected flag on the events themselves as the selection and keeps only a count and a
 * list derived from it. Adding and removing set the flag, empty the list, and either adjust the
 * count or mark it stale; the next size query then walks the holder's contexts again. Iteration
 * refills the list when its length differs from that size. An update with hint 1 from the owner or
 * the holder's view makes both stale.
 */
#include "editors/eventframework/MEventSelection.h"

#include <algorithm>
#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GViewer.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/windows/UView.h"

namespace lumetra {

MEventSelection::MEventSelection() : GSelection(nullptr) {}

MEventSelection::MEventSelection(UView* view, MEditContextHolder* holder) : GSelection(view), holder_(holder) {}

// The list and the recount flag are not copied, so the copy starts stale and counts anew. Both
// objects look at the same event flags, so deselecting through one affects the other.
MEventSelection::MEventSelection(const MEventSelection& other) : GSelection(other), holder_(other.holder_) {}

void MEventSelection::invalidate() const
{
    recount_ = true;
    cache_.removeAll();
}

bool MEventSelection::walkSelected(void (*visit)(CmObject*, void*), void* data) const
{
    if (!holder_)
        return true;
    std::vector<const MDataNode*> met;
    for (int32_t i = 0; i < holder_->countContexts(); ++i) {
        MEditContext* context = holder_->contextAt(i);
        const MDataNode* node = context->getNode();
        // Several contexts can share a node; without this test its events would be counted and
        // listed twice.
        if (std::find(met.begin(), met.end(), node) != met.end())
            continue;
        met.push_back(node);
        MAccessor* accessor = holder_->newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            return false;
        while (MEvent* event = accessor->next())
            if (event->isSelected())
                visit(event, data);
        accessor->release();
    }
    return true;
}

int32_t MEventSelection::getSize() const
{
    if (!recount_)
        return size_;
    int32_t count = 0;
    auto* self = const_cast<MEventSelection*>(this);
    if (!walkSelected([](CmObject*, void* data) { ++*static_cast<int32_t*>(data); }, &count)) {
        self->size_ = 0;
        return 0;
    }
    self->size_ = count;
    recount_ = false;
    return size_;
}

bool MEventSelection::add(CmObject* object)
{
    auto* event = dynamic_cast<MEvent*>(object);
    if (!event)
        return false;
    // Counting up is valid only for an event that was not selected yet, on a current count: after
    // a count of 2, one such event gives 3 without a walk. An event already flagged forces a
    // recount.
    if (event->isSelected() || recount_)
        recount_ = true;
    else
        ++size_;
    cache_.removeAll();
    event->setSelected(true);
    announce();
    return true;
}

bool MEventSelection::remove(const CmObject* object)
{
    auto* event = const_cast<MEvent*>(dynamic_cast<const MEvent*>(object));
    if (!event)
        return false;
    if (event->isSelected() && !recount_ && size_ > 0)
        --size_;
    else
        recount_ = true;
    cache_.removeAll();
    event->setSelected(false);
    announce();
    return false;
}

bool MEventSelection::removeCurrent(CmIterator& iterator) { return remove(iterator.current()); }

void MEventSelection::removeAll()
{
    // Relies on a current count: a stale zero could hide events that are still flagged.
    if (!recount_ && size_ == 0) {
        cache_.removeAll();
        return;
    }
    if (holder_) {
        for (int32_t i = 0; i < holder_->countContexts(); ++i) {
            MAccessor* accessor = holder_->newEventAccessor(MAccessor::kRead, holder_->contextAt(i));
            if (!accessor)
                return;
            while (MEvent* event = accessor->next())
                event->setSelected(false);
            accessor->release();
        }
    }
    recount_ = false;
    size_ = 0;
    cache_.removeAll();
    announce();
}

bool MEventSelection::contains(const CmObject* object) const
{
    auto* event = dynamic_cast<const MEvent*>(object);
    return event && event->isSelected();
}

CmIterator* MEventSelection::newIterator() const
{
    // The iterator runs over the cached list itself, which add, remove and removeAll empty.
    // Collect the events first when the selection is to change during the walk.
    if (cache_.getCount() != getSize()) {
        cache_.removeAll();
        walkSelected([](CmObject* event, void* data) { static_cast<CmLinkedList*>(data)->add(event); }, &cache_);
    }
    return cache_.newIterator();
}

void MEventSelection::update(CmObject* sender, int32_t hint)
{
    const CmObject* holderView = holder_ ? holder_->getView() : nullptr;
    if (hint == 1 && sender && (sender == getOwner() || sender == holderView))
        invalidate();
    GSelection::update(sender, hint);
}

void registerEventSelectionClasses()
{
    registerClass<MEventSelection>(GSelection::classRecord(), &createDefaultInstance<MEventSelection>);
}

} // namespace lumetra
