/*
 * Builds the drawing layer's registration table, which names the three tables it depends on and
 * its own two steps, and runs it on request.
 */
#include "score/draw/ScoreDrawRegistration.h"

#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScorePrinting.h"
#include "score/model/ScoreRegistration.h"
#include "score/settings/ScoreSettingsRegistration.h"
#include "ui/print/PrintRegistration.h"

namespace lumetra {

RegistrationTable& scoreDrawRegistrationTable()
{
    // Constructed at the first call and shared by later ones.
    static RegistrationTable table("score_draw", {&scoreRegistrationTable(), &scoreSettingsRegistrationTable(), &printRegistrationTable()},
                                   {&registerScorePrintClasses, &installScoreDrawHooks});
    return table;
}

void registerScoreDraw() { scoreDrawRegistrationTable().run(); }

} // namespace lumetra
