// The pop-up cell tracker driven as a user drives it on the headless server: a table in a
// pop-up window at a screen point, the button held and released over a row, an early
// release outside, the scroll pace below the list, and the cancel keys.
#include "ui/panels/UPopupTracker.h"

#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kPopupX = 300, kPopupY = 200;

class TrackerTest : public PanelTest {
protected:
    TrackerTest()
    {
        table = new UMatrixView(URect(40, 40, 240, 180),
                                UMatrixView::kRowSelection | UMatrixView::kSingleSelection | lumetra::UScrollView::kVerticalBar,
                                new UMatrixDef, nullptr, 0);
        table->setRowCount(50);
        table->setScrollUnits(1, 1);
        rowHeight = table->getScheme()->getMetric(7);
    }
    ~TrackerTest() override { table->release(); }
    // Where the table's row lies on the screen once the pop-up shows it.
    raster::Point rowAt(int32_t row) const { return raster::pt(kPopupX + 50, kPopupY + row * rowHeight + rowHeight / 2); }
    // Plays the press that opened the pop-up: the button is down when tracking starts.
    void playNow()
    {
        for (int i = 0; i < 60 && controller->getMouseButtons() == 0; ++i)
            host.runTicks(1);
        ASSERT_NE(controller->getMouseButtons(), 0);
    }
    // Records the highlight calls in order: "+row" on, "-row" off.
    struct Recording : UMatrixPopupTracker {
        using UMatrixPopupTracker::UMatrixPopupTracker;
        bool setCellHilite(int32_t row, int32_t column, bool on) override
        {
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            calls.push_back((on ? "+" : "-") + std::to_string(row));
#pragma GCC diagnostic pop
            return UMatrixPopupTracker::setCellHilite(row, column, on);
        }
        std::vector<std::string> calls;
    };
    bool track(int32_t& row, int32_t& column)
    {
        Recording tracker(table);
        const bool picked = tracker.track(UPoint(kPopupX, kPopupY), row, column);
        hilites = tracker.calls;
        return picked;
    }
    std::vector<std::string> hilites;

    UMatrixView* table = nullptr;
    int32_t rowHeight = 0;
};

TEST_F(TrackerTest, HoldMoveAndReleaseOnARowPicksIt)
{
    host.press(rowAt(1));
    playNow();
    host.moveTo(rowAt(2), 50).moveTo(rowAt(4), 50).hold(50).release();
    int32_t row = -7, column = -7;
    ASSERT_TRUE(track(row, column));
    EXPECT_EQ(row, 4);
    // The table moved to 0, 0 inside the pop-up, which closed.
    EXPECT_EQ(table->getFrame().left, 0);
    EXPECT_EQ(table->getFrame().top, 0);
    // Each highlight went before the next was set; the last one stays.
    EXPECT_EQ(hilites, (std::vector<std::string>{"+1", "-1", "+2", "-2", "+4"}));
    EXPECT_FALSE(table->isRowSelected(2));
    EXPECT_TRUE(table->isRowSelected(4));
}

// A view whose press opens the pop-up, as a button of a dialog would.
class Opener : public UView {
public:
    Opener(const URect& frame, UMatrixView* table) : UView(frame, "opener"), table_(table) {}
    bool onMouseDown(const UPoint&) override
    {
        UMatrixPopupTracker tracker(table_);
        row = column = -7;
        picked = tracker.track(UPoint(kPopupX, kPopupY), row, column) ? 1 : 0;
        return true;
    }
    int picked = -1;
    int32_t row = -7, column = -7;

private:
    UMatrixView* table_;
};

TEST_F(TrackerTest, AnEarlyReleaseOutsideKeepsTracking)
{
    auto* window = open<UDocWindow>(URect(100, 150, 260, 250), "dialog");
    auto* opener = new Opener(URect(0, 0, 160, 100), table);
    window->addChild(opener);
    run();
    const raster::Point press = at(window, 20, 20);
    const raster::Point outside = raster::pt(kPopupX - 100, kPopupY + 500);
    // The press that opened the pop-up ends outside before any row lit: tracking goes on,
    // and a click on a row picks it.
    // The click moves onto the row and presses at the same instant.
    host.press(press).hold(30).release().hold(50).click(rowAt(3));
    run();
    EXPECT_EQ(opener->picked, 1);
    EXPECT_EQ(opener->row, 3);

    // The same early release, then a click outside: nothing is picked, row untouched.
    host.press(press).hold(30).release().hold(50).click(outside);
    run();
    EXPECT_EQ(opener->picked, 0);
    EXPECT_EQ(opener->row, -7);

    // Once a row lit, leaving the table and releasing outside cancels.
    host.press(press).moveTo(rowAt(2), 50).moveTo(outside, 50).hold(30).release();
    run();
    EXPECT_EQ(opener->picked, 0);
    EXPECT_EQ(opener->row, -7);
    EXPECT_FALSE(table->isRowSelected(2));
}

TEST_F(TrackerTest, HoldingBelowTheListScrollsAtItsPace)
{
    // 5 pixels below: (7 − 0) × 15 = 105 ms; 75 and more: the floor of 5 ms.
    struct Case {
        int32_t distance, delay;
    } cases[] = {{0, 105}, {5, 105}, {9, 105}, {10, 90}, {11, 90}, {59, 30}, {60, 15}, {69, 15}, {70, 5}, {75, 5}, {500, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(UPopupTracker::scrollDelay(c.distance), c.delay) << c.distance;

    const raster::Point below = raster::pt(kPopupX + 50, kPopupY + table->getHeight() + 5);
    host.press(below);
    playNow();
    const int32_t start = UController::getMilliseconds();
    host.hold(1000);
    uint8_t period = 0;
    bool shift = false;
    ASSERT_TRUE(ui::keyCodeForCharacter('.', period, shift));
    host.key(period, ui::kCommand).release();
    int32_t row = -7, column = -7;
    // Command-period: no cell.
    EXPECT_FALSE(track(row, column));
    EXPECT_EQ(row, -7);
    const int32_t elapsed = UController::getMilliseconds() - start;
    // One step of a row height (the unit is 1 pixel) at once, then one per more than
    // 105 ms: passes come every 16 or 17 ms, so every seventh pass (116 ms) steps.
    const int32_t steps = table->getVScrollPosition() / rowHeight;
    EXPECT_EQ(table->getVScrollPosition() % rowHeight, 0);
    EXPECT_GE(steps, 1 + (elapsed - 117) / 117);
    EXPECT_LE(steps, 1 + elapsed / 106);
    EXPECT_GE(elapsed, 1000);
}

TEST_F(TrackerTest, EscapeCancelsToo)
{
    host.press(rowAt(2));
    playNow();
    host.hold(50).key(ui::kKeyEscape).hold(50).release();
    int32_t row = -7, column = -7;
    EXPECT_FALSE(track(row, column));
    EXPECT_EQ(row, -7);
}

}} // namespace
} // namespace lumetra::testing
