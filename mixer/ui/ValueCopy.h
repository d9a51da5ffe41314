#pragma once
// The common part of cloning a mixer value: flags, owner and tag, limits and number.

#include "ui/controls/UValue.h"

namespace lumetra {

template <class Value>
Value* copyIntValue(const UValue& from, Value* to)
{
    to->setFlagBits(~0u, false);
    to->setFlagBits(from.getFlags(), true);
    to->setOwner(from.getOwner(), from.getTag());
    to->setMin(from.getMin());
    to->setMax(from.getMax());
    to->setValue(from.getValue());
    return to;
}

template <class Value>
Value* copyFloatValue(const UFloatValue& from, Value* to)
{
    to->setFlagBits(~0u, false);
    to->setFlagBits(from.getFlags(), true);
    to->setOwner(from.getOwner(), from.getTag());
    to->setFloatMin(from.getFloatMin());
    to->setFloatMax(from.getFloatMax());
    to->setFloatValue(from.getFloatValue());
    to->setPrecision(from.getPrecision());
    return to;
}

} // namespace lumetra
