#pragma once
// A length: the distance from a start to an end time, both in the domain of the start. In
// the musical domain it reads as bars, beats, sixteenths and ticks counted from the start.

#include "transport/TTime.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class TDiffTimeValue : public UValue {
    LUMETRA_DECLARE_CLASS(TDiffTimeValue, UValue)
public:
    // Two Seconds times at 0.
    TDiffTimeValue() : TDiffTimeValue(TTime(), TTime()) {}
    TDiffTimeValue(const TTimeDomain& domain, double start, double end)
        : TDiffTimeValue(TTime(domain, start), TTime(domain, end)) {}
    TDiffTimeValue(const TTime& start, const TTime& end);

    // Both are set, and dependents told, when either differs; end goes into the domain of
    // start.
    void setTimes(const TTime& start, const TTime& end);
    void setTimes(double start, double end);
    void getTimes(TTime& start, TTime& end) const;
    void setDomain(const TTimeDomain& domain);
    const TTimeDomain& getDomain() const { return start_.getDomain(); }

    void getString(CmStr& text) const override;
    // Moves the end so that the length is the typed one; then the owner and the dependents
    // are told.
    void setString(const char* text) override;
    void getDisplayString(CmStr& text) const override { getDisplayText(text); }
    void getDisplayText(CmStr& text) const;

protected:
    QuietState saveQuietState() const override;
    void restoreQuietState(const QuietState& state) override;

private:
    TTime start_;
    TTime end_;
};

} // namespace lumetra
