#include "framework/GSelection.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void GSelection::didChange()
{
    if (owner_)
        owner_->update(this, 1);
}

void GSelection::setNotifying(bool on)
{
    if (on == isNotifying())
        return;
    flags_ = on ? (flags_ | kNotifying) : (flags_ & ~kNotifying);
    if (on)
        changed(1);
}

void GSelection::announce()
{
    if (isNotifying())
        deferChanged(1);
}

GSelectionList::GSelectionList(const GSelectionList& other) : GSelection(other)
{
    CmIterator* it = other.list_.newIterator();
    while (CmObject* element = it->next())
        list_.addLast(element);
    delete it;
    size_ = list_.getCount();
}

bool GSelectionList::add(CmObject* object)
{
    if (!object || contains(object))
        return false;
    const bool added = list_.addLast(object);
    if (added)
        ++size_;
    announce();
    return added;
}

bool GSelectionList::remove(const CmObject* object)
{
    const bool removed = list_.removeObject(object);
    if (removed)
        --size_;
    announce();
    return removed;
}

bool GSelectionList::removeCurrent(CmIterator& iterator)
{
    const bool removed = list_.removeCurrent(iterator);
    if (removed)
        --size_;
    announce();
    return removed;
}

void GSelectionList::removeAll()
{
    list_.removeAll();
    size_ = 0;
    announce();
}

bool GSelectionList::contains(const CmObject* object) const { return object && list_.containsIdentical(object); }

void registerSelectionClasses()
{
    const FClass& base = registerClass<GSelection>(CmContainer::classRecord(), nullptr);
    registerClass<GSelectionList>(&base, &createDefaultInstance<GSelectionList>);
}

} // namespace lumetra
