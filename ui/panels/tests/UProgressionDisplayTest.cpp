// The progression display sampling on the virtual clock (catch-up, resync, the ring's wrap
// without a redraw), the window's factor map, and the graph in a window compared with a
// picture painted from the grid's geometry.
#include "ui/panels/UProgressionDisplay.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the redraws the sampling asks for.
class CountingDisplay : public UProgressionDisplay {
public:
    using UProgressionDisplay::UProgressionDisplay;
    using UProgressionDisplay::update;
    bool update(const URect& area) override
    {
        ++updates;
        return UProgressionDisplay::update(area);
    }
    int updates = 0;
};

struct Calls {
    std::vector<uint32_t> times;
    double value = 0.0;
};

double record(uint32_t time, void* context)
{
    auto* calls = static_cast<Calls*>(context);
    calls->times.push_back(time);
    return calls->value;
}

class ProgressionTest : public PanelTest {
protected:
    // Moves the virtual clock on by whole milliseconds (multiples of 50: 3 ticks each), from
    // a tick count that is itself a multiple of 3.
    void advanceMs(int32_t ms)
    {
        ui::VirtualTickClock& ticks = host.backend().virtualClock();
        if (ticks.ticks() % 3)
            ticks.set((ticks.ticks() / 3 + 1) * 3);
        ticks.advance(uint32_t(ms / 50 * 3));
    }
};

TEST_F(ProgressionTest, SamplesCatchUpWithinFourIntervalsAndRestartAfterAPause)
{
    CountingDisplay display(URect(0, 0, 128, 100));
    Calls calls;
    // Without a sampler nothing is sampled; a bad interval or function is refused.
    advanceMs(500);
    EXPECT_TRUE(display.onIdle());
    EXPECT_EQ(display.getWriteIndex(), 0);
    EXPECT_FALSE(display.setSampler(&record, &calls, 0));
    EXPECT_FALSE(display.setSampler(nullptr, &calls, 100));
    ASSERT_TRUE(display.setSampler(&record, &calls, 1));
    ASSERT_TRUE(display.setSampler(&record, &calls, 100));
    const int32_t start = UController::getMilliseconds();
    ASSERT_EQ(display.getLastSampleTime(), start);

    advanceMs(250);
    ASSERT_EQ(UController::getMilliseconds() - start, 250);
    display.onIdle();
    ASSERT_EQ(calls.times.size(), 2u);
    EXPECT_EQ(calls.times[0], uint32_t(start));
    EXPECT_EQ(calls.times[1], uint32_t(start + 100));
    EXPECT_EQ(display.getLastSampleTime(), start + 200);
    EXPECT_EQ(display.getWriteIndex(), 2);
    EXPECT_EQ(display.updates, 2);

    // Less than an interval later: nothing.
    advanceMs(50); // 100 past the last sample time: the loop needs more than one interval
    display.onIdle();
    EXPECT_EQ(calls.times.size(), 2u);

    // 450 ms after the last sample time: no sample, the clock starts again at now.
    const int32_t last = display.getLastSampleTime();
    advanceMs(350);
    ASSERT_EQ(UController::getMilliseconds() - last, 450);
    display.onIdle();
    EXPECT_EQ(calls.times.size(), 2u);
    EXPECT_EQ(display.getLastSampleTime(), UController::getMilliseconds());
}

TEST_F(ProgressionTest, TheSampleThatWrapsTheRingAsksNoRedraw)
{
    CountingDisplay display(URect(0, 0, 128, 100));
    Calls calls;
    ASSERT_TRUE(display.setSampler(&record, &calls, 10));
    // Passes one tick apart (16 or 17 ms), each taking one or two samples.
    ui::VirtualTickClock& ticks = host.backend().virtualClock();
    auto pass = [&] {
        ticks.advance(1);
        display.onIdle();
    };
    while (calls.times.size() < 126)
        pass();
    EXPECT_EQ(display.updates, int(calls.times.size()));
    // Up to the pass whose samples wrap the ring: that one sample asks no redraw.
    while (calls.times.size() < 128)
        pass();
    EXPECT_EQ(display.getWriteIndex(), int32_t(calls.times.size() - 128));
    EXPECT_EQ(display.updates, int(calls.times.size()) - 1);
    // The next samples redraw again.
    const size_t before = calls.times.size();
    while (calls.times.size() == before)
        pass();
    EXPECT_EQ(display.updates, int(calls.times.size()) - 1);
}

TEST_F(ProgressionTest, TheValueTagged1000SetsTheFactor)
{
    struct Case {
        float normalized;
        double factor;
    } cases[] = {
        {0.25f, 0.5}, {0.5f, 1.0}, {0.75f, 5001.0}, {0.0f, double(1e-7f)}, {1.0f, 10001.0},
    };
    auto* window = new UProgressionWindow(URect(50, 50, 300, 250), 0, "progression");
    UProgressionDisplay display(URect(0, 0, 128, 100));
    window->setDisplay(&display);
    UFloatValue value(0.0f, 1.0f);
    value.setTag(UProgressionWindow::kFactorTag);
    for (const Case& c : cases) {
        value.setNormalized(c.normalized);
        window->update(&value, 0);
        EXPECT_DOUBLE_EQ(display.getFactor(), c.factor) << c.normalized;
    }
    EXPECT_EQ(double(1e-7f), 1.0000000116860974e-7);
    // Another tag or sender changes nothing.
    UFloatValue other(0.0f, 1.0f);
    other.setTag(999);
    other.setNormalized(0.25f);
    window->update(&other, 0);
    window->update(window, 0);
    EXPECT_DOUBLE_EQ(display.getFactor(), 10001.0);
    // The factor stays positive and finite.
    EXPECT_FALSE(display.setFactor(0.0));
    EXPECT_FALSE(display.setFactor(-1.0));
    EXPECT_FALSE(display.setFactor(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(display.setFactor(std::nan("")));
    EXPECT_DOUBLE_EQ(display.getFactor(), 10001.0);
    window->setDisplay(nullptr);
    window->release();
}

double alternate(uint32_t time, void*)
{
    // Far above, far below, then a ramp.
    if (time % 3 == 0)
        return 1e9;
    if (time % 3 == 1)
        return -1e9;
    return 0.25;
}

TEST_F(ProgressionTest, TheGraphOverItsGrid)
{
    auto* window = new UProgressionWindow(URect(50, 50, 306, 250), UWindow::kStyleNoSchemeBackground, "progression");
    auto* display = new UProgressionDisplay(URect(0, 0, 256, 200));
    window->addChild(display);
    window->setDisplay(display);
    window->show();
    ASSERT_TRUE(display->setSampler(&alternate, nullptr, 1));
    ASSERT_TRUE(display->setSampler(&alternate, nullptr, 5));
    while (display->getWriteIndex() < 40) {
        host.backend().virtualClock().advance(1);
        display->onIdle();
    }
    window->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(window);

    // The picture from the geometry: grid lines 25 px apart around the centre at 100 with
    // their "%4.6f" labels (scale 1 / (factor × 100)), the centre line, the curve through
    // the ring clamped to 0 … 200, and the write position.
    Painted expected(256, 200);
    UOffscreen& d = *expected.device;
    d.setBrush(window->getBackgroundColor());
    d.eraseRect(URect(0, 0, 256, 200));
    d.setPen(UPen(16));
    CmStr label;
    for (int32_t g = 0; g < 200; g += 25) {
        d.moveTo(UPoint(0, 100 - g));
        d.lineTo(UPoint(256, 100 - g));
        label.format("%4.6f", g * 0.01);
        d.drawText(label.text(), UPoint(0, 100 - g));
        d.moveTo(UPoint(0, 100 + g));
        d.lineTo(UPoint(256, 100 + g));
        label.format("%4.6f", -g * 0.01);
        d.drawText(label.text(), UPoint(0, 100 + g));
    }
    d.setPen(UPen(0));
    d.moveTo(UPoint(0, 100));
    d.lineTo(UPoint(256, 100));
    d.setPen(UPen(12));
    for (int32_t i = 0; i < 128; ++i) {
        const double v = display->getSample(i).value;
        double y = 100 - v * 100;
        y = y < 0 ? 0 : (y >= 200 ? 200 : y);
        const UPoint p(i * 2, int32_t(y));
        if (i == 0)
            d.moveTo(p);
        else
            d.lineTo(p);
    }
    d.setPen(UPen(18));
    d.moveTo(UPoint(2 * display->getWriteIndex(), 0));
    d.lineTo(UPoint(2 * display->getWriteIndex(), 200));
    expectGolden(shown, expected.pixels(), "progression-seen");

    // Probes: grid rows 25 px apart (pen 16) where neither text nor curve lies.
    const uint32_t grid = shown.color(250, 75).packed();
    for (int32_t y : {25, 50, 75, 125, 150, 175})
        EXPECT_EQ(shown.color(250, y).packed(), grid) << y;
    EXPECT_NE(shown.color(250, 76).packed(), grid);
    window->release();
}

TEST_F(ProgressionTest, AViewLowerThanAPixelDrawsNothing)
{
    auto* window = new UProgressionWindow(URect(50, 50, 306, 250), 0, "flat");
    auto* display = new UProgressionDisplay(URect(0, 0, 256, 0));
    window->addChild(display);
    window->show();
    window->invalidateAll();
    run();
    display->draw(URect(0, 0, 256, 0));
    EXPECT_TRUE(display->update(URect(0, 0, 256, 0)));
    window->release();
}

}} // namespace
} // namespace lumetra::testing
