#include "audio/fades/FadeModelsRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "audio/fades/FadesRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerFadeClasses();
void registerCrossFadeClasses();
void registerFadeModifierClasses();
void registerFadeUpdaterClasses();
void registerAutoFadeDefaults();

RegistrationTable& fadeModelsRegistrationTable()
{
    static RegistrationTable table("fade_models", {&fadesRegistrationTable(), &audioClipsRegistrationTable()},
                                   {&registerFadeClasses, &registerCrossFadeClasses, &registerFadeModifierClasses,
                                    &registerFadeUpdaterClasses, &registerAutoFadeDefaults});
    return table;
}

void registerFadeModels() { fadeModelsRegistrationTable().run(); }

} // namespace lumetra
