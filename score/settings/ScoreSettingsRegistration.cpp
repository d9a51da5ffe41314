/*
 * Lets the score model read the program-wide settings sets through a table of small functions,
 * each asking its set at the moment of the call. The registration table names the model's own
 * table as its predecessor, then adds the settings classes, the converter and that source.
 */
#include "score/settings/ScoreSettingsRegistration.h"

#include "score/model/ScoreRegistration.h"
#include "score/model/ScoreSeams.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreConverter.h"

namespace lumetra {

namespace {
// Every score window without settings of its own reads the program's.
void registerScoreSettingsSource()
{
    static const ScoreSettingsSource source{
        [] { return uint32_t(ScSetSwitches::global().flags); },
        [] { return ScStatusSet::global().unvisible; },
        [] { return uint16_t(ScBeamSet::global().flags); },
        [] { return uint16_t(ScHWHStyleSet::global().flags); },
        [] { return ScoreSetup::global().options; },
        [] { return ScAccSet::global().mode; },
        [](int32_t index) {
            // An index of -1 or of kDistances answers 0 instead of reading outside the array.
            return index >= 0 && index < ScSpacingSet::kDistances ? ScSpacingSet::global().distances[index] : int16_t(0);
        },
    };
    // Only the pointer is handed over, so source has to be static to outlive this call.
    setScoreSettingsSource(&source);
}
} // namespace

RegistrationTable& scoreSettingsRegistrationTable()
{
    static RegistrationTable table("score_settings", {&scoreRegistrationTable()}, {&registerScoreSettingsClasses, &registerScoreConverter, &registerScoreSettingsSource});
    return table;
}

void registerScoreSettings() { scoreSettingsRegistrationTable().run(); }

} // namespace lumetra
