#pragma once
// What the two stored forms of a tree (the binary form inside object archives and XML
// object files) agree on. Writing: an object member's form follows its exact class, never
// a derived one, so both recognise texts and byte blocks alike. Reading: the tree owns
// every object made for it.

#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/containers/CmBuffer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmString.h"

#include <cstdint>
#include <vector>

namespace lumetra::stored_forms {

// A linked list written as a list of texts: one whose first element is a text object, or
// an empty one (which reads back as an empty list).
inline bool isTextList(CmObject& object)
{
    if (!object.isTypeOf("CmLinkedList"))
        return false;
    auto& list = static_cast<CmLinkedList&>(object);
    return list.isEmpty() || list.at(0)->isTypeOf("CmString");
}

// The characters of the list's text objects, in order; other elements are passed over.
inline std::vector<const char*> textsOf(CmLinkedList& list)
{
    std::vector<const char*> texts;
    CmIterator* it = list.newIterator();
    for (; !it->isDone(); it->next())
        if (CmObject* element = it->current(); element && element->isTypeOf("CmString"))
            texts.push_back(static_cast<CmString*>(element)->text());
    delete it;
    return texts;
}

// The bytes of a byte block: a copied buffer (its capacity counts), a block of the
// caller's bytes, a memory stream; size 0 when there are no bytes. False for any other
// class.
inline bool blockBytes(CmObject& object, const uint8_t*& bytes, int64_t& size)
{
    if (object.isTypeOf("CmBuffer")) {
        auto& buffer = static_cast<CmBuffer&>(object);
        bytes = buffer.getData();
        size = buffer.getCapacity();
    } else if (object.isTypeOf("FBuffer")) {
        auto& buffer = static_cast<FBuffer&>(object);
        bytes = static_cast<const uint8_t*>(buffer.getBytes());
        size = buffer.getSize();
    } else if (object.isTypeOf("FMemoryStream")) {
        auto& stream = static_cast<FMemoryStream&>(object);
        bytes = stream.getBuffer();
        size = stream.getSize();
    } else {
        return false;
    }
    if (!bytes)
        size = 0;
    return true;
}

// Stores the object read under the name, the tree taking over the caller's reference;
// false (the object released) when it cannot be stored.
inline bool storeOwned(FAttributes& tree, const char* name, CmObject* object)
{
    // A damaged tree can name a member twice, both times with a reference to one object.
    // Setting a cell to the object it holds changes nothing, so the reference handed over
    // now would be nobody's: it goes back, or replaces a cell's that only points.
    if (FStringIDAttribute* cell = FAttributes::findNamedAttribute(tree.getMembers(), name);
        cell && cell->getObject() == object) {
        if (cell->getKind() & (FAttributeValue::kKindOwned | FAttributeValue::kKindRetained)) {
            object->release();
            return true;
        }
        cell->clear();
    }
    if (FAttributes::setObjectCreating(tree.getMembers(), name, object, CmContainer::kModeOwned, false))
        return true;
    object->release();
    return false;
}

// A linked list that owns what is read into it.
inline CmLinkedList* newOwningList()
{
    auto* list = new CmLinkedList();
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

// Appends the object read to the list, which takes over the caller's reference; the
// object is released when the list refuses it.
inline void appendOwned(CmLinkedList& list, CmObject* object)
{
    if (!list.addLast(object))
        object->release();
}

} // namespace lumetra::stored_forms
