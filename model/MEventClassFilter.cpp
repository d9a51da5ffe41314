#include "model/MEventClassFilter.h"

#include <cstring>

namespace lumetra {

MEventClassFilter::MEventClassFilter(const char* className, int32_t firstByte)
    : className_(className ? className : ""), firstByte_(firstByte)
{
}

bool MEventClassFilter::accept(MEvent* event)
{
    if (!event || std::strcmp(event->getClassName(), className_.c_str()) != 0)
        return false;
    return firstByte_ == kAnyByte || event->getVertical() == firstByte_;
}

bool MCombinedEventFilter::accept(MEvent* event)
{
    for (MEventFilter* filter : filters_)
        if (!filter->accept(event))
            return false;
    return true;
}

} // namespace lumetra
