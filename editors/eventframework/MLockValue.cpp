/*
 * Keeps a set of event locks as a small bit mask that controls can show and change. Every change
 * goes through setValue, which notifies only when the limited bits differ from the stored ones.
 * setFromEvent and toEventFlags translate between this mask and the event's own flag word, whose
 * bits are separate constants, so the two must not be mixed.
 */
#include "editors/eventframework/MLockValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MEvent.h"

#include <string>

namespace lumetra {

namespace {

UTranslatedString positionText{"Position"};
UTranslatedString sizeText{"Size"};
UTranslatedString otherText{"Other"};

} // namespace

MLockValue::MLockValue(bool allowNone) : allowNone_(allowNone) {}

MLockValue::MLockValue(const MLockValue& other) : UValue(other), bits_(other.bits_), allowNone_(other.allowNone_) {}

CmObject* MLockValue::clone() const { return clonesAs("MLockValue") ? new MLockValue(*this) : nullptr; }

void MLockValue::setValue(int32_t bits)
{
    const int32_t limited = limit(bits);
    if (limited == bits_)
        return;
    bits_ = limited;
    changed(kHintChanged);
}

void MLockValue::getString(CmStr& text) const
{
    if (bits_ == 0) {
        text.assign(" - ");
        return;
    }
    std::string out;
    const struct {
        int32_t bit;
        UTranslatedString* name;
    } names[] = {{kPosition, &positionText}, {kSize, &sizeText}, {kOther, &otherText}};
    // Names follow the order of the table, not the order in which bits were set: 5 reads "Position
    // + Other".
    for (const auto& entry : names) {
        if ((bits_ & entry.bit) == 0)
            continue;
        if (!out.empty())
            out += " + ";
        out += entry.name->getText();
    }
    text.assign(out.c_str());
}

void MLockValue::setFromEvent(const MEvent& event)
{
    const uint16_t flags = event.getFlags();
    int32_t bits = 0;
    if (flags & MEvent::kPositionLocked)
        bits |= kPosition;
    if (flags & MEvent::kSizeLocked)
        bits |= kSize;
    if (flags & MEvent::kOtherLocked)
        bits |= kOther;
    setValue(bits);
}

// The reverse of setFromEvent. Bits outside the three locks are dropped, and the result holds lock
// flags alone, so writing it over a whole flag word would lose the event's other flags.
uint16_t MLockValue::toEventFlags(int32_t bits)
{
    uint16_t flags = 0;
    if (bits & kPosition)
        flags |= MEvent::kPositionLocked;
    if (bits & kSize)
        flags |= MEvent::kSizeLocked;
    if (bits & kOther)
        flags |= MEvent::kOtherLocked;
    return flags;
}

void registerLockValueClass()
{
    registerClass<MLockValue>(UValue::classRecord(), &createDefaultInstance<MLockValue>);
}

} // namespace lumetra
