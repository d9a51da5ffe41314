#include "score/settings/ScoreSettingsRegistration.h"

#include "score/model/ScoreRegistration.h"
#include "score/settings/ScSettingsSets.h"

namespace lumetra {

RegistrationTable& scoreSettingsRegistrationTable()
{
    static RegistrationTable table("score_settings", {&scoreRegistrationTable()}, {&registerScoreSettingsClasses});
    return table;
}

void registerScoreSettings() { scoreSettingsRegistrationTable().run(); }

} // namespace lumetra
