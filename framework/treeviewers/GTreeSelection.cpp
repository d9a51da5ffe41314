/*
 * Keeps a tree viewer's selected entries in a shared linked list and translates between entries
 * and the data objects they show. Changes go through add, remove, removeCurrent or removeAll,
 * which update the list first, then size_, then call announce. Readers get the entries themselves
 * from getEntries, or data objects from the iterator, which wraps an iterator of the same list.
 */
#include "framework/treeviewers/GTreeSelection.h"

#include "foundation/object/FClass.h"
#include "framework/trees/GTree.h"

namespace lumetra {

namespace {

// Gives the object an entry stands for: its data object, or the entry when it has none; null, as
// at the end of a walk, stays null.
CmObject* shown(CmObject* element)
{
    auto* entry = static_cast<GTreeEntry*>(element);
    return entry && entry->getDataObject() ? entry->getDataObject() : element;
}

} // namespace

GTreeSelection::GTreeSelection(CmObject* owner) : GSelection(owner) { entries_.setOwnershipMode(CmContainer::kModeShared); }

GTreeSelection::GTreeSelection(const GTreeSelection& other) : GSelection(other)
{
    // The shared mode is set before the entries are added, so that the copy holds its own
    // references; size_ is then taken from the list.
    entries_.setOwnershipMode(CmContainer::kModeShared);
    CmIterator* it = other.entries_.newIterator();
    while (CmObject* element = it->next())
        entries_.addLast(element);
    delete it;
    size_ = entries_.getCount();
}

bool GTreeSelection::add(CmObject* entry)
{
    // The duplicate test walks the list, which a quiet batch saves; such a batch must keep
    // duplicates out itself.
    if (!entry || (isNotifying() && contains(entry)))
        return false;
    if (!entries_.addLast(entry))
        return false;
    ++size_;
    announce();
    return true;
}

bool GTreeSelection::remove(const CmObject* entry)
{
    if (!entry)
        return false;
    // Walks by hand because removeCurrent needs the iterator standing on the entry; the first
    // match ends the walk, so a duplicate stays listed.
    CmIterator* it = entries_.newIterator();
    bool removed = false;
    for (; !it->isDone(); it->next()) {
        if (it->current() == entry) {
            removed = entries_.removeCurrent(*it);
            break;
        }
    }
    delete it;
    if (!removed)
        return false;
    --size_;
    announce();
    return true;
}

bool GTreeSelection::removeCurrent(CmIterator& iterator)
{
    // An iterator of another kind, of another selection or past its end is refused before the list
    // is touched.
    auto* own = dynamic_cast<GTreeSelectionIterator*>(&iterator);
    if (!own || own->getSelection() != this || own->isDone())
        return false;
    if (!entries_.removeCurrent(own->inner()))
        return false;
    --size_;
    announce();
    return true;
}

void GTreeSelection::removeAll()
{
    if (entries_.isEmpty())
        return;
    entries_.removeAll();
    size_ = 0;
    announce();
}

bool GTreeSelection::contains(const CmObject* object) const
{
    if (!object)
        return false;
    CmIterator* it = entries_.newIterator();
    bool found = false;
    while (CmObject* element = it->next()) {
        if (element == object || static_cast<GTreeEntry*>(element)->getDataObject() == object) {
            found = true;
            break;
        }
    }
    delete it;
    return found;
}

bool GTreeSelection::containsEntry(const GTreeEntry* entry) const { return entries_.containsIdentical(entry); }

CmIterator* GTreeSelection::newIterator() const { return new GTreeSelectionIterator(this); }

GTreeEntry* GTreeSelection::getFirstEntry() const
{
    return entries_.isEmpty() ? nullptr : static_cast<GTreeEntry*>(entries_.at(0));
}

GTreeEntry* GTreeSelection::getLastEntry() const
{
    return entries_.isEmpty() ? nullptr : static_cast<GTreeEntry*>(entries_.at(entries_.getCount() - 1));
}

GTreeSelectionIterator::GTreeSelectionIterator(const GTreeSelection* selection)
    : selection_(selection), inner_(selection->getEntries().newIterator())
{
}

GTreeSelectionIterator::~GTreeSelectionIterator() { delete inner_; }

CmObject* GTreeSelectionIterator::next() { return shown(inner_->next()); }
CmObject* GTreeSelectionIterator::previous() { return shown(inner_->previous()); }
CmObject* GTreeSelectionIterator::current() const { return shown(inner_->current()); }
GTreeEntry* GTreeSelectionIterator::currentEntry() const { return static_cast<GTreeEntry*>(inner_->current()); }

void registerTreeSelectionClass()
{
    registerClass<GTreeSelection>(GSelection::classRecord(), &createDefaultInstance<GTreeSelection>);
}

} // namespace lumetra
