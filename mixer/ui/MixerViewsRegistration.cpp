/*
 * Gathers the registration functions of the mixer's views in one table, together with the mixer's
 * own table, and runs that table on request.
 */
#include "mixer/ui/MixerViewsRegistration.h"

#include "foundation/object/Registration.h"
#include "mixer/MixerRegistration.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerView.h"
#include "mixer/ui/PMixerWindow.h"
#include "mixer/ui/PPanelStrip.h"
#include "mixer/ui/ZOVMenuControls.h"

namespace lumetra {

RegistrationTable& mixerViewsRegistrationTable()
{
    // Built at the first call; later calls return the same object, so callers can hold the
    // reference.
    static RegistrationTable table("mixer_views", {&mixerRegistrationTable()},
                                   {
                                       &registerChannelViewClasses,
                                       &registerMixerWindowClass,
                                       &registerMixerViewClasses,
                                       &registerMixerControlClasses,
                                       &registerPanelStripClasses,
                                   });
    return table;
}

void registerMixerViews() { mixerViewsRegistrationTable().run(); }

} // namespace lumetra
