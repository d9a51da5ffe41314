#pragma once
// Touches everything an attribute tree read from outside bytes holds: every member, every
// list element, every placeholder resolved, as the objects that load from trees do.

#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributes.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/text/CmStr.h"

#include <string>
#include <vector>

namespace lumetra::fuzzing {

inline void walkTree(FAttributes& tree, int32_t depth = 0)
{
    if (depth > 64)
        return;
    CmArray* array = FAttributes::namedArray(tree.getMembers());
    std::vector<std::string> names;
    for (int32_t i = 0; i < array->getCount(); ++i)
        names.emplace_back(static_cast<FStringIDAttribute*>(array->at(i))->getName().text());
    for (const std::string& name : names) {
        const char* n = name.c_str();
        int64_t integer = 0;
        double real = 0;
        CmStr text;
        (void)tree.getInt64(n, integer);
        (void)tree.getDouble(n, real);
        (void)tree.getString(n, text);
        uint8_t bytes[8];
        (void)tree.getBinary(n, bytes, tree.getBinarySize(n) < 8 ? tree.getBinarySize(n) : 8);
        if (FAttributes* sub = tree.getAttributes(n))
            walkTree(*sub, depth + 1);
        while (tree.getNextInt(n, integer)) {
        }
        while (tree.getNextFloat(n, real)) {
        }
        while (tree.getNextString(n, text)) {
        }
        while (FAttributes* item = tree.getNextAttributes(n)) {
            walkTree(*item, depth + 1);
            item->release();
        }
        // A tree or block is handed out with a reference, also where a stored reference names
        // it; any other resolved object is lent. A sub-tree was walked above: each tree is
        // walked once, or nesting costs 2^depth.
        if (CmObject* object = tree.getObject(n)) {
            if (object->isA("FMemoryStream") || object->isA("FAttributes"))
                object->release();
        }
        for (int32_t guard = 0; guard < 100000; ++guard) {
            CmObject* element = tree.getNextObject(n);
            if (!element)
                break;
            // Elements of the linked-list form come with a reference; the object-list form
            // lends them, and files never make that form.
            element->release();
        }
    }
}

} // namespace lumetra::fuzzing
