#include "score/settings/ScoreSettingsRegistration.h"

#include "score/model/ScoreRegistration.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreConverter.h"

namespace lumetra {

RegistrationTable& scoreSettingsRegistrationTable()
{
    static RegistrationTable table("score_settings", {&scoreRegistrationTable()}, {&registerScoreSettingsClasses, &registerScoreConverter});
    return table;
}

void registerScoreSettings() { scoreSettingsRegistrationTable().run(); }

} // namespace lumetra
