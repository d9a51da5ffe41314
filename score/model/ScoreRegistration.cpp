/*
 * Joins the score library's registration functions and the tables it depends on into one table,
 * built once and run on request.
 */
#include "score/model/ScoreRegistration.h"

#include "foundation/messaging/MessagingRegistration.h"
#include "midi/data/MidiDataRegistration.h"
#include "score/data/ScoreDataRegistration.h"
#include "score/elements/Clef.h"
#include "score/elements/Note.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutElements.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/El.h"
#include "score/model/ScoreTextEntry.h"
#include "score/model/VoiceInfo.h"
#include "score/spacing/SyncGroup.h"
#include "score/symbols/LayoutValues.h"
#include "score/symbols/ScGrafic.h"
#include "transport/values/ValuesRegistration.h"

namespace lumetra {

RegistrationTable& scoreRegistrationTable()
{
    // Being a function-local static, the table is built on the first call, and the four tables it
    // names are fetched through their functions first, so the initialisation order of source files
    // does not matter. None of those functions may call back here meanwhile: re-entering the
    // initialisation of a static is undefined.
    static RegistrationTable table(
        "score", {&scoreDataRegistrationTable(), &midiDataRegistrationTable(), &transportValuesRegistrationTable(), &messagingRegistrationTable()},
        {&registerScoreElementClasses, &registerNoteSymbol, &registerClefAndKeySymbols, &registerVoiceInfoClasses, &registerLayoutValueClasses, &registerSyncGroupClass,
         &registerLayoutMarkerClasses, &registerLayoutMarkerTreeClass, &registerLayoutEventClasses,
         &registerLayoutCommandClasses, &registerLayoutElementClasses, &registerGraficClasses, &registerTextEntryClasses,
         &registerScoreLayoutProgramValues});
    return table;
}

void registerScore() { scoreRegistrationTable().run(); }

} // namespace lumetra
