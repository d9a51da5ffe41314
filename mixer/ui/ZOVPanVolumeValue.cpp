/*
 * Forwards number operations to the X target, and with a Y target as well formats and parses both
 * positions in one text. Without X the calls do nothing or return 0 or false. With X alone the
 * text is left to that target, so its own format and parser apply. The proxy stores no number of
 * its own, so what it reports is the target's current state.
 */
#include "mixer/ui/ZOVPanVolumeValue.h"

#include <cmath>
#include <cstring>

#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"

namespace lumetra {

namespace {

// The side text of one target: `high` above the centre, `low` below it.
CmStr sideText(const UValue& target, const char* high, const char* low)
{
    // The range is scaled to 0..127 whatever the target's limits, with 63 and 64 both the centre;
    // 0 gives 64 on the low side.
    const int32_t n = int32_t(127.0f * target.getNormalized());
    CmStr text;
    if (n > 64)
        text.format(high, long(n - 63));
    else if (n < 63)
        text.format(low, long(64 - n));
    else
        text = "<C>";
    return text;
}

// The position a side letter and number ask for on a target's range.
int32_t positionFor(const UValue& target, bool low, float number)
{
    const float n = std::fmin(std::fmax(number, 0.0f), 64.0f);
    // Widened before subtracting, so that a range wider than int32_t can hold does not overflow.
    const float span = float(int64_t(target.getMax()) - target.getMin());
    // On 0..32767 a low 10 gives 55 / 64 * 16383.5, cut to 14079, which sideText shows as 10
    // again.
    return int32_t(low ? (65.0f - n) / 64.0f * span / 2.0f : (1.0f + n / 64.0f) * span / 2.0f);
}

} // namespace

CmObject* ZOVPanVolumeValue::clone() const
{
    auto* copy = new ZOVPanVolumeValue;
    // Clears the defaults first, so the copy ends with exactly the source's flags.
    copy->setFlagBits(~0u, false);
    copy->setFlagBits(getFlags(), true);
    copy->setOwner(getOwner(), getTag());
    // The clone points at the same targets, so a change through either proxy reaches the same
    // value.
    copy->setTargets(x_, y_);
    return copy;
}

void ZOVPanVolumeValue::setValue(int32_t value)
{
    if (x_)
        x_->setValue(value);
}
int32_t ZOVPanVolumeValue::getValue() const { return x_ ? x_->getValue() : 0; }
int32_t ZOVPanVolumeValue::getMin() const { return x_ ? x_->getMin() : 0; }
int32_t ZOVPanVolumeValue::getMax() const { return x_ ? x_->getMax() : 0; }
void ZOVPanVolumeValue::setNotifying(bool notifying)
{
    if (x_)
        x_->setNotifying(notifying);
}
void ZOVPanVolumeValue::decrement()
{
    // 256 is one of the 128 steps of a 0..32767 target.
    if (x_)
        x_->changeValue(x_->getValue() - 256);
}
void ZOVPanVolumeValue::increment()
{
    if (x_)
        x_->changeValue(x_->getValue() + 256);
}
void ZOVPanVolumeValue::changeValue(int32_t value)
{
    if (x_)
        x_->changeValue(value);
}
void ZOVPanVolumeValue::beginEdit()
{
    if (x_)
        x_->beginEdit();
}
void ZOVPanVolumeValue::endEdit()
{
    if (x_)
        x_->endEdit();
}
bool ZOVPanVolumeValue::isEditing() const { return x_ && x_->isEditing(); }

void ZOVPanVolumeValue::getString(CmStr& text) const
{
    if (!x_) {
        text = "";
        return;
    }
    if (!y_) {
        x_->getString(text);
        return;
    }
    const CmStr x = sideText(*x_, "R %ld", "L %ld");
    const CmStr y = sideText(*y_, "R %ld ", "F %ld");
    text.format("%s %s", x.text(), y.text());
}

void ZOVPanVolumeValue::setString(const char* text)
{
    if (!x_)
        return;
    if (!y_) {
        x_->setString(text);
        return;
    }
    const char* source = text ? text : "";
    // X: 'L' or 'l' is left; else 'R' or 'r'; else the whole text, read as right.
    const char* at = std::strchr(source, 'L');
    if (!at)
        at = std::strchr(source, 'l');
    const bool left = at != nullptr;
    if (!at)
        at = std::strchr(source, 'R');
    if (!at)
        at = std::strchr(source, 'r');
    const float xNumber = readTypedNumber(at ? at + 1 : source);
    x_->changeValue(positionFor(*x_, left, xNumber));

    // Y: 'F' or 'f' is front; else the last 'R', then the first 'r'; else the whole text.
    at = std::strchr(source, 'F');
    if (!at)
        at = std::strchr(source, 'f');
    const bool front = at != nullptr;
    // The last R is Y's when X has one too: "R 10 R 5" gives X 10 and Y 5.
    if (!at)
        at = std::strrchr(source, 'R');
    if (!at)
        at = std::strchr(source, 'r');
    const float yNumber = readTypedNumber(at ? at + 1 : source);
    y_->changeValue(positionFor(*y_, front, yNumber));
}

void registerPanVolumeValueClasses()
{
    registerClass<ZOVPanVolumeValue>(UValue::classRecord(), &createDefaultInstance<ZOVPanVolumeValue>);
}

} // namespace lumetra
