#include "score/settings/ScoreSettingsRegistration.h"

#include "score/model/ScoreRegistration.h"
#include "score/model/ScoreSeams.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreConverter.h"

namespace lumetra {

namespace {
// Every score window reads the program's switches.
void registerScoreSwitchSource()
{
    setScoreSwitchSource([] { return uint32_t(ScSetSwitches::global().flags); });
}
} // namespace

RegistrationTable& scoreSettingsRegistrationTable()
{
    static RegistrationTable table("score_settings", {&scoreRegistrationTable()}, {&registerScoreSettingsClasses, &registerScoreConverter, &registerScoreSwitchSource});
    return table;
}

void registerScoreSettings() { scoreSettingsRegistrationTable().run(); }

} // namespace lumetra
