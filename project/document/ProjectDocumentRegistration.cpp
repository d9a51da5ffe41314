#include "project/document/ProjectDocumentRegistration.h"

#include "framework/application/ApplicationRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "model/ModelRegistration.h"
#include "project/document/PAppVersion.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"
#include "project/document/PStudioProjectDevices.h"
#include "project/model/ProjectModelRegistration.h"

namespace lumetra {

RegistrationTable& projectDocumentRegistrationTable()
{
    static RegistrationTable table("project_document", {&modelRegistrationTable(), &projectModelRegistrationTable(), &applicationFrameworkRegistrationTable(),
                                    &midiTracksRegistrationTable()},
                                   {
                                       &registerArrangeSetupClasses,
                                       &registerAppVersionClasses,
                                       &registerDrumMapPoolClasses,
                                       &registerArrangementClasses,
                                       &registerStudioProjectDevicesClasses,
                                   });
    return table;
}

void registerProjectDocument() { projectDocumentRegistrationTable().run(); }

} // namespace lumetra
