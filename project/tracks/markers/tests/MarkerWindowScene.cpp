/*
 * Builds a small song with markers and locators, opens the marker window over it and takes
 * everything down again. The constructor goes in a fixed order: transport and scheme, project and
 * markers, then the window, which needs all of them. The window is retained, so the destructor can
 * close it first and still hold a valid object to release. The transport and the schemes are
 * shared by the whole process and are therefore reset at the end.
 */
#include "project/tracks/markers/tests/MarkerWindowScene.h"

#include "foundation/object/FInitializer.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

MarkerWindowScene::MarkerWindowScene(int32_t showMode)
{
    // A function-local static, so the initializers run once however many scenes a process builds.
    static const bool registered = FInitializer::runAll();
    (void)registered;
    TGTransport::resetForTesting();
    // The standard scheme: the table's header row, frame and bars and the buttons.
    auto* scheme = new UScheme();
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 6.0), TTime(gSecondsDomain, 7.0));
    root_ = new MRoot(nullptr, "Song");
    root_->setLength(600.0);
    PMarkerDevice* device = root_->getMarkerDevice();
    MMarkerTrackEvent* track = device->getTrack();
    addMarker(track, 1.0, 3, "Intro");
    addMarker(track, 2.0, 4, "Verse");
    addCycle(track, 3.0, 2.0, 1, "Chorus");
    if (MMarkerEvent* left = device->findPositionMarker(MCycleEvent::kLeftLocator))
        left->setStart(localTime(track, 6.0));
    if (MMarkerEvent* right = device->findPositionMarker(MCycleEvent::kRightLocator))
        right->setStart(localTime(track, 7.0));
    window_ = PMarkerWindow::open(device, nullptr, nullptr, true);
    if (PMarkerWindow* shown = pane(); shown && showMode != 0) {
        // Setting the value and then calling update stands in for a choice in the menu. Mode 0
        // skips both and keeps the window as it opened.
        shown->getShowValue()->setValue(showMode);
        shown->update(shown->getShowValue(), 0);
    }
    if (window_) {
        window_->retain();
        window_->invalidateAll();
    }
}

MarkerWindowScene::~MarkerWindowScene()
{
    if (window_) {
        window_->close();
        window_->release();
    }
    MProject::resetForTesting();
    root_->release();
    TGTransport::resetForTesting();
    UScheme::resetSchemes();
}

PMarkerWindow* MarkerWindowScene::pane() const
{
    // Null when no window opened or when its first child is not the marker pane, so callers check
    // before use.
    return window_ ? dynamic_cast<PMarkerWindow*>(window_->getFirstChild()) : nullptr;
}

} // namespace lumetra::testing
