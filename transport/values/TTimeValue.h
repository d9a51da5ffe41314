#pragma once
// Value objects for times: a position in one time domain with limits, its text in the
// domain's format and the parsing of typed text (TTimeValue), and the short non-negative
// duration of pre- and post-roll (TPrerollValue).

#include "transport/TTime.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class TTimeValue : public UValue {
    LUMETRA_DECLARE_CLASS(TTimeValue, UValue)
public:
    // Flag bits beside the value's own.
    static constexpr uint32_t kNoOffset = 0x10000;             // no transport time offset
    static constexpr uint32_t kFollowsDisplayDomain = 0x20000; // shown in the display domain
    static constexpr uint32_t kZeroBased = 0x40000;            // bars, beats, sixteenths from 0
    static constexpr uint32_t kTrimmed = 0x80000;              // the text is shortened
    // Increment and decrement in the musical domain: a quarter note.
    static constexpr double kMusicalStep = 480.0;
    // The limit of both signs: one year.
    static constexpr double kOneYearSeconds = 31536000.0;
    static constexpr double kOneDaySeconds = 86400.0;
    // A count of frames at the transport's rate as the display domain shows it: the plain
    // number in the Samples and Bars displays (counted from 1 for a position), else a time.
    static void frameText(int64_t frames, bool fromOne, CmStr& text);
    // Its inverse for a typed text: false when the text names no time (no digit, or other
    // characters than digits where plain frames are shown); a time before 0 gives 0.
    static bool framesFromText(const char* text, bool fromOne, int64_t& frames);

    // A Seconds value that may not be negative.
    TTimeValue() : TTimeValue(gSecondsDomain, false) {}
    // Time 0 in the domain, limits of one year (and minus one year when negative values
    // are allowed, else 0).
    TTimeValue(const TTimeDomain& domain, bool allowNegative);
    // The same limits in the time's domain; the time is taken as it is, not clamped.
    TTimeValue(const TTime& time, bool allowNegative);
    // Stops following the display domain.
    ~TTimeValue() override;

    // The time converted into the own domain and clamped; dependents are told of a change.
    void setTime(const TTime& time);
    void setTimeClamped(const TTime& time) { setTime(time); }
    // setTime, then the owner is always told.
    void setTimeAndNotify(const TTime& time);
    const TTime& getTime() const { return time_; }
    // A value in the own domain, clamped; dependents are told of a change.
    void setRawValue(double value);
    double getRawValue() const { return time_.getValue(); }

    void setMinTime(const TTime& time);
    void setMinValue(double value);
    void getMinTime(TTime& time) const { time = TTime(time_.getDomain(), minimum_); }
    void setMaxTime(const TTime& time);
    void setMaxValue(double value);
    void getMaxTime(TTime& time) const { time = TTime(time_.getDomain(), maximum_); }
    double getMinRaw() const { return minimum_; }
    double getMaxRaw() const { return maximum_; }

    // Limits and time move into the domain keeping their instants.
    void setDomain(const TTimeDomain& domain);
    // The transport's display domain while following it, else the own domain.
    TTimeDomain getDomain() const;

    void setNoOffset(bool on) { setFlagAndTell(kNoOffset, on); }
    bool hasNoOffset() const { return (flags_ & kNoOffset) != 0; }
    void setTrimmed(bool on) { setFlagAndTell(kTrimmed, on); }
    bool isTrimmed() const { return (flags_ & kTrimmed) != 0; }
    void setZeroBased(bool on) { setFlagAndTell(kZeroBased, on); }
    bool isZeroBased() const { return (flags_ & kZeroBased) != 0; }
    // On: depends on the transport device's time-format value, so that a change of the
    // display domain, the sample rate, the start time or the display offset reaches it.
    void setFollowsDisplayDomain(bool on);
    bool followsDisplayDomain() const { return (flags_ & kFollowsDisplayDomain) != 0; }

    void getText(CmStr& text) const;
    void setText(const char* text);
    void getDisplayText(CmStr& text) const;
    // Shortens a time text of the time's domain: leading zeros and, in the musical domain,
    // trailing zero groups go.
    static void trimText(CmStr& text, const TTime& time);
    // gTimeValueFlags.
    static void setShowSubframes(uint32_t flags);
    static uint32_t getShowSubframes();

    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The integer view in the own domain: getValue truncates, the limits saturate at the
    // 32-bit range.
    void setValue(int32_t value) override { setRawValue(value); }
    int32_t getValue() const override;
    int32_t getMin() const override;
    void setMin(int32_t min) override { setMinValue(min); }
    int32_t getMax() const override;
    void setMax(int32_t max) override { setMaxValue(max); }
    void decrement() override;
    void increment() override;
    void changeValue(int32_t value) override;
    void getString(CmStr& text) const override { getText(text); }
    void setString(const char* text) override { setText(text); }

protected:
    // The flag bits a temporary value in the display domain takes over.
    static constexpr uint32_t kTextBits = kNoOffset | kZeroBased | kTrimmed;
    QuietState saveQuietState() const override;
    void restoreQuietState(const QuietState& state) override;

private:
    void setFlagAndTell(uint32_t bit, bool on);
    double clamp(double value) const;
    // A temporary value in the display domain holding this one's time, limits and text
    // bits.
    TTimeValue* makeDisplayValue() const;
    // The parsed amount of a text in the own domain, before the offset and the clamp.
    double parseAmount(const char* text, size_t length) const;

    TTime time_;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    // The time-format value this one depends on while following the display domain.
    CmObject* followed_ = nullptr;
};

// Pre- and post-roll: Seconds from 0 to 60 without offset, counted from 0 and shortened.
class TPrerollValue : public TTimeValue {
    LUMETRA_DECLARE_CLASS(TPrerollValue, TTimeValue)
public:
    static constexpr double kMaximumSeconds = 60.0;
    TPrerollValue();
};

} // namespace lumetra
