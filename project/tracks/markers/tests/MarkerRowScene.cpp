/*
 * Builds a whole project window in memory: the constructor prepares the shared transport and skin,
 * fills a new document's marker track, lists the track in the root node and opens a window on the
 * document. Tests then read the markers through the public pointers and reach the window and its
 * controller through the accessors. The destructor takes this down in reverse and resets the
 * process-wide singletons, so two scenes must not be alive at once.
 */
#include "project/tracks/markers/tests/MarkerRowScene.h"

#include "foundation/object/FInitializer.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "persistence/files/FPath.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

// One reference to each, given back by the destructor; the window stays null when none could be
// made.
struct MarkerRowScene::Parts {
    PArrangement* document = nullptr;
    UWindow* window = nullptr;
};

MarkerRowScene::MarkerRowScene() : parts_(std::make_unique<Parts>())
{
    // A function-local static, so the initializers run once per process however many scenes are
    // built.
    static const bool registered = FInitializer::runAll();
    (void)registered;
    TGTransport::resetForTesting();
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 6.0), TTime(gSecondsDomain, 7.0));
    // The program's own skin: the row's control strip is its "MarkerTrackControls".
    UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
    parts_->document = new PArrangement(nullptr);
    MRoot* root = parts_->document->getRoot();
    root->setLength(600.0);
    PMarkerDevice* device = root->getMarkerDevice();
    track = device->getTrack();
    intro = addMarker(track, 1.0, 3, "Intro");
    verse = addMarker(track, 2.0, 4, "Verse");
    // The fourth argument is a length, not an end: 3 s plus 2 s ends the cycle at 5 s.
    chorus = addCycle(track, 3.0, 2.0, 1, "Chorus");
    // The locator markers come from the device instead of being added here, and they are moved to
    // the same 6 s and 7 s that the transport was given above.
    if (MMarkerEvent* left = device->findPositionMarker(MCycleEvent::kLeftLocator))
        left->setStart(localTime(track, 6.0));
    if (MMarkerEvent* right = device->findPositionMarker(MCycleEvent::kRightLocator))
        right->setStart(localTime(track, 7.0));
    // Listed as the add-track command lists it: the device keeps its own
    // reference.
    track->retain();
    root->getNode()->addEvent(track);

    parts_->window = PArrangeController::createProjectWindow(parts_->document);
    // A failed window does not stop the constructor; callers check window() before they use it.
    if (parts_->window) {
        parts_->window->show();
        parts_->window->invalidateAll();
    }
}

MarkerRowScene::~MarkerRowScene()
{
    // The application lets go of the window before its reference is released, and the document
    // goes after the window that shows it.
    if (parts_->window) {
        if (UController* application = UController::getController())
            application->removeWindow(parts_->window);
        parts_->window->release();
    }
    parts_->document->release();
    MProject::resetForTesting();
    TGTransport::resetForTesting();
    UIWizard::resetForTests();
}

UWindow* MarkerRowScene::window() const { return parts_->window; }

PArrangeController* MarkerRowScene::controller() const
{
    return PProjectWindowFactory::projectControllerOf(parts_->document->getRoot());
}

} // namespace lumetra::testing
