/*
 * Builds the mixdown export's registration table on first use and runs it on request. The table
 * names the four tables it depends on, then the register functions of the coder engines and of the
 * export job.
 */
#include "project/export/ProjectExportRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "engine/EngineRegistration.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/export/PAudioExport.h"
#include "project/export/CoderEngine.h"
#include "project/export/CommonEngine.h"
#include "project/export/WaveEngine.h"
#include "project/export/OggEngine.h"
#include "project/export/MP3ProEngine.h"
#include "project/export/DolbyDigitalEngine.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

// Returns the same object on each call, so its address stays valid and can be listed as a
// dependency, as this table does with the other four. A new engine needs its register function in
// the list below to be registered by this table.
RegistrationTable& projectExportRegistrationTable()
{
    static RegistrationTable table("project_export",
                                   {&engineRegistrationTable(), &audioClipsRegistrationTable(),
                                    &projectDocumentRegistrationTable(), &zovHostRegistrationTable()},
                                   {
                                       &registerCoderEngineClasses,
                                       &registerCommonEngineClasses,
                                       &registerWaveEngineClasses,
                                       &registerOggEngineClasses,
                                       &registerMP3ProEngineClasses,
                                       &registerDolbyDigitalEngineClasses,
                                       &registerAudioExportClasses,
                                   });
    return table;
}

void registerProjectExport() { projectExportRegistrationTable().run(); }

} // namespace lumetra
