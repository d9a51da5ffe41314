#pragma once
#include <vector>
// The controller behind the marker track's inspector: the track's name, its time base, three
// menus of the markers (locate to a position marker, set the locators from a range marker,
// zoom the project window to one), two buttons that insert a marker at the song position or
// a range marker between the locators, and the list of the project's markers
// ("markerList"), the marker window's table over the marker device, in the project
// window's time format.

#include "editors/eventframework/MEventController.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class MMarkerEvent;
class MMarkerTrackEvent;
class PTimeScale;
class UMatrixView;
class UStringValue;

// A menu of the markers of one kind: mode 0 the position markers (a choice locates the
// transport to it), modes 1 and 2 the range markers (a choice sets the locators to it, or
// zooms the project window to it with a twentieth of its length on each side). Entries
// are the marker's name (or "Marker" and its number), a tab and its start, for a range
// " - " and its end.
class PMarkerSetValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMarkerSetValue, UIntValue)
public:
    enum Mode : int16_t { kLocate = 0, kSetCycle = 1, kZoom = 2 };
    PMarkerSetValue() : PMarkerSetValue(nullptr, kLocate) {}
    // The track is not retained: the controller that owns the value holds its event.
    PMarkerSetValue(MMarkerTrackEvent* track, int16_t mode);
    CmObject* clone() const override { return nullptr; }

    int32_t getMax() const override;
    void setValue(int32_t value) override;
    void getString(CmStr& text) const override;
    int16_t getMode() const { return mode_; }
    // The markers the menu lists, in the marker node's order.
    std::vector<MMarkerEvent*> listed() const;

private:
    bool accepts(const MMarkerEvent* marker) const;
    void choose(int32_t index);

    MMarkerTrackEvent* track_; // not counted
    int16_t mode_;
};

class PMarkerTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PMarkerTrackController, MEventController)
public:
    static constexpr const char* kInspectorTemplate = "MarkerInspectorView";
    // The list's view flags.
    static constexpr int32_t kListFlags = 0x1b;
    static constexpr int32_t kTimeTypeTag = 1000;
    static constexpr int32_t kNewMarkerTag = 1001;
    static constexpr int32_t kNewCycleMarkerTag = 1002;

    PMarkerTrackController() = default;
    explicit PMarkerTrackController(MMarkerTrackEvent* track);
    ~PMarkerTrackController() override;
    CmObject* clone() const override { return nullptr; }

    MMarkerTrackEvent* getTrack() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    // "name", "timeType", "locateMarker", "setCycle", "setZoom", "newMarker",
    // "newCycleMarker"; none for other names.
    UValue* getValue(const char* name) override;
    UValue* findValue(const char* name) override { return getValue(name); }
    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;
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

private:
    void toggleTimeBase();
    bool insertCycleMarker();

    UStringValue* name_ = nullptr;
    UValue* timeType_ = nullptr;
    CmObject* observedNode_ = nullptr; // counted while observed
    PMarkerSetValue* menus_[3] = {};
    UValue* newMarker_ = nullptr;
    UValue* newCycleMarker_ = nullptr;
};

void registerMarkerTrackControllerClasses();

} // namespace lumetra
