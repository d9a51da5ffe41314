/*
 * Numbers the presets of a tree of banks as one run: a bank's own presets come first, then those
 * of each child bank in child order, depth first. Counting, base index and both searches walk the
 * tree in this same order, so a change to one must be made in all. Totals and bases are recomputed
 * from the tree on every call, not cached. Index shifts are announced from the topmost bank.
 */
#include "devices/core/PPresetBank.h"

#include "devices/core/PDeviceNode.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PPresetBank::PPresetBank(const char* name, FNode* parent) : FNode(name, parent) {}

PPresetBank::~PPresetBank() { changed(2); }

PPresetBank* PPresetBank::parentBank() const
{
    // A bank under a node of another class counts as a root, so its numbering starts at 0.
    FNode* parent = getParent();
    return parent && parent->isA("PPresetBank") ? static_cast<PPresetBank*>(parent) : nullptr;
}

int32_t PPresetBank::getTotalCount() const
{
    int32_t total = getPresetCount();
    const int32_t count = getChildCount();
    for (int32_t i = 0; i < count; ++i) {
        FNode* child = getChild(i);
        if (child && child->isA("PPresetBank"))
            total += static_cast<PPresetBank*>(child)->getTotalCount();
    }
    return total;
}

int32_t PPresetBank::getBaseIndex() const
{
    PPresetBank* parent = parentBank();
    if (!parent)
        return 0;
    // With 3 presets in the root, 2 in child A and B as the next child, B's base is 0 + 3 + 2 = 5.
    int32_t base = parent->getBaseIndex() + parent->getPresetCount();
    const int32_t count = parent->getChildCount();
    for (int32_t i = 0; i < count; ++i) {
        FNode* child = parent->getChild(i);
        if (child == this)
            break;
        if (child && child->isA("PPresetBank"))
            base += static_cast<PPresetBank*>(child)->getTotalCount();
    }
    return base;
}

int32_t PPresetBank::toGlobalIndex(int32_t index) const
{
    return index < 0 || index >= getPresetCount() ? -1 : index + getBaseIndex();
}

// The index counts from this bank, so it is a global one only when called on the root. Index 6 in
// a root with 3 own presets leaves 3; child A with 2 leaves 1, which is local index 1 in child B.
PPresetBank* PPresetBank::findBankOfIndex(int32_t index, int32_t& local)
{
    local = 0;
    if (index < 0)
        return nullptr;
    const int32_t own = getPresetCount();
    if (index < own) {
        local = index;
        return this;
    }
    int32_t rest = index - own;
    const int32_t count = getChildCount();
    for (int32_t i = 0; i < count; ++i) {
        FNode* child = getChild(i);
        if (!child || !child->isA("PPresetBank"))
            continue;
        auto* bank = static_cast<PPresetBank*>(child);
        const int32_t total = bank->getTotalCount();
        if (rest < total)
            return bank->findBankOfIndex(rest, local);
        rest -= total;
    }
    return nullptr;
}

int32_t PPresetBank::findGlobalIndex(const CmObject* preset)
{
    const int32_t own = indexOfPreset(preset);
    if (own >= 0)
        return own + getBaseIndex();
    const int32_t count = getChildCount();
    for (int32_t i = 0; i < count; ++i) {
        FNode* child = getChild(i);
        if (!child || !child->isA("PPresetBank"))
            continue;
        // The child's answer already includes its base, so nothing is added on the way up.
        const int32_t found = static_cast<PPresetBank*>(child)->findGlobalIndex(preset);
        if (found >= 0)
            return found;
    }
    return -1;
}

void PPresetBank::getIndexShift(int32_t& first, int32_t& delta) const
{
    first = indexShiftFirst_;
    delta = indexShiftDelta_;
}

void PPresetBank::notifyIndexShift(int32_t first, int32_t delta)
{
    PPresetBank* root = this;
    while (PPresetBank* parent = root->parentBank())
        root = parent;
    // The shift is readable only on the root and only while changed(1) runs; afterwards both
    // fields are 0 again.
    root->indexShiftFirst_ = first;
    root->indexShiftDelta_ = delta;
    root->changed(1);
    root->indexShiftFirst_ = 0;
    root->indexShiftDelta_ = 0;
}

bool PPresetBank::rename(const char* name)
{
    if (!isEditable())
        return false;
    setName(name);
    return true;
}

bool PPresetBank::selectPreset(int32_t index, PDeviceNode* target)
{
    if (index < 0 || !target)
        return true;
    if (PPresetChoiceValue* choice = target->getPresetChoiceValue())
        choice->setValue(toGlobalIndex(index));
    return true;
}

bool PPresetBank::removePresets(CmContainer* list)
{
    if (!list || list->getCount() == 0)
        return false;
    bool all = true;
    const int32_t count = list->getCount();
    // Indexes shift as presets go: find each object again before removing it.
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = list->at(i);
        if (!object || !object->isA("FAttributes"))
            continue;
        const int32_t index = indexOfPreset(object);
        // The removal stands first so that it still runs after an earlier one has failed. Objects
        // this bank doesn't hold itself are skipped without counting as failures.
        if (index >= 0)
            all = removePreset(index) && all;
    }
    return all;
}

void registerPresetBankClasses() { registerClass<PPresetBank>(FNode::classRecord(), nullptr); }

} // namespace lumetra
