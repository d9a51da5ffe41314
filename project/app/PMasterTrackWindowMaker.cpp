// The project window's master track window: project/window cannot see the editor, so the
// application, above both, hands the project controller its maker.
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/timeview/PTimeEditController.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// An open window on the root's tempo track is brought to the front; else a new editor for the
// root and the project window's time scale, attached to the project window.
CmObject* makeMasterTrackWindow(PArrangeController* project, bool show)
{
    PArrangement* document = project ? project->getDocument() : nullptr;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    if (UDesktop* desktop = UDesktop::getDesktop())
        if (UWindow* open = desktop->findWindowForModel("UWindow", root->getTempoTrack())) {
            open->bringToFront();
            return open;
        }
    GEditController* editor = project->getController();
    auto* timeEditor = dynamic_cast<PTimeEditController*>(editor);
    UWindow* window = openMasterTrackEditor(root, timeEditor ? timeEditor->getTimeScale() : nullptr);
    if (!window)
        return nullptr;
    if (UWindow* projectWindow = editor ? editor->getWindow() : nullptr)
        projectWindow->attachWindow(window);
    if (show)
        window->show();
    return window;
}

} // namespace

void registerMasterTrackWindowMaker()
{
    PArrangeController::setToolWindowMaker(PArrangeController::kMasterTrackWindow, &makeMasterTrackWindow);
}

} // namespace lumetra
