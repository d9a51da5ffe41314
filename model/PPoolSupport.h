#pragma once
// What the pool's media-management sources share: references released at the end of a
// scope. Not for use outside the pool's own files.

#include "foundation/object/FAutoRelease.h"

namespace lumetra::pool_detail {

template <class T>
using Ref = FReleasedPtr<T>;

} // namespace lumetra::pool_detail
