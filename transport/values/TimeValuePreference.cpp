#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "transport/TTime.h"
#include "transport/values/ValuesRegistration.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

constexpr const char* kSection = "TTimeValue";
constexpr const char* kKey = "Show Timecode Subframes";

// Every shown time text changes with the switch, so every window but a modal dialog is
// drawn again.
void redrawWindows()
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return;
    for (int32_t plane = 0; plane < UDesktop::kPlaneCount; ++plane)
        if (plane != UDesktop::kModalPlane)
            for (UWindow* window : desktop->getWindows(plane))
                window->invalidateAll();
}

void subframeSetting(UValue* value, int32_t direction)
{
    const uint32_t flags = gTimeValueFlags.load(std::memory_order_relaxed);
    if (direction == GPreferenceValue::kFill) {
        value->setValue((flags & kShowSubframes) ? 1 : 0);
        return;
    }
    const uint32_t wanted = value->getValue() != 0 ? (flags | kShowSubframes) : (flags & ~kShowSubframes);
    if (wanted == flags)
        return;
    gTimeValueFlags.store(wanted, std::memory_order_relaxed);
    redrawWindows();
}

} // namespace

bool startTimeValues()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* preference = new GPreferenceValue(0, tr(kKey), &subframeSetting, 0, nullptr);
    preference->setKey(kSection, kKey);
    const char* path[] = {tr("Transport"), nullptr};
    manager->addPreference(preference, path, nullptr);
    return true;
}

void registerTimeValueHooks() { static FInitializer start(&startTimeValues, "TTimeValue"); }

} // namespace lumetra
