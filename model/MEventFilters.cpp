/*
 * Passes an event of the named class or one derived from it.
 */
#include "model/MEventFilters.h"

namespace lumetra {

bool MClassEventFilter::accept(MEvent* event)
{
    return event && !className_.empty() && event->isA(className_.c_str());
}

} // namespace lumetra
