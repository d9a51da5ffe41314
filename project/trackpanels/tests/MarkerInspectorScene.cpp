/*
 * Builds a small project with a filled marker track, and makes the inspector on it. The
 * constructor loads the skin, creates the root and connects the marker device before it places the
 * markers. It then keeps the track's controller in use until the destructor, which takes things
 * down in roughly the reverse order. The transport and the skin wizard are shared by the whole
 * process, so they are reset at the end and scenes should not overlap.
 */
#include "project/trackpanels/tests/MarkerInspectorScene.h"
#include "project/trackpanels/tests/InspectorTestSupport.h"

#include <utility>

#include "editors/eventframework/MEventController.h"
#include "foundation/object/FInitializer.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/trackpanels/PMarkerTrackController.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

namespace lumetra::testing {

namespace {

void place(MMarkerTrackEvent* track, MMarkerEvent* marker, double at, double length, int32_t id, const char* name)
{
    const TTimeDomain& domain = track->getDomain();
    marker->setStart(gSecondsDomain.convertValue(at, domain));
    // The length is the converted end minus the converted start, which holds even where track
    // units are not proportional to seconds: "Chorus" converts 5 and 3 s and subtracts. A length
    // of 0 leaves the marker's own.
    if (length > 0.0)
        marker->setLength(gSecondsDomain.convertValue(at + length, domain) - marker->getStart());
    marker->setID(id);
    marker->setName(name);
    track->getNode()->addEvent(marker);
}

} // namespace

MarkerInspectorScene::MarkerInspectorScene()
{
    FInitializer::runAll();
    useProgramSkin();
    TGTransport::resetForTesting();
    root = new MRoot(nullptr, "Suite");
    root->setFlag(MRoot::kUnattached, false);
    root->setLength(600.0);
    device = root->getMarkerDevice();
    track = device->getTrack();
    // As the transport device does for the active project: the device follows its markers
    // and tells the lists.
    device->connect();
    place(track, new MMarkerEvent, 1.0, 0.0, 3, "Intro");
    place(track, new MMarkerEvent, 2.0, 0.0, 4, "Verse");
    place(track, new MRangeMarkerEvent, 3.0, 2.0, 1, "Chorus");
    // The locators read the transport's: placed there, and back in the node's order.
    for (auto [index, at] : {std::pair{MCycleEvent::kLeftLocator, 8.0}, std::pair{MCycleEvent::kRightLocator, 9.5}}) {
        MMarkerEvent* locator = device->findPositionMarker(index);
        // Taken out before its start changes, since adding it again is what puts it in its place
        // by time, here behind "Chorus".
        track->getNode()->removeEvent(locator);
        locator->setStart(gSecondsDomain.convertValue(at, track->getDomain()));
        track->getNode()->addEvent(locator);
    }
    static_cast<MEventController*>(track->getController())->addUse();
}

MarkerInspectorScene::~MarkerInspectorScene()
{
    // Balances the constructor's addUse(), and must come while the root still keeps the track.
    static_cast<MEventController*>(track->getController())->removeUse();
    device->disconnect();
    MProject::resetForTesting();
    root->release();
    TGTransport::resetForTesting();
    UIWizard::resetForTests();
}

UView* MarkerInspectorScene::makeInspector() const
{
    return static_cast<UView*>(PMarkerTrackController::createInspectorView(track, nullptr));
}

} // namespace lumetra::testing
