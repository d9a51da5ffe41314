// The keyboard view: its key tables and rectangles, the hit test over the black-key slices,
// key state and the listener, colours, and playing with the mouse in a window.
#include "editors/midi/PKeyboardView.h"

#include "foundation/object/FClassRegistry.h"
#include "midi/setup/PMidiNoteNames.h"
#include "mixer/ui/tests/WindowContent.h"
#include "ui/draw/UColor.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Records every notification with the pressed count it saw.
class Listener : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        auto* view = static_cast<PKeyboardView*>(sender);
        calls.push_back(hint);
        counts.push_back(view->countPressedKeys());
        if (view->getCurrentKey() >= 0)
            notes.insert(view->getCurrentKey());
    }
    std::vector<int32_t> calls;
    std::vector<int32_t> counts;
    std::set<int32_t> notes;
};

// A horizontal keyboard whose view is 50 pixels high (the frame is one pixel larger on
// every side), and a vertical one 50 pixels wide.
URect frameOf(int32_t width, int32_t height) { return URect(0, 0, width + 2, height + 2); }

TEST(KeyboardView, KeyTables)
{
    const int kinds[12] = {0, 1, 0, 3, 0, 0, 1, 0, 2, 0, 3, 0};
    const int whites[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    for (int32_t note = 0; note < 128; ++note) {
        EXPECT_EQ(PKeyboardView::keyKind(note), kinds[note % 12]) << note;
        EXPECT_EQ(PKeyboardView::whiteIndex(note), whites[note % 12]) << note;
    }
}

TEST(KeyboardView, ConstructionAndBounds)
{
    auto* plain = new PKeyboardView(URect(0, 0, 100, 40), PKeyboardView::kHorizontal);
    EXPECT_EQ(plain->getBounds(), URect(1, 1, 99, 39));
    EXPECT_TRUE(plain->wantsFocus());
    EXPECT_EQ(plain->keySize, 10.0);
    EXPECT_EQ(plain->getCurrentKey(), -1);
    EXPECT_EQ(plain->getWhiteKeyColor(), 1);
    EXPECT_EQ(plain->getPressedColor(), 4);
    EXPECT_EQ(plain->getKeyColor(0), 1);
    EXPECT_EQ(plain->getKeyColor(1), 0);
    plain->release();
    auto* framed = new PKeyboardView(URect(0, 0, 100, 40), int16_t(PKeyboardView::kFramed));
    EXPECT_EQ(framed->getBounds(), URect(2, 2, 98, 38));
    framed->release();

    CmObject* made = FClassRegistry::getRegistry().createObject("PKeyboardView");
    auto* fromRegistry = dynamic_cast<PKeyboardView*>(made);
    ASSERT_NE(fromRegistry, nullptr);
    EXPECT_EQ(fromRegistry->getOptions(), PKeyboardView::kHorizontal);
    EXPECT_EQ(fromRegistry->getFrame(), URect(0, 0, 250, 50));
    fromRegistry->release();
}

TEST(KeyboardView, KeyRectanglesFollowTheGeometry)
{
    auto* horizontal = new PKeyboardView(frameOf(250, 50), PKeyboardView::kHorizontal);
    EXPECT_EQ(horizontal->getCrossSize(), 30);
    auto* vertical = new PKeyboardView(frameOf(50, 300), 0);
    EXPECT_EQ(vertical->getCrossSize(), 30);
    const struct {
        int32_t note;
        URect across;  // horizontal
        URect upward;  // vertical, H = 300
    } cases[] = {
        // White: p = 10 w. Black kinds 1, 2, 3 reach 3k/8, k/4, k/8 below the border.
        {0, URect(2, 31, 9, 50), URect(31, 294, 50, 300)},
        {1, URect(6, 0, 12, 30), URect(0, 288, 30, 295)},
        {3, URect(18, 0, 24, 30), URect(0, 276, 30, 283)},
        {8, URect(47, 0, 53, 30), URect(0, 247, 30, 254)},
        {11, URect(62, 31, 69, 50), URect(31, 234, 50, 240)},
        {12, URect(72, 31, 79, 50), URect(31, 224, 50, 230)},
        {127, URect(742, 31, 749, 50), URect(31, -446, 50, -440)},
    };
    for (const auto& c : cases) {
        URect r;
        ASSERT_TRUE(horizontal->getKeyRect(c.note, r));
        EXPECT_EQ(r, c.across) << c.note;
        ASSERT_TRUE(vertical->getKeyRect(c.note, r));
        EXPECT_EQ(r, c.upward) << c.note;
    }
    URect untouched(1, 2, 3, 4);
    EXPECT_FALSE(horizontal->getKeyRect(128, untouched));
    EXPECT_FALSE(horizontal->getKeyRect(-1, untouched));
    EXPECT_EQ(untouched, URect(1, 2, 3, 4));
    // The base note moves the strip by whole octaves.
    horizontal->baseNote = 12;
    URect r;
    horizontal->getKeyRect(12, r);
    EXPECT_EQ(r, URect(2, 31, 9, 50));
    horizontal->release();
    vertical->release();
}

TEST(KeyboardView, HitTestSlicesTheBlackZone)
{
    auto* view = new PKeyboardView(frameOf(250, 50), PKeyboardView::kHorizontal);
    const struct {
        int32_t base;
        UPoint at;
        int32_t note;
    } cases[] = {
        {0, UPoint(15, 40), 2},    // white zone, second white key
        {0, UPoint(10, 10), 1},    // trunc(12 * 10 / 70) = 1
        {0, UPoint(15, 10), 2},    // beside the drawn key of note 1, still slice 2
        {12, UPoint(15, 40), 14},
        {0, UPoint(9, 40), 0},     // the last pixel of the first white key
        {0, UPoint(10, 40), 2},
        {0, UPoint(10, 29), 1},    // the last row of the black zone
        {0, UPoint(10, 30), 2},    // the first row of the white zone
        {0, UPoint(69, 10), 11},
        {0, UPoint(70, 10), 12},
        {0, UPoint(0, 0), 0},
        {0, UPoint(-1, 40), 0},    // before the first key: the base note
        {24, UPoint(-1, 40), 24},
        {0, UPoint(5000, 40), 127}, // beyond the last key
        {0, UPoint(2147483647, 40), 127},
        {120, UPoint(200, 40), 127},
    };
    for (const auto& c : cases) {
        view->baseNote = c.base;
        EXPECT_EQ(view->noteAtPoint(c.at), c.note) << c.at.x << "," << c.at.y << " base " << c.base;
    }
    // No key size: nothing to hit but the base note.
    view->baseNote = 36;
    for (double size : {0.0, -10.0}) {
        view->keySize = size;
        EXPECT_EQ(view->noteAtPoint(UPoint(50, 40)), 36);
    }
    view->release();

    // Vertical: along is H + 1 - y, across is x.
    auto* vertical = new PKeyboardView(frameOf(50, 300), 0);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(40, 301 - 15)), 2);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(10, 301 - 10)), 1);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(29, 301 - 15)), 2);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(30, 301 - 5)), 0);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(40, 302)), 0);
    EXPECT_EQ(vertical->noteAtPoint(UPoint(40, -5000)), 127);
    vertical->release();
}

TEST(KeyboardView, KeyStateAndTheListener)
{
    auto* view = new PKeyboardView(frameOf(250, 50), PKeyboardView::kHorizontal);
    Listener listener;
    view->setListener(&listener);

    // Nothing pressed: releasing all tells nobody.
    view->releaseAllKeys();
    EXPECT_TRUE(listener.calls.empty());

    for (int32_t outside : {-1, 128}) {
        view->setKeyPressed(outside, true, true);
        view->setKeyState(outside, true);
        EXPECT_FALSE(view->isKeyPressed(outside));
    }
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(view->getCurrentKey(), -1);

    view->setKeyPressed(0, true, true);
    view->setKeyPressed(127, true, false);
    view->setKeyPressed(61, true, true);
    EXPECT_EQ(listener.calls, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(view->getCurrentKey(), 61);
    // Releasing another key keeps the current one.
    view->setKeyPressed(60, false, false);
    EXPECT_EQ(view->getCurrentKey(), 61);
    // setKeyState changes the bit only.
    view->setKeyState(5, true);
    EXPECT_TRUE(view->isKeyPressed(5));
    EXPECT_EQ(view->getCurrentKey(), 61);
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(view->countPressedKeys(), 4);

    listener.calls.clear();
    listener.counts.clear();
    view->releaseAllKeys();
    EXPECT_EQ(listener.calls, (std::vector<int32_t>{1}));
    EXPECT_EQ(listener.counts, (std::vector<int32_t>{0}));
    EXPECT_EQ(view->getCurrentKey(), -1);
    view->setKeyPressed(61, false, true);
    EXPECT_EQ(listener.calls.size(), 2u);

    view->setListener(nullptr);
    view->setKeyPressed(3, true, true);
    EXPECT_EQ(listener.calls.size(), 2u);
    view->release();
}

TEST(KeyboardView, Colours)
{
    auto* view = new PKeyboardView(frameOf(250, 50), PKeyboardView::kHorizontal);
    view->setKeyColor(2, 12);
    view->setKeyColor(3, 13);
    view->setKeyColor(128, 14);
    EXPECT_EQ(view->getKeyColor(2), 12);
    EXPECT_EQ(view->getKeyColor(128), 0);
    view->resetKeyColor(3);
    EXPECT_EQ(view->getKeyColor(3), 0);
    // The same white colour changes nothing, not even the custom colours.
    view->setWhiteKeyColor(1);
    EXPECT_EQ(view->getKeyColor(2), 12);
    // A new one resets every key: white keys take it, black keys 0.
    view->setKeyColor(1, 20);
    view->setWhiteKeyColor(8);
    EXPECT_EQ(view->getWhiteKeyColor(), 8);
    EXPECT_EQ(view->getKeyColor(2), 8);
    EXPECT_EQ(view->getKeyColor(1), 0);
    EXPECT_EQ(view->getKeyColor(127), 8);
    view->resetAllKeyColors();
    EXPECT_EQ(view->getKeyColor(0), 8);
    view->setPressedColor(12);
    EXPECT_EQ(view->getPressedColor(), 12);
    view->release();
}

class KeyboardPlaying : public testing::WindowTest {
protected:
    PKeyboardView* show(int16_t options)
    {
        window = open<testing::UDocWindow>(URect(40, 60, 40 + 300, 60 + 120), "keys");
        auto* view = new PKeyboardView(URect(10, 10, 10 + 252, 10 + 52), options);
        window->addChild(view);
        view->setListener(&listener);
        run();
        return view;
    }
    raster::Point global(PKeyboardView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    testing::UDocWindow* window = nullptr;
    Listener listener;
};

TEST_F(KeyboardPlaying, ADragKeepsOneKeyPressedAndNoneAtTheEnd)
{
    PKeyboardView* view = show(PKeyboardView::kHorizontal);
    host.press(global(view, 5, 40));
    for (int32_t x = 15; x <= 95; x += 10)
        host.moveTo(global(view, x, 40), 40);
    host.moveTo(global(view, 90, 10), 40); // slice trunc(12 * 20 / 70) = 3 of the second octave
    host.hold(200).release();
    run();
    ASSERT_FALSE(listener.counts.empty());
    for (int32_t count : listener.counts)
        EXPECT_LE(count, 1);
    EXPECT_EQ(listener.counts.back(), 0);
    EXPECT_EQ(view->countPressedKeys(), 0);
    EXPECT_EQ(view->getCurrentKey(), -1);
    // The white keys passed over, and the black key slice at the end.
    for (int32_t note : {0, 2, 4, 5, 7, 9, 11, 12, 14, 16})
        EXPECT_TRUE(listener.notes.count(note)) << note;
    EXPECT_TRUE(listener.notes.count(15)) << ::testing::PrintToString(listener.notes);
    window->close();
    run();
}

TEST_F(KeyboardPlaying, ToggleModeSwitchesTheKeyUnderTheMouse)
{
    PKeyboardView* view = show(PKeyboardView::kHorizontal | PKeyboardView::kToggleKeys);
    host.click(global(view, 15, 40));
    run();
    EXPECT_TRUE(view->isKeyPressed(2));
    host.click(global(view, 25, 40));
    run();
    EXPECT_TRUE(view->isKeyPressed(2));
    EXPECT_TRUE(view->isKeyPressed(4));
    host.click(global(view, 15, 40));
    run();
    EXPECT_FALSE(view->isKeyPressed(2));
    EXPECT_EQ(listener.calls.size(), 3u);

    // A key drawn alone is filled whole, its line over the fill: C# (kind 1, p 10) over
    // (6, 0, 12, 30), the line at x 7.
    host.click(global(view, 10, 10));
    run();
    ASSERT_TRUE(view->isKeyPressed(1));
    const raster::PixelMap shown = testing::windowContent(host, window);
    const auto pixel = [&](int32_t x, int32_t y) { return shown.color(10 + 1 + x, 10 + 1 + y).packed(); };
    EXPECT_EQ(pixel(6, 15), UColor::getNamedRGB(4));
    EXPECT_EQ(pixel(11, 15), UColor::getNamedRGB(4));
    EXPECT_EQ(pixel(7, 15), UColor::getNamedRGB(1));
    window->close();
    run();
}

TEST_F(KeyboardPlaying, HoldingAtTheVisibleEdgeScrollsOn)
{
    window = open<testing::UDocWindow>(URect(40, 60, 40 + 300, 60 + 120), "keys");
    auto* scroller = new testing::UScrollView(URect(10, 10, 110, 62), false, true);
    window->addChild(scroller);
    auto* view = new PKeyboardView(URect(0, 0, 252, 52), PKeyboardView::kHorizontal);
    scroller->addChild(view);
    run();
    URect visible;
    ASSERT_TRUE(view->getVisibleRect(visible));
    ASSERT_LT(visible.right, view->getWidth());
    auto& axis = scroller->axes[UScrollViewAccess::kHorizontal];

    // One pixel before the last visible one: no scroll.
    host.press(global(view, visible.right - 2, 40)).hold(200).release();
    run();
    EXPECT_EQ(axis.position, 0);
    // On the last visible pixel the view scrolls on to the right while the button is held.
    host.press(global(view, visible.right - 1, 40)).hold(200).release();
    run();
    EXPECT_GT(axis.position, 0);
    // On the first visible pixel it scrolls back.
    axis.position = 50;
    host.press(global(view, visible.left, 40)).hold(200).release();
    run();
    EXPECT_LT(axis.position, 50);
    EXPECT_EQ(view->countPressedKeys(), 0);
    window->close();
    run();
}

}} // namespace
} // namespace lumetra
