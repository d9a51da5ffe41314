#include "project/tracks/video/VideoRegistration.h"

#include "framework/preferences/PreferencesRegistration.h"
#include "project/tracks/video/VideoCache.h"

namespace lumetra {

RegistrationTable& videoRegistrationTable()
{
    static RegistrationTable table("project_video", {&preferencesRegistrationTable()}, {&registerVideoCache});
    return table;
}

void registerVideo() { videoRegistrationTable().run(); }

} // namespace lumetra
