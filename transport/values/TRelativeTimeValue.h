#pragma once
// A time that is a distance rather than a position (an offset or a length beside an
// event): it may be negative, shows no transport offset and counts bars and beats from 0.

#include "transport/values/TTimeValue.h"

namespace lumetra {

class TRelativeTimeValue : public TTimeValue {
    LUMETRA_DECLARE_CLASS(TRelativeTimeValue, TTimeValue)
public:
    TRelativeTimeValue() : TRelativeTimeValue(gSecondsDomain) {}
    explicit TRelativeTimeValue(const TTimeDomain& domain);
    explicit TRelativeTimeValue(const TTime& time);
    CmObject* clone() const override { return nullptr; }
};

} // namespace lumetra
