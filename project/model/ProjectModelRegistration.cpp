/*
 * Builds the table of the project window's models once, on first use, and names the model layer's
 * table as the one it depends on; registerProjectModel() runs it.
 */
#include "project/model/ProjectModelRegistration.h"

#include "model/ModelRegistration.h"
#include "project/model/PTrackList.h"

namespace lumetra {

RegistrationTable& projectModelRegistrationTable()
{
    static RegistrationTable table("project_model", {&modelRegistrationTable()},
                                   {
                                       &registerTrackListViewModelClasses,
                                   });
    return table;
}

void registerProjectModel() { projectModelRegistrationTable().run(); }

} // namespace lumetra
