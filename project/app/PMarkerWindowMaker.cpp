// The project window's marker window: project/window cannot see the marker window, so the
// application, above both, hands the project controller its maker.
#include "editors/timeview/PTimeEditController.h"
#include "model/MRoot.h"
#include "project/document/PArrangement.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The root's marker window over the project window's time scale, attached to the project
// window; an open one comes to the front.
CmObject* makeMarkerWindow(PArrangeController* project, bool show)
{
    PArrangement* document = project ? project->getDocument() : nullptr;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    GEditController* editor = project->getController();
    auto* timeEditor = dynamic_cast<PTimeEditController*>(editor);
    return PMarkerWindow::open(root->getMarkerDevice(), timeEditor ? timeEditor->getTimeScale() : nullptr,
                               editor ? editor->getWindow() : nullptr, show);
}

} // namespace

void registerMarkerWindowMaker()
{
    PArrangeController::setToolWindowMaker(PArrangeController::kMarkerWindow, &makeMarkerWindow);
}

} // namespace lumetra
