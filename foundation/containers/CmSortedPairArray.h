#pragma once
// Arrays of 8-byte (key, value) pairs kept in ascending key order, as scales keep their
// row entries: equal keys stand in the order they were added, find answers the first of
// them, and a miss answers the array's default entry (outside the array). A growth step
// of 0 fixes the capacity: an add to a full array fails and changes nothing.
//
// CmWordArray is the same family's plain array of 32-bit words, found by whole words.

#include <cstdint>

#include "foundation/containers/ValueSortedArray.h"

namespace lumetra {

struct CmPairEntry {
    int32_t key = 0;
    int32_t value = 0;

    bool operator==(const CmPairEntry&) const = default;
};
static_assert(sizeof(CmPairEntry) == 8, "a pair is two 32-bit words");

struct CmPairEntryKey {
    static int32_t key(const CmPairEntry& entry) { return entry.key; }
};

using CmSortedPairArray = ValueSortedArray<CmPairEntry, CmPairEntryKey>;
using CmWordArray = ValueArray<int32_t>;

} // namespace lumetra
