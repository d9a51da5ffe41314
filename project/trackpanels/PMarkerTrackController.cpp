#include "project/trackpanels/PMarkerTrackController.h"

#include <cstring>

#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "ui/controls/UMatrixView.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

PMarkerTrackController::PMarkerTrackController(MMarkerTrackEvent* track) : MEventController(track, nullptr) {}

MMarkerTrackEvent* PMarkerTrackController::getTrack() const
{
    MEvent* event = getEvent();
    return event && event->isA("MMarkerTrackEvent") ? static_cast<MMarkerTrackEvent*>(event) : nullptr;
}

PTimeScale* PMarkerTrackController::projectTimeScale() const
{
    MMarkerTrackEvent* track = getTrack();
    MRoot* root = track ? track->getRoot() : nullptr;
    auto* document = root ? dynamic_cast<CmObject*>(root->getOwner()) : nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* window = desktop && document ? desktop->findWindowForModel(nullptr, document) : nullptr;
    auto* editor = window ? dynamic_cast<PTimeEditController*>(window->getOwner()) : nullptr;
    return editor ? editor->getTimeScale() : nullptr;
}

UView* PMarkerTrackController::createCustomView(UIElement* element, UIDescription*)
{
    const char* name = element ? element->getName().text() : nullptr;
    MMarkerTrackEvent* track = getTrack();
    PMarkerDevice* device = track ? track->getDevice() : nullptr;
    if (!name || std::strcmp(name, "markerList") != 0 || !device)
        return nullptr;
    return PMarkerListDef::createView(getSkinViewRect(dynamic_cast<UIViewElement*>(element)), device,
                                      projectTimeScale(), kListFlags);
}

CmObject* PMarkerTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MMarkerTrackEvent"))
        return nullptr;
    return new PMarkerTrackController(static_cast<MMarkerTrackEvent*>(event));
}

CmObject* PMarkerTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MMarkerTrackEvent"))
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

bool PMarkerTrackController::registerComponents()
{
    FComponentManager::registerViewComponent("MMarkerTrackEvent", PInspectorInfoView::kCategory,
                                             "Marker Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MMarkerTrackEvent", 1, &createForEvent);
    return true;
}

void registerMarkerTrackControllerClasses()
{
    registerClass<PMarkerTrackController>(MEventController::classRecord(),
                                          &createDefaultInstance<PMarkerTrackController>);
    static FInitializer start(&PMarkerTrackController::registerComponents, "PMarkerTrackController");
}

} // namespace lumetra
