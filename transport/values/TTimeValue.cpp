/*
 * Keeps a time and its two limits as plain numbers of one domain, and turns the time into text and
 * back. Typed text runs from setText through parseTimeText to setTimeAndNotify, which converts and
 * clamps it, tells dependents of a change and then tells the owner. While the display domain is
 * followed, the stored time stays in its own domain and just the text goes through a converted
 * copy. The static frame functions use the same path with a temporary value. The subframe switch
 * in gTimeValueFlags is shared by all values and changes how timecode text is parsed.
 */
#include "transport/values/TTimeValue.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isTimecode(int32_t id) { return id >= kDomain24fps && id <= kDomain30dfps; }

// A domain's value of a span of seconds.
double secondsIn(const TTimeDomain& domain, double seconds)
{
    return domain.convertTime(TTime(gSecondsDomain, seconds));
}

// Whether a musical domain can place ticks in bars.
bool hasSignature(const TTimeDomain& domain)
{
    // Tick 0 serves as the probe: a map that cannot place it counts as no signature.
    TBarPosition position;
    return domain.getSignatureMap() && domain.getSignatureMap()->getBarPosition(0, position);
}

void musicalTrim(const char* in, std::string& out)
{
    bool groupStart = true;
    for (const char* p = in; *p; ++p) {
        if (!isDigit(*p)) {
            groupStart = true;
            out += *p;
            continue;
        }
        if (groupStart && *p == '0' && isDigit(p[1]))
            continue;
        groupStart = false;
        out += *p;
    }
    // Trailing groups that are exactly "0" go with their separators; the first group stays.
    while (out.size() >= 3 && out.back() == '0' && !isDigit(out[out.size() - 2]))
        out.resize(out.size() - 2);
}

// Cuts leading zeros and separators but keeps at least one character before the last separator:
// "00:00:05:12" becomes "5:12" and "00:00:00:00" becomes "0:00". A minus sign is set aside and put
// back in front.
void linearTrim(const char* in, const TTimeDomainInfo& info, std::string& out)
{
    const size_t length = std::strlen(in);
    if (length == 0)
        return;
    const bool negative = in[0] == '-';
    auto isSeparator = [](char c) { return !isDigit(c) && !isLetter(c) && c != '-'; };
    size_t limit = length - 1; // at least one character stays
    if (info.fieldCount > 1)
        for (size_t i = length; i-- > 0;)
            if (isSeparator(in[i])) {
                // Never past the character just before the last separator.
                if (i >= 1 && i - 1 < limit)
                    limit = i - 1;
                break;
            }
    size_t cut = negative ? 1 : 0;
    while (cut < length && (in[cut] == '0' || isSeparator(in[cut])))
        ++cut;
    if (cut > limit)
        cut = limit;
    if (negative) {
        out += '-';
        // The limit can pull the cut back onto the sign, which would then be written twice.
        if (cut < 1)
            cut = 1;
    }
    out.append(in + cut);
}

// Up to `width` digits ending at `end` (exclusive), read backwards; `end` moves before them.
int32_t digitsBackwards(const char* text, size_t begin, size_t& end, int32_t width, int32_t& count)
{
    // Digits beyond the width are left for the next call, so "10512" typed without separators and
    // read with widths of two yields 12, 5 and 1. The count lets the caller tell "5" from "005"
    // when it pads a fraction.
    int64_t value = 0;
    int64_t scale = 1;
    count = 0;
    while (end > begin && count < width && isDigit(text[end - 1])) {
        value += (text[end - 1] - '0') * scale;
        scale *= 10;
        --end;
        ++count;
    }
    return static_cast<int32_t>(value);
}

// Up to `width` digits from `position`, which moves past them.
int32_t digitsForwards(const char* text, size_t end, size_t& position, int32_t width)
{
    // Where no digit stands at the position, the result is 0 and the position does not move.
    int32_t value = 0;
    for (int32_t count = 0; position < end && count < width && isDigit(text[position]); ++count, ++position)
        value = value * 10 + (text[position] - '0');
    return value;
}

} // namespace

// --- TTimeValue --------------------------------------------------------------------------------

TTimeValue::TTimeValue(const TTimeDomain& domain, bool allowNegative) : TTimeValue(TTime(domain, 0.0), allowNegative) {}

TTimeValue::TTimeValue(const TTime& time, bool allowNegative) : time_(time)
{
    flags_ = kEnabled | kTypeNumber;
    // The year is converted into the time's domain, so the number varies: in Samples at 48000 it
    // is 1,513,728,000,000, which getMax reports as the largest 32-bit integer.
    maximum_ = secondsIn(time.getDomain(), kOneYearSeconds);
    minimum_ = allowNegative ? -maximum_ : 0.0;
}

TTimeValue::~TTimeValue()
{
    // Otherwise the followed value would keep a pointer to this destroyed object among its
    // dependents.
    if (followed_)
        followed_->removeDependent(this);
}

double TTimeValue::clamp(double value) const
{
    // Below the minimum first, so that a value that is not a number becomes the minimum.
    if (!(value >= minimum_))
        value = minimum_;
    if (value > maximum_)
        value = maximum_;
    return value;
}

void TTimeValue::setRawValue(double value)
{
    // Clamping comes before the comparison, so setting an excessive value again while already at
    // the limit tells nobody.
    value = clamp(value);
    if (value == time_.getValue())
        return;
    time_.setValue(value);
    changed(kHintChanged);
}

void TTimeValue::setTime(const TTime& time) { setRawValue(time_.getDomain().convertTime(time)); }

void TTimeValue::setTimeAndNotify(const TTime& time)
{
    setTime(time);
    notifyOwner();
}

void TTimeValue::setMinTime(const TTime& time)
{
    // A limit that converts to no number is refused, because clamp relies on comparisons with it.
    const double minimum = time_.getDomain().convertTime(time);
    if (minimum == minimum_ || std::isnan(minimum))
        return;
    minimum_ = minimum;
    // Raising the maximum along keeps the range from becoming empty.
    if (maximum_ < minimum_)
        maximum_ = minimum_;
    // Written directly and not through setRawValue, so that dependents get a single message for
    // the limit and the time together.
    if (time_.getValue() < minimum_)
        time_.setValue(minimum_);
    changed(kHintChanged);
}

void TTimeValue::setMinValue(double value) { setMinTime(TTime(time_.getDomain(), value)); }

void TTimeValue::setMaxTime(const TTime& time)
{
    const double maximum = time_.getDomain().convertTime(time);
    if (maximum == maximum_ || std::isnan(maximum))
        return;
    maximum_ = maximum;
    if (time_.getValue() > maximum_)
        time_.setValue(maximum_);
    changed(kHintChanged);
}

void TTimeValue::setMaxValue(double value) { setMaxTime(TTime(time_.getDomain(), value)); }

void TTimeValue::setDomain(const TTimeDomain& domain)
{
    const TTimeDomain& own = time_.getDomain();
    if (own.isSameDomain(domain))
        return;
    // Both limits are converted while time_ still has the old domain, since own is taken from it.
    // Limits left behind would be read as numbers of the new domain by the next clamp.
    minimum_ = own.convertValue(minimum_, domain);
    maximum_ = own.convertValue(maximum_, domain);
    time_.setDomain(domain);
    changed(kHintChanged);
}

TTimeDomain TTimeValue::getDomain() const
{
    // While following, this is not the domain of getRawValue, getTime or the limits, which stay in
    // the own domain.
    return followsDisplayDomain() ? gTransport().getDisplayDomain() : time_.getDomain();
}

void TTimeValue::setFlagAndTell(uint32_t bit, bool on)
{
    // Dependents are told even when the bit already had this state.
    setFlag(bit, on);
    changed(kHintChanged);
}

void TTimeValue::setFollowsDisplayDomain(bool on)
{
    // The pointer, not the flag, decides about registering, so switching on twice adds one
    // dependency. If the transport has no time-format value, the flag is still set: the text uses
    // the display domain, but no change message arrives through this link.
    if (followed_ && !on) {
        followed_->removeDependent(this);
        followed_ = nullptr;
    } else if (on && !followed_) {
        followed_ = gTransport().getTimeFormatValue();
        if (followed_)
            followed_->addDependent(this);
    }
    setFlagAndTell(kFollowsDisplayDomain, on);
}

void TTimeValue::update(CmObject* sender, int32_t hint)
{
    // A change of the followed value alters the shown text though the stored time is the same, so
    // it is passed on to this value's own dependents.
    if (hint == kHintChanged) {
        changed(kHintChanged);
    } else if (hint == kHintDestroyed && sender && sender == followed_) {
        // Clearing the pointer keeps the destructor from reaching the destroyed sender later. With
        // the flag off, the text returns to the own domain.
        followed_->removeDependent(this);
        followed_ = nullptr;
        setFlagAndTell(kFollowsDisplayDomain, false);
    }
}

namespace {

// Truncates toward zero, 2.9 to 2 and -2.9 to -2, and limits the result first because converting a
// double outside the 32-bit range is undefined. The negated comparison also catches a value that
// is not a number, which gives 0.
int32_t saturated(double value)
{
    if (!(value > -2147483648.0))
        return std::isnan(value) ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

int32_t TTimeValue::getValue() const { return saturated(time_.getValue()); }
int32_t TTimeValue::getMin() const { return saturated(minimum_); }
int32_t TTimeValue::getMax() const { return saturated(maximum_); }

void TTimeValue::decrement()
{
    // Outside the musical domain the step is one unit of the raw value: 12.5 seconds goes to 11.5.
    // The result is clamped, so 0.4 with a minimum of 0 goes to 0, and the owner is told even at
    // the limit.
    const double step = time_.getDomain().isMusical() ? kMusicalStep : 1.0;
    setTimeAndNotify(TTime(time_.getDomain(), time_.getValue() - step));
}

void TTimeValue::increment()
{
    const double step = time_.getDomain().isMusical() ? kMusicalStep : 1.0;
    setTimeAndNotify(TTime(time_.getDomain(), time_.getValue() + step));
}

void TTimeValue::changeValue(int32_t value)
{
    setValue(value);
    notifyOwner();
}

// --- Text --------------------------------------------------------------------------------------

namespace {

void textOf(const TTime& time, uint32_t flags, CmStr& text)
{
    // The value's flag bits and the text options are separate sets, so they are mapped one by one.
    // Trimming has to wait until the whole text exists.
    uint32_t options = 0;
    if (flags & TTimeValue::kNoOffset)
        options |= TTime::kTextNoOffset;
    if (flags & TTimeValue::kZeroBased)
        options |= TTime::kTextZeroBased;
    time.getText(text, options);
    if (flags & TTimeValue::kTrimmed)
        TTimeValue::trimText(text, time);
}

// The new value in the time's domain for a typed text, before clamping; false when the
// text changes nothing.
bool parseTimeText(const char* text, const TTime& current, uint32_t flags, double& result)
{
    // An empty text is refused and not read as 0, so clearing a field leaves the time alone.
    if (!text || !*text)
        return false;
    const TTimeDomain& domain = current.getDomain();
    const TTimeDomainInfo& info = domain.getInfo();
    const int32_t id = domain.getId();
    size_t begin = 0;
    size_t end = std::strlen(text);
    const bool negative = text[0] == '-';
    if (negative)
        begin = 1;
    // A trailing sign makes the amount relative to the current time: at sample 1000, "200+" gives
    // 1200 and "200-" gives 800. A leading minus also turns the amount round, so "-200+" gives
    // 800.
    int32_t relative = 0;
    if (end > begin && (text[end - 1] == '+' || text[end - 1] == '-')) {
        relative = text[end - 1] == '+' ? 1 : -1;
        --end;
    }

    double amount = 0.0;
    if (domain.isMusical()) {
        // Without a signature no text names a bar.
        if (!hasSignature(domain))
            return false;
        TTimeFields fields;
        size_t position = begin;
        // Musical text fills from the left, so "5" names bar 5 and the groups not typed stay 0.
        for (int32_t k = 0; k < 4 && position < end; ++k) {
            fields.field[k] = digitsForwards(text, end, position, info.widths[k]);
            if (position < end && !isDigit(text[position]))
                ++position;
        }
        // Shown bars, beats and sixteenths count from 1 but the fields from 0, so "5.1.1" becomes
        // 4, 0, 0. A group left at 0 is not lowered to -1, and the fourth field counts from 0
        // already.
        if (!(flags & TTimeValue::kZeroBased))
            for (int32_t k = 0; k < 3; ++k)
                if (fields.field[k] != 0)
                    --fields.field[k];
        amount = current.join(fields);
    } else if (id == kDomainSamples) {
        // 64-bit, as Samples split and join; a count past the range saturates.
        uint64_t count = 0;
        // Reading stops at the first character that is not a digit, so "48000.5" gives 48000.
        for (size_t i = begin; i < end && isDigit(text[i]); ++i) {
            const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
            // The test is rearranged so that it runs before the multiplication could overflow.
            // Once saturated, the count stays there for further digits.
            count = count > (uint64_t{INT64_MAX} - digit) / 10 ? uint64_t{INT64_MAX} : count * 10 + digit;
        }
        amount = static_cast<double>(count);
    } else {
        int32_t fieldCount = info.fieldCount;
        // Without shown subframes the frames field is the last one typed.
        if (isTimecode(id) && !(gTimeValueFlags.load(std::memory_order_relaxed) & kShowSubframes))
            fieldCount = info.fieldCount - 1;
        TTimeFields fields;
        size_t position = end;
        // Other domains fill from the right, so a short text sets the smallest fields: with
        // two-digit fields, "5:12" puts 12 in the last shown field and 5 in the one before.
        for (int32_t k = fieldCount - 1; k >= 0 && position > begin; --k) {
            const int32_t width = info.widths[k];
            int32_t count = 0;
            int32_t value = digitsBackwards(text, begin, position, width, count);
            // Bit 0 of the mask is the domain's last field, counted with subframes even when they
            // are hidden. A fraction is padded on the right: "5" in a field of width 3 means 500,
            // not 5.
            if ((info.fractionMask >> (info.fieldCount - 1 - k)) & 1u)
                for (int32_t pad = count; count > 0 && pad < width; ++pad)
                    value *= 10;
            fields.field[k] = value;
            // Just one separator is passed for each field, so two in a row leave the field between
            // them at 0.
            if (position > begin && !isDigit(text[position - 1]))
                --position;
        }
        amount = current.join(fields);
    }
    if (negative)
        amount = -amount;

    // Typed text is the shown time, which includes the transport offset. A relative amount
    // therefore starts from the current time plus the offset, and both cases can remove it the
    // same way below.
    const bool offsetApplies = !domain.isMusical() && !(flags & TTimeValue::kNoOffset);
    const double offset = offsetApplies ? domain.convertTime(gTransport().getTimeOffset()) : 0.0;
    double value = relative == 0 ? amount : current.getValue() + offset + relative * amount;
    if (offsetApplies) {
        // Kept because the sign of the shown time, not of the result, tells a wrapped time from a
        // negative one. With an offset of 23 hours, a typed hour 1 gives 3600 - 82800 = -79200
        // seconds, and one day more makes it 7200. Samples are a plain count and do not wrap at
        // midnight.
        const double shown = value;
        value -= offset;
        // The shown offset is rounded to the smallest display unit: typing the text of 0
        // back may land that little below 0, which is still 0 and not the day before.
        if (value < 0.0 && value > -0.5 * info.fromUnits(1) && shown >= 0.0)
            value = 0.0;
        // A time the offset took past midnight is on the day before; a negative time typed
        // as such stays negative.
        if (value < 0.0 && shown >= 0.0 && id != kDomainSamples)
            value += secondsIn(domain, TTimeValue::kOneDaySeconds);
    }
    result = value;
    return true;
}

} // namespace

void TTimeValue::getText(CmStr& text) const
{
    if (followsDisplayDomain()) {
        textOf(TTime(gTransport().getDisplayDomain(), time_), flags_ & kTextBits, text);
        return;
    }
    textOf(time_, flags_, text);
}

void TTimeValue::getDisplayText(CmStr& text) const
{
    getText(text);
    // Shortens whether or not kTrimmed is set. A text that getText has already shortened passes
    // through unchanged.
    trimText(text, followsDisplayDomain() ? TTime(gTransport().getDisplayDomain(), time_) : time_);
}

void TTimeValue::setText(const char* text)
{
    if (followsDisplayDomain()) {
        // The text is read against the converted time, so a relative amount counts in the units
        // the user sees. setTimeAndNotify then converts the result back into the own domain. A
        // refused text tells neither dependents nor the owner.
        const TTime shown(gTransport().getDisplayDomain(), time_);
        double value;
        if (parseTimeText(text, shown, flags_ & kTextBits, value))
            setTimeAndNotify(TTime(shown.getDomain(), value));
        return;
    }
    double value;
    if (parseTimeText(text, time_, flags_, value))
        setTimeAndNotify(TTime(time_.getDomain(), value));
}

void TTimeValue::trimText(CmStr& text, const TTime& time)
{
    // Built in a separate string because the trimming functions still read from the buffer of the
    // text being replaced.
    std::string out;
    if (time.getDomain().isMusical())
        musicalTrim(text.text(), out);
    else
        linearTrim(text.text(), time.getDomainInfo(), out);
    text.assign(out.c_str(), static_cast<int32_t>(out.size()));
}

// Replaces the whole flag word, so a caller that wants to change one bit has to pass the others
// along. Nothing is redrawn from here.
void TTimeValue::setShowSubframes(uint32_t flags) { gTimeValueFlags.store(flags, std::memory_order_relaxed); }
uint32_t TTimeValue::getShowSubframes() { return gTimeValueFlags.load(std::memory_order_relaxed); }

// --- Streams -----------------------------------------------------------------------------------

bool TTimeValue::write(FArchive& archive) { return time_.write(archive); }

bool TTimeValue::read(FArchive& archive)
{
    // Outside data: a damaged domain or a value that is not a number changes nothing.
    TTime time;
    // Read into a local time first, so a failure leaves the domain, limits and value as they were.
    if (!time.read(archive) || !std::isfinite(time.getValue()))
        return false;
    // The domain goes first so that the limits are in the read time's domain when setRawValue
    // clamps. A pre-roll of 90 seconds read from an archive ends at 60.
    setDomain(time.getDomain());
    setRawValue(time.getValue());
    return true;
}

UValue::QuietState TTimeValue::saveQuietState() const
{
    // The bits of the double are stored, not its integer value, so fractions come back exactly.
    return {static_cast<int64_t>(std::bit_cast<uint64_t>(time_.getValue())), 0};
}

void TTimeValue::restoreQuietState(const QuietState& state)
{
    // Neither clamps nor tells anyone. The domain is not part of the state, so the number is right
    // only in the domain it was saved in.
    time_.setValue(std::bit_cast<double>(static_cast<uint64_t>(state.first)));
}

// --- TPrerollValue -----------------------------------------------------------------------------

TPrerollValue::TPrerollValue() : TTimeValue(gSecondsDomain, false)
{
    // Replaces the one-year maximum of the base constructor. The text flags are added to the ones
    // set there, so the value stays enabled.
    setMaxValue(kMaximumSeconds);
    flags_ |= kNoOffset | kZeroBased | kTrimmed;
}

void registerTimeValueFieldClasses()
{
    // The base class is registered first because its record is the parent passed for
    // TPrerollValue.
    const FClass& time = registerClass<TTimeValue>(UValue::classRecord(), &createDefaultInstance<TTimeValue>);
    registerClass<TPrerollValue>(&time, &createDefaultInstance<TPrerollValue>);
}

namespace {

constexpr int32_t kFrameTextSamples = 10, kFrameTextBars = 0;

bool showsPlainFrames(const TTimeDomain& display)
{
    return display.getId() == kFrameTextSamples || display.getId() == kFrameTextBars;
}

double transportRate()
{
    // A rate of 0, a negative one or one that is not a number falls back, so conversions between
    // frames and time always get a positive rate.
    const float rate = TGTransport::instance().getSampleRate();
    return rate > 0.0f ? double(rate) : 44100.0;
}

} // namespace

void TTimeValue::frameText(int64_t frames, bool fromOne, CmStr& text)
{
    // In the plain displays frame 0 counted from 1 reads "1". Otherwise the frames are taken as
    // samples at the transport's rate and converted: 96000 frames at 48000 are 2 seconds.
    const TTimeDomain display = TGTransport::instance().getDisplayDomain();
    if (showsPlainFrames(display)) {
        char number[32];
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(frames + (fromOne ? 1 : 0)));
        text = number;
        return;
    }
    TTimeValue value(TTime(display, TTime(kFrameTextSamples, transportRate(), double(frames))), false);
    value.getText(text);
}

bool TTimeValue::framesFromText(const char* text, bool fromOne, int64_t& frames)
{
    if (!text)
        return false;
    size_t begin = 0, end = std::strlen(text);
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string typed(text + begin, end - begin);
    // parseTimeText reads fields without digits as 0, so a text such as ":" would otherwise pass
    // for a time.
    if (typed.find_first_of("0123456789") == std::string::npos)
        return false;
    const TTimeDomain display = TGTransport::instance().getDisplayDomain();
    if (showsPlainFrames(display)) {
        // Eighteen digits always fit into 64 bits, so std::stoll cannot throw here. Signs are
        // refused as well, and counted from 1 both "1" and "0" give frame 0.
        if (typed.find_first_not_of("0123456789") != std::string::npos || typed.size() > 18)
            return false;
        frames = std::max<int64_t>(0, std::stoll(typed) - (fromOne ? 1 : 0));
        return true;
    }
    const double rate = transportRate();
    // Starts at time 0 with a minimum of 0, so a relative text counts from the beginning and an
    // earlier time ends as frame 0.
    TTimeValue value(TTime(display, TTime(kFrameTextSamples, rate, 0.0)), false);
    value.setText(typed.c_str());
    // Rounded, not truncated: a conversion that comes back as 47999.9999 must still be frame
    // 48000.
    frames = static_cast<int64_t>(std::llround(TTime(kFrameTextSamples, rate, value.getTime()).getValue()));
    return true;
}

} // namespace lumetra
