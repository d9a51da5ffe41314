/*
 * Shows and edits a distance measured from an event's start or end, as text in a display domain of
 * the user's choice. The number is kept in the event's own domain, ticks or a unit of time, and is
 * converted only when text is made or read. getString and parseDistance therefore both start from
 * referenceSeconds and go through the tempo and signature maps when musical time is involved.
 * While listening, the value depends on the root and announces itself again when the maps or the
 * node change, since its text can then differ although the number does not.
 */
#include "editors/eventframework/MRelativeTimeValue.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

// The context is retained only when ownsContext is set; otherwise it is borrowed, and update lets
// go of it once its node has left the root.
MRelativeTimeValue::MRelativeTimeValue(MEvent* event, MContext* context, int32_t mode, bool ownsContext)
    : event_(event), context_(context), mode_(mode)
{
    setType(kTypeNumber);
    setEnabled(true);
    setFlagBits(kOwnsContext, ownsContext);
    if (context_ && ownsContext)
        context_->retain();
    setWheelSteps(true);
}

MRelativeTimeValue::~MRelativeTimeValue() { releaseContext(); }

void MRelativeTimeValue::releaseContext()
{
    if (!context_)
        return;
    // Listening must end while the context is still there, because setListening finds the root
    // through it. After that the context may be released.
    setListening(false);
    if (getFlags() & kOwnsContext)
        context_->release();
    context_ = nullptr;
}

void MRelativeTimeValue::clearReference() { releaseContext(); }

void MRelativeTimeValue::setTimeValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

// Reports to the owner even when the number is the same as before, whereas setTimeValue alone
// stays silent then.
void MRelativeTimeValue::changeValue(double value)
{
    setTimeValue(value);
    if (CmObject* owner = getOwner())
        owner->update(this, kHintChanged);
}

int32_t MRelativeTimeValue::getValue() const
{
    // Truncated, and held inside the integer range the value answers as its limits.
    if (!(value_ > double(INT32_MIN)))
        return INT32_MIN;
    if (!(value_ < double(INT32_MAX)))
        return INT32_MAX;
    return int32_t(value_);
}

void MRelativeTimeValue::setDomain(const TTimeDomain& domain)
{
    // Only the display changes here; the stored number remains in the event's domain and needs no
    // conversion.
    if (domain.getId() == display_.getId() && domain.getPeriod() == display_.getPeriod())
        return;
    display_.assign(domain);
    changed(kHintChanged);
}

void MRelativeTimeValue::setListening(bool on)
{
    MRoot* root = context_ ? context_->getRoot() : nullptr;
    // Asking for the state it already has does nothing, so the value is never added to the root
    // twice.
    if (!root || on == ((getFlags() & kListening) != 0))
        return;
    setFlagBits(kListening, on);
    if (on)
        root->addDependent(this);
    else
        root->removeDependent(this);
}

namespace {

// The signed musical difference of two tick positions, field by field with borrows.
void musicalDifference(TSignatureMap* signature, double a, double b, bool negative, CmStr& text)
{
    // Always subtracts the earlier position from the later one, so the bars cannot come out
    // negative; the direction survives only in the flag.
    const int32_t lo = int32_t(std::floor(std::min(a, b) + 0.5));
    const int32_t hi = int32_t(std::floor(std::max(a, b) + 0.5));
    TBarPosition from, to;
    signature->getBarPosition(lo, from);
    signature->getBarPosition(hi, to);
    const TSignatureLengths lengths = signatureLengths(from.numerator, from.denominator);
    const int32_t sixteenthsPerBeat = std::max(1, lengths.beat / MRelativeTimeValue::kTicksPerSixteenth);
    const int32_t ticksDiff = to.tick - from.tick;
    int32_t sixteenths = ticksDiff / MRelativeTimeValue::kTicksPerSixteenth;
    int32_t ticks = ticksDiff % MRelativeTimeValue::kTicksPerSixteenth;
    if (ticks < 0) {
        ticks += MRelativeTimeValue::kTicksPerSixteenth;
        --sixteenths;
    }
    int32_t beats = to.beat - from.beat;
    if (sixteenths < 0) {
        // A beat holds its own count of sixteenths (two in 6/8, four for quarter notes).
        sixteenths += sixteenthsPerBeat;
        --beats;
    }
    int32_t bars = to.bar - from.bar;
    if (beats < 0) {
        beats += from.numerator;
        --bars;
    }
    // A difference that rounds to nothing gets no minus sign.
    const bool signed_ = negative && (bars || beats || sixteenths || ticks);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%s%d.%d.%d.%d", signed_ ? tr("-") : "", bars, beats, sixteenths,
                  ticks);
    text = buffer;
}

} // namespace

// Needs a context and an event; callers test both first.
double MRelativeTimeValue::referenceSeconds() const
{
    return mode_ == kFromStart || mode_ == kBeforeStart ? context_->eventStartToGlobal(event_)
                                                        : context_->eventEndToGlobal(event_);
}

void MRelativeTimeValue::getString(CmStr& text) const
{
    text = "";
    if (!context_ || !event_)
        return;
    MRoot* root = context_->getRoot();
    TTempoMap* tempo = root ? root->getTempoMap() : nullptr;
    TSignatureMap* signature = root ? root->getSignatureMap() : nullptr;
    const TTimeDomain& eventDomain = context_->eventDomain(event_);
    const double reference = referenceSeconds();
    // Only the distance from the start counts forwards. In the other modes a positive value lies
    // before the reference, so it is negated to give a real offset on the time line.
    const double signedValue = mode_ == kFromStart ? value_ : -value_;
    if (display_.isMusical()) {
        if (!tempo || !signature)
            return;
        const double a = tempo->secondsToTicks(reference);
        const double b =
            eventDomain.isMusical()
                ? a + signedValue
                : tempo->secondsToTicks(reference + eventDomain.convertValue(signedValue, gSecondsDomain));
        musicalDifference(signature, a, b, value_ < 0.0, text);
        return;
    }
    double seconds = 0.0;
    if (eventDomain.isMusical()) {
        if (!tempo)
            return;
        const double a = tempo->secondsToTicks(reference);
        // A length in ticks has no fixed duration, so both ends are placed in time and subtracted.
        // Four quarter notes last 2 s at 120 beats per minute but 4 s at 60, depending on where
        // the event stands.
        seconds = std::fabs(tempo->ticksToSeconds(a + signedValue) - reference);
    } else {
        seconds = std::fabs(eventDomain.convertValue(value_, gSecondsDomain));
    }
    TTimeValue time(display_, false);
    time.setNoOffset(true);
    time.setTime(TTime(display_, TTime(gSecondsDomain, seconds).convertInto(display_)));
    time.getDisplayText(text);
}

namespace {

// A difference's fields, zero-based: bars, beats, sixteenths and ticks, as many as typed
// (at least one), separated by points or spaces; false for anything else.
bool parseMusicalFields(const char* text, int64_t fields[4])
{
    constexpr int64_t kLargest = 1000000;
    fields[0] = fields[1] = fields[2] = fields[3] = 0;
    int32_t count = 0;
    const char* p = text;
    while (*p) {
        // Also turns away a fifth field and two separators in a row: "1.2" gives 1, 2, 0, 0, while
        // "1..2" and "1." fail.
        if (count == 4 || !std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        int64_t number = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            number = number * 10 + (*p - '0');
            // Tested after every digit, so a long row of digits is refused before the number can
            // overflow.
            if (number > kLargest)
                return false;
        }
        fields[count++] = number;
        if (*p == '.' || *p == ' ') {
            ++p;
            if (!*p)
                return false;
        } else if (*p) {
            return false;
        }
    }
    return count > 0;
}

} // namespace

// Turns typed text into a value in the event's domain without changing the object. On false the
// output is not to be used, as it may already hold a number that is not finite.
bool MRelativeTimeValue::parseDistance(const char* text, double& value) const
{
    if (!text || !context_ || !event_)
        return false;
    std::string typed(text);
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back())))
        typed.pop_back();
    size_t first = 0;
    while (first < typed.size() && std::isspace(static_cast<unsigned char>(typed[first])))
        ++first;
    typed.erase(0, first);
    bool negative = false;
    if (!typed.empty() && (typed[0] == '-' || typed[0] == '+')) {
        negative = typed[0] == '-';
        typed.erase(0, 1);
    }
    if (typed.empty() || typed.find_first_of("0123456789") == std::string::npos)
        return false;
    MRoot* root = context_->getRoot();
    TTempoMap* tempo = root ? root->getTempoMap() : nullptr;
    TSignatureMap* signature = root ? root->getSignatureMap() : nullptr;
    const TTimeDomain& eventDomain = context_->eventDomain(event_);
    const double reference = referenceSeconds();
    // The distance's direction from the reference: forward for a positive length, backward
    // for a positive offset before the start or end.
    const double sign = mode_ == kFromStart ? 1.0 : -1.0;
    // The typed sign was cut off above and lives on only here. Before the end, "-1" means forward:
    // b lies after a, and multiplying by sign -1 gives a negative value again.
    const bool forward = (mode_ == kFromStart) != negative;
    double distanceSeconds = 0.0;
    if (display_.isMusical()) {
        int64_t f[4];
        if (!tempo || !signature || !parseMusicalFields(typed.c_str(), f))
            return false;
        const double a = tempo->secondsToTicks(reference);
        const int32_t at = int32_t(std::floor(a + 0.5));
        TBarPosition from;
        if (!signature->getBarPosition(at, from))
            return false;
        const int64_t small = f[2] * kTicksPerSixteenth + f[3];
        double b = a;
        if (forward) {
            // Field by field from the reference's position, as the text counts it.
            const int64_t bar = int64_t(from.bar) + f[0];
            // Keeps the bar number well inside the 32-bit range before it is cast for barToTicks.
            if (bar > INT32_MAX / 2)
                return false;
            const int32_t barStart = signature->barToTicks(int32_t(bar), 0, 0);
            TBarPosition target;
            if (barStart == INT32_MAX || !signature->getBarPosition(barStart, target))
                return false;
            const int64_t beat = signatureLengths(target.numerator, target.denominator).beat;
            // Beats may run past the end of the bar: in 4/4, "0.1" typed from the last beat gives
            // four beats after the bar's start, which is the next bar line. The last term puts
            // back the fraction of a tick that rounding the reference took away.
            b = double(barStart) + double((from.beat + f[1]) * beat + from.tick + small) + (a - at);
        } else {
            const TSignatureLengths lengths = signatureLengths(from.numerator, from.denominator);
            // Going backwards, all bars and beats are taken at the lengths of the signature at the
            // reference.
            b = a - double(f[0] * lengths.bar + f[1] * lengths.beat + small);
        }
        if (eventDomain.isMusical()) {
            value = sign * (b - a);
            return std::isfinite(value);
        }
        distanceSeconds = tempo->ticksToSeconds(b) - reference;
    } else {
        TTimeValue time(display_, false);
        time.setNoOffset(true);
        time.setText(typed.c_str());
        const double seconds = time.getTime().convertInto(gSecondsDomain);
        // The text now has no sign, so direction supplies it. For an event timed in seconds, "2"
        // before the end gives -2 here, and sign turns it into the stored value 2.
        distanceSeconds = forward ? seconds : -seconds;
        if (eventDomain.isMusical()) {
            if (!tempo)
                return false;
            value = sign * (tempo->secondsToTicks(reference + distanceSeconds) - tempo->secondsToTicks(reference));
            return std::isfinite(value);
        }
    }
    value = sign * gSecondsDomain.convertValue(distanceSeconds, eventDomain);
    return std::isfinite(value);
}

void MRelativeTimeValue::setString(const char* text)
{
    double value = 0.0;
    if (!parseDistance(text, value)) {
        // The field shows the value it had.
        changed(kHintChanged);
        return;
    }
    changeValue(value);
}

void MRelativeTimeValue::step(double direction)
{
    if (!context_ || !event_)
        return;
    const TTimeDomain& eventDomain = context_->eventDomain(event_);
    // The fallback step is one unit of the display domain. The front document window may replace
    // it with its snap range, by writing a time above 0 into the result.
    double step = display_.convertValue(1.0, eventDomain);
    UDesktop* desktop = UDesktop::getDesktop();
    if (UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr) {
        auto* result = new TTime(display_, 0.0);
        FMessage message("GetSnapRange");
        message.setObject("Result", result, 1);
        offerMessage(front, &message);
        if (result->getValue() > 0.0)
            step = result->convertInto(eventDomain);
    }
    const double before = value_;
    value_ += direction * step;
    if (value_ != before)
        changed(kHintChanged);
    // The owner hears of every step, even one that was too small to alter the number.
    if (CmObject* owner = getOwner())
        owner->update(this, kHintChanged);
}

void MRelativeTimeValue::update(CmObject* sender, int32_t hint)
{
    MRoot* root = context_ ? context_->getRoot() : nullptr;
    if (!root || sender != root) {
        UValue::update(sender, hint);
        return;
    }
    // With neither side musical, the text comes from the number alone, so changes to tempo,
    // signature or reference cannot alter it.
    if (!display_.isMusical() && event_ && !context_->eventDomain(event_).isMusical())
        return;
    MDataNode* node = context_->getNode();
    TTempoMap* tempo = root->getTempoMap();
    TSignatureMap* signature = root->getSignatureMap();
    const bool changedBehind = (node && node->hasChangeFlags()) || (tempo && tempo->hasPendingChanges()) ||
                               (signature && signature->hasPendingChanges());
    if (!changedBehind)
        return;
    // A borrowed context whose node no longer has a root is dropped without a release. Listening
    // stops first, because setListening still needs the context to reach the root.
    if (!(getFlags() & kOwnsContext) && node && !node->getRoot()) {
        setListening(false);
        context_ = nullptr;
        return;
    }
    changed(kHintChanged);
}

void registerRelativeTimeValueClass()
{
    registerClass<MRelativeTimeValue>(UValue::classRecord(), &createDefaultInstance<MRelativeTimeValue>);
}

} // namespace lumetra
