/*
 * Keeps a length as two times and turns it into text and back. Outside the musical domain both
 * directions hand the plain difference to a temporary TTimeValue. In the musical domain they go
 * through the signature map: getString subtracts two bar positions with borrows, and setString
 * adds the typed fields to the start's bar position with carries. Reading and typing work on raw
 * values, so start and end have to stay in one domain.
 */
#include "transport/values/TDiffTimeValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "transport/TSignatureMap.h"
#include "transport/values/TTimeValue.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// A musical position rounded to a whole tick, inside the 32-bit range.
int32_t wholeTicks(double value)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(value + 0.5);
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too
    // and becomes 0. The limits are checked before the cast because casting an out-of-range double
    // is undefined.
    if (!(rounded > -2147483648.0))
        return std::isnan(rounded) ? 0 : INT32_MIN;
    return rounded >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rounded);
}

// Unlike std::isdigit, this is defined for negative char values as well.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

TDiffTimeValue::TDiffTimeValue(const TTime& start, const TTime& end) : start_(start), end_(start.getDomain(), end)
{
    flags_ = kEnabled | kTypeNumber;
}

void TDiffTimeValue::setTimes(const TTime& start, const TTime& end)
{
    if (start_.isEqual(start) && end_.isEqual(end))
        return;
    start_.setTime(start);
    end_.setTime(end);
    changed(kHintChanged);
}

void TDiffTimeValue::setTimes(double start, double end)
{
    setTimes(TTime(start_.getDomain(), start), TTime(start_.getDomain(), end));
}

void TDiffTimeValue::getTimes(TTime& start, TTime& end) const
{
    start = start_;
    end = end_;
}

void TDiffTimeValue::setDomain(const TTimeDomain& domain)
{
    if (start_.getDomain().isSameDomain(domain))
        return;
    // Both ends move together, since getString subtracts their raw values.
    start_.setDomain(domain);
    end_.setDomain(domain);
    changed(kHintChanged);
}

void TDiffTimeValue::getString(CmStr& text) const
{
    const TTimeDomain& domain = start_.getDomain();
    if (!domain.isMusical()) {
        TTimeValue length(TTime(domain, end_.getValue() - start_.getValue()), true);
        length.setNoOffset(true);
        length.getText(text);
        TTimeValue::trimText(text, length.getTime());
        return;
    }
    // Each end is rounded by itself, so the length is that between whole ticks: 0.4 to 1.5 reads
    // as 0 to 2, two ticks.
    int32_t from = wholeTicks(start_.getValue());
    int32_t to = wholeTicks(end_.getValue());
    const bool negative = to < from;
    // The fields are always measured forwards; the direction survives only in the sign.
    if (negative)
        std::swap(from, to);
    TBarPosition early;
    TBarPosition late;
    const TSignatureMap* map = domain.getSignatureMap();
    if (!map->getBarPosition(from, early) || !map->getBarPosition(to, late)) {
        // Without a signature no length can be told in bars.
        text.assign("0.0.0.0");
        return;
    }
    int32_t bars = late.bar - early.bar;
    int32_t beats = late.beat - early.beat;
    int32_t ticks = late.tick - early.tick;
    int32_t sixteenths = ticks / 120;
    ticks %= 120;
    // Division truncates towards zero, so a negative difference leaves a negative remainder. With
    // -50 ticks, sixteenths is 0 and ticks -50; the borrows make that 70 ticks, 3 sixteenths and
    // one beat less.
    if (ticks < 0) {
        ticks += 120;
        --sixteenths;
    }
    if (sixteenths < 0) {
        sixteenths += 4;
        --beats;
    }
    if (beats < 0) {
        // A borrowed bar is worth as many beats as the earlier position's signature has.
        beats += early.numerator;
        --bars;
    }
    const bool anyField = bars != 0 || beats != 0 || sixteenths != 0 || ticks != 0;
    text.format("%s%d.%d.%d.%d", negative && anyField ? tr("-") : "", bars, beats, sixteenths, ticks);
}

void TDiffTimeValue::getDisplayText(CmStr& text) const
{
    getString(text);
    // The musical text leaves getString untrimmed, so it is trimmed here.
    TTimeValue::trimText(text, start_);
}

void TDiffTimeValue::setString(const char* text)
{
    if (!text)
        text = "";
    const TTimeDomain& domain = start_.getDomain();
    if (!domain.isMusical()) {
        // The current length, so that a relative entry moves it.
        TTimeValue length(TTime(domain, end_.getValue() - start_.getValue()), true);
        length.setNoOffset(true);
        length.setText(text);
        end_.setValue(start_.getValue() + length.getTime().getValue());
    } else {
        // Up to four numbers from the right: ticks, sixteenths, beats, bars.
        int64_t numbers[4] = {0, 0, 0, 0};
        size_t position = std::strlen(text);
        // Reading from the right lets short entries fill the small fields first: "2.0" is 2
        // sixteenths and 0 ticks. Fields not typed stay 0, and any run of non-digits separates.
        for (int32_t k = 0; k < 4 && position > 0; ++k) {
            while (position > 0 && !isDigit(text[position - 1]))
                --position;
            int64_t value = 0;
            int64_t scale = 1;
            // Nine digits at most per number, so that the sums below stay in range.
            for (int32_t digits = 0; position > 0 && isDigit(text[position - 1]); ++digits, --position)
                if (digits < 9) {
                    value += (text[position - 1] - '0') * scale;
                    scale *= 10;
                }
            numbers[k] = value;
        }
        TBarPosition start;
        const TSignatureMap* map = domain.getSignatureMap();
        // Without a signature the end stays at the start.
        if (!map->getBarPosition(wholeTicks(start_.getValue()), start)) {
            end_.setValue(start_.getValue());
        } else {
            int64_t tickSum = start.tick + numbers[0] + numbers[1] * 120;
            int64_t beatSum = start.beat + numbers[2];
            int64_t barSum = start.bar + numbers[3];
            if (tickSum > 480) {
                tickSum -= 480;
                ++beatSum;
            }
            // In 4/4, one beat typed from beat 4 gives 5, which becomes beat 1 of the next bar.
            if (beatSum > start.numerator) {
                beatSum -= start.numerator;
                ++barSum;
            }
            // Nine typed digits of sixteenths come to about 1.2e11 ticks, beyond int32_t, so each
            // sum is capped before the cast.
            auto narrow = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
            end_.setValue(map->barToTicks(narrow(barSum), narrow(beatSum), narrow(tickSum)));
        }
    }
    notifyOwner();
    changed(kHintChanged);
}

UValue::QuietState TDiffTimeValue::saveQuietState() const
{
    // The bit patterns bring back the exact doubles. The domain is not part of the state, so a
    // restore counts on the same domain as at the save.
    return {static_cast<int64_t>(std::bit_cast<uint64_t>(start_.getValue())),
            static_cast<int64_t>(std::bit_cast<uint64_t>(end_.getValue()))};
}

void TDiffTimeValue::restoreQuietState(const QuietState& state)
{
    // Written straight into the times, without calling changed or notifyOwner.
    start_.setValue(std::bit_cast<double>(static_cast<uint64_t>(state.first)));
    end_.setValue(std::bit_cast<double>(static_cast<uint64_t>(state.second)));
}

} // namespace lumetra

namespace lumetra {

void registerDiffTimeValueClasses()
{
    registerClass<TDiffTimeValue>(UValue::classRecord(), &createDefaultInstance<TDiffTimeValue>);
}

} // namespace lumetra
