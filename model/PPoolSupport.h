#pragma once
// What the pool's media-management sources share: references released at the end of a
// scope. Not for use outside the pool's own files.

#include "foundation/object/CmObject.h"

#include <memory>

namespace lumetra::pool_detail {

struct Release {
    void operator()(CmObject* object) const
    {
        if (object)
            object->release();
    }
};
template <class T>
using Ref = std::unique_ptr<T, Release>;

} // namespace lumetra::pool_detail
