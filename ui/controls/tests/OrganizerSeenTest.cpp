// The layout organizer as the headless window server shows it, compared with a picture the
// test paints: the panel's own background and every child drawn alone (in a scratch panel
// of the same style) at the rect the organizer's rules give: the list of the two layouts
// with the active one selected, laid out for a panel two margins wider than it and grown
// with the panel to the button row's width; the "Keep window open" box below it; and the
// buttons fitted to their captions from the right edge (clear of the grow box) leftwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UWindowManagerPanel.h"
#include "ui/controls/tests/OrganizerScene.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t m = 8, kButtonHeight = 24, kButtonWidth = 80, kCheckBox = 18, kScrollBar = 16, kHeader = 16;

class OrganizerSeen : public WindowTest {
protected:
    OrganizerSeen()
    {
        raster::setTestFontMode(true);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        addOrganizerLayouts();
        screen = [this] {
            host.server().flush();
            const raster::PixelMap& all = host.server().composite();
            raster::PixelMap copy(all.width(), all.height(), 32);
            raster::copyBits(all, copy, all.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
            return copy;
        };
    }
    ~OrganizerSeen() override
    {
        UWindowManager::destroyInstance();
        UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }

    // A panel of the organizer's style, built `builtWidth` wide (0: as wide as it is shown)
    // holding the view alone (none: the empty panel), then sized and shown as the
    // organizer is.
    raster::PixelMap shotOf(int32_t width, int32_t height, UView* view, int32_t builtWidth = 0)
    {
        // Where the organizer opens: clear of the menu bar.
        auto* panel = new lumetra::UPanel(URect(100, 100, 100 + (builtWidth ? builtWidth : width), 100 + height),
                                          UWindowManagerPanel::kStyle, "scratch");
        if (view)
            panel->addChild(view);
        panel->setSize(UPoint(width, height));
        panel->show();
        run();
        panel->invalidateAll();
        run();
        raster::PixelMap shot = contentOf(screen(), panel);
        panel->close();
        run();
        return shot;
    }
    // What the view draws over the empty panel goes into `expected`.
    void paintAlone(const raster::PixelMap& blank, UView* view, raster::PixelMap& expected, int32_t builtWidth = 0)
    {
        const raster::PixelMap drawn = shotOf(blank.width(), blank.height(), view, builtWidth);
        for (int y = 0; y < drawn.height() && y < expected.height(); ++y)
            for (int x = 0; x < drawn.width() && x < expected.width(); ++x)
                if (drawn.color(x, y).packed() != blank.color(x, y).packed())
                    expected.setColor(x, y, drawn.color(x, y));
    }

    std::function<raster::PixelMap()> screen;
};

TEST_F(OrganizerSeen, TheOrganizerListsTheLayoutsWithTheActiveOneSelected)
{
    run();
    const raster::PixelMap shown = runOrganizerScene(host.server(), screen);
    UScheme* scheme = UScheme::getDefaultScheme();

    const char* titles[4] = {"OK", "Remove", "Activate", "New"};
    int32_t widths[4], row = m;
    for (int i = 0; i < 4; ++i) {
        auto* probe = static_cast<UTextButton*>(
            scheme->createControl(0, URect(0, 0, kButtonWidth, kButtonHeight), 0, nullptr, titles[i]));
        probe->sizeToChildren(0, 0);
        widths[i] = probe->getWidth();
        probe->release();
        row += m + widths[i];
    }
    // The organizer's style is resizable, so it has a grow box: the row keeps clear of it.
    const int32_t grow = kScrollBar;
    const int32_t listWidth = 25 + 140 + kScrollBar + 4;
    const int32_t W = std::max(2 * m + listWidth, row + grow), H = 300;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    const raster::PixelMap blank = shotOf(W, H, nullptr);
    raster::PixelMap expected = shotOf(W, H, nullptr);
    const URect listRect(m, m, m + listWidth, H - 3 * m - kCheckBox - kButtonHeight);
    {
        auto* columns = new UColumnList();
        columns->addColumn(25, "#", 15, 0);
        columns->addColumn(140, "Layout Name", 50, 0);
        auto* list = new UMatrixView(listRect, UWindowManagerPanel::kListStyle, new ULayoutListDef(), columns, kHeader);
        list->setRowCount(2);
        list->selectRow(1);
        list->setSizeMode(0xF00);
        paintAlone(blank, list, expected, 2 * m + listWidth);
    }
    const URect boxRect(m, listRect.bottom + m, m + listWidth, listRect.bottom + m + kCheckBox);
    {
        auto* keepOpen = new UIntValue(0, 1);
        paintAlone(blank, new UCheckBox(boxRect, keepOpen, "Keep window open"), expected);
        keepOpen->release();
    }
    const int32_t top = boxRect.bottom + m;
    int32_t right = W - m - grow;
    for (int i = 0; i < 4; ++i) {
        UView* button =
            scheme->createControl(0, URect(right - widths[i], top, right, top + kButtonHeight), 0, nullptr, titles[i]);
        paintAlone(blank, button, expected);
        right -= widths[i] + m;
    }
    EXPECT_GT(compareImages(shown, blank, 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "organizer-seen");
}

}} // namespace
} // namespace lumetra::testing
