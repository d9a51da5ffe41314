/*
 * Keeps operator pointers in the order they were added, finds them by position or name, and
 * numbers each added operator from one counter shared by all lists. Every entry stands for one
 * reference.
 */
#include "devices/audio/AOperatorList.h"

#include "devices/audio/AOperator.h"

#include <algorithm>
#include <atomic>

namespace lumetra {

namespace {
std::atomic<int32_t> gListIndex{1};
}

int32_t AOperatorList::nextListIndex() { return gListIndex.load(); }
void AOperatorList::resetListIndex() { gListIndex.store(1); }

// The vector copy duplicates only the pointers, so each operator is retained here to balance the
// release in the destructor.
AOperatorList::AOperatorList(const AOperatorList& other) : CmObject(other), operators_(other.operators_) {
    for (AOperator* op : operators_)
        op->retain();
}

AOperatorList::~AOperatorList() {
    for (AOperator* op : operators_)
        op->release();
}

bool AOperatorList::add(AOperator* op) {
    if (op == nullptr)
        return false;
    // Removal does not give a number back: with the counter at 1, two adds take 1 and 2, and the
    // next takes 3 even if one has left.
    op->setListIndex(gListIndex.fetch_add(1));
    operators_.push_back(op);
    return true;
}

bool AOperatorList::remove(AOperator* op) {
    auto it = std::find(operators_.begin(), operators_.end(), op);
    if (it == operators_.end())
        return false;
    operators_.erase(it);
    return true;
}

AOperator* AOperatorList::at(int32_t index) const {
    return index >= 0 && index < count() ? operators_[static_cast<size_t>(index)] : nullptr;
}

AOperator* AOperatorList::findByName(const char* name) const {
    for (AOperator* op : operators_)
        if (op->getName().compare(name != nullptr ? name : "") == 0)
            return op;
    return nullptr;
}

} // namespace lumetra
