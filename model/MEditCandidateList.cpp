/*
 * Keeps object and context pointers as integer pairs in one array and counts references by hand.
 * Whatever enters through add(), the copy constructor or takeOver() passes retainPair(), and
 * whatever leaves through removeAt(), remove() or clear() passes the two release helpers. These
 * test the same mode bits, so the mode must not change while pairs are held.
 */
#include "model/MEditCandidateList.h"

#include "model/MContext.h"
#include "model/MEvent.h"

namespace lumetra {

namespace {

CmObject* objectOf(const CmPair& pair) { return reinterpret_cast<CmObject*>(pair.first); }
CmObject* contextOf(const CmPair& pair) { return reinterpret_cast<CmObject*>(pair.second); }

} // namespace

// A negative capacity counts as none: -3 gives the same start as 0.
MEditCandidateList::MEditCandidateList(int16_t mode, int32_t capacity)
    : pairs_(capacity > 0 ? capacity : 0, capacity > 0 ? kGrowthAfterCapacity : kGrowthFromEmpty), mode_(mode)
{
}

// Copying the array copies bare pointers only, so the references are added afterwards, under the
// mode just copied.
MEditCandidateList::MEditCandidateList(const MEditCandidateList& other)
    : CmObject(other), pairs_(other.pairs_), mode_(other.mode_)
{
    for (int32_t i = 0; i < pairs_.getCount(); ++i)
        retainPair(pairs_.at(i));
}

MEditCandidateList::~MEditCandidateList() { clear(); }

void MEditCandidateList::retainPair(const CmPair& pair) const
{
    if ((mode_ & kRetainContexts) && contextOf(pair))
        contextOf(pair)->retain();
    if ((mode_ & kRetainObjects) && objectOf(pair))
        objectOf(pair)->retain();
}

void MEditCandidateList::releaseContext(const CmPair& pair) const
{
    if ((mode_ & kRetainContexts) && contextOf(pair))
        contextOf(pair)->release();
}

void MEditCandidateList::releaseObject(const CmPair& pair) const
{
    if ((mode_ & kRetainObjects) && objectOf(pair))
        objectOf(pair)->release();
}

bool MEditCandidateList::add(CmObject* object, MContext* context)
{
    // The context is cast to CmObject before it becomes an integer, because contextOf() turns the
    // integer back into exactly that type.
    const CmPair pair{reinterpret_cast<uintptr_t>(object), reinterpret_cast<uintptr_t>(static_cast<CmObject*>(context))};
    retainPair(pair);
    if (appendPair(pair))
        return true;
    // The pair is not in the list, so nothing would ever release what was just retained.
    releaseContext(pair);
    releaseObject(pair);
    return false;
}

void MEditCandidateList::removeAt(int32_t index)
{
    if (index < 0 || index >= pairs_.getCount())
        return;
    // The pair is copied and taken out before the releases, so the list no longer holds a pointer
    // that a release may leave dangling.
    const CmPair pair = pairs_.at(index);
    pairs_.removeAt(index);
    releaseContext(pair);
    releaseObject(pair);
}

bool MEditCandidateList::remove(const CmObject* object)
{
    for (int32_t i = 0; i < pairs_.getCount(); ++i) {
        // Identity is compared, so a null argument removes the first pair stored without an
        // object.
        if (objectOf(pairs_.at(i)) == object) {
            removeAt(i);
            return true;
        }
    }
    return false;
}

void MEditCandidateList::clear()
{
    const int32_t count = pairs_.getCount();
    if (mode_ != 0) {
        for (int32_t i = 0; i < count; ++i)
            releaseContext(pairs_.at(i));
        for (int32_t i = 0; i < count; ++i)
            releaseObject(pairs_.at(i));
    }
    pairs_.removeAll();
}

bool MEditCandidateList::containsNode(const MDataNode* node) const
{
    // Without this test a null node would match any event that has no node.
    if (!node)
        return false;
    for (int32_t i = 0; i < pairs_.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(getObject(i));
        if (event && event->getNode() == node)
            return true;
    }
    return false;
}

void MEditCandidateList::takeOver(MEditCandidateList& other)
{
    // Taking over from itself would append to the list being walked, and the loop would never
    // reach its end.
    if (&other == this)
        return;
    for (int32_t i = 0; i < other.pairs_.getCount(); ++i) {
        const CmPair pair = other.pairs_.at(i);
        // This list retains before the other releases, so an object held only by the other list
        // survives the change.
        add(objectOf(pair), static_cast<MContext*>(contextOf(pair)));
    }
    other.clear();
}

CmPair MEditCandidateList::getPair(int32_t index) const
{
    auto& pairs = const_cast<CmPairArray&>(pairs_);
    // The empty pair makes getObject() and getContext() return null for a bad index.
    return index >= 0 && index < pairs.getCount() ? pairs.at(index) : CmPair{};
}

} // namespace lumetra
