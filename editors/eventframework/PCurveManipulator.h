#pragma once
// The curve drags: a curve template (an interpolator) stretched over the box between the
// press point and the mouse, shown as XOR feedback while the button is held and sent to
// the view as an "Edit" action named "CurveManipulation" on release.
//
// PCurveManipulator draws in pixels, in the main view and in further views that each have
// their own start point, offset and curve (the rows of other selected objects).
// PTimeCurveManipulator draws in a time view from a snapped start time to a snapped end
// time and lets modifier keys shape the curve while dragging (the draw tool's curves).

#include "foundation/containers/CmArray.h"
#include "framework/editors/GManipulator.h"
#include "transport/TTime.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace lumetra {

class MInterpolator;
class PTimeScale;
class PTimeView;
class UPolygon;

class PCurveManipulator : public GLineManipulator {
    LUMETRA_DECLARE_CLASS(PCurveManipulator, GLineManipulator)
public:
    static constexpr int32_t kPenWidth = 2;
    static constexpr uint16_t kPolygonRoom = 48 * 2; // 48 vertices

    // The template is cloned and made to run left to right; none gives no curve.
    PCurveManipulator(GViewer* view, const UPoint& start, MInterpolator* curveTemplate);
    ~PCurveManipulator() override;
    PCurveManipulator& operator=(const PCurveManipulator&) = delete;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PCurveManipulator) ? new PCurveManipulator(*this) : nullptr;
    }

    // A further view with its own start point, offset and a clone of the template.
    void addView(GViewer* view, const UPoint& start, const UPoint& offset, MInterpolator* curveTemplate);

    // The tracking loop; false at once without a view.
    bool track() override;
    // The hook first; otherwise, when the drag moved, the "CurveManipulation" action with
    // "Start", "End" and "Curves". True.
    bool apply() override;

    // The feedback of an end point in every view; drawing it twice erases it.
    void drawFeedback(const UPoint& end);
    const UPoint& getCurrentPoint() const { return current_; }
    CmArray& getCurves() { return curves_; }
    int32_t countFurtherViews() const { return int32_t(views_.size()); }

    // A clone of the template that runs left to right (mirrored when it did not); null for
    // no template. The caller owns it.
    static MInterpolator* cloneLeftToRight(MInterpolator* curveTemplate);
    // The polyline of a curve from start to end, one vertex per pixel column, the end
    // column included; a straight line when the points share x or y.
    static void buildCurve(MInterpolator* curve, const UPoint& start, const UPoint& end, UPolygon& polygon);

protected:
    // The manipulator parts, and copies of the four arrays: the curves array shares its
    // curves (each retained again), the views are not counted.
    PCurveManipulator(const PCurveManipulator& other) = default;

private:
    void drawCurve(GViewer* view, MInterpolator* curve, const UPoint& start, const UPoint& end);

    CmArray curves_;
    std::vector<GViewer*> views_;
    std::vector<UPoint> viewStarts_;
    std::vector<UPoint> viewOffsets_;
    UPoint current_;
};

class PTimeCurveManipulator : public GLineManipulator {
    LUMETRA_DECLARE_CLASS(PTimeCurveManipulator, GLineManipulator)
public:
    // Modifier bits, then the curve, the new end, the previous end, the start and the grid
    // period.
    using ShapeCallback = void (*)(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                   const TTime& previousEnd, const TTime& start, double gridPeriod);
    static constexpr double kDefaultWavePeriod = 2.0;
    static constexpr double kCellRounding = 0.1;

    PTimeCurveManipulator(PTimeView* view, const UPoint& press, MInterpolator* curveTemplate, ShapeCallback callback);
    ~PTimeCurveManipulator() override;
    PTimeCurveManipulator& operator=(const PTimeCurveManipulator&) = delete;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTimeCurveManipulator) ? new PTimeCurveManipulator(*this) : nullptr;
    }

    bool track() override;
    // The hook first; otherwise, when the drag moved, "CurveManipulation" carrying this
    // manipulator as "Manipulator". True.
    bool apply() override;

    MInterpolator* getCurve() const { return curve_; }
    void getStartPoint(UPoint& point) const { point = start_; }
    void getEndPoint(UPoint& point) const { point = current_; }
    // Converted into the domain of the time given.
    void getStartTime(TTime& time) const { time.setTime(startTime_); }
    void getEndTime(TTime& time) const { time.setTime(endTime_); }
    double getGridPeriod() const { return gridPeriod_; }
    // The finished drag as the views apply it: its two points, its start and end in seconds
    // and the curve fitted to its extent (the seconds across, the pixels up or down).
    struct Drag {
        UPoint from, to;
        double start = 0.0, end = 0.0;
        double width = 0.0, height = 0.0;
        MInterpolator* curve = nullptr;
    };
    Drag fittedDrag() const;

    void drawFeedback(const UPoint& end, const TTime& endTime);
    // The polyline from the start point towards the end, one vertex per pixel column
    // strictly between them (the end column left out).
    void buildCurve(const UPoint& end, const TTime& endTime, UPolygon& polygon);

    // The draw tool's shape callbacks.
    static void adjustWaveShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                const TTime& previousEnd, const TTime& start, double gridPeriod);
    static void adjustParabolaShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                    const TTime& previousEnd, const TTime& start, double gridPeriod);
    static void adjustPulseShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                 const TTime& previousEnd, const TTime& start, double gridPeriod);
    // The remembered Command state of adjustParabolaShape, for tests.
    static void resetParabolaCommandState();

protected:
    // Every field, and the same curve with a reference of its own (the destructor releases it).
    PTimeCurveManipulator(const PTimeCurveManipulator& other);

private:
    PTimeView* timeView() const;
    // The time of a pixel column, in seconds; the pixel of a time.
    double secondsAt(int32_t x) const;
    int32_t pixelOf(const TTime& time) const;
    // The time snapped: 1 down, 2 up.
    TTime snapped(const TTime& time, int32_t direction);

    ShapeCallback callback_;
    PTimeScale* scale_ = nullptr; // not retained
    TTime startTime_;
    TTime endTime_;
    double gridPeriod_ = 0.0;
    MInterpolator* curve_ = nullptr;
    UPoint start_;
    UPoint current_;
};

} // namespace lumetra
