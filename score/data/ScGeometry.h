#pragma once
// Helpers that score drawing and the score settings share: a value snapped to a multiple,
// the y of a straight line at an x, and a container's members kept in an attribute tree
// under a key with their "Count".

#include <cstdint>
#include <functional>

namespace lumetra {

class CmContainer;
class CmObject;
class FAttributes;

// For a value of 0 or more and a step above 0 (any other input answers the value). Mode 0:
// the nearest multiple, a remainder of exactly half the step rounding down; 1: up; 2: down;
// any other mode: the value.
int32_t snapToMultiple(int32_t value, int32_t step, int32_t mode);

struct ScLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The line's y at x, rounded to the nearest; y1 for a vertical line.
int32_t lineYAt(const ScLine& line, int32_t x);
// The part of the line between xa and xb.
void lineSpan(const ScLine& line, ScLine& segment, int32_t xa, int32_t xb);

// Every member as a sub-tree appended under the key, then how many under "Count".
void saveMembers(FAttributes& attributes, const char* key, const CmContainer& container);
// A positive "Count" empties the container first; then, while the count is not used up (a
// missing "Count" counts as -1: until the first failure), a new object from the maker is
// restored from the next sub-tree and added. A member that cannot be restored ends it.
void restoreMembers(FAttributes& attributes, const char* key, CmContainer& container,
                    const std::function<CmObject*()>& maker);

} // namespace lumetra
