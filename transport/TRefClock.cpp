#include "transport/TRefClock.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

bool TRefClock::setRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    rate_.store(rate, std::memory_order_relaxed);
    return true;
}

void registerRefClockClasses()
{
    registerClass<TRefClock>(FThreadShared::classRecord(), &createDefaultInstance<TRefClock>);
}

} // namespace lumetra
