/*
 * Holds the models behind controls: an on/off base value and kinds for integers, floats, text,
 * text lists, fractions and seconds. The set functions store and announce a change to dependents
 * through changed, which drops, sends or defers the hint according to the flags. The change
 * functions do the same and then call the owner's update directly, and typed text enters through
 * setString by that route. Numeric input is saturated and limited on the way in, so the stored
 * state stays in range. Archives carry the bare content, whereas attributes also carry the numeric
 * ranges.
 */
#include "ui/controls/UValue.h"
#include "ui/controls/URelativeEntry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

// Used in both directions: getString shows these texts and setString compares typed text with the
// first.
UTranslatedString onText{"On"};
UTranslatedString offText{"Off"};

// Typed numbers can be anything: every conversion to an integer saturates, and what is
// not a number counts as 0.
int32_t saturate(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value); // truncates toward zero
}

// Lets callers add, subtract or negate in 64 bits and narrow once at the end.
int32_t saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A single-precision number read the way "%f" reads one; 0 when the text holds none.
float readFloat(const char* text)
{
    if (!text)
        return 0.0f;
    // strtof stops at the first character that does not fit, so "5+" reads as 5 and the trailing
    // operator does no harm.
    return std::strtof(text, nullptr);
}

// The text with its first ',' read as '.'.
CmStr withDecimalPoint(const char* text)
{
    CmStr copy(text);
    const int32_t comma = copy.findChar(',');
    if (comma >= 0)
        copy.replace(comma, 1, ".");
    return copy;
}

char lastCharOf(const char* text)
{
    // Null and empty text both give '\0', which falls to the default branch of the operator
    // switches.
    const size_t length = text ? std::strlen(text) : 0;
    return length ? text[length - 1] : '\0';
}

// One "%d" of a "%d:%d:%d" read: white space, a sign, at least one digit (saturating).
bool readDecimal(const char*& p, int32_t& out)
{
    // The cast matters: isspace and isdigit are undefined for negative char values.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // The sign and digits are read through a copy, so p passes them only on success; white space
    // already skipped stays consumed.
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    int64_t magnitude = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
        // Growth stops once the magnitude is above 2^32, which is past the 32-bit range already.
        // Further digits are still consumed, so the parse ends after the whole number without
        // overflowing 64 bits.
        if (magnitude <= int64_t(1) << 32)
            magnitude = magnitude * 10 + (*q - '0');
        ++q;
    }
    out = saturate(negative ? -magnitude : magnitude);
    p = q;
    return true;
}

} // namespace

// --- UValue --------------------------------------------------------------------------------

UValue::UValue() : flags_(kEnabled | kTypeOnOff) {}

// destructionAnnounced_ is left out, because it describes the life of the source object and not
// that of the copy.
UValue::UValue(const UValue& other) : FShared(other), flags_(other.flags_), tag_(other.tag_), owner_(other.owner_) {}

// Covers values destroyed without a final release; after one, the announcement has been made and
// this call returns at once.
UValue::~UValue() { announceDestruction(); }

// Guards clone against slicing: a derived class that inherits a clone function has another class
// name and gets null, not a copy cut down to the base.
bool UValue::clonesAs(const char* className) const { return std::strcmp(getClassName(), className) == 0; }

CmObject* UValue::clone() const { return clonesAs("UValue") ? new UValue(*this) : nullptr; }

void UValue::release()
{
    // This is the last reference. Announcing here, before any destructor runs, lets dependents
    // still call the complete derived object.
    if (getRetainCount() == 1)
        announceDestruction();
    FShared::release();
}

void UValue::announceDestruction()
{
    if (destructionAnnounced_)
        return;
    // Set before the table is told, so a reaction that leads back here cannot announce a second
    // time.
    destructionAnnounced_ = true;
    // No pair may outlive the value: a later object at its address would inherit them.
    FDependencies::getTable().announceEnd(this, kHintDestroyed);
}

void UValue::setOwner(CmObject* owner, int32_t tag)
{
    // No retain is taken here, so an owner that goes away first has to be cleared with
    // setOwner(nullptr).
    owner_ = owner;
    tag_ = tag;
}

void UValue::setTag(int32_t tag) { tag_ = tag; }

void UValue::setValue(int32_t value)
{
    const uint32_t before = flags_;
    // The base value is the single bit kOn, so any nonzero input counts as 1, and setting 5 on a
    // value that is already on announces nothing.
    setFlag(kOn, value != 0);
    if (flags_ != before)
        changed(kHintChanged);
}

int32_t UValue::getValue() const { return (flags_ & kOn) ? 1 : 0; }
int32_t UValue::getMin() const { return 0; }
void UValue::setMin(int32_t) {}
int32_t UValue::getMax() const { return 1; }
void UValue::setMax(int32_t) {}

int32_t UValue::limit(int32_t value) const
{
    // The maximum is applied last and wins if the range is inverted: with min 0 and max -1 the
    // result is -1, a case the string list relies on when it runs empty.
    if (value < getMin())
        value = getMin();
    if (value > getMax())
        value = getMax();
    return value;
}

float UValue::getNormalized() const
{
    const int32_t min = getMin();
    const int32_t max = getMax();
    if (max == min)
        return 0.0f;
    // The differences are taken in 64 bits because a full range, INT32_MIN to INT32_MAX, spans
    // 4294967295.
    return float(int64_t(getValue()) - min) / float(int64_t(max) - min);
}

void UValue::setNormalized(float normalized)
{
    const float range = float(int64_t(getMax()) - getMin());
    const float product = normalized * range;
    // The product is truncated, not rounded: on 0..1 a position of 0.9 still gives 0 and 1.0 gives
    // 1.
    setValue(saturate(int64_t(getMin()) + saturate(double(product))));
}

void UValue::setEnabled(bool enabled)
{
    const uint32_t before = flags_;
    setFlag(kEnabled, enabled);
    if (flags_ != before)
        changed(kHintChanged);
}

bool UValue::isEnabled() const { return flags_ & kEnabled; }
void UValue::setNotifying(bool notifying) { setFlag(kMuted, !notifying); }
void UValue::setImmediateNotify(bool immediate) { setFlag(kImmediate, immediate); }

// At the minimum nothing happens at all, so the owner is not notified of a step that has no
// effect.
void UValue::decrement()
{
    if (getValue() != getMin())
        changeValue(getValue() - 1);
}

void UValue::increment()
{
    if (getValue() != getMax())
        changeValue(getValue() + 1);
}

void UValue::copyValue(UValue* other)
{
    if (other)
        changeValue(other->getValue());
}

// setValue stays silent when nothing changed, but the owner is notified even then.
void UValue::changeValue(int32_t value)
{
    setValue(value);
    notifyOwner();
}

// Editing is a single flag and not a count, so one endEdit closes any number of beginEdit calls.
void UValue::beginEdit() { setFlag(kEditing, true); }
void UValue::endEdit() { setFlag(kEditing, false); }
void UValue::setWantsEditBrackets(bool wants) { setFlag(kWantsEditBrackets, wants); }
bool UValue::wantsEditBrackets() const { return flags_ & kWantsEditBrackets; }
void UValue::setWheelSteps(bool steps) { setFlag(kWheelSteps, steps); }
bool UValue::wheelSteps() const { return flags_ & kWheelSteps; }

void UValue::changeValueUnlessEditing(int32_t value)
{
    // A value that arrives during an edit is dropped, not kept for later.
    if (!isEditing())
        changeValue(value);
}

bool UValue::isEditing() const { return flags_ & kEditing; }
void UValue::setEditing(bool editing) { setFlag(kEditing, editing); }

void UValue::getString(CmStr& text) const { text = getValue() ? onText.getText() : offText.getText(); }

// The lookups mute the value around a set and put back exactly what the kind held, so
// that a float keeps its fraction and a fraction its denominator.
void UValue::getStringForValue(int32_t value, CmStr& text)
{
    const uint32_t before = flags_;
    const QuietState state = saveQuietState();
    setFlag(kMuted, true);
    setValue(value);
    getString(text);
    restoreQuietState(state);
    // Writing all flags back restores the previous mute state and, for the on/off kind, the kOn
    // bit that setValue has just altered.
    flags_ = before;
}

void UValue::getStringForNormalized(float normalized, CmStr& text)
{
    const uint32_t before = flags_;
    const QuietState state = saveQuietState();
    setFlag(kMuted, true);
    setNormalized(normalized);
    getString(text);
    restoreQuietState(state);
    flags_ = before;
}

void UValue::getDisplayString(CmStr& text) const { getString(text); }

void UValue::setString(const char* text)
{
    // Only an exact match with the "On" text switches on; other text, and null, switches off.
    changeValue(std::strcmp(text ? text : "", onText.getText()) == 0 ? 1 : 0);
}

void UValue::setType(int32_t type) { flags_ = (flags_ & ~kTypeMask) | (uint32_t(type) & kTypeMask); }
int32_t UValue::getType() const { return int32_t(flags_ & kTypeMask); }

std::ostream& UValue::printOn(std::ostream& out) const
{
    out << getClassName() << " Val:" << getValue() << " Min:" << getMin() << " Max:" << getMax();
    return out;
}

bool UValue::addDependent(CmObject* dependent) { return CmObject::addDependent(dependent); }

void UValue::changed(int32_t hint)
{
    // A hint raised while muted is lost, not postponed. Muting does not reach notifyOwner, which
    // has no such test.
    if (flags_ & kMuted)
        return;
    if (flags_ & kImmediate) {
        CmObject::changed(hint);
        return;
    }
    // Without kImmediate the hint goes to the dependency table for later delivery, so dependents
    // may not have seen the change when the setter returns.
    FDependencies::getTable().defer(this, hint);
}

void UValue::notifyOwner()
{
    if (owner_)
        owner_->update(this, kHintChanged);
}

bool UValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The range is not part of the archive, so a reader applies its own limits.
    return stream && stream->writeInt32(getValue()) && archive.getError() == kArchiveNoError;
}

bool UValue::read(FArchive& archive)
{
    // A short archive fails instead of setting the value to 0.
    FByteStream* stream = archive.getStream();
    int32_t value = 0;
    if (!stream || !stream->readInt32(value))
        return false;
    setValue(value);
    return true;
}

bool UValue::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("Value", getValue()) && attributes.setInt("Min", getMin()) &&
           attributes.setInt("Max", getMax());
}

bool UValue::loadAttributes(FAttributes& attributes)
{
    int64_t number = 0;
    // The range is loaded before the value, or the value would be cut to the old limits: with
    // 0..100 in place, a saved 300 out of 0..500 would end up as 100. A missing entry leaves that
    // part as it was.
    if (attributes.getInt64("Min", number))
        setMin(saturate(number));
    if (attributes.getInt64("Max", number))
        setMax(saturate(number));
    if (attributes.getInt64("Value", number))
        setValue(saturate(number));
    return true;
}

// --- UIntValue -----------------------------------------------------------------------------

UIntValue::UIntValue(int32_t min, int32_t max) : value_(min), min_(min), max_(max)
{
    // Assigned, not combined, so the on/off type that the base constructor set is gone.
    flags_ = kEnabled | kTypeNumber;
}

void UIntValue::setValue(int32_t value)
{
    // Limited before the comparison: with 0..100 and the value at 100, setting 150 counts as no
    // change.
    value = limit(value);
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

void UIntValue::setMin(int32_t min)
{
    if (min == min_)
        return;
    min_ = min;
    // Raising the minimum past the maximum drags the maximum along: 0..10 with a new minimum of 20
    // becomes 20..20.
    if (max_ < min)
        max_ = min;
    // Either branch announces once, since setValue makes its own announcement when it has to move
    // the value.
    if (value_ >= min)
        changed(kHintChanged);
    else
        setValue(min);
}

void UIntValue::setMax(int32_t max)
{
    if (max == max_)
        return;
    // The minimum is not lowered here. If it is above the new maximum, limit still settles the
    // value on the maximum.
    max_ = max;
    if (value_ <= max)
        changed(kHintChanged);
    else
        setValue(max);
}

float UIntValue::getNormalized() const
{
    if (max_ == min_)
        return 0.0f;
    return float(int64_t(value_) - min_) / float(int64_t(max_) - min_);
}

void UIntValue::setNormalized(float normalized)
{
    // Adding 0.5 before truncation rounds to the nearest step: on 0..10 a position of 0.26 gives
    // 3.1 and so 3. Positions outside 0..1 are cut later by setValue.
    const float step = std::fmaf(normalized, float(int64_t(max_) - min_), 0.5f);
    setValue(saturate(int64_t(min_) + saturate(double(step))));
}

void UIntValue::getString(CmStr& text) const { text.format("%d", value_); }



// The last character selects the operation and the number before it is the operand. From 10, "5+"
// gives 15, "5-" gives 5, "2*" gives 20 and "4/" gives 2, while "-5" ends in a digit and simply
// sets -5.
int32_t applyRelativeEntry(int32_t value, const char* text)
{
    const char last = lastCharOf(text);
    const float f = readFloat(withDecimalPoint(text).text());
    switch (last) {
    case '+':
        // Sums truncate the operand first, so "2.7+" adds 2; products and quotients keep its
        // fraction, so "1.5*" turns 10 into 15.
        return saturate(int64_t(value) + saturate(double(f)));
    case '-':
        return saturate(int64_t(value) - saturate(double(f)));
    case '*':
        return saturate(double(float(value) * f));
    case '/':
        // Text without a readable number also arrives as 0, so a lone "/" leaves the value alone.
        return f == 0.0f ? value : saturate(double(float(value) / f));
    default:
        return saturate(double(f));
    }
}

void UIntValue::setString(const char* text) { changeValue(applyRelativeEntry(getValue(), text)); }

// --- UFloatValue ---------------------------------------------------------------------------

UFloatValue::UFloatValue(float min, float max) : value_(min), min_(min), max_(max)
{
    flags_ = kEnabled | kTypeNumber;
}

float UFloatValue::limitFloat(float value) const
{
    // NaN would pass both limit tests unchanged and then differ from itself in every later
    // comparison.
    if (std::isnan(value))
        return min_;
    if (value < min_)
        value = min_;
    if (value > max_)
        value = max_;
    return value;
}

void UFloatValue::setFloatValue(float value)
{
    value = limitFloat(value);
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

void UFloatValue::setFloatMin(float min)
{
    if (min == min_)
        return;
    min_ = min;
    if (max_ < min)
        max_ = min;
    // As with the integer kind, setFloatValue announces when it moves the value, so each path
    // sends one hint.
    if (value_ < min)
        setFloatValue(min);
    else
        changed(kHintChanged);
}

void UFloatValue::setFloatMax(float max)
{
    if (max == max_)
        return;
    max_ = max;
    if (value_ > max)
        setFloatValue(max);
    else
        changed(kHintChanged);
}

void UFloatValue::changeFloatValue(float value)
{
    setFloatValue(value);
    notifyOwner();
}

// The integer views truncate toward zero: 2.9 reads as 2 and -2.9 as -2.
int32_t UFloatValue::getValue() const { return saturate(double(value_)); }
int32_t UFloatValue::getMin() const { return saturate(double(min_)); }
int32_t UFloatValue::getMax() const { return saturate(double(max_)); }

float UFloatValue::getNormalized() const
{
    if (max_ == min_)
        return 0.0f;
    return (value_ - min_) / (max_ - min_);
}

void UFloatValue::setNormalized(float normalized)
{
    // Kept inside the range: a position past the ends would run film strips past theirs.
    value_ = limitFloat(min_ + normalized * (max_ - min_));
    // Announced without comparing with the old value, so setting the same position again still
    // reaches dependents.
    changed(kHintChanged);
}

// The step is 1.0 whatever the range, and the limits cut it at the ends. Unlike the base version
// there is no end test, so the owner is notified there too.
void UFloatValue::decrement() { changeFloatValue(value_ - 1.0f); }
void UFloatValue::increment() { changeFloatValue(value_ + 1.0f); }

void UFloatValue::copyValue(UValue* other)
{
    if (!other)
        return;
    // Floats are copied directly to keep the fraction that the integer getValue in the last branch
    // would lose.
    if (other->isA("UFloatValue")) {
        changeFloatValue(static_cast<UFloatValue*>(other)->getFloatValue());
    } else if (other->isA("URationalValue")) {
        auto* fraction = static_cast<URationalValue*>(other);
        changeFloatValue(float(int64_t(fraction->getNumerator()) / fraction->getDenominator()));
    } else {
        UValue::copyValue(other);
    }
}

void UFloatValue::getString(CmStr& text) const
{
    if (decimals_ > 0) {
        CmStr format;
        // The doubled percent sign survives as one, so 3 decimals build the format "%.3lf".
        format.format("%%.%dlf", decimals_);
        text.format(format.text(), double(value_));
        return;
    }
    // Without a set number of decimals two are printed and trailing zeros cut: 2.00 becomes "2",
    // 2.50 becomes "2.5" and 2.25 stays.
    text.format("%.2lf", double(value_));
    const int32_t point = text.findChar('.');
    // Text without a point, such as "inf", has nothing to trim and must not be indexed.
    if (point < 0 || point + 2 >= text.length())
        return;
    if (text[point + 1] == '0' && text[point + 2] == '0')
        text.setLength(point);
    else if (text[point + 2] == '0')
        text.setLength(point + 2);
}



void UFloatValue::setString(const char* text)
{
    // The same trailing operators as applyRelativeEntry, but computed in float, so "2.5+" turns 10
    // into 12.5.
    const char last = lastCharOf(text);
    const float f = readFloat(withDecimalPoint(text).text());
    float result;
    switch (last) {
    case '+':
        result = value_ + f;
        break;
    case '-':
        result = value_ - f;
        break;
    case '*':
        result = value_ * f;
        break;
    case '/':
        result = f == 0.0f ? value_ : value_ / f;
        break;
    default:
        result = f;
        break;
    }
    changeFloatValue(result);
}

bool UFloatValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeFloat(value_) && archive.getError() == kArchiveNoError;
}

bool UFloatValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    float value = 0.0f;
    if (!stream || !stream->readFloat(value))
        return false;
    // The stored number passes through the current limits, and the owner is notified as well,
    // unlike in UValue::read.
    changeFloatValue(value);
    return true;
}

bool UFloatValue::saveAttributes(FAttributes& attributes)
{
    return attributes.setFloat("Value", value_) && attributes.setFloat("Min", min_) &&
           attributes.setFloat("Max", max_);
}

bool UFloatValue::loadAttributes(FAttributes& attributes)
{
    float number = 0.0f;
    if (attributes.getFloat("Min", number))
        setFloatMin(number);
    if (attributes.getFloat("Max", number))
        setFloatMax(number);
    if (attributes.getFloat("Value", number))
        changeFloatValue(number);
    return true;
}

// --- UStringValue --------------------------------------------------------------------------

UStringValue::UStringValue(const char* text) : text_(text) {}

UStringValue& UStringValue::assign(const char* text)
{
    // Equal text is not announced. This path informs dependents alone; changeText also tells the
    // owner.
    if (text_.compare(text) != 0) {
        text_ = text;
        changed(kHintChanged);
    }
    return *this;
}

void UStringValue::changeText(const char* text)
{
    if (text_.compare(text) == 0)
        return;
    text_ = text;
    // The owner is updated before the dependents hear of the new text.
    notifyOwner();
    changed(kHintChanged);
}

void UStringValue::copyValue(UValue* other)
{
    // Other kinds are ignored, not converted to text.
    if (other && other->isA("UStringValue"))
        changeText(static_cast<UStringValue*>(other)->getText().text());
}

bool UStringValue::write(FArchive& archive)
{
    return archive.writeString(text_) && archive.getError() == kArchiveNoError;
}

bool UStringValue::read(FArchive& archive)
{
    CmStr text;
    if (!archive.readString(text))
        return false;
    text_ = text;
    notifyOwner();
    changed(kHintChanged);
    return archive.getError() == kArchiveNoError;
}

bool UStringValue::saveAttributes(FAttributes& attributes) { return attributes.setString("String", text_, true); }

bool UStringValue::loadAttributes(FAttributes& attributes)
{
    if (const char* text = attributes.getCString("String"))
        text_ = text;
    return true;
}

// --- UStringListValue ----------------------------------------------------------------------

bool UStringListValue::isA(const char* name) const
{
    // The list uses UIntValue for its index but does not answer to that class name, so code that
    // asks for a plain integer by name passes it over.
    return typeNames.isA(name) && !UIntValue::typeNames.isTypeOf(name);
}

UStringListValue::UStringListValue(const char* const* texts) : UIntValue(-1, -1), strings_(new CmLinkedList)
{
    // The list owns its strings, so each one added must be a new object that nothing else deletes.
    strings_->setOwnershipMode(CmContainer::kModeOwned);
    flags_ = kEnabled | kTypeList;
    appendStrings(texts);
}

UStringListValue::UStringListValue(const UStringListValue& other) : UIntValue(other), strings_(new CmLinkedList)
{
    strings_->setOwnershipMode(CmContainer::kModeOwned);
    // The strings are duplicated because each list deletes its own; index and range have come with
    // the UIntValue copy.
    for (int32_t i = 0; i < other.countStrings(); ++i)
        strings_->add(new CmString(other.getStringAt(i)));
}

CmObject* UStringListValue::clone() const
{
    return clonesAs("UStringListValue") ? new UStringListValue(*this) : nullptr;
}

UStringListValue::~UStringListValue() { delete strings_; }

int32_t UStringListValue::countStrings() const { return strings_->getCount(); }

const char* UStringListValue::getStringAt(int32_t index) const
{
    // Index -1 stands for no selection and gives null; getString turns that into empty text.
    if (index < 0)
        return nullptr;
    auto* item = static_cast<CmString*>(strings_->at(index));
    return item ? item->text() : nullptr;
}

void UStringListValue::listChanged()
{
    // The first string moves the range from -1..-1 to 0..0, and setMin lifts the index from -1 to
    // 0, so the first entry becomes the selection.
    setMin(0);
    setMax(countStrings() - 1);
    changed(kHintChanged);
}

void UStringListValue::appendString(const char* text)
{
    strings_->add(new CmString(text));
    listChanged();
}

void UStringListValue::insertString(const char* text)
{
    if (countStrings() == 0) {
        appendString(text);
        return;
    }
    const CmStr key(text);
    int32_t at = -1;
    for (int32_t i = std::max(min_, 0); i <= max_ && i < countStrings(); ++i) {
        // Goes before the first greater text, so an equal text lands behind the existing one. The
        // result is sorted only if the list was: "b" into "a", "c" goes to index 1.
        if (key.compare(getStringAt(i)) < 0) {
            at = i;
            break;
        }
    }
    if (at < 0)
        strings_->add(new CmString(text));
    else
        strings_->insertAt(at, new CmString(text));
    listChanged();
}

void UStringListValue::appendStrings(const char* const* texts)
{
    if (!texts)
        return;
    // The array has no count and must end with a null pointer.
    for (; *texts; ++texts)
        appendString(*texts);
}

bool UStringListValue::replaceString(int32_t index, const char* text)
{
    if (index < 0 || index >= countStrings())
        return false;
    if (CmStr(text).compare(getStringAt(index)) != 0) {
        strings_->replaceAt(index, new CmString(text));
        changed(kHintChanged);
    }
    return true;
}

void UStringListValue::removeAll()
{
    strings_->removeAll();
    // Restores the range of an empty list, which pulls the index back to -1.
    setMin(-1);
    setMax(-1);
    changed(kHintChanged);
}

bool UStringListValue::removeString(int32_t index)
{
    if (index < 0 || !strings_->removeAt(index))
        return false;
    // An index past the new end follows it: with three strings and index 2, removing one leaves 1.
    // Removing the last string gives -1.
    setMax(countStrings() - 1);
    return true;
}

int32_t UStringListValue::indexOf(const char* text) const
{
    const CmStr key(text);
    // Searches within min_..max_ only, starting at 0 when min_ is -1; containsString looks through
    // the whole list.
    for (int32_t i = std::max(min_, 0); i <= max_ && i < countStrings(); ++i) {
        if (key.compare(getStringAt(i)) == 0)
            return i;
    }
    return -1;
}

void UStringListValue::findString(const char* text)
{
    const int32_t index = indexOf(text);
    // Moves the index silently, with no hint and no owner update; setString is the announcing
    // counterpart.
    if (index >= 0)
        value_ = index;
}

bool UStringListValue::containsString(const char* text) const
{
    const CmStr key(text);
    for (int32_t i = 0; i < countStrings(); ++i) {
        if (key.compare(getStringAt(i)) == 0)
            return true;
    }
    return false;
}

void UStringListValue::getString(CmStr& text) const
{
    const char* item = getStringAt(value_);
    text = item ? item : "";
}

void UStringListValue::setString(const char* text)
{
    if (countStrings() == 0)
        return;
    // Text that is not in the list leaves the selection unchanged.
    const int32_t index = indexOf(text);
    if (index >= 0)
        changeValue(index);
}

bool UStringListValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The layout is the count followed by that many strings; the selected index is not stored.
    if (!stream || !stream->writeInt32(countStrings()))
        return false;
    for (int32_t i = 0; i < countStrings(); ++i) {
        if (!archive.writeString(CmStr(getStringAt(i))))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

bool UStringListValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // Each text either arrives or ends the read, so a damaged count costs nothing.
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) {
        CmStr text;
        if (!archive.readString(text)) {
            complete = false;
            break;
        }
        strings_->add(new CmString(text));
    }
    // Strings that arrived before a failure stay in the list and are announced, although the
    // result is then false.
    setMax(countStrings() - 1);
    notifyOwner();
    changed(kHintChanged);
    return complete && archive.getError() == kArchiveNoError;
}

// --- URationalValue ------------------------------------------------------------------------

URationalValue::URationalValue() { flags_ = kEnabled | kTypeNumber; }

void URationalValue::validateFraction(int32_t&, int32_t& denominator) const
{
    // Keeps the stored denominator nonzero, which the division in getValue depends on.
    if (denominator == 0)
        denominator = 1;
}

void URationalValue::setFraction(int32_t numerator, int32_t denominator)
{
    // Done before the comparison, so 3/0 counts as equal to a stored 3/1. Fractions are not
    // reduced: 2/4 and 1/2 differ.
    validateFraction(numerator, denominator);
    if (numerator == numerator_ && denominator == denominator_)
        return;
    numerator_ = numerator;
    denominator_ = denominator;
    changed(kHintChanged);
}

void URationalValue::getFraction(int32_t& numerator, int32_t& denominator) const
{
    numerator = numerator_;
    denominator = denominator_;
}

void URationalValue::changeFraction(int32_t numerator, int32_t denominator)
{
    setFraction(numerator, denominator);
    notifyOwner();
}

// INT32_MIN / -1 does not fit in 32 bits; computed in 64, it saturates to INT32_MAX. Other
// quotients truncate, so 7/2 reads as 3.
int32_t URationalValue::getValue() const { return saturate(int64_t(numerator_) / denominator_); }

// A step changes the numerator, so 3/4 goes to 2/4 here and to 4/4 in increment.
void URationalValue::decrement() { changeFraction(saturate(int64_t(numerator_) - 1), denominator_); }
void URationalValue::increment() { changeFraction(saturate(int64_t(numerator_) + 1), denominator_); }

void URationalValue::copyValue(UValue* other)
{
    if (other && other->isA("URationalValue")) {
        auto* fraction = static_cast<URationalValue*>(other);
        changeFraction(fraction->getNumerator(), fraction->getDenominator());
    } else {
        UValue::copyValue(other);
    }
}

void URationalValue::getString(CmStr& text) const
{
    // Magnitudes in 64 bits: the magnitude of INT32_MIN does not fit in 32.
    const auto magnitude = [](int32_t n) { return static_cast<unsigned long long>(std::llabs(int64_t(n))); };
    // The sign is printed once, in front: -3/4 and 3/-4 both show "-3/4", and -3/-4 shows "3/4".
    const bool negative = (numerator_ < 0) != (denominator_ < 0);
    text.format(negative ? "-%llu/%llu" : "%llu/%llu", magnitude(numerator_), magnitude(denominator_));
}



bool URationalValue::saveAttributes(FAttributes& attributes)
{
    return UValue::saveAttributes(attributes) && attributes.setInt("Numerator", numerator_) &&
           attributes.setInt("Denominator", denominator_);
}

bool URationalValue::loadAttributes(FAttributes& attributes)
{
    int64_t numerator = 0;
    int64_t denominator = 0;
    // Both parts are needed; if either is missing, the plain Value, Min and Max entries are used.
    if (!attributes.getInt64("Numerator", numerator) || !attributes.getInt64("Denominator", denominator))
        return UValue::loadAttributes(attributes);
    setFraction(saturate(numerator), saturate(denominator));
    return true;
}

void URationalValue::restoreQuietState(const QuietState& state)
{
    // Written directly, without setFraction, because a text lookup must not announce anything.
    numerator_ = int32_t(state.first);
    denominator_ = int32_t(state.second);
}

void URationalValue::setString(const char* text)
{
    const CmStr all = withDecimalPoint(text);
    float numerator = 0.0f;
    float denominator = 1.0f;
    const int32_t slash = all.findChar('/');
    if (slash < 0) {
        numerator = readFloat(all.text());
    } else {
        numerator = readFloat(all.mid(0, slash).text());
        // withDecimalPoint converts one comma per call, so the part after the slash gets its own:
        // "1,5/2,5" reads as 1.5 and 2.5.
        denominator = readFloat(withDecimalPoint(all.text() + slash + 1).text());
    }
    // Both parts are truncated, so "2.7" is stored as 2/1; "3/" reads a denominator of 0, which
    // becomes 1.
    changeFraction(saturate(double(numerator)), saturate(double(denominator)));
}

// --- USecondsValue -------------------------------------------------------------------------

USecondsValue::USecondsValue(int32_t mode) : UIntValue(0, std::numeric_limits<int32_t>::max()), mode_(mode) {}

void USecondsValue::getString(CmStr& text) const
{
    const int32_t v = value_;
    const int32_t s = v % 60;
    int32_t h = 0;
    int32_t m = v / 60;
    // Mode 2 lets the minutes run past 59: 3725 seconds show as "62:05". Otherwise they split into
    // 1 hour, 2 minutes and 5 seconds.
    if (mode_ != 2) {
        h = v / 3600;
        m = (v / 60) % 60;
    }
    // Mode 0 shows the hours even when they are 0, as in "00:02:05"; other modes leave them out
    // and show "02:05".
    if (h != 0 || mode_ == 0)
        text.format("%02d:%02d:%02d", h, m, s);
    else
        text.format("%02d:%02d", m, s);
}

void USecondsValue::setString(const char* text)
{
    // -1 marks a part that was not typed, and the loop below fills from the left.
    int32_t parts[3] = {-1, -1, -1};
    const char* p = text ? text : "";
    for (int32_t i = 0; i < 3; ++i) {
        if (i > 0 && *p++ != ':')
            break;
        if (!readDecimal(p, parts[i]))
            break;
    }
    // Typed parts are moved right until the last one holds the seconds. "1:30" goes from 1, 30, -1
    // to 0, 1, 30 and gives 90; "45" needs both passes. Empty text leaves -1 seconds, which the
    // default range cuts to 0.
    for (int32_t shift = 0; shift < 2; ++shift) {
        if (parts[2] == -1) {
            parts[2] = parts[1];
            parts[1] = parts[0];
            parts[0] = 0;
        }
    }
    // In 64 bits: large hours would overflow the sum.
    changeValue(saturate(int64_t(parts[0]) * 3600 + int64_t(parts[1]) * 60 + parts[2]));
}

// --- Registration --------------------------------------------------------------------------

void registerValueClasses()
{
    // Base records come first, because each derived registration takes its base record as an
    // argument: the string list and the seconds hang below the integer kind.
    const FClass& value = registerClass<UValue>(FShared::classRecord(), &createDefaultInstance<UValue>);
    const FClass& integer = registerClass<UIntValue>(&value, &createDefaultInstance<UIntValue>);
    registerClass<UFloatValue>(&value, &createDefaultInstance<UFloatValue>);
    registerClass<UStringValue>(&value, &createDefaultInstance<UStringValue>);
    registerClass<UStringListValue>(&integer, &createDefaultInstance<UStringListValue>);
    registerClass<URationalValue>(&value, &createDefaultInstance<URationalValue>);
    registerClass<USecondsValue>(&integer, &createDefaultInstance<USecondsValue>);
}

} // namespace lumetra
