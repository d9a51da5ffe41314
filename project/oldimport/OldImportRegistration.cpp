/*
 * Builds the registration table of the old song and arrangement import once, on first use, with
 * the four tables it depends on; registerOldImport() runs it.
 */
#include "project/oldimport/OldImportRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "midi/files/MidiFilesRegistration.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/oldimport/PLumetraPartFilter.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "score/settings/ScoreSettingsRegistration.h"

namespace lumetra {

RegistrationTable& oldImportRegistrationTable()
{
    // Document, audio editing, MIDI file and score setting classes come first, since the filters
    // here work with them.
    static RegistrationTable table("oldimport",
                                   {&projectDocumentRegistrationTable(), &audioEditingRegistrationTable(),
                                    &midiFilesRegistrationTable(), &scoreSettingsRegistrationTable()},
                                   {&registerOldImportClasses, &registerPartFilterClasses});
    return table;
}

void registerOldImport() { oldImportRegistrationTable().run(); }

} // namespace lumetra
