// The project window's setup and save-to-folder commands: project/window cannot see the
// dialogs' library, so the application, above both, hands the controller their entries.
#include "project/document/PArrangement.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "project/document/dialogs/PSaveToFolder.h"
#include "project/window/PArrangeController.h"

namespace lumetra {

namespace {

bool saveToNewFolder(PArrangeController* controller)
{
    return controller && saveProjectToNewFolder(controller->getDocument());
}

} // namespace

void registerProjectWindowDialogs()
{
    PArrangeController::setSetupDialogRunner(&runProjectSetupDialog);
    PArrangeController::setSaveToNewFolder(&saveToNewFolder);
}

} // namespace lumetra
