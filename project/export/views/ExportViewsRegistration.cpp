/*
 * Gathers the setup of the export views into one table, which names the two layers it builds on
 * and lists the functions that register classes or install view makers. registerExportViews runs
 * it.
 */
#include "project/export/views/ExportViewsRegistration.h"

#include "project/export/ProjectExportRegistration.h"
#include "project/export/views/EngineViews.h"
#include "project/export/views/ID3v1TagView.h"
#include "project/export/views/OggEngineView.h"
#include "project/export/views/MP3ProEngineView.h"
#include "project/export/views/DolbyDigitalEngineView.h"
#include "project/export/views/PAudioExportView.h"
#include "project/export/views/POptionDialog.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& exportViewsRegistrationTable()
{
    // Built at the first call, and asking for the two lower tables by function makes them exist
    // first, whatever order the files are initialized in. An install function left out of this
    // list is not run by registerExportViews.
    static RegistrationTable table("project_export_views",
                                   {&projectExportRegistrationTable(), &controlsRegistrationTable()},
                                   {
                                       &registerOptionDialogClasses,
                                       &registerAudioExportViewClasses,
                                       &installEngineViews,
                                       &installID3v1TagView,
                                       &installOggEngineView,
                                       &installMP3ProEngineView,
                                       &installDolbyDigitalEngineViews,
                                   });
    return table;
}

void registerExportViews() { exportViewsRegistrationTable().run(); }

} // namespace lumetra
