/*
 * Keeps the current mode and derives a cursor, an icon, a title and, on a mouse press, a
 * manipulator from it. The look comes from one table read through a bounds check, so a mode
 * outside it yields null instead of a stray entry. A press in a shape mode builds a unit curve and
 * pairs it with the callback that reshapes it during the drag.
 */
#include "editors/eventframework/PCurveTool.h"

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GManipulator.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

namespace {

struct Mode {
    const char* title;
    const char* icon;
    int32_t themeCursor; // -1: the skin's cursor of that name
    const char* skinCursor;
};

// Rows must stay in the order of the mode enum, since modeOf indexes by mode: kParabola (3) finds
// "Parabola" with themeCursor -1, so getCursor goes on to the skin's "curParab".
constexpr Mode kModes[PCurveTool::kModeCount] = {
    {"Draw", "bmDrawIcon", 11, nullptr},          {"Paint", "bmPaintIcon", -1, "curPaint"},
    {"Line", "bmLineIcon", 1, nullptr},           {"Parabola", "bmCurveIcon", -1, "curParab"},
    {"Sine", "bmSineIcon", -1, "curSine"},        {"Triangle", "bmTriangleIcon", -1, "curTriangle"},
    {"Square", "bmSquareIcon", -1, "curSquare"},
};

const Mode* modeOf(int32_t mode) { return mode >= 0 && mode < PCurveTool::kModeCount ? &kModes[mode] : nullptr; }

} // namespace

bool PCurveTool::handleMessage(FMessage* message)
{
    if (message && message->is("ToolConfigure")) {
        mode_ = message->getInt("OptionTag");
        return true;
    }
    return GTool::handleMessage(message);
}

UCursor* PCurveTool::getCursor(const UPoint&)
{
    const Mode* mode = modeOf(mode_);
    if (!mode)
        return nullptr;
    if (mode->themeCursor >= 0)
        return UCursor::getThemeCursor(mode->themeCursor);
    UIDescription* description = UIDescription::getCurrent();
    UCursor* cursor = description ? description->getCursor(mode->skinCursor) : nullptr;
    // The skin's cursor is retained so that the caller receives a reference of its own.
    if (cursor)
        cursor->retain();
    return cursor;
}

UBitmap* PCurveTool::getIcon() const
{
    const Mode* mode = modeOf(mode_);
    return mode ? findEditorBitmap(mode->icon) : nullptr;
}

const char* PCurveTool::getModeTitle(int32_t mode)
{
    const Mode* found = modeOf(mode);
    return found ? UTranslator::instance().translate(found->title) : nullptr;
}

GManipulator* PTimeCurveTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    // A mode outside 0 .. 6 has no shape either, so it ends here together with Draw and Paint.
    if (!hasShape())
        return viewer ? new GDirectManipulator(viewer, where, 0, nullptr) : nullptr;
    // Guards the static_cast to PTimeView further down.
    if (!viewer || !viewer->isA("PTimeView"))
        return nullptr;
    MInterpolator* curve = nullptr;
    PTimeCurveManipulator::ShapeCallback callback = nullptr;
    switch (getMode()) {
    case kLine:
        curve = new MLinearInterpolator;
        break;
    case kParabola:
        curve = new MParabolaInterpolator;
        callback = &PTimeCurveManipulator::adjustParabolaShape;
        break;
    case kSine:
        curve = new MSineInterpolator;
        callback = &PTimeCurveManipulator::adjustWaveShape;
        break;
    case kTriangle:
        curve = new MTriangleInterpolator;
        callback = &PTimeCurveManipulator::adjustPulseShape;
        break;
    // hasShape has limited the mode to 2 .. 6, so kSquare is what remains here.
    default:
        curve = new MSquareInterpolator;
        callback = &PTimeCurveManipulator::adjustPulseShape;
        break;
    }
    curve->addPoint(MPoint(0.0, 0.0));
    curve->addPoint(MPoint(1.0, 1.0));
    auto* manipulator = new PTimeCurveManipulator(static_cast<PTimeView*>(viewer), where, curve, callback);
    // Gives up the reference from new; the manipulator must already hold its own claim on the
    // curve or a clone.
    curve->release();
    return manipulator;
}

} // namespace lumetra
