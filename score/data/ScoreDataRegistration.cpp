/*
 * Gathers the set-up functions of the score data classes into one table, together with the MIDI
 * data table, and runs it on request.
 */
#include "score/data/ScoreDataRegistration.h"

#include "midi/data/MidiDataRegistration.h"
#include "score/data/ChordData.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScLayoutForm.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/ScMeasureKind.h"
#include "score/data/ScNoteAttrib.h"
#include "score/data/ScSymbolPalette.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/StaffSettings.h"
#include "score/data/VoiceData.h"

namespace lumetra {

RegistrationTable& scoreDataRegistrationTable()
{
    // Built at the first call and shared by later ones; building it calls
    // midiDataRegistrationTable, so that table exists before this one does.
    // registerStaffSettingsClasses also fills the Polyphonic presets, which hold their own voices
    // only after it has run.
    static RegistrationTable table("score_data", {&midiDataRegistrationTable()},
                                   {&registerScoreAttribClasses, &registerScoreAttribCommandClasses,
                                    &registerScoreEventClasses, &registerScoreTextClasses,
                                    &registerScoreMarkRecordClasses,
                                    &registerScoreNoteAttribClasses, &registerScoreMeasureKindClasses, &registerScoreSymbolPaletteClasses, &registerChordDataClasses,
                                    &registerStaffSettingsClasses, &registerVoiceDataClasses, &registerScoreLayoutFormClasses, &initDefaultScoreFont});
    return table;
}

void registerScoreData() { scoreDataRegistrationTable().run(); }

} // namespace lumetra
