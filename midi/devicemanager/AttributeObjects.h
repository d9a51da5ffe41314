#pragma once
// The objects of an attribute tree's object list, each with a reference for the caller: a
// list read from a file hands its references over, one filled in memory only lends them.

#include <vector>

#include "persistence/attributes/FAttributes.h"

namespace lumetra {

template <class T>
std::vector<T*> takeAttributeObjects(FAttributes& attributes, const char* name, const char* className)
{
    CmObject* member = attributes.getObject(name);
    const bool handsOver = member && member->isA("CmLinkedList");
    std::vector<T*> out;
    while (CmObject* object = attributes.getNextObject(name, className)) {
        if (!handsOver)
            object->retain();
        if (auto* item = dynamic_cast<T*>(object))
            out.push_back(item);
        else
            object->release();
    }
    return out;
}

} // namespace lumetra
