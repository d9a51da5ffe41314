/*
 * Gathers the registration functions of the skin page, the plug-in host context and the plug-in
 * pages in one table, built with the preference and skin tables beside them, and runs that table
 * on request.
 */
#include "framework/skins/SkinsRegistration.h"

#include "framework/preferences/PreferencesRegistration.h"
#include "framework/skins/GPlugHostContext.h"
#include "framework/skins/GPlugPreference.h"
#include "framework/skins/GPluginsView.h"
#include "framework/skins/GSkinPreference.h"
#include "ui/skin/SkinRegistration.h"

namespace lumetra {

RegistrationTable& skinsRegistrationTable()
{
    // A local static is built on the first call, so the two tables it points to are obtained
    // through their functions whatever the order in which globals are initialised.
    static RegistrationTable table("framework_skins", {&preferencesRegistrationTable(), &skinRegistrationTable()},
                                   {
                                       &registerSkinPreferenceClasses,
                                       &registerPlugHostContext,
                                       &registerPlugPreferenceClasses,
                                       &registerPluginsPageClasses,
                                   });
    return table;
}

void registerSkins() { skinsRegistrationTable().run(); }

} // namespace lumetra
