/*
 * Searches by time purely through the virtual first, last, next, previous and current, so a
 * derived accessor that supplies those steps gets the searches too.
 */
#include "model/MAccessor.h"

#include "foundation/object/FClass.h"
#include "model/MEvent.h"

namespace lumetra {

bool MAccessor::accepts(MEvent* event) const { return !filter_ || filter_->accept(event); }

void MAccessor::setFilter(MEventFilter* filter)
{
    filter_ = filter;
    first();
}

void MAccessor::seekTime(double t)
{
    if (isDone()) {
        first();
        if (isDone())
            return;
    }
    const double s = current()->getStart();
    if (t == s)
        return;
    // With starts 0, 10, 20 and t = 15, the walk from 0 meets 20 and steps back to 10.
    if (t >= s) {
        while (!isDone()) {
            const double start = current()->getStart();
            if (t == start)
                return;
            if (t < start) {
                previous();
                return;
            }
            next();
        }
        last();
        return;
    }
    while (!isDone()) {
        if (t >= current()->getStart())
            return;
        previous();
    }
    first();
}

MEvent* MAccessor::findNearest(double t)
{
    seekTime(t);
    MEvent* a = next();
    if (!a)
        return nullptr;
    if (a->getStart() >= t)
        return a;
    // next() has stepped on, so a and b enclose t: starts 10 and 20 give a for 15, b for 16.
    MEvent* b = current();
    if (!b)
        return a;
    return t - a->getStart() <= b->getStart() - t ? a : b;
}

void registerAccessorClasses()
{
    registerClass<MAccessor>(FShared::classRecord(), &createDefaultInstance<MAccessor>);
}

} // namespace lumetra
