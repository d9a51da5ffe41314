/*
 * Moves through a tree one entry at a time, with following for a step forwards and preceding for a
 * step back, and repeats the step until passes accepts the entry. The way back up is kept in
 * parents_: going down pushes an entry, running out of siblings pops one. The stack has to match
 * current_, so first and last empty it before placing the walk. Past either end current_ is null,
 * and next and previous then do nothing until first or last is called.
 */
#include "framework/trees/GTreeIterator.h"

#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"

namespace lumetra {

GTreeIterator::GTreeIterator(GTree* tree, int32_t filter)
    : tree_(tree), filter_(filter), start_(tree ? tree->getRoot() : nullptr), belowStart_(false)
{
    first();
}

GTreeIterator::GTreeIterator(GTree* tree, GTreeEntry* start, int32_t filter)
    : tree_(tree), filter_(filter), start_(start), belowStart_(true)
{
    first();
}

GTreeIterator::~GTreeIterator() { parents_.removeAll(); }

bool GTreeIterator::passes(GTreeEntry* entry) const
{
    // Without a tree or an informer there is nothing to ask, so the entry counts as visible.
    if ((filter_ & kVisibleOnly) && tree_ && tree_->getInformer() && !tree_->getInformer()->isVisible(entry))
        return false;
    if ((filter_ & kFoldersOnly) && !entry->hasFlag(GTreeEntry::kFolder))
        return false;
    if ((filter_ & kDataOnly) && !entry->getDataObject())
        return false;
    return true;
}

bool GTreeIterator::descends(GTreeEntry* entry) const
{
    return entry->hasChildren() && (filter_ & kDescend) &&
           (!(filter_ & kExpandedOnly) || entry->hasFlag(GTreeEntry::kExpanded));
}

GTreeEntry* GTreeIterator::popParent() { return static_cast<GTreeEntry*>(parents_.pop()); }

GTreeEntry* GTreeIterator::following(GTreeEntry* entry)
{
    if (!entry)
        return nullptr;
    if (descends(entry)) {
        parents_.push(entry);
        return entry->getFirstChild();
    }
    GTreeEntry* next = entry->getNextSibling();
    // Climbs until an ancestor has a next sibling: with A holding A1 and B after A, leaving A1
    // pops A and gives B. An empty stack means the start level is used up.
    while (!next) {
        if (parents_.isEmpty())
            return nullptr;
        next = popParent()->getNextSibling();
    }
    return next;
}

// Pushes each entry it goes below, so that preceding can later climb back and the depth stays
// right.
GTreeEntry* GTreeIterator::lastDescendant(GTreeEntry* entry)
{
    while (entry) {
        // A walk that stays on one level ends there too.
        if (!(filter_ & kDescend) || ((filter_ & kExpandedOnly) && !entry->hasFlag(GTreeEntry::kExpanded)))
            return entry;
        if (!entry->hasChildren())
            return entry;
        parents_.push(entry);
        entry = entry->getLastChild();
        if (!entry->hasChildren())
            return entry;
    }
    return entry;
}

GTreeEntry* GTreeIterator::preceding(GTreeEntry* entry)
{
    if (!entry)
        return nullptr;
    GTreeEntry* previous = entry->getPreviousSibling();
    if (previous && previous->hasChildren() && (filter_ & kDescend) && previous != start_)
        previous = lastDescendant(previous);
    if (previous)
        return previous;
    return parents_.isEmpty() ? nullptr : popParent();
}

void GTreeIterator::first()
{
    parents_.removeAll();
    // Below a start, the walk opens on its first child with an empty stack: those children have
    // depth 0.
    current_ = belowStart_ ? (start_ ? start_->getFirstChild() : nullptr) : start_;
    while (current_ && !passes(current_))
        current_ = following(current_);
}

void GTreeIterator::last()
{
    parents_.removeAll();
    current_ = belowStart_ ? (start_ ? start_->getLastChild() : nullptr) : start_;
    if (current_)
        current_ = lastDescendant(current_);
    while (current_ && !passes(current_))
        current_ = preceding(current_);
}

GTreeEntry* GTreeIterator::next()
{
    GTreeEntry* at = current_;
    if (current_) {
        do
            current_ = following(current_);
        while (current_ && !passes(current_));
    }
    return at;
}

GTreeEntry* GTreeIterator::previous()
{
    GTreeEntry* at = current_;
    if (current_) {
        do
            current_ = preceding(current_);
        while (current_ && !passes(current_));
    }
    return at;
}

} // namespace lumetra
