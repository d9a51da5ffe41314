/*
 * Decides whether an event passes by comparing its class name, first data byte or object identity,
 * with a null event refused except by an empty combination.
 */
#include "model/MEventClassFilter.h"

#include <cstring>

#include "model/MDataNode.h"

namespace lumetra {

MEventClassFilter::MEventClassFilter(const char* className, int32_t firstByte)
    : className_(className ? className : ""), firstByte_(firstByte)
{
}

bool MEventClassFilter::accept(MEvent* event)
{
    // Comparing the names keeps derived classes out, where isA would let them in.
    if (!event || std::strcmp(event->getClassName(), className_.c_str()) != 0)
        return false;
    return firstByte_ == kAnyByte || event->getVertical() == firstByte_;
}

bool MCombinedEventFilter::accept(MEvent* event)
{
    // Without filters the loop never runs and everything passes, null included; the first refusal
    // ends the walk.
    for (MEventFilter* filter : filters_)
        if (!filter->accept(event))
            return false;
    return true;
}

bool MEventNodeFilter::accept(MEvent* event)
{
    if (!event || !object_)
        return false;
    return event == object_ || static_cast<CmObject*>(event->getNode()) == object_;
}

bool MOrdinaryEventFilter::isSpecial(const MEvent* event)
{
    // By name: the kinds live in libraries above the model.
    for (const char* kind : {"MCycleEvent", "MMidiSysex", "MTempoEvent", "MTimeSignatureEvent"})
        if (event->isA(kind))
            return true;
    return false;
}

} // namespace lumetra
