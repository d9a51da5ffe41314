/*
 * Steps a value by one on a click and wraps from the maximum to the minimum, so an on/off value
 * simply flips. When bracketed, the click opens an edit, steps, repaints at once, waits for the
 * mouse button to be let go and then closes the edit.
 */
#include "ui/controls/UOptionToggle.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// An on/off value that only the control will hold, or the given one.
UValue* valueOrOnOff(UValue* value) { return value ? value : new UValue(); }

} // namespace

UOptionToggle::UOptionToggle(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
    : UTextDisplay(frame, style, valueOrOnOff(value), name, inset)
{
    if (!value)
        getValue()->release(); // the control keeps the only reference
    sizeToChildren(0, 0);
}

UOptionToggle::~UOptionToggle() = default;

bool UOptionToggle::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value || !value->isEnabled())
        return true;
    const bool bracketed = (getStyle() & kBracketed) || value->wantsEditBrackets();
    if (bracketed) {
        value->beginEdit();
        // Applies the unchanged integer inside the new bracket, before the step.
        value->changeValue(value->getValue());
    }
    if (value->getValue() < value->getMax())
        value->increment();
    else
        value->changeValue(value->getMin());
    if (bracketed) {
        URect all;
        getLocalRect(all);
        update(all);
        // Keeps pending redraws going while the button is down, and so holds the edit open.
        // Without a controller the edit closes straight away.
        if (UController* controller = UController::getController())
            while (controller->getMouseButtons() != 0)
                controller->processUpdates();
        value->endEdit();
        value->changeValue(value->getValue());
    }
    return true;
}

void registerOptionToggleClasses()
{
    registerClass<UOptionToggle>(UTextDisplay::classRecord(), &createDefaultInstance<UOptionToggle>);
}

} // namespace lumetra
