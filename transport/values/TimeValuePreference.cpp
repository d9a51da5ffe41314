/*
 * Offers the display of timecode subframes as a preference and ties it to one bit of
 * gTimeValueFlags. The start hook adds the preference with subframeSetting as its callback, which
 * either fills the control from the bit or stores the control's state and redraws. parseTimeText
 * consults the same bit.
 */
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GApplicationHooks.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "transport/TTime.h"
#include "transport/values/ValuesRegistration.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

constexpr const char* kSection = "TTimeValue";
// Serves both as the storage key and as the text handed to the translator, so rewording it changes
// the key too.
constexpr const char* kKey = "Show Timecode Subframes";

void subframeSetting(UValue* value, int32_t direction)
{
    const uint32_t flags = gTimeValueFlags.load(std::memory_order_relaxed);
    if (direction == GPreferenceValue::kFill) {
        value->setValue((flags & kShowSubframes) ? 1 : 0);
        return;
    }
    // The other bits are carried over, and an unchanged word skips the redraw.
    const uint32_t wanted = value->getValue() != 0 ? (flags | kShowSubframes) : (flags & ~kShowSubframes);
    if (wanted == flags)
        return;
    gTimeValueFlags.store(wanted, std::memory_order_relaxed);
    // Every shown time text changes with the switch.
    GApplicationHooks::get().redrawWindows();
}

} // namespace

bool startTimeValues()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // A missing manager still counts as a successful start, just without the preference.
    if (!manager)
        return true;
    auto* preference = new GPreferenceValue(0, tr(kKey), &subframeSetting, 0, nullptr);
    preference->setKey(kSection, kKey);
    const char* path[] = {tr("Transport"), nullptr};
    manager->addPreference(preference, path, nullptr);
    return true;
}

// The static local creates the initializer once, however often this is called.
void registerTimeValueHooks() { static FInitializer start(&startTimeValues, "TTimeValue", nullptr, FHookScope::kProgram); }

} // namespace lumetra
