// The multi-pane with its tabs at the top and at the bottom and the expansion boxes as a
// window of the headless window server shows them, compared with a picture the test
// paints: each frame, tab and box drawn by the scheme's elements and the pen at the rects
// the layout rules give, and each pane's label drawn alone at its computed place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/tests/LayoutViewScene.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Draws what the function paints, in its own coordinates.
class Painting : public UView {
public:
    Painting(const URect& frame, std::function<void(UDrawPort&)> paint) : UView(frame, "painting"), paint_(std::move(paint))
    {
    }
    void draw(const URect&) override
    {
        UDrawPort port(this);
        paint_(port);
    }

private:
    std::function<void(UDrawPort&)> paint_;
};

class LayoutViewsSeen : public WindowTest {
protected:
    raster::PixelMap content()
    {
        window->invalidateAll();
        run();
        host.server().flush();
        ui::Window* shown = window->server();
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), area = shown->contentRect();
        raster::PixelMap out(area.width(), area.height(), 32);
        const raster::Rect from = raster::rect(area.left - structure.left, area.top - structure.top,
                                               area.right - structure.left, area.bottom - structure.top);
        raster::copyBits(capture, out, from, out.bounds(), raster::CopyMode::SrcCopy);
        return out;
    }
    void clear()
    {
        std::vector<UView*> children;
        window->getChildren(children);
        for (UView* child : children) {
            window->removeChild(child);
            child->release();
        }
    }
    // The tabs, frame and shown pane's label of a multi-pane by the layout rules.
    void paintPanes(const URect& frame, bool bottom, const char* const* names, int count, int shown)
    {
        UScheme& scheme = currentControlScheme();
        const int32_t m12 = 23, m14 = 3, W = frame.getWidth(), H = frame.getHeight();
        UFont font = scheme.getFont(10);
        font.setColor(scheme.getColor(16));
        int32_t widest = 0;
        {
            UDrawPort measure(window);
            measure.setFont(font);
            for (int i = 0; i < count; ++i)
                widest = std::max(widest, measure.getTextWidth(names[i]));
        }
        const int32_t tab = widest + 18;
        window->addChild(new Painting(frame, [=, &scheme](UDrawPort& port) {
            const URect pane = bottom ? URect(8, 0, W - 8, H - m12 - 8) : URect(8, m12, W - 8, H - 8);
            scheme.drawElement(&port, pane, 10, nullptr);
            for (int i = 0; i < count; ++i) {
                const URect r = bottom ? URect(8 + i * tab, H - m12 - m14, 8 + (i + 1) * tab, H)
                                       : URect(8 + i * tab, 0, 8 + (i + 1) * tab, m12 + m14);
                scheme.drawElement(&port, r, bottom ? (i == shown ? 13 : 14) : (i == shown ? 11 : 12), nullptr);
                port.setFont(font);
                port.drawTextInRect(names[i], r, 0, 0);
            }
        }));
        // The client area starts at (11, 30) with the tabs at the top, (11, 7) below.
        const UPoint client(frame.left + 11, frame.top + (bottom ? 7 : 30));
        URect label = kPaneLabel;
        label.offset(client.x, client.y);
        window->addChild(new ULabel(label, names[shown], 1, 0));
    }
    void paintBox(const URect& frame, bool minus, bool opaque)
    {
        window->addChild(new Painting(frame, [=](UDrawPort& port) {
            const URect box(2, 2, 11, 11); // 9 x 9 in the middle of 13
            if (opaque) {
                port.setBrush(UBrush(UColor(kBoxBack)));
                port.fillRect(box);
                port.setPen(UPen(UColor(kBoxPen)));
                port.frameRect(box);
            } else {
                draw3DFrame(&currentControlScheme(), &port, box, true);
            }
            port.setPen(UPen(UColor(kBoxPen)));
            port.moveTo(UPoint(box.left + 2, box.top + 4));
            port.lineTo(UPoint(box.right - 3, box.top + 4));
            if (!minus) {
                port.moveTo(UPoint(box.left + 4, box.top + 2));
                port.lineTo(UPoint(box.left + 4, box.bottom - 3));
            }
        }));
    }

    UDocWindow* window = nullptr;
};

TEST_F(LayoutViewsSeen, TabsAtTheTopAndTheBottomAndExpansionBoxesShowWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    window = open<UDocWindow>(URect(40, 60, 40 + kLayoutSceneWidth, 60 + kLayoutSceneHeight), "layouts");
    buildLayoutViewScene(window);
    const raster::PixelMap shown = content();

    clear();
    paintPanes(kTopPanesFrame, false, kTopPaneNames, 3, kTopShownPane);
    paintPanes(kBottomPanesFrame, true, kBottomPaneNames, 2, 0);
    paintBox(kBoxFrames[0], false, true);
    paintBox(kBoxFrames[1], true, true);
    paintBox(kBoxFrames[2], true, false);
    const raster::PixelMap expected = content();
    expectGolden(shown, expected, "layout-views-seen", 0);
    // The scene is not blank: the tabs and boxes left their marks.
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.color(x, y).packed() != shown.color(1, 1).packed();
    EXPECT_GT(differing, 1000);
}

}} // namespace
} // namespace lumetra::testing
