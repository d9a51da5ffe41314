// The hue wheel and the lightness bar: the wheel's angle and distance mapping in every
// direction and at the rim, the markers' places, drags scripted on the headless window
// server with the "HLS Change" messages the window hears, the painted pixels, and views of
// no size, which paint and send nothing.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/controls/URoundSelector.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct Heard {
    int32_t hue, sat, lum;
    CmObject* sender;
};

// The window's owner: notes each "HLS Change".
class HlsOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message && message->is("HLS Change"))
            heard.push_back({message->getInt("Hue"), message->getInt("Sat"), message->getInt("Lum"),
                             message->getObject("Sender")});
        return 1;
    }
    std::vector<Heard> heard;
};

class HueSelectors : public GestureTest {
protected:
    HueSelectors() { window->setOwner(&owner); }
    ~HueSelectors() override { window->setOwner(nullptr); }
    // Presses at `from`, moves through the points, lets go; the view takes the press.
    void drag(UView* view, UPoint from, std::initializer_list<UPoint> through)
    {
        host.hold(100).press(global(view, from.x, from.y));
        for (const UPoint& p : through)
            host.hold(30).moveTo(global(view, p.x, p.y));
        host.hold(30).release();
        take(view, from.x, from.y);
    }
    HlsOwner owner;
};

TEST_F(HueSelectors, TheWheelMapsAngleToHueAndDistanceToSaturation)
{
    auto* wheel = place(new URoundSelector(URect(10, 10, 110, 110), nullptr));
    ASSERT_EQ(wheel->getCentre(), UPoint(50, 50));
    ASSERT_EQ(wheel->getRadius(), 50.0);
    struct Case {
        UPoint at;
        int32_t hue, sat;
    } cases[] = {
        {{50, 10}, 0, 204},   // straight up: 40 / 50 of the radius
        {{10, 50}, 63, 204},  // left
        {{50, 90}, 127, 204}, // down
        {{90, 50}, 191, 204}, // right
        {{30, 30}, 31, 144},  // up-left: asin(1 / sqrt 2) = 0.7854; 28.28 / 50
        {{30, 70}, 95, 144},  // down-left
        {{70, 70}, 159, 144}, // down-right
        {{70, 30}, 223, 144}, // up-right
        {{50, 50}, 191, 0},   // the centre: no saturation
        {{50, 1}, 0, 249},    // one inside the rim
        {{50, 0}, 0, 255},    // on the rim
        {{0, 0}, 31, 255},    // beyond it: held at the rim
        {{50, -1}, 0, 255},
    };
    for (const Case& c : cases) {
        int32_t hue = -1, sat = -1;
        ASSERT_TRUE(wheel->hueSatAt(c.at, hue, sat));
        EXPECT_EQ(hue, c.hue) << c.at.x << "," << c.at.y;
        EXPECT_EQ(sat, c.sat) << c.at.x << "," << c.at.y;
    }
    // Marker places: on the rim up and down, at the centre for no saturation.
    EXPECT_EQ(wheel->markerPosition(0, 255), UPoint(50, 0));
    EXPECT_EQ(wheel->markerPosition(127, 255), UPoint(50, 99));
    EXPECT_EQ(wheel->markerPosition(63, 255), UPoint(1, 50));
    EXPECT_EQ(wheel->markerPosition(200, 0), UPoint(50, 50));
    // The 11 x 11 crosshair starts centred.
    EXPECT_EQ(wheel->getMarker()->getRect(), URect(45, 45, 56, 56));
    wheel->setHueSat(0, 255);
    EXPECT_EQ(wheel->getMarker()->getRect(), URect(45, -5, 56, 6));
}

TEST_F(HueSelectors, DraggingOnTheWheelTellsTheWindowAndPutsTheMarkerOnTheRimOutside)
{
    auto* wheel = place(new URoundSelector(URect(10, 10, 110, 110), nullptr));
    run();
    drag(wheel, UPoint(50, 10), {UPoint(10, 50), UPoint(10, 50), UPoint(-40, 50)});
    // The press itself counts; a pass at the same place does not.
    ASSERT_EQ(owner.heard.size(), 3u);
    EXPECT_EQ(owner.heard[0].hue, 0);
    EXPECT_EQ(owner.heard[0].sat, 204);
    EXPECT_EQ(owner.heard[0].sender, wheel);
    EXPECT_EQ(owner.heard[1].hue, 63);
    EXPECT_EQ(owner.heard[1].sat, 204);
    EXPECT_EQ(owner.heard[2].hue, 63);
    EXPECT_EQ(owner.heard[2].sat, 255);
    EXPECT_EQ(wheel->getHue(), 63);
    EXPECT_EQ(wheel->getSat(), 255);
    // Outside the circle the marker stays on the rim in the pointer's direction.
    EXPECT_EQ(wheel->getMarker()->getRect(), URect(1 - 5, 45, 1 + 6, 56));
}

TEST_F(HueSelectors, TheWheelPaintsOnlyInsideTheCircleWithItsCrosshair)
{
    auto* wheel = place(new URoundSelector(URect(10, 10, 111, 111), nullptr));
    window->invalidateAll();
    run();
    const uint32_t behind = shownAt(wheel, -2, -2);
    for (UPoint corner : {UPoint(0, 0), UPoint(100, 0), UPoint(0, 100), UPoint(100, 100), UPoint(14, 14)})
        EXPECT_EQ(shownAt(wheel, corner.x, corner.y), behind) << corner.x << "," << corner.y;
    // Inside: the colour of the position at lightness 130.
    for (UPoint inside : {UPoint(50, 3), UPoint(3, 50), UPoint(80, 80), UPoint(20, 60)}) {
        int32_t hue = 0, sat = 0;
        wheel->hueSatAt(inside, hue, sat);
        UColor expected;
        expected.setHLS(hue, URoundSelector::kWheelLightness, sat);
        EXPECT_EQ(shownAt(wheel, inside.x, inside.y), expected.getRGB()) << inside.x << "," << inside.y;
    }
    // The crosshair's bars around the centre (50, 50), its middle open.
    const uint32_t black = UColor(int(UColor::kBlack)).getRGB();
    for (UPoint bar : {UPoint(50, 45), UPoint(51, 47), UPoint(45, 50), UPoint(47, 51), UPoint(50, 54), UPoint(55, 51)})
        EXPECT_EQ(shownAt(wheel, bar.x, bar.y), black) << bar.x << "," << bar.y;
    EXPECT_NE(shownAt(wheel, 50, 50), black);
    EXPECT_NE(shownAt(wheel, 50, 48), black);
}

TEST_F(HueSelectors, TheBarMapsRowsToLightnessAndKeepsItsMarkerOnTheBar)
{
    auto* bar = place(new ULumSelector(URect(200, 10, 220, 110)));
    EXPECT_EQ(bar->getMarker()->getRect(), URect(10, 98, 20, 100));
    EXPECT_EQ(bar->lumAt(0), 255);
    EXPECT_EQ(bar->lumAt(50), 127);
    EXPECT_EQ(bar->lumAt(99), 2);
    EXPECT_EQ(bar->lumAt(100), 0);
    struct Row {
        int32_t lum, row;
    } rows[] = {{255, 0}, {0, 98}, {5, 98}, {6, 98}, {7, 98}, {8, 97}, {128, 50}};
    for (const Row& r : rows)
        EXPECT_EQ(bar->markerRow(r.lum), r.row) << r.lum;
    bar->setLum(0);
    EXPECT_EQ(bar->getMarker()->getRect().top, 98);
    bar->setLum(255);
    EXPECT_EQ(bar->getMarker()->getRect().top, 0);
}

TEST_F(HueSelectors, DraggingTheBarSendsOnlyForNewRowsOnTheBar)
{
    auto* bar = place(new ULumSelector(URect(200, 10, 220, 110)));
    bar->setHueSat(20, 200);
    run();
    // Off the top, sideways, back in at the bottom, below it.
    drag(bar, UPoint(15, 10), {UPoint(15, -1), UPoint(15, -30), UPoint(5, 10), UPoint(15, 100), UPoint(15, 101),
                               UPoint(2, 101), UPoint(15, 0)});
    ASSERT_EQ(owner.heard.size(), 3u);
    EXPECT_EQ(owner.heard[0].lum, 229);
    EXPECT_EQ(owner.heard[0].hue, 20);
    EXPECT_EQ(owner.heard[0].sat, 200);
    EXPECT_EQ(owner.heard[0].sender, bar);
    EXPECT_EQ(owner.heard[1].lum, 0);
    EXPECT_EQ(owner.heard[2].lum, 255);
    EXPECT_EQ(bar->getLum(), 255);
    EXPECT_EQ(bar->getMarker()->getRect().top, 0);
    // At the bottom row the marker was raised onto the bar.
    owner.heard.clear();
    drag(bar, UPoint(15, 100), {});
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(bar->getMarker()->getRect().top, 98);
}

TEST_F(HueSelectors, TheBarPaintsItsGradientBesideTheBackgroundAndTheRedMarker)
{
    auto* bar = place(new ULumSelector(URect(200, 10, 220, 110)));
    bar->setHueSat(0, 255);
    bar->setLum(127);
    window->invalidateAll();
    run();
    for (int32_t y : {0, 25, 50, 99}) {
        UColor expected;
        expected.setHLS(0, bar->lumAt(y), 255);
        EXPECT_EQ(shownAt(bar, 0, y), expected.getRGB()) << y;
        EXPECT_EQ(shownAt(bar, 9, y), expected.getRGB()) << y;
    }
    const uint32_t red = UColor(int(UColor::kRed)).getRGB();
    const int32_t row = bar->markerRow(127);
    EXPECT_EQ(shownAt(bar, 10, row), red);
    EXPECT_EQ(shownAt(bar, 19, row + 1), red);
    EXPECT_NE(shownAt(bar, 15, row + 2), red);
    EXPECT_NE(shownAt(bar, 15, row - 1), red);
    // A new lightness moves the marker and puts back what lay under it.
    const uint32_t background = shownAt(bar, 15, row + 10);
    bar->setLum(255);
    EXPECT_EQ(shownAt(bar, 15, row), background);
    EXPECT_EQ(shownAt(bar, 15, 0), red);
}

TEST_F(HueSelectors, ViewsOfNoSizePaintAndSendNothing)
{
    auto* wheel = place(new URoundSelector(URect(10, 10, 10, 110), nullptr));
    auto* bar = place(new ULumSelector(URect(200, 10, 220, 10)));
    int32_t hue = 0, sat = 0;
    EXPECT_FALSE(wheel->hueSatAt(UPoint(0, 0), hue, sat));
    EXPECT_EQ(bar->lumAt(0), 0);
    window->invalidateAll();
    run();
    wheel->onMouseDown(UPoint(0, 5));
    bar->onMouseDown(UPoint(5, 0));
    EXPECT_TRUE(owner.heard.empty());
}

}} // namespace
} // namespace lumetra::testing
