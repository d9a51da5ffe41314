/*
 * Gathers the start-up steps of the track mixer into one registration table and supplies the view
 * makers of PTrackMixerDevice. registerMixerTrack runs the table, which names the tables of the
 * layers it depends on and then its own class registrations and installers.
 */
#include "mixer/track/MixerTrackRegistration.h"

#include "midi/tracks/MidiTracksRegistration.h"
#include "mixer/track/CtmEffectWindow.h"
#include "mixer/track/MidiChannelViewMakers.h"
#include "mixer/track/PMidiEffectWindows.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "ui/skin/UIWizard.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/mixer/ZOVChannelViewMakers.h"

namespace lumetra {

namespace {

UView* makeWindow(PTrackMixerDevice& device, PTrackMixerAttributesSet* set)
{
    // The window is already visible when the caller gets it.
    auto* window = new PTrackMixerWindow(&device, set);
    window->show();
    return window;
}

UView* makeControlStrip(PTrackMixerDevice& device) { return new PTrackMixerControlStrip(&device, nullptr, nullptr); }

UView* makeLayout(const char* name, UDescriptionClient* client)
{
    // Gives null while no wizard exists, so a caller must cope with a missing view.
    return UIWizard::exists() ? UIWizard::instance().createView(name, client) : nullptr;
}

void installTrackMixerViewMakers()
{
    // Starts from a fresh set, so makers installed earlier are replaced as a whole.
    PTrackMixerDevice::ViewMakers makers;
    makers.window = &makeWindow;
    makers.controlStrip = &makeControlStrip;
    makers.layout = &makeLayout;
    PTrackMixerDevice::setViewMakers(makers);
}

} // namespace

RegistrationTable& mixerTrackRegistrationTable()
{
    // Built on the first call and shared afterwards. Its arguments call the three lower tables'
    // functions, so those tables exist before this one does. A new class or installer of this
    // layer needs an entry in the list to take part in start-up.
    static RegistrationTable table("mixer_track", {&zovEditorsRegistrationTable(), &zovMixerViewsRegistrationTable(), &midiTracksRegistrationTable()},
                                   {
                                       &registerTrackMixerAttributesSetClasses,
                                       &registerTrackMixerDeviceClasses,
                                       &registerTrackMixerStripClasses,
                                       &registerTrackMixerWindowClasses,
                                       &installTrackMixerViewMakers,
                                       &registerTrackEffectWindowClass,
                                       &PTrackEffectWindow::install,
                                       &installMidiChannelViewMakers,
                                       &registerMidiEffectWindowClass, &registerTrackControlViewClasses,
                                       &installMidiEffectEditors,
                                   });
    return table;
}

void registerMixerTrack() { mixerTrackRegistrationTable().run(); }

} // namespace lumetra
