/*
 * Keeps the selection as flags on the events themselves and treats the count and the event cache
 * as values derived from them. Adding and removing set the flag and adjust the count at once where
 * the change is known, else mark it stale so that the next getSize walks the list's rows.
 * newIterator hands out the cache and refills it when its size disagrees with the count. The const
 * readers may therefore recount and refill, which is why those members are mutable.
 */
#include "editors/tracklist/PTrackListSelection.h"

#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"

namespace lumetra {

namespace {

// Every event of every row's current context, in row order, until the visitor says stop.
template <class Visit>
void walkRows(PTrackViewList* list, Visit visit)
{
    if (!list)
        return;
    for (int32_t row = 0; row < list->countTrackViews(); ++row) {
        PTrackView* view = list->getTrackView(row);
        MAccessor* accessor = view->currentContext() ? view->newEventAccessor(MAccessor::kRead) : nullptr;
        if (!accessor)
            continue;
        while (MEvent* event = accessor->next())
            visit(event);
        accessor->release();
    }
}

} // namespace

PTrackListSelection::PTrackListSelection() : GSelection(nullptr), cache_(0, kFactoryGrowth) {}

// Starts stale, so the first getSize also counts events that were selected before this object
// existed.
PTrackListSelection::PTrackListSelection(PTrackViewList* list, MRoot* root)
    : GSelection(list), list_(list), root_(root), stale_(true), cache_(0, kListGrowth)
{
}

PTrackListSelection::~PTrackListSelection() { cache_.removeAll(); }

void PTrackListSelection::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == root_ && hint == 1) {
        stale_ = true;
        cache_.removeAll();
    }
}

int32_t PTrackListSelection::getSize() const
{
    if (stale_) {
        int32_t count = 0;
        walkRows(list_, [&count](MEvent* event) { count += event->isSelected() ? 1 : 0; });
        count_ = count;
        stale_ = false;
    }
    return count_;
}

// Null without a root or for an event not flagged as a group member.
MEvent* PTrackListSelection::groupEventOf(const MEvent* event) const
{
    if (!root_ || !event->hasFlag(MEvent::kGroupMember))
        return nullptr;
    return root_->findVirtualGroup(event);
}

void PTrackListSelection::changedNow()
{
    if (isNotifying())
        changed(1);
}

bool PTrackListSelection::add(CmObject* object)
{
    if (!object || !object->isA("MEvent"))
        return false;
    auto* event = static_cast<MEvent*>(object);
    if (!event->isSelected()) {
        event->setSelected(true);
        ++count_;
        changedNow();
    } else {
        // The flag was already set, possibly without being counted here, so the count is left as
        // it is and the next getSize recounts.
        stale_ = true;
    }
    if (MEvent* group = groupEventOf(event)) {
        group->setSelected(true);
        stale_ = true;
    }
    // Counts alone cannot show a swap: with three events cached, one remove and one add give three
    // again. Emptying the cache here makes newIterator refill it.
    cache_.removeAll();
    return true;
}

bool PTrackListSelection::remove(const CmObject* object)
{
    if (!object || !object->isA("MEvent"))
        return false;
    auto* event = const_cast<MEvent*>(static_cast<const MEvent*>(object));
    if (event->isSelected()) {
        event->setSelected(false);
        --count_;
        changedNow();
    } else {
        stale_ = true;
    }
    if (MEvent* group = groupEventOf(event)) {
        group->setSelected(false);
        stale_ = true;
    }
    return true;
}

bool PTrackListSelection::removeCurrent(CmIterator& iterator) { return remove(iterator.current()); }

void PTrackListSelection::removeAll()
{
    if (CmIterator* it = newIterator()) {
        for (it->first(); !it->isDone(); it->next())
            if (CmObject* object = it->current())
                static_cast<MEvent*>(object)->setSelected(false);
        delete it;
    }
    // The walk over the cache is finished and its iterator deleted before the cache is emptied.
    count_ = 0;
    stale_ = false;
    cache_.removeAll();
    changedNow();
}

bool PTrackListSelection::contains(const CmObject* object) const
{
    return object && object->isA("MEvent") && static_cast<const MEvent*>(object)->isSelected();
}

void PTrackListSelection::rebuild() const
{
    cache_.removeAll();
    walkRows(list_, [this](MEvent* event) {
        if (event->isSelected())
            cache_.add(event);
    });
}

CmIterator* PTrackListSelection::newIterator() const
{
    if (cache_.getCount() != getSize())
        rebuild();
    return cache_.newIterator();
}

void registerTrackListSelectionClasses()
{
    registerClass<PTrackListSelection>(GSelection::classRecord(), &createDefaultInstance<PTrackListSelection>);
}

} // namespace lumetra
