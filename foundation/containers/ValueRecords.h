#pragma once
// The value collections the audio functions keep their numbers in: plain doubles, doubles
// under a 32-bit key (found by key alone), and lists of three-word records, which are
// never equal to one another (so they are only ever reached by position).

#include "foundation/containers/ValueArray.h"
#include "foundation/containers/ValueLinkedList.h"

#include <cstdint>

namespace lumetra {

struct KeyedFloat64 {
    int32_t key = 0;
    double value = 0.0;

    friend bool operator==(const KeyedFloat64& a, const KeyedFloat64& b) { return a.key == b.key; }
};

struct Triple {
    int32_t words[3] = {0, 0, 0};

    friend bool operator==(const Triple&, const Triple&) { return false; }
};

using Float64Array = ValueArray<double>;
using KeyedFloat64Array = ValueArray<KeyedFloat64>;
using TripleList = ValueLinkedList<Triple>;

} // namespace lumetra
