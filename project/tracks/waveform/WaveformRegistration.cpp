// The "Interpolate Audio Images" option: a preference under "Event Display" / "Audio" whose
// change redraws every window but the modal dialogs.
#include "project/tracks/waveform/WaveformRegistration.h"

#include "audio/images/AudioImage.h"
#include "audio/fades/FadesRegistration.h"
#include "audio/images/ImagesRegistration.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "ui/controls/ControlsRegistration.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <vector>

namespace lumetra {

namespace {

// Offers the image interpolation setting as a preference and repaints the open windows when it
// changes. registerWaveform runs a table that names four other tables and one hook function; that
// function places a start-up hook, and the hook adds a preference whose callback is
// PAudioImage::interpolatePreference. The callback works in both directions, filling the control
// from the setting or storing the control's value into it. Without a preference manager the hook
// adds nothing and still returns true.
bool addInterpolatePreference()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* preference = new GPreferenceValue(0, tr("Interpolate Audio Images"), &PAudioImage::interpolatePreference,
                                            0, nullptr);
    preference->setKey("PAudioImage", "Interpolate Audio Images");
    preference->setTopic("Audio");
    const char* folders[] = {tr("Event Display"), tr("Audio"), nullptr};
    manager->addPreference(preference, folders, nullptr);
    return true;
}

} // namespace

void registerWaveformHooks();

void PAudioImage::interpolatePreference(UValue* value, int32_t direction)
{
    if (!value)
        return;
    if (direction == GPreferenceValue::kFill) {
        value->setValue(getInterpolateImages() ? 1 : 0);
        return;
    }
    const bool on = value->getValue() != 0;
    // An unchanged value ends here, so confirming the preferences without touching this option
    // redraws nothing.
    if (on == getInterpolateImages())
        return;
    // Stored before the desktop is looked up, so the setting changes even when there is no desktop
    // to redraw.
    setInterpolateImages(on);
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return;
    std::vector<UWindow*> windows;
    desktop->collectWindows(nullptr, windows);
    for (UWindow* window : windows)
        if (!window->isA("UModalDialog"))
            window->invalidateAll();
}

void registerWaveformHooks()
{
    // A function-local static is built once, so a second call places no second hook.
    static FInitializer hook(&addInterpolatePreference, "PAudioImage", nullptr, FHookScope::kProgram);
}

RegistrationTable& waveformRegistrationTable()
{
    static RegistrationTable table("waveform",
                                   {&audioImagesRegistrationTable(), &fadesRegistrationTable(),
                                    &preferencesRegistrationTable(), &controlsRegistrationTable()},
                                   {&registerWaveformHooks});
    return table;
}

void registerWaveform() { waveformRegistrationTable().run(); }

} // namespace lumetra
