/*
 * Snaps integers to a step, interpolates along a line in whole numbers, and moves container
 * members to and from keyed attributes. The two member functions work as a pair: saving writes a
 * "Count" that restoring uses to know when to stop.
 */
#include "score/data/ScGeometry.h"

#include "foundation/containers/CmContainer.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

int32_t snapToMultiple(int32_t value, int32_t step, int32_t mode)
{
    if (value < 0 || step <= 0)
        return value;
    const int32_t rest = value % step;
    if (rest == 0)
        return value;
    const int32_t down = value - rest;
    switch (mode) {
    // A tie goes down: with step 4, 14 gives 12 and 15 gives 16.
    case 0: return 2 * rest > step ? down + step : down;
    case 1: return down + step;
    case 2: return down;
    default: return value;
    }
}

int32_t lineYAt(const ScLine& line, int32_t x)
{
    const int64_t width = int64_t(line.x2) - line.x1;
    if (width == 0)
        return line.y1;
    // The product of two coordinate differences can exceed 32 bits. Adding half the width rounds
    // the division: from (0,0) to (10,5), x = 3 gives (15 + 5) / 10 = 2.
    const int64_t rise = (int64_t(line.y2) - line.y1) * (int64_t(x) - line.x1);
    const int64_t half = width / 2;
    return int32_t(line.y1 + (line.y2 >= line.y1 ? rise + half : rise - half) / width);
}

void lineSpan(const ScLine& line, ScLine& segment, int32_t xa, int32_t xb)
{
    segment = {xa, lineYAt(line, xa), xb, lineYAt(line, xb)};
}

void saveMembers(FAttributes& attributes, const char* key, const CmContainer& container)
{
    int64_t count = 0;
    CmIterator* it = container.newIterator();
    for (CmObject* member = it ? it->next() : nullptr; member; member = it->next())
        if (attributes.appendMember(key, member))
            ++count;
    delete it;
    attributes.setInt("Count", count);
}

void restoreMembers(FAttributes& attributes, const char* key, CmContainer& container,
                    const std::function<CmObject*()>& maker)
{
    int64_t count = -1;
    if (!attributes.getInt64("Count", count))
        count = -1;
    // A zero count leaves the container as it is. Without a count, members are added to those
    // present until a restore fails.
    if (count > 0)
        container.removeAll();
    while (count != 0) {
        CmObject* member = maker();
        if (!member)
            return;
        if (!attributes.restoreNextMember(key, member)) {
            member->release();
            return;
        }
        container.add(member);
        // The container took its own reference, or the member itself in an owning one.
        if (container.getOwnershipMode() == CmContainer::kModeShared)
            member->release();
        if (count > 0)
            --count;
    }
}

} // namespace lumetra
