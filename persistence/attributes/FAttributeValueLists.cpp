/*
 * Holds sub-trees in an array that owns them, walks them with a cursor that hands out a counted
 * reference at each step, and registers the list and block classes with the class system.
 */
#include "persistence/attributes/FAttributeValueLists.h"

#include "persistence/attributes/FAttributes.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FClass.h"

namespace lumetra {

FSubList::FSubList() : trees_(new CmArray(0, 10))
{
    trees_->setOwnershipMode(CmContainer::kModeOwned);
}

FSubList::FSubList(const FSubList& other)
    : CmObject(other), trees_(new CmArray(*other.trees_)), cursor_(other.cursor_)
{
}

FSubList::~FSubList() { trees_->release(); }

int32_t FSubList::getCount() const { return trees_->getCount(); }

FAttributes* FSubList::at(int32_t index) const { return static_cast<FAttributes*>(trees_->at(index)); }

bool FSubList::append(FAttributes* tree) { return trees_->add(tree); }

FAttributes* FSubList::getNext()
{
    if (cursor_ >= 0 && cursor_ < getCount()) {
        FAttributes* tree = at(cursor_++);
        // The array keeps its own reference, so the caller has to release this one, as
        // FAttributes::restoreNextMember does.
        tree->retain();
        return tree;
    }
    // With two trees, successive calls answer tree 0, tree 1, null, then tree 0 again.
    cursor_ = 0;
    return nullptr;
}

void registerAttributeListClasses()
{
    const FClass* object = CmObject::classRecord();
    registerClass<FIntList>(object, &createDefaultInstance<FIntList>);
    registerClass<FFloatList>(object, &createDefaultInstance<FFloatList>);
    registerClass<FStringList>(object, &createDefaultInstance<FStringList>);
    registerClass<FObjectList>(object, &createDefaultInstance<FObjectList>);
    registerClass<FSubList>(object, &createDefaultInstance<FSubList>);
    registerClass<FBuffer>(object, &createDefaultInstance<FBuffer>);
}

} // namespace lumetra
