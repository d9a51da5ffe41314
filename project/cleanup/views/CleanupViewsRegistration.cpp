/*
 * Places the clean-up dialog in the chain of registration tables: its table names the document,
 * controls and plug-in processing tables it builds on, and the function that registers the
 * dialog's own classes.
 */
#include "project/cleanup/views/CleanupViewsRegistration.h"

#include "audio/processing/plugin/PluginProcessRegistration.h"
#include "project/cleanup/views/PCleanupDialog.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& projectCleanupViewsRegistrationTable()
{
    static RegistrationTable table("project_cleanup_views",
        {&projectDocumentRegistrationTable(), &controlsRegistrationTable(), &audioProcessingPluginRegistrationTable()},
        {&registerCleanupDialogClasses});
    return table;
}

void registerProjectCleanupViews() { projectCleanupViewsRegistrationTable().run(); }

} // namespace lumetra
