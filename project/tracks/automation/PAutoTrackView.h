#pragma once
// The event area of one automation lane's row: the curve of one device parameter over
// time, its points as small squares that can be hit and selected, and, while the
// automation's read switch is off, the parameter's live value as a black line. Values are
// normalized (0 .. 1) and kept 2 pixels off the row's top and bottom.

#include "editors/tracklist/PTrackView.h"

namespace lumetra {

class CmStr;
class GManipulator;
class GTool;
class MAccessor;
class MInterpolator;
class MAutomationTrack;
class MAutomationTrackEvent;
class MParamEvent;
class PTimeCurveManipulator;
class UValue;

class PAutoTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PAutoTrackView, PTrackView)
public:
    // A point is hit this many pixels away from the mouse, in x and in y.
    static constexpr int32_t kHitDistance = 4;
    static constexpr int32_t kPointHalfSize = 2;
    static constexpr int32_t kPanTag = 1026;
    // Set while the mouse is pressed for editing: selected squares show the selection colour.
    static constexpr uint32_t kEditingFlag = 0x10;

    // The class factory's view: no lane.
    PAutoTrackView() = default;
    // Depends on the lane's automation track, its read switch and its parameter value.
    PAutoTrackView(MAutomationTrackEvent* lane, MEditContext* context);
    ~PAutoTrackView() override;
    CmObject* clone() const override { return nullptr; }

    // The vertical mapping of a row of the given height for a curve kind; kind 2 runs
    // downwards. yToValue is clamped to 0 .. 1 and gives only 0 or 1 for the on/off kind.
    static int32_t valueToY(double value, int32_t height, int32_t kind);
    static float yToValue(int32_t y, int32_t height, int32_t kind);
    int32_t valueToY(double value) const;
    float yToValue(int32_t y) const;

    MAutomationTrackEvent* getLane() const;
    UValue* getParameterValue() const { return parameter_; }
    UValue* getReadSwitch() const { return readSwitch_; }
    // None while the read switch exists and is off: then the points can be neither hit
    // nor selected. The caller releases it.
    MAccessor* getPointAccessor(int32_t mode);

    // The first point within 4 pixels of the point in x and y; only on an editable,
    // unlocked lane.
    bool findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context) override;
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    // The last point at or before the time of the x; the first when all start later.
    MParamEvent* pointAtOrBefore(const UPoint& where);

    // A point's 5 x 5 square; false for anything else.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    bool getDrawMargins(int32_t& left, int32_t& right) const override;
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    // The curve (only while the lane's track is connected), its squares and the live value.
    void drawEvents(UDrawDevice& port, const URect& area) override;

    // The manipulator a press of the tool starts on the lane; the caller owns it.
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    // One step (the manipulator's state: 1 press, 2 move, 3 release) of a drawing, point
    // or live-value drag; true when handled.
    bool manipulationStep(GManipulator* manipulator, const UPoint& where);
    void manipulate(GManipulator* manipulator, const UPoint& where) override { manipulationStep(manipulator, where); }
    // The label of a drag: the time of the mouse (of the dragged point while moving) in
    // the scale's display format, then " \ " and the parameter's text for the value.
    bool getInfoText(const UPoint& where, CmStr& text);
    // A finished line or curve manipulator; false for any other.
    bool finishManipulation(GManipulator* manipulator);
    // The lane's own points leave the shared selection.
    void deselectOwnPoints(bool redraw);
    // How close a moved point comes to a neighbour that stays, in seconds.
    static constexpr double kNeighbourGap = 1e-10;

    // A finished line: every point between its two ends gives way to a point at each end,
    // as one "Edit Automation" step. Other manipulators go to the time view.
    bool applyManipulation(GManipulator* manipulator) override;
    // The line tool's edit between two view points, in either order; true when handled.
    bool replaceWithLine(const UPoint& from, const UPoint& to);
    // The curve tool's edit: the shape dragged from the press to the release (view points
    // and their project seconds), with the snap grid's period at the press (0 for none).
    bool replaceWithCurve(const UPoint& press, const UPoint& release, double pressSeconds, double releaseSeconds,
                          MInterpolator* shape, double gridPeriod);

    using PTrackView::update;
    void update(CmObject* sender, int32_t hint) override;

    // The "Auto Track View" and "Auto Track Controls" factories.
    static CmObject* create(CmObject* lane, CmObject* context);
    static CmObject* createControls(CmObject* lane, CmObject* context);
    static bool startup();

private:
    void attachParameter();
    void redrawAll();
    bool readSwitchOff() const;
    // Switches reading on (when off) and delivers the change at once.
    void readOn();
    double timeOfX(int32_t x) const;
    // Through the view's snapping when it is on.
    double snappedTimeOfX(int32_t x, GManipulator* manipulator);
    double gapInLaneDomain() const;
    bool livePress(GManipulator* manipulator, const UPoint& where);
    bool pressStep(GManipulator* manipulator, const UPoint& where);
    bool drawStep(GManipulator* manipulator, const UPoint& where);
    bool moveStep(GManipulator* manipulator, const UPoint& where);
    bool releaseStep(GManipulator* manipulator, const UPoint& where);
    void finishStep(GManipulator* manipulator, const UPoint& where);
    int32_t xOfTime(double local) const;
    // The curve tool's replacement of the dragged stretch (PAutoTrackViewCurve.cpp).
    bool finishCurve(PTimeCurveManipulator* drag);

    UValue* parameter_ = nullptr;  // a dependency, not retained
    UValue* readSwitch_ = nullptr; // a dependency, not retained
    MAutomationTrack* track_ = nullptr; // a dependency, not retained
    // The row goes with its lane; the entry, when there is one, names the same lane.
    MAutomationTrackEvent* lane_ = nullptr;
};

void registerAutomationViewClasses();

} // namespace lumetra
