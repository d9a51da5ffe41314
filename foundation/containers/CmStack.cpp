/*
 * Registers the three list-shaped containers, each with a function creating a default instance.
 */
#include "foundation/containers/CmStack.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerStackClasses()
{
    // All three derive directly from CmLinkedList, so they share its record.
    const FClass* list = CmLinkedList::classRecord();
    registerClass<CmStack>(list, &createDefaultInstance<CmStack>);
    registerClass<CmQueue>(list, &createDefaultInstance<CmQueue>);
    registerClass<CmDeque>(list, &createDefaultInstance<CmDeque>);
}

} // namespace lumetra
