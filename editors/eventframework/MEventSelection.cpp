#include "editors/eventframework/MEventSelection.h"

#include <vector>

#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "ui/windows/UView.h"

namespace lumetra {

MEventSelection::MEventSelection(UView* view, MEditContextHolder* holder) : GSelectionList(view), holder_(holder) {}

bool MEventSelection::add(CmObject* object)
{
    if (!object || !object->isA("MEvent") || !GSelectionList::add(object))
        return false;
    static_cast<MEvent*>(object)->setSelected(true);
    return true;
}

bool MEventSelection::remove(const CmObject* object)
{
    if (!GSelectionList::remove(object))
        return false;
    const_cast<MEvent*>(static_cast<const MEvent*>(object))->setSelected(false);
    return true;
}

bool MEventSelection::removeCurrent(CmIterator& iterator)
{
    // Which member the iterator takes out is the list's business: unflag whichever left.
    std::vector<MEvent*> before;
    CmIterator* all = newIterator();
    while (CmObject* member = all->next())
        before.push_back(static_cast<MEvent*>(member));
    delete all;
    if (!GSelectionList::removeCurrent(iterator))
        return false;
    for (MEvent* member : before)
        if (!contains(member))
            member->setSelected(false);
    return true;
}

void MEventSelection::removeAll()
{
    CmIterator* it = newIterator();
    while (CmObject* member = it->next())
        static_cast<MEvent*>(member)->setSelected(false);
    delete it;
    GSelectionList::removeAll();
}

void registerEventSelectionClasses()
{
    registerClass<MEventSelection>(GSelectionList::classRecord(), nullptr);
}

} // namespace lumetra
