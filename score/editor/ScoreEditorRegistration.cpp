/*
 * Gathers the score editor's own registration functions and the tables of the four modules it
 * builds on into one shared table, which registerScoreEditor() fetches and runs.
 */
#include "score/editor/ScoreEditorRegistration.h"

#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midieditors/list/ListEditorRegistration.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/editor/ScoreFontCommands.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/editor/ScToolbar.h"
#include "score/editor/ScStaffSettings.h"
#include "score/editor/ScoreProjectSets.h"
#include "score/editor/ScoreExportDialog.h"
#include "score/editor/ScoreExportView.h"
#include "score/editor/ScorePrintTask.h"
#include "score/editor/ScoreTextSettings.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/ui/ScoreUiRegistration.h"

namespace lumetra {

RegistrationTable& scoreEditorRegistrationTable()
{
    // Built on the first call, and later calls return the same object, so the start-up order of
    // source files does not matter. The four other tables are fetched while this one is still
    // being constructed: none of them may call back into this function, since re-entering a
    // static's initialisation is undefined behaviour. A new group of classes needs its function in
    // the second list to be registered through this table.
    static RegistrationTable table("score_editor",
                                   {&scoreUiRegistrationTable(), &scoreDrawRegistrationTable(),
                                    &midiEditorsRegistrationTable(), &listEditorRegistrationTable()},
                                   {&registerScoreFrameClasses, &registerScoreViewClasses, &registerScoreEditorClasses,
                                    &registerScoreEditorHook, &registerScoreToolCommandClasses,
                                    &registerScoreFontCommandClasses, &registerScoreVoiceCommandClasses, &registerScToolbarClasses, &registerStaffSettingsControllers, &registerScoreProjectSetClasses, &registerScoreExportViewClasses, &registerScoreExportDialogClasses,
                                    &registerScoreTextSettingsClasses, &registerScorePrintTaskClasses, &registerScoreSymbolPaletteViews});
    return table;
}

void registerScoreEditor() { scoreEditorRegistrationTable().run(); }

} // namespace lumetra
