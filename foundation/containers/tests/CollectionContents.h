#pragma once
#include "foundation/containers/ValueCollection.h"

#include <vector>

namespace lumetra {
// The elements of a collection in its iteration order.
template <class C>
std::vector<typename C::Element> contents(C& collection)
{
    std::vector<typename C::Element> out;
    for (auto it = collection.newIterator(); !it->isDone();)
        out.push_back(it->next());
    return out;
}
} // namespace lumetra
