// The EQ display over a real channel's bands in a window of the headless server: the axis
// and level geometry with its limits, the curve against the band filter's own response
// for every band type at two sample rates, the Nyquist cut, handles, the idle pass that
// folds bursts of changes, and editing by scripted mouse events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "midi/numeric/FilterResponse.h"
#include "transport/TGTransport.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "persistence/files/FPath.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/PChannelView.h"
#include "ui/controls/UDecor.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/ZOVEqDisplay.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EqDisplayTest : public WindowTest {
protected:
    EqDisplayTest()
    {
        ChannelGainTable::resetForTesting();
        gTransport().setSampleRate(44100.0f);
        channel = new ZOVChannel("Audio 1", nullptr, 0, false);
        for (int32_t b = 0; b < ZOVChannel::kBands; ++b)
            channel->bands_[size_t(b)].on.setValue(0);
    }
    ~EqDisplayTest() override
    {
        if (window) {
            window->removeChild(display);
            display->release();
        }
        channel->release();
        gTransport().setSampleRate(44100.0f);
        ChannelGainTable::resetForTesting();
    }
    ZOVEqDisplay* show(int32_t width = 300, int32_t height = 150)
    {
        window = open<UDocWindow>(URect(40, 60, 40 + width + 20, 60 + height + 20), "eq");
        display = new ZOVEqDisplay(URect(10, 10, 10 + width, 10 + height), nullptr, UPoint(0, 0), 4, channel);
        window->addChild(display);
        run();
        return display;
    }
    void band(int32_t b, int32_t type, double hz, int32_t gain, int32_t q, bool on = true)
    {
        ZOVChannel::Band& band = channel->bands_[size_t(b)];
        band.type.setValue(type);
        band.frequency.setFrequency(float(hz));
        band.gain.setValue(gain);
        band.q.setValue(q);
        band.on.setValue(on ? 1 : 0);
    }
    // The press the script queued goes to the display at its local point; the rest plays.
    bool take(int32_t x, int32_t y)
    {
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        UController::getEventRecord() = down;
        controller->setClickButton(1);
        const bool handled = display->onMouseDown(UPoint(x, y));
        display->onMouseUp(UPoint(x, y));
        run();
        return handled;
    }
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        display->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }

    LogEngine engine;
    ZOVChannel* channel = nullptr;
    UDocWindow* window = nullptr;
    ZOVEqDisplay* display = nullptr;
};

TEST_F(EqDisplayTest, A300By150DisplayHas277PointsAndItsLevelRows)
{
    ZOVEqDisplay* d = show();
    EXPECT_EQ(d->getPointCount(), 277);
    EXPECT_EQ(d->getHalfHeight(), 72);
    EXPECT_DOUBLE_EQ(d->getStep(), 19980.0 / std::pow(276.0, 3.0));
    EXPECT_EQ(d->frequencyAtX(17), 20);
    EXPECT_EQ(d->frequencyAtX(0), 20);
    EXPECT_EQ(d->frequencyAtX(17 + 276), 20000);
    // 0 dB, +24 and -24 dB, and beyond them.
    EXPECT_EQ(d->rowOfMagnitude(1.0), 72);
    EXPECT_EQ(d->rowOfMagnitude(std::pow(10.0, 24.0 / 20.0)), 5);
    EXPECT_EQ(d->rowOfMagnitude(std::pow(10.0, -24.0 / 20.0)), 139);
    EXPECT_EQ(d->rowOfMagnitude(std::pow(10.0, 30.0 / 20.0)), 5);
    EXPECT_EQ(d->rowOfMagnitude(std::pow(10.0, -25.0 / 20.0)), 139) << "a little below still sits on the bottom row";
    EXPECT_EQ(d->rowOfMagnitude(std::pow(10.0, -27.0 / 20.0)), ZOVEqDisplay::kBelowRange);
    // Handles: the gain's row rounds toward zero, one above the curve's -24 dB row.
    EXPECT_EQ(d->yOfGain(16383), 72);
    EXPECT_EQ(d->yOfGain(32766), 5);
    EXPECT_EQ(d->yOfGain(0), 2 * 72 - 6);
    for (int32_t y : {5, 40, 72, 100, 138})
        EXPECT_NEAR(d->yOfGain(d->gainAtY(y)), y, 1) << y;
    EXPECT_EQ(d->gainAtY(72), 16383);
    EXPECT_EQ(d->gainAtY(5), 32766);
    // No band on: the flat 0 dB line.
    for (double row : d->getCurve())
        ASSERT_EQ(row, 72.0);
}

TEST_F(EqDisplayTest, TooSmallDisplaysDrawNoCurve)
{
    struct Case {
        int32_t width, height;
        bool curve;
    };
    for (const Case& c : {Case{24, 150, false}, Case{25, 150, true}, Case{26, 150, true}, Case{300, 17, false},
                          Case{300, 18, true}, Case{300, 19, true}}) {
        ZOVEqDisplay d(URect(0, 0, c.width, c.height), nullptr, UPoint(0, 0), 4, channel);
        EXPECT_EQ(d.hasCurve(), c.curve) << c.width << "x" << c.height;
        band(0, 1, 1000.0, 30000, 16000);
        d.computeCurve();
        for (double row : d.getCurve())
            EXPECT_TRUE(std::isfinite(row));
        channel->bands_[0].on.setValue(0);
    }
}

TEST_F(EqDisplayTest, TheCurveFollowsTheBandFilterForEveryTypeAtTwoRates)
{
    ZOVEqDisplay* d = show();
    for (float rate : {44100.0f, 32000.0f}) {
        gTransport().setSampleRate(rate);
        for (int32_t type = 1; type <= 5; ++type) {
            SCOPED_TRACE(std::to_string(rate) + " type " + std::to_string(type));
            const int32_t gain = 26000, q = 9000;
            const double hz = 2000.0;
            band(0, type, hz, gain, q);
            d->computeCurve();
            FilterResponse model(2, 2);
            model.sampleRate = rate;
            model.configure(type, float(hz), float(8.0 * (gain / 32767.0 - 0.5)), float((0.33 + 35.67 * q / 32767.0) / 36.0));
            const int32_t last = int32_t(std::cbrt((rate / 2.0 - 20.0) / d->getStep()));
            for (int32_t i = 0; i < d->getPointCount(); ++i) {
                const double fi = 20.0 + d->getStep() * double(i) * i * i;
                if (i > last) {
                    ASSERT_EQ(d->getCurve()[size_t(i)], ZOVEqDisplay::kAboveNyquist) << i;
                    continue;
                }
                Complex at[2];
                double lo = 0, hi = 0;
                model.computeCurve(at, fi / rate, fi / rate + 1e-9, 2, lo, hi);
                const double expected = d->rowOfMagnitude(at[0].magnitude());
                if (expected <= ZOVEqDisplay::kBelowRange)
                    continue;
                ASSERT_NEAR(d->getCurve()[size_t(i)], expected, 2.0) << i << " at " << fi << " Hz";
            }
            EXPECT_TRUE(d->isHandleShown(0));
            EXPECT_EQ(d->getHandle(0).x, d->xOfFrequency(hz));
            EXPECT_EQ(d->getHandle(0).y, d->yOfGain(gain));
        }
    }
}

TEST_F(EqDisplayTest, At32000HzNothingAbove16000IsDrawnAndBandsStopThere)
{
    ZOVEqDisplay* d = show();
    gTransport().setSampleRate(32000.0f);
    band(3, 1, 18000.0, 20000, 8000);
    d->computeCurve();
    EXPECT_EQ(d->getHandle(3).x, d->xOfFrequency(16000.0));
    int32_t drawn = 0;
    for (int32_t i = 0; i < d->getPointCount(); ++i) {
        const double fi = 20.0 + d->getStep() * double(i) * i * i;
        const bool cut = d->getCurve()[size_t(i)] == ZOVEqDisplay::kAboveNyquist;
        EXPECT_EQ(cut, fi > 16000.0) << i;
        drawn += cut ? 0 : 1;
    }
    EXPECT_LT(drawn, d->getPointCount());
    gTransport().setSampleRate(44100.0f);
    d->computeCurve();
    for (double row : d->getCurve())
        ASSERT_NE(row, ZOVEqDisplay::kAboveNyquist);
}

TEST_F(EqDisplayTest, ATypeZeroBandDrawsFlatWithItsHandle)
{
    ZOVEqDisplay* d = show();
    band(1, 0, 800.0, 30000, 20000);
    d->computeCurve();
    EXPECT_TRUE(d->isHandleShown(1));
    for (double row : d->getCurve())
        ASSERT_EQ(row, 72.0);
}

TEST_F(EqDisplayTest, TwoChangesBetweenIdlePassesComputeOnce)
{
    ZOVEqDisplay* d = show();
    run();
    const int32_t before = d->getComputeCount();
    channel->bands_[0].gain.changeValue(20000);
    channel->bands_[0].q.changeValue(3000);
    EXPECT_EQ(d->getComputeCount(), before) << "nothing is computed at the change";
    // The changes arrive with the next pass, which computes once.
    // Two passes of the event loop: the first delivers the notices, an idle pass computes.
    controller->runOnce();
    controller->runOnce();
    EXPECT_EQ(d->getComputeCount(), before + 1);
    EXPECT_FALSE(d->isDirty());
    // An idle pass without a change computes nothing; a change from the channel itself
    // does not mark the display.
    FMessage idle(static_cast<uint32_t>(UController::kIdleMessage));
    d->handleMessage(&idle);
    d->update(channel, 1);
    d->handleMessage(&idle);
    EXPECT_EQ(d->getComputeCount(), before + 1);
}

TEST_F(EqDisplayTest, RegionsProposeTheBandToBringIn)
{
    ZOVEqDisplay* d = show();
    auto xAt = [&](double hz) {
        int32_t x = 17;
        while (d->frequencyAtX(x + 1) <= hz)
            ++x;
        return x;
    };
    EXPECT_EQ(d->bandToBringIn(xAt(700)), 1);
    EXPECT_EQ(d->bandToBringIn(xAt(100)), 0);
    EXPECT_EQ(d->bandToBringIn(xAt(7000)), 2);
    EXPECT_EQ(d->bandToBringIn(xAt(15000)), 3);
    EXPECT_EQ(d->bandToBringIn(17 + 276), -1) << "no region holds 20000 Hz";
    // Band 2 on: below the region's middle the search goes down first, above it up.
    band(1, 1, 1000.0, 16383, 8000);
    EXPECT_EQ(d->bandToBringIn(xAt(1000)), 0);
    EXPECT_EQ(d->bandToBringIn(xAt(4000)), 2);
    band(0, 1, 100.0, 16383, 8000);
    EXPECT_EQ(d->bandToBringIn(xAt(1000)), 2);
    band(2, 1, 7000.0, 16383, 8000);
    band(3, 1, 12000.0, 16383, 8000);
    EXPECT_EQ(d->bandToBringIn(xAt(1000)), -1);
}

TEST_F(EqDisplayTest, QDragsPastATenPixelDeadZone)
{
    const UPoint start(100, 50);
    struct Case {
        int32_t dx, dy, q;
    };
    const Case cases[] = {
        {-25, 0, 2000 + 1350}, {-9, 0, 2000}, {-10, 0, 2000}, {-11, 0, 2090}, {0, 12, 2180},
        {25, 0, 2000 - 1350},  {0, -400, 0},  {-2000, 0, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZOVEqDisplay::qFromDrag(start, UPoint(start.x + c.dx, start.y + c.dy), 2000), c.q)
            << c.dx << "," << c.dy;
}

TEST_F(EqDisplayTest, ClicksSelectDoubleClicksSwitchOffAndDragsEdit)
{
    ZOVEqDisplay* d = show();
    band(1, 1, 1000.0, 16383, 8000);
    d->computeCurve();
    const UPoint h = d->getHandle(1);
    // A drag from 5 pixels off the handle moves the band in frequency and gain.
    host.press(global(h.x + 3, h.y + 4)).moveTo(global(h.x + 40, h.y - 30), 40).hold(2000).release();
    ASSERT_TRUE(take(h.x + 3, h.y + 4));
    EXPECT_EQ(channel->bands_[1].gain.getValue(), d->gainAtY(h.y - 30));
    EXPECT_NEAR(channel->bands_[1].frequency.getFrequency(), d->frequencyAtX(h.x + 40), 1.0f);
    EXPECT_EQ(channel->bands_[1].on.getValue(), 1);

    // Dragged 31 pixels below the display the band goes off; with shift held it stays on.
    d->computeCurve();
    UPoint at = d->getHandle(1);
    host.press(global(at.x, at.y)).moveTo(global(at.x, d->getHeight() + 20), 30).moveTo(global(at.x, d->getHeight() + 31), 60).hold(2000).release();
    ASSERT_TRUE(take(at.x, at.y));
    EXPECT_EQ(channel->bands_[1].on.getValue(), 0);

    channel->bands_[1].on.setValue(1);
    d->computeCurve();
    at = d->getHandle(1);
    host.keyDown(ui::kKeyShift);
    host.press(global(at.x, at.y)).moveTo(global(at.x, d->getHeight() + 20), 30).moveTo(global(at.x, d->getHeight() + 31), 60).hold(2000).release();
    ASSERT_TRUE(take(at.x, at.y));
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(channel->bands_[1].on.getValue(), 1);

    // A click far from every handle at 700 Hz, in band 2's region while band 2 is on,
    // brings in band 1 (searching down first below 2750 Hz) once the mouse moves.
    int32_t x = 17;
    while (d->frequencyAtX(x + 1) <= 700)
        ++x;
    d->computeCurve();
    at = d->getHandle(1);
    EXPECT_EQ(channel->bands_[0].on.getValue(), 0);
    const int32_t y = at.y > 40 ? 10 : 120;
    host.press(global(x, y)).moveTo(global(x + 1, y), 30).hold(2000).release();
    ASSERT_TRUE(take(x, y));
    EXPECT_EQ(channel->bands_[0].on.getValue(), 1);

    // A double click on a handle switches its band off.
    run();
    d->computeCurve();
    at = d->getHandle(1);
    ASSERT_EQ(channel->bands_[1].on.getValue(), 1);
    // Through the window's own dispatch, as a user's clicks arrive.
    host.hold(1000).doubleClick(global(at.x + 2, at.y - 2));
    run();
    EXPECT_EQ(channel->bands_[1].on.getValue(), 0);
}

TEST_F(EqDisplayTest, TheChannelMakesItsEqDisplayForTheSkinAndKeepsTheLastOne)
{
    UIViewElement element;
    FXmlAttributeList attributes;
    attributes.set("name", "ZOVEqDisplay");
    element.readAttributes(attributes);
    element.position = UPoint(4, 6);
    element.width = 300;
    element.height = 150;
    UView* first = channel->createNamedView(&element, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getFrame(), URect(4, 6, 304, 156));
    EXPECT_EQ(channel->getEqDisplay(), first);
    UView* second = channel->createNamedView(&element, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(channel->getEqDisplay(), second) << "only the second is the channel's";
    first->release();
    second->release();
    EXPECT_EQ(channel->getEqDisplay(), second) << "the channel holds its own reference";
    // Other names make nothing here.
    for (const char* name : {"ZOVEqDisplay2", "eqPresetOptionMen", ""}) {
        UIViewElement other;
        FXmlAttributeList named;
        named.set("name", name);
        other.readAttributes(named);
        EXPECT_EQ(channel->createNamedView(&other, nullptr), nullptr) << name;
    }
    // Kind 1007: an EQ window for the caller, titled after the channel.
    UView* made = channel->createView(1007);
    auto* eqWindow = dynamic_cast<ZOVEQGraphikWindow*>(made);
    ASSERT_NE(eqWindow, nullptr);
    EXPECT_STREQ(eqWindow->getName().text(), "Audio 1: EQ-Graphic");
    ASSERT_NE(eqWindow->getDisplay(), nullptr);
    eqWindow->close();
    run();
}

TEST_F(EqDisplayTest, TheProgramSkinLaysOutTheChannelStripAndEqStrip)
{
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)))
        << UIWizard::instance().getErrorText();
    auto* device = new PMixerDevice("Mixer");
    auto* c = new ZOVChannel("Bass", device, 0, false);
    device->insertChannelSorted(c);
    // The strip (kind 1000) lays out "ZOVChannelView" with itself as the skin's client.
    UView* made = c->createView(1000);
    auto* strip = dynamic_cast<PChannelStrip*>(made);
    ASSERT_NE(strip, nullptr);
    strip->setChannel(c);
    ASSERT_NE(strip->getChannelView(), nullptr);
    EXPECT_EQ(strip->getFrame().getWidth(), 64);
    ASSERT_NE(strip->getIndexLabel(), nullptr);
    strip->setIndex(0);
    EXPECT_STREQ(strip->getIndexLabel()->getName().text(), "1");
    strip->setChannel(nullptr);
    strip->release();
    // The EQ strip (kind 1006) holds the channel's EQ display over the skin's picture.
    UView* eq = c->createView(1006);
    ASSERT_NE(eq, nullptr);
    ASSERT_NE(c->getEqDisplay(), nullptr);
    auto* display = dynamic_cast<ZOVEqDisplay*>(c->getEqDisplay());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getPointCount(), 277);
    // Below it the channel's EQ preset menu, in the rectangle the skin gives it.
    UView* menu = c->getEqPresetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), eq);
    EXPECT_EQ(menu->getFrame(), URect(0, 154, 180, 172));
    eq->release();
    device->release();
}

}} // namespace
} // namespace lumetra::testing
