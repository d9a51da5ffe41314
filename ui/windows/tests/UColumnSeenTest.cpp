// Headers and separators seen in a headless window: the window server shows what the
// drawing rules give, painted here from the geometry (cells at the extents summed from the
// widths, the sort mark in its inset square, titles inset 5, the trailing cell, the
// separator's bevel).
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/draw/UColor.h"
#include "foundation/messaging/FMessage.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using WindowServerCapture = std::function<raster::PixelMap()>;

// Opens one window under a fresh scheme and compares captures of it with pictures painted by the
// test. A test adds its views to the window, then passes expectSeen the area they cover and a
// function that paints the same area by the rules.
class ColumnsSeen : public WindowTest {
protected:
    ColumnsSeen()
    {
        // The scheme is installed before the window opens. The test drops its own reference right
        // after setSchemes and from then on reaches the scheme through UScheme.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        window = open<UDocWindow>(URect(40, 60, 440, 260), "seen");
    }

    // The window's capture, and the same with `paint` drawn by the rules over the area
    // (window coordinates) through an offscreen of the scheme.
    void expectSeen(const URect& area, const std::function<void(UDrawDevice*, UScheme*)>& paint, const char* name)
    {
        // Pending drawing has to run and be flushed first, or the captures would show the window
        // without the views just added.
        run();
        host.server().flush();
        ui::Window* shown = window->server();
        const raster::PixelMap capture = host.server().captureWindow(shown);
        // The expected picture starts as a second capture of the same window, so everything
        // outside the area matches from the outset and a difference can only come from the area
        // itself.
        raster::PixelMap expected = host.server().captureWindow(shown);
        auto* bitmap = new UBitmap(UPoint(area.getWidth(), area.getHeight()));
        auto* device = new UOffscreen(bitmap);
        UScheme* scheme = UScheme::getDefaultScheme();
        ASSERT_NE(scheme, nullptr);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        // A capture begins at the corner of the window's structure, while the area is given from
        // the corner of its content. The difference between the two corners moves the area to its
        // place in the capture.
        const int ox = content.left - structure.left + area.left, oy = content.top - structure.top + area.top;
        raster::PixelMap& drawn = *bitmap->getPixels();
        raster::Rect at;
        at.left = int16_t(ox);
        at.top = int16_t(oy);
        at.right = int16_t(ox + drawn.width());
        at.bottom = int16_t(oy + drawn.height());
        // The rules draw over the window's background.
        const uint32_t rgb = window->getBackgroundBrush().color.getRGB();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawn.setColor(x, y, raster::Rgb::fromPacked(rgb));
        // The paint function works in the area's own coordinates, with 0, 0 at its top left
        // corner; only the copy below moves the result to its place in the window.
        paint(device, scheme);
        raster::copyBits(drawn, expected, drawn.bounds(), at, raster::CopyMode::SrcCopy);
        expectGolden(capture, expected, name);
        device->release();
        bitmap->release();
    }

    UDocWindow* window = nullptr;
};

constexpr int32_t kHeaderWidth = 360;
constexpr int32_t kHeaderHeight = 20;

// The caller owns the returned list and releases it at the end of the test. The columns cover 0 to
// 100, 100 to 180 and 180 to 230.
UColumnList* threeColumns()
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kSortable);
    list->addColumn(100, "Name", -1, 0);
    list->addColumn(80, "Size", -1, 0);
    list->addColumn(50, "Kind", -1, 0);
    return list;
}

TEST_F(ColumnsSeen, AHeaderOfThreeColumnsSortedDescendingByTheSecond)
{
    UColumnList* list = threeColumns();
    list->setSortingColumn(1);
    // setFlags replaces the whole set, so the present flags are read back and kept while the
    // direction is added.
    list->setFlags(list->getFlags() | UColumnList::kDescending);
    auto* view = new UColumnView(URect(0, 0, kHeaderWidth, kHeaderHeight), list, nullptr);
    view->show();
    window->addChild(view);
    expectSeen(view->getFrame(), [&](UDrawDevice* device, UScheme* scheme) {
        device->setBrush(scheme->getBrush(14));
        device->fillRect(URect(0, 0, kHeaderWidth, kHeaderHeight));
        device->setFont(scheme->getFont(11));
        const char* titles[] = {"Name", "Size", "Kind"};
        const int32_t widths[] = {100, 80, 50};
        int32_t left = 0;
        for (int i = 0; i < 3; ++i) {
            // Each cell starts where the one before it ended, so the rights come out as 100, 180
            // and 230.
            const int32_t right = left + widths[i];
            scheme->drawRaisedFrame(device, URect(left, 0, right, kHeaderHeight));
            int32_t titleLeft = left;
            if (i == 1) {
                // With a height of 20 the inset is 5. The sorted cell starts at 100, so the mark
                // fills 105 to 115 across and 5 to 15 down, and the title starts at 120, past the
                // 20 pixel square.
                const int32_t inset = kHeaderHeight / 4;
                scheme->drawTriangle(device, URect(left + inset, inset, left + kHeaderHeight - inset, kHeaderHeight - inset), true);
                titleLeft = left + kHeaderHeight;
            }
            device->drawTextInRect(titles[i], URect(titleLeft, 0, right - 5, kHeaderHeight), 1, 5);
            left = right;
        }
        // The trailing cell runs from 230 to 362, two pixels past the 360 wide bitmap, so the
        // right edge of its frame falls outside the picture.
        scheme->drawRaisedFrame(device, URect(left, 0, kHeaderWidth + 2, kHeaderHeight));
    }, "column-header-three");
    list->release();
}

TEST_F(ColumnsSeen, AOneColumnHeaderIsOneCell)
{
    auto* list = new UColumnList;
    list->addColumn(100, "Name", -1, 0);
    auto* view = new UColumnView(URect(0, 0, kHeaderWidth, kHeaderHeight), list, nullptr);
    view->show();
    window->addChild(view);
    expectSeen(view->getFrame(), [&](UDrawDevice* device, UScheme* scheme) {
        device->setBrush(scheme->getBrush(14));
        device->fillRect(URect(0, 0, kHeaderWidth, kHeaderHeight));
        device->setFont(scheme->getFont(11));
        // The column is 100 wide, yet its cell spans the whole header: a single column ignores its
        // own width. The title's rect ends at 360 + 2 - 5 = 357.
        scheme->drawRaisedFrame(device, URect(0, 0, kHeaderWidth + 2, kHeaderHeight));
        device->drawTextInRect("Name", URect(0, 0, kHeaderWidth + 2 - 5, kHeaderHeight), 1, 5);
    }, "column-header-one");
    list->release();
}

TEST_F(ColumnsSeen, ASeparatorBetweenTwoPanes)
{
    // The first pass stacks the panes with their border at y = 100; the second, without the flag,
    // sets them side by side with the border at x = 200.
    for (const uint32_t flags : {USeparatorView::kHorizontal, uint32_t(0)}) {
        auto* first = new UView(URect(0, 0, 200, 100), "first");
        auto* second = flags ? new UView(URect(0, 100, 200, 200), "second") : new UView(URect(200, 0, 400, 100), "second");
        first->show();
        second->show();
        window->addChild(first);
        window->addChild(second);
        auto* separator = new USeparatorView(first, second, flags);
        separator->show();
        window->addChild(separator);
        // The bar's frame is asked of the separator, so this test checks how the bevel is drawn
        // and not where the bar lies or how thick it is.
        const URect bar = separator->getFrame();
        expectSeen(bar, [&](UDrawDevice* device, UScheme* scheme) {
            scheme->drawFieldBevel(device, URect(0, 0, bar.getWidth(), bar.getHeight()), flags == 0);
        }, flags ? "separator-horizontal" : "separator-vertical");
        // The window is emptied so that the next pass, and its captures, start without these
        // views. The separator goes before the panes it was built on.
        for (UView* v : {static_cast<UView*>(separator), first, second}) {
            window->removeChild(v);
            v->release();
        }
    }
}

TEST_F(ColumnsSeen, AScrollViewThatPaintsTheBackgroundKeepsTheHeadersBrushOff)
{
    UColumnList* list = threeColumns();
    window->setBackgroundBrush(UBrush(UColor::kWhite)); // apart from the header's brush
    ui::Window* shown = window->server();
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    std::vector<uint32_t> inside;
    // The two passes differ only in the paints flag; their results land in inside[0] for false and
    // inside[1] for true.
    for (const bool paints : {false, true}) {
        auto* scroller = new UScrollView(URect(0, 0, kHeaderWidth, 40), false, true);
        scroller->paints = paints;
        scroller->show();
        window->addChild(scroller);
        auto* view = new UColumnView(URect(0, 0, kHeaderWidth, kHeaderHeight), list, nullptr);
        view->show();
        scroller->addChild(view);
        run();
        host.server().flush();
        // The sampled point, 50 across and 10 down, lies in the middle of the first cell, which is
        // 100 by 20. It has to miss the frame and the title, because only the plain fill tells the
        // two brushes apart.
        inside.push_back(host.server().captureWindow(shown).color(ox + 50, oy + 10).packed());
        window->removeChild(scroller);
        scroller->release();
    }
    const uint32_t brush = UScheme::getDefaultScheme()->getBrush(14).color.getRGB();
    // If the two colours were equal, the checks below could not tell which brush had filled the
    // cell.
    ASSERT_NE(brush, window->getBackgroundBrush().color.getRGB());
    EXPECT_EQ(inside[0], brush);
    EXPECT_EQ(inside[1], window->getBackgroundBrush().color.getRGB());
    list->release();
}

// Captures the window on every timer tick while the separator is dragged.
class DragWatcher : public CmObject {
public:
    explicit DragWatcher(WindowServerCapture capture) : capture_(std::move(capture)) {}
    bool handleMessage(FMessage* message) override
    {
        // Ticks before or after the drag are ignored, so last keeps the final picture taken while
        // the separator was still held.
        if (message->isID(UController::kTimerMessage) && separator &&
            (separator->getSeparatorFlags() & USeparatorView::kDragging)) {
            last = capture_();
            // The pane's frame is noted at the same tick as the picture, which lets the test show
            // that the image moves while the pane stays.
            firstPaneDuring = first->getFrame();
        }
        return true;
    }
    USeparatorView* separator = nullptr;
    UView* first = nullptr;
    std::optional<raster::PixelMap> last;
    URect firstPaneDuring;

private:
    WindowServerCapture capture_;
};

TEST_F(ColumnsSeen, ANonLiveDragShowsTheDragColourAtTheClampedPosition)
{
    auto* first = new UView(URect(0, 0, 400, 100), "first");
    auto* second = new UView(URect(0, 100, 400, 200), "second");
    first->show();
    second->show();
    window->addChild(first);
    window->addChild(second);
    auto* separator = new USeparatorView(first, second, USeparatorView::kHorizontal);
    separator->show();
    window->addChild(separator);
    run();
    ui::Window* shown = window->server();
    DragWatcher watcher([&] {
        host.server().flush();
        return host.server().captureWindow(shown);
    });
    watcher.separator = separator;
    watcher.first = first;
    // The timer is given the address of a local watcher, so it is released below before the
    // watcher goes out of scope.
    UTimer* timer = controller->createTimer(&watcher, 0, 20);
    controller->setDragDelay(0);
    // Far past the lower limit: the image stops at the first view's start + 35.
    host.hold(20).press(at(window, 50, 99)).moveTo(at(window, 50, 60), 40).moveTo(at(window, 50, 2), 40);
    // The button stays down for a while after the last move, so that a tick can capture the image
    // at its final place before the release.
    host.hold(200).release().hold(100);
    run();
    controller->releaseTimer(timer);
    ASSERT_TRUE(watcher.last.has_value()) << "no capture during the drag";
    // The pane was made 100 high and ends at 98 once the separator has taken its share. The press
    // at y = 99 therefore lands on the bar.
    EXPECT_EQ(watcher.firstPaneDuring, URect(0, 0, 400, 98)); // the panes wait for the release
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    const uint32_t nine = UColor::getNamedRGB(9);
    auto rgbAt = [&](int x, int y) {
        return watcher.last->color(ox + x, oy + y).packed();
    };
    // The dragged image fills rows 35 to 38 over the full width, sampled at both ends and the
    // middle. The rows just above and below must differ, which fixes its height at 4.
    for (int y = 35; y < 39; ++y)
        for (int x : {0, 200, 399})
            EXPECT_EQ(rgbAt(x, y), nine) << x << "," << y;
    EXPECT_NE(rgbAt(200, 34), nine);
    EXPECT_NE(rgbAt(200, 39), nine);
    // After the release the panes moved once to the clamped position.
    EXPECT_EQ(first->getFrame(), URect(0, 0, 400, 35));
    EXPECT_EQ(separator->getFrame().top, 35);
}

}} // namespace
} // namespace lumetra::testing
