#pragma once
// The controller behind the marker track's inspector: it makes the inspector's list of
// the project's markers ("markerList"), the marker window's table over the marker device,
// in the project window's time format. The inspector's other controls (the track's name,
// its time base, the marker menus and the insert buttons) are not built yet: their names
// answer none, so the skin leaves them empty.

#include "editors/eventframework/MEventController.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class MMarkerTrackEvent;
class PTimeScale;
class UMatrixView;

class PMarkerTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PMarkerTrackController, MEventController)
public:
    static constexpr const char* kInspectorTemplate = "MarkerInspectorView";
    // The list's view flags.
    static constexpr int32_t kListFlags = 0x1b;

    PMarkerTrackController() = default;
    explicit PMarkerTrackController(MMarkerTrackEvent* track);
    CmObject* clone() const override { return nullptr; }

    MMarkerTrackEvent* getTrack() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }
    // "markerList": the marker table (none without a marker device).
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UDescriptionClient* getSkinClient() override { return this; }

    // The time scale of the editor of the project window that shows the track's project,
    // or none.
    PTimeScale* projectTimeScale() const;

    static bool registerComponents();
    // The skin's "MarkerInspectorView" on the track's controller.
    static CmObject* createInspectorView(CmObject* object, CmObject* parent);
    static CmObject* createForEvent(CmObject* event);
};

void registerMarkerTrackControllerClasses();

} // namespace lumetra
