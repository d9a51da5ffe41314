/*
 * Builds the parts of a device track's row on request, each factory returning null when the object
 * is not a device track. create() and createControls() both look up the track's lane and hand it
 * to the controller, so either may run first. The controls and the inspector are skin templates
 * whose names are resolved by that controller, while the event area is a lane view or, failing
 * that, the plain backdrop drawn here.
 */
#include "project/tracks/automation/PDeviceTrackView.h"

#include <cstring>

#include "devices/core/PDeviceNode.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "model/MContext.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "project/tracks/automation/PAutoTrackView.h"
#include "project/tracks/automation/PDeviceTrackController.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {

MDeviceTrackEvent* deviceTrack(CmObject* object)
{
    return object && object->isA("MDeviceTrackEvent") ? static_cast<MDeviceTrackEvent*>(object) : nullptr;
}

// The track must not be null, as for laneOf(); the factories check it first. A controller of
// another class counts as none.
PDeviceTrackController* controllerOf(MDeviceTrackEvent* track)
{
    CmObject* controller = track->getController();
    return controller && controller->isA("PDeviceTrackController") ? static_cast<PDeviceTrackController*>(controller)
                                                                    : nullptr;
}

MAutomationTrackEvent* laneOf(MDeviceTrackEvent* track)
{
    MAutomationNode* automation = track->getAutomation();
    return automation ? automation->findOrCreateDeviceTrackLane() : nullptr;
}

// On false, with no current scheme or no such name in it, the colour must not be used; callers
// choose their own fallback.
bool skinColour(const char* name, UColor& colour)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme && scheme->findSkinColor(name, colour);
}

} // namespace

void PDeviceTrackView::drawBackdrop(UDrawDevice& port, const URect& area)
{
    UColor colour;
    if (skinColour(kBackgroundColour, colour))
        port.setBrush(UBrush(colour));
    else
        port.setBrushColor(kFallbackColour);
    port.fillRect(area);
    // The base class draws after the fill, since the fill would otherwise cover whatever it puts
    // in the area.
    PTrackView::drawBackdrop(port, area);
}

CmObject* PDeviceTrackView::create(CmObject* object, CmObject* contextObject)
{
    MDeviceTrackEvent* track = deviceTrack(object);
    if (!track || !contextObject || !contextObject->isA("MEditContext"))
        return nullptr;
    auto* context = static_cast<MEditContext*>(contextObject);
    if (MAutomationTrackEvent* lane = laneOf(track)) {
        if (PDeviceTrackController* controller = controllerOf(track))
            controller->setLane(lane);
        // The lane's view gets its own copy of the context, leaving the caller's untouched. The
        // reference from new is given up once the view has been constructed with it.
        auto* laneContext = new MEditContext(*context);
        auto* view = new PAutoTrackView(lane, laneContext);
        laneContext->release();
        return view;
    }
    return new PDeviceTrackView(track, context);
}

CmObject* PDeviceTrackView::createControls(CmObject* object, CmObject*)
{
    MDeviceTrackEvent* track = deviceTrack(object);
    if (!track)
        return nullptr;
    PDeviceTrackController* controller = controllerOf(track);
    // Without a controller the lane is not even looked up, as nothing could hold it. The lane is
    // set before the template is built, so names the skin asks for during creation can already
    // reach it.
    if (MAutomationTrackEvent* lane = controller ? laneOf(track) : nullptr)
        controller->setLane(lane);
    UView* panel = UIWizard::instance().createView(kControlsTemplate, controller ? controller->getSkinClient() : nullptr);
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    // Without a skin colour the controls keep their own background; the palette fallback applies
    // to the event area only.
    if (UColor colour; skinColour(kBackgroundColour, colour))
        controls->setBackgroundBrush(UBrush(colour));
    return controls;
}

CmObject* PDeviceTrackView::createInspector(CmObject* object, CmObject*)
{
    MDeviceTrackEvent* track = deviceTrack(object);
    PDeviceNode* device = track ? track->getDevice() : nullptr;
    if (!device)
        return nullptr;
    // The match is exact and case-sensitive: a device named "audio" or "Audio 1" gets no
    // inspector.
    if (std::strcmp(device->getName().text(), "Audio") != 0)
        return nullptr;
    PDeviceTrackController* controller = controllerOf(track);
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

} // namespace lumetra
