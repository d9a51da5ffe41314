// The time curve drag in a time editor's view under a scripted mouse and modifier keys:
// the snapped start and end, the wave's period from the grid cell, the end at the scale's
// end, the quarter-grid steps under Command, the whole curve moved under Option+Command,
// and the draw tool's shape callbacks.

#include "editors/eventframework/PCurveManipulator.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "editors/timeview/tests/TimeEditorFixture.h"
#include "platform/ui/KeyCodes.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class TimeCurves : public TimeEditorTest {
protected:
    void TearDown() override
    {
        PTimeCurveManipulator::resetParabolaCommandState();
        TimeEditorTest::TearDown();
    }
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        unit->view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // The script's press makes the manipulator at its point, which then tracks the rest.
    PTimeCurveManipulator* drag(MInterpolator* curveTemplate, PTimeCurveManipulator::ShapeCallback callback = nullptr)
    {
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        UController::getEventRecord() = down;
        UPoint press(down.where.h, down.where.v);
        unit->view->globalToLocal(press);
        auto* m = new PTimeCurveManipulator(unit->view, press, curveTemplate, callback);
        EXPECT_TRUE(m->track());
        run();
        return m;
    }
    double snapped(double s, int32_t direction)
    {
        TTime t = seconds(s);
        unit->view->snapTime(t, -1, nullptr, direction);
        return t.convertInto(gSecondsDomain);
    }
    static double secondsOf(const TTime& t) { return t.convertInto(gSecondsDomain); }
    double secondsAt(int32_t x) const
    {
        TTime t(gSecondsDomain, 0.0);
        scale->pixelToTime(x, t);
        return secondsOf(t);
    }
    static double startOf(const PTimeCurveManipulator& m)
    {
        TTime t(gSecondsDomain, 0.0);
        m.getStartTime(t);
        return secondsOf(t);
    }
    static double endOf(const PTimeCurveManipulator& m)
    {
        TTime t(gSecondsDomain, 0.0);
        m.getEndTime(t);
        return secondsOf(t);
    }
};

TEST_F(TimeCurves, AWaveTakesItsPeriodFromTheGridCellAndASineAQuarterOfPhase)
{
    run();
    // The grid as the view snaps: a cell around 12.7 s.
    const double down = snapped(12.7, 1), up = snapped(12.7, 2);
    ASSERT_LT(down, up);
    MSineInterpolator sine;
    {
        host.press(global(127, 40)).hold(30).release();
        PTimeCurveManipulator* m = drag(&sine);
        auto* wave = static_cast<MWaveInterpolator*>(m->getCurve());
        EXPECT_DOUBLE_EQ(m->getGridPeriod(), up - down);
        EXPECT_DOUBLE_EQ(wave->getPeriod(), up - down);
        EXPECT_DOUBLE_EQ(wave->getPhase(), (up - down) / 4);
        EXPECT_DOUBLE_EQ(startOf(*m), down);
        UPoint start;
        m->getStartPoint(start);
        int32_t x = 0;
        scale->timeToPixel(seconds(down), x);
        EXPECT_EQ(start, UPoint(x, 40)); // moved onto the grid line
        m->release();
    }
    // No grid cell (snapping off leaves the press time as it is): a period of 2 s and a
    // phase of 0.5.
    editor->getSnapValue()->setValue(0);
    host.press(global(127, 40)).hold(30).release();
    PTimeCurveManipulator* m = drag(&sine);
    EXPECT_EQ(m->getGridPeriod(), 0.0);
    EXPECT_DOUBLE_EQ(static_cast<MWaveInterpolator*>(m->getCurve())->getPeriod(), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<MWaveInterpolator*>(m->getCurve())->getPhase(), 0.5);
    m->release();
    editor->getSnapValue()->setValue(1);
    // A triangle is a wave without the sine's phase.
    MTriangleInterpolator triangle;
    host.press(global(127, 40)).hold(30).release();
    m = drag(&triangle);
    EXPECT_EQ(static_cast<MWaveInterpolator*>(m->getCurve())->getPhase(), 0.0);
    m->release();
    EXPECT_EQ(sine.getPeriod(), 1.0); // the template stays
}

TEST_F(TimeCurves, TheEndSnapsUpToTheRightDownToTheLeftAndStopsAtTheScalesEnd)
{
    run();
    MLinearInterpolator line;
    host.press(global(127, 40)).moveTo(global(253, 60), 30).hold(30).release();
    PTimeCurveManipulator* m = drag(&line);
    EXPECT_DOUBLE_EQ(endOf(*m), snapped(25.3, 2));
    UPoint end;
    m->getEndPoint(end);
    int32_t x = 0;
    scale->timeToPixel(seconds(snapped(25.3, 2)), x);
    EXPECT_EQ(end, UPoint(x, 60));
    m->release();

    host.press(global(127, 40)).moveTo(global(53, 60), 30).hold(30).release();
    m = drag(&line);
    EXPECT_DOUBLE_EQ(endOf(*m), snapped(5.3, 1));
    m->release();

    scale->setEnd(seconds(30.0));
    host.press(global(127, 40)).moveTo(global(390, 60), 30).hold(30).release();
    m = drag(&line);
    EXPECT_DOUBLE_EQ(endOf(*m), 30.0);
    m->release();
}

TEST_F(TimeCurves, CommandJumpsToTheGridLineThenMovesInQuarterCells)
{
    run();
    // Cells of 2 s, quarters of 0.5 s; the mouse never rests on a quarter point.
    ASSERT_EQ(snapped(15.3, 1), 14.0);
    ASSERT_EQ(snapped(15.3, 2), 16.0);
    MLinearInterpolator line;
    // At 15.3 s Command goes down: the end stays on the line above (16) with a correction
    // of 16 - 15.5; at 16.7 s it lands on the quarter point 17.5.
    host.press(global(127, 40)).moveTo(global(153, 60), 30).hold(30).keyDown(ui::kKeyCommand).hold(30);
    host.moveTo(global(167, 60), 30).hold(30).release().keyUp(ui::kKeyCommand);
    PTimeCurveManipulator* m = drag(&line);
    EXPECT_NEAR(endOf(*m), 17.5, 1e-9);
    m->release();

    // Letting Command go returns to whole grid steps: 17.1 s snaps up to 18.
    host.press(global(127, 40)).moveTo(global(153, 60), 30).hold(30).keyDown(ui::kKeyCommand).hold(30);
    host.moveTo(global(167, 60), 30).hold(30).keyUp(ui::kKeyCommand).hold(30);
    host.moveTo(global(171, 60), 30).hold(30).release();
    m = drag(&line);
    EXPECT_DOUBLE_EQ(endOf(*m), 18.0);
    m->release();
}

TEST_F(TimeCurves, OptionAndCommandMoveTheWholeCurve)
{
    run();
    MLinearInterpolator line;
    host.press(global(127, 40)).moveTo(global(253, 60), 30).hold(30);
    host.keyDown(ui::kKeyCommand).keyDown(ui::kKeyOption).moveTo(global(353, 60), 30).hold(30).release();
    host.keyUp(ui::kKeyOption).keyUp(ui::kKeyCommand);
    PTimeCurveManipulator* m = drag(&line);
    const double start = startOf(*m), end = endOf(*m);
    const double length = snapped(25.3, 2) - snapped(12.7, 1);
    EXPECT_NEAR(end - start, length, 1e-9);
    EXPECT_GT(start, snapped(12.7, 1));
    m->release();
}

TEST_F(TimeCurves, ADragBackToTheStartSendsNothingAndNoViewTracksNothing)
{
    run();
    editor->getSnapValue()->setValue(0); // snapping up moves a time on a grid line a cell on
    MLinearInterpolator line;
    host.press(global(120, 40)).moveTo(global(200, 60), 30).moveTo(global(120, 40), 30).hold(30).release();
    PTimeCurveManipulator* m = drag(&line);
    UPoint start, end;
    m->getStartPoint(start);
    m->getEndPoint(end);
    EXPECT_EQ(start, end);
    EXPECT_TRUE(m->apply()); // sends nothing: the view would refuse an unknown action
    m->release();
    PTimeCurveManipulator viewless(nullptr, UPoint(1, 1), &line, nullptr);
    EXPECT_FALSE(viewless.track());
}

TEST_F(TimeCurves, TheFeedbackRunsFromTheStartColumnUpToButNotIncludingTheEndColumn)
{
    run();
    MLinearInterpolator rising;
    rising.addPoint(MPoint(0.0, 0.0));
    rising.addPoint(MPoint(1.0, 1.0));
    rising.pointsChanged();
    host.press(global(127, 40)).hold(30).release();
    PTimeCurveManipulator* m = drag(&rising);
    UPoint start;
    m->getStartPoint(start);
    UPolygon polygon;
    const UPoint end(start.x + 30, start.y + 20);
    m->buildCurve(end, seconds(secondsOf(TTime(gSecondsDomain, startOf(*m))) + 3.0), polygon);
    ASSERT_EQ(polygon.getPointCount(), 30); // columns start .. end - 1
    EXPECT_EQ(polygon.getPoint(0), start);
    EXPECT_EQ(polygon.getPoint(29).x, end.x - 1);
    // The x range is the drag's length in seconds, the y range its height in pixels: the
    // rising line reaches 2/3 of the height at 2/3 of the way (0.1 s a pixel).
    EXPECT_EQ(m->getCurve()->getXMax(), 3.0);
    EXPECT_EQ(m->getCurve()->getYMax(), 20.0);
    EXPECT_EQ(polygon.getPoint(20).y, start.y + int32_t(20.0 * (secondsAt(start.x + 20) - startOf(*m)) / 3.0));
    m->release();
}

// --- The shape callbacks ------------------------------------------------------------------

TEST(TimeCurveShapes, CommandShiftsTheWavesPhaseAndShiftScalesItsPeriodByCells)
{
    const TTime start(gSecondsDomain, 10.0);
    auto at = [](double s) { return TTime(gSecondsDomain, s); };
    MSineInterpolator wave;
    wave.setPeriod(1.0);
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kCommand, &wave, at(14.5), at(14.0), start, 1.0);
    EXPECT_DOUBLE_EQ(wave.getPhase(), -0.5); // len above 0: the phase goes against the move
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kCommand, &wave, at(8.0), at(8.5), at(10.0), 1.0);
    EXPECT_DOUBLE_EQ(wave.getPhase(), -1.0);
    PTimeCurveManipulator::adjustWaveShape(0, &wave, at(20.0), at(14.0), start, 1.0);
    EXPECT_DOUBLE_EQ(wave.getPhase(), -1.0); // no keys, no change

    // Shift with a grid: 4 cells long, moved 1 on: period × 5/4; moved back: × 3/4.
    MSineInterpolator cells;
    cells.setPeriod(2.0);
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kShift, &cells, at(14.95), at(14.0), start, 1.0);
    EXPECT_DOUBLE_EQ(cells.getPeriod(), 2.5);
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kShift, &cells, at(13.0), at(14.0), start, 1.0);
    EXPECT_DOUBLE_EQ(cells.getPeriod(), 2.5 * 3 / 4);
    // Less than a cell long (0.85 + 0.1 < 1): nothing.
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kShift, &cells, at(11.5), at(10.85), start, 1.0);
    EXPECT_DOUBLE_EQ(cells.getPeriod(), 2.5 * 3 / 4);
    // Without a grid: period and phase times 1 + d / len.
    MSineInterpolator free;
    free.setPeriod(2.0);
    free.shiftPhase(0.5);
    PTimeCurveManipulator::adjustWaveShape(UKeyCode::kShift, &free, at(15.0), at(14.0), start, 0.0);
    EXPECT_DOUBLE_EQ(free.getPeriod(), 2.5);
    EXPECT_DOUBLE_EQ(free.getPhase(), 0.625);
}

TEST(TimeCurveShapes, EachCommandPressFlipsTheParabolasBendOnce)
{
    PTimeCurveManipulator::resetParabolaCommandState();
    const TTime start(gSecondsDomain, 0.0), a(gSecondsDomain, 4.0), b(gSecondsDomain, 5.0);
    MParabolaInterpolator parabola;
    for (int i = 0; i < 3; ++i) // held: one flip
        PTimeCurveManipulator::adjustParabolaShape(UKeyCode::kCommand, &parabola, b, a, start, 0.0);
    EXPECT_TRUE(parabola.getBendFlag());
    PTimeCurveManipulator::adjustParabolaShape(0, &parabola, b, a, start, 0.0);
    PTimeCurveManipulator::adjustParabolaShape(UKeyCode::kCommand, &parabola, b, a, start, 0.0);
    EXPECT_FALSE(parabola.getBendFlag());
    // Shift: exponent × (1 + (previous − new) / (new − start)) = 2 × (1 − 1/5).
    PTimeCurveManipulator::resetParabolaCommandState();
    MParabolaInterpolator shaped;
    PTimeCurveManipulator::adjustParabolaShape(UKeyCode::kShift, &shaped, b, a, start, 0.0);
    EXPECT_DOUBLE_EQ(shaped.getExponent(), 1.6);
    // A result at or below 0 is not set.
    PTimeCurveManipulator::adjustParabolaShape(UKeyCode::kShift, &shaped, TTime(gSecondsDomain, 1.0),
                                               TTime(gSecondsDomain, -2.0), start, 0.0); // 1.6 x (1 - 3)
    EXPECT_DOUBLE_EQ(shaped.getExponent(), 1.6);
}

TEST(TimeCurveShapes, CommandShiftMovesThePulseWidthWithinThePeriod)
{
    const TTime start(gSecondsDomain, 0.0);
    auto at = [](double s) { return TTime(gSecondsDomain, s); };
    const uint32_t both = UKeyCode::kCommand | UKeyCode::kShift;
    MTriangleInterpolator triangle;
    triangle.setPeriod(2.0);
    PTimeCurveManipulator::adjustPulseShape(both, &triangle, at(4.5), at(4.0), start, 1.0);
    EXPECT_DOUBLE_EQ(triangle.getPulseWidth(), 0.75); // (1 + 0.5) / 2
    PTimeCurveManipulator::adjustPulseShape(both, &triangle, at(9.0), at(4.5), start, 1.0);
    EXPECT_DOUBLE_EQ(triangle.getPulseWidth(), 1.0); // stops at the period
    PTimeCurveManipulator::adjustPulseShape(both, &triangle, at(-10.0), at(9.0), start, 1.0);
    EXPECT_DOUBLE_EQ(triangle.getPulseWidth(), 0.0); // and at 0
    // Leftwards (len below 0) the move counts the other way.
    PTimeCurveManipulator::adjustPulseShape(both, &triangle, at(-3.0), at(-2.0), start, 1.0);
    EXPECT_DOUBLE_EQ(triangle.getPulseWidth(), 0.5);
    // Other keys: the wave's callback.
    MSquareInterpolator square;
    PTimeCurveManipulator::adjustPulseShape(UKeyCode::kCommand, &square, at(4.5), at(4.0), start, 1.0);
    EXPECT_DOUBLE_EQ(square.getPhase(), -0.5);
    EXPECT_DOUBLE_EQ(square.getPulseWidth(), 0.5);
}

TEST_F(TimeCurves, ACloneCopiesTheTimesAndTakesAReferenceToTheSameCurve)
{
    run();
    MSineInterpolator sine;
    host.press(global(127, 40)).moveTo(global(180, 30), 20).hold(30).release();
    PTimeCurveManipulator* m = drag(&sine);
    MInterpolator* curve = m->getCurve();
    ASSERT_NE(curve, nullptr);
    const int32_t count = curve->getRetainCount();

    auto* copy = dynamic_cast<PTimeCurveManipulator*>(m->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PTimeCurveManipulator");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getCurve(), curve);
    EXPECT_EQ(curve->getRetainCount(), count + 1);
    EXPECT_EQ(startOf(*copy), startOf(*m));
    EXPECT_EQ(endOf(*copy), endOf(*m));
    EXPECT_EQ(copy->getGridPeriod(), m->getGridPeriod());
    UPoint a, b;
    copy->getStartPoint(a);
    m->getStartPoint(b);
    EXPECT_EQ(a, b);
    copy->getEndPoint(a);
    m->getEndPoint(b);
    EXPECT_EQ(a, b);
    // The source's end outlives the copy's and the other way round.
    m->release();
    EXPECT_EQ(curve->getRetainCount(), count);
    EXPECT_EQ(copy->getCurve(), curve);
    copy->release();
}

}} // namespace
} // namespace lumetra::testing
