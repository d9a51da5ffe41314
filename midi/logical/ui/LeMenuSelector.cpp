/*
 * Turns a click into a pop-up menu of a value's texts and stores the entry picked. The click
 * handler notes the current choice, steps the value through its range to collect the texts, and
 * then either applies the pick or puts the noted choice back.
 */
#include "midi/logical/ui/LeMenuSelector.h"

#include "foundation/object/FClass.h"
#include "midi/logical/LeScript.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// Sets the value without telling its dependents: an index for a type value.
void setQuietly(UValue& value, int32_t v) { value.setValue(v); }

} // namespace

LeMenuSelector::LeMenuSelector(const URect& frame, UValue* value) : UControl(frame, nullptr, value) {}

CmObject* LeMenuSelector::clone() const { return new LeMenuSelector(getFrame(), getValue()); }

// setValue takes an index for a type value, so the index is what has to be kept for restoring it.
int32_t LeMenuSelector::keptValue(const UValue& value)
{
    if (const auto* type = dynamic_cast<const LeTypeValue*>(&value))
        return type->getIndex();
    return value.getValue();
}

std::vector<std::string> LeMenuSelector::menuTexts(UValue& value)
{
    std::vector<std::string> texts;
    // The range includes both ends, so the cap less one gives at most kMaxValueChoices entries.
    const int32_t max = std::min(value.getMax(), kMaxValueChoices - 1);
    const int32_t kept = keptValue(value);
    value.setNotifying(false);
    CmStr text;
    for (int32_t i = 0; i <= max; ++i) {
        setQuietly(value, i);
        value.getString(text);
        texts.emplace_back(text.text());
    }
    // Restored while notifications are still off, so dependents never hear of the stepping.
    setQuietly(value, kept);
    value.setNotifying(true);
    return texts;
}

void LeMenuSelector::takeChoice(UValue& value, int32_t chosen, int32_t kept)
{
    if (chosen >= 0)
        value.changeValue(chosen);
    else
        setQuietly(value, kept);
}

bool LeMenuSelector::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value)
        return true;
    // The menu runs until it closes; these references keep the value and this control alive if
    // their holders let go meanwhile.
    value->retain();
    retain();
    const int32_t kept = keptValue(*value);
    auto* menu = new UMenu;
    int32_t tag = 0;
    for (const std::string& text : menuTexts(*value))
        menu->appendItem(text.c_str(), tag++);
    UPoint where(0, 0);
    localToGlobal(where);
    const int32_t chosen = menu->popUp(where, -1, nullptr);
    menu->release();
    takeChoice(*value, chosen, kept);
    release();
    value->release();
    return true;
}

void registerLogicalUiClasses()
{
    registerClass<LeMenuSelector>(UControl::classRecord(), &createDefaultInstance<LeMenuSelector>);
}

} // namespace lumetra
