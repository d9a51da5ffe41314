// The plug-in information page with one row of links as a window shows it on the headless
// server, against a table the test paints from the page's geometry: the columns 17 and 20
// wide, then each text column its widest text + 4 (at least 50), rows of the row-height
// metric; in the row the raised check box with its three strokes from (2, 5) over (4, 7) to
// (9, 2) one pixel apart, "-", the texts in font 1 and the links without their scheme,
// underlined in colour 31.
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/skins/GPluginsView.h"
#include "framework/skins/tests/PluginsPageScene.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UCursor.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Paints the one row as the page's rules describe it.
class Painter : public UMatrixDef {
public:
    // The row index is ignored because the table has at most one row. Column 0 is drawn and left
    // early; the other columns share the text path below.
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t) override
    {
        UScheme* scheme = UScheme::getCurrentScheme();
        if (column == 0) {
            // The frame comes first and the erase below is inset by one on each side, so the
            // frame's outer edge survives.
            draw3DFrame(scheme, port, cell, true);
            const UPoint o(cell.left + 1, cell.top + 1);
            port->eraseRect(URect(o.x, o.y, cell.right - 1, cell.bottom - 1));
            port->setPen(UPen(UColor::kBlack));
            // Each pass shifts the whole stroke down by one: the first runs (2, 5), (4, 7), (9, 2)
            // and the last (2, 7), (4, 9), (9, 4). lineTo continues from the pen position, so each
            // pass needs its own moveTo.
            for (int32_t dy = 0; dy < 3; ++dy) {
                port->moveTo(UPoint(o.x + 2, o.y + 5 + dy));
                port->lineTo(UPoint(o.x + 4, o.y + 7 + dy));
                port->lineTo(UPoint(o.x + 9, o.y + 2 + dy));
            }
            return true;
        }
        // Indexed by column, so the order must match the column list built in the test. The first
        // entry only fills the place of the check box column. The links are written out without
        // their scheme, which keeps the page's own stripping code out of the expected picture.
        const char* texts[] = {"", "-", kInfoName, kInfoVendor, kInfoFile, "www.verb.example", "hi@verb.example"};
        // A local copy: the underline and colour set below do not reach the scheme's font.
        UFont font = scheme->getFont(1);
        font.setColor(port->getFont().getColor());
        // Columns 5 and 6 are the links; their colour replaces the port's colour taken over just
        // above.
        if (column >= 5) {
            font.addStyle(UFont::kUnderline);
            font.setColor(scheme->getColor(31));
        }
        port->setFont(font);
        port->drawTextInRect(texts[column], cell, 1, 0);
        return true;
    }
};

// Sets up the shared state the page depends on before each test and undoes it afterwards; the
// current scheme is the exception and stays installed for later tests.
class PluginsPageSeen : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    PluginsPageSeen()
    {
        raster::setTestFontMode(true);
        UTranslator::instance().resetForTesting("us");
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        // Runs even when a scheme was already current, so metrics changed elsewhere do not carry
        // over into the row height.
        UScheme::resetMetricsForTests();
        addInfoComponent();
    }
    ~PluginsPageSeen() override
    {
        FComponentManager::resetForTesting();
        UCursor::releaseAll();
        UTranslator::instance().resetForTesting();
        raster::setTestFontMode(false);
    }
    // The window's content, read from the whole screen.
    raster::PixelMap shot(UWindow* window)
    {
        // Drawing still queued in the server has to be in the composite before it is copied.
        host.server().flush();
        return lumetra::testing::contentOf(copyOf(host.server().composite()), window);
    }
};

// Captures the real page first, then builds a table with the same columns, lets Painter fill it
// and captures that in a second window.
TEST_F(PluginsPageSeen, TheRowShowsItsCheckBoxTextsAndLinks)
{
    GPluginsPreference page;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kInfoWidth, 60 + kInfoHeight), "plug-ins");
    buildInfoPage(window, page);
    window->invalidateAll();
    run();
    const raster::PixelMap shown = shot(window);
    // shot reads from the whole screen, so a window is hidden once captured to keep it out of
    // later pictures.
    window->hide();

    UScheme* scheme = UScheme::getCurrentScheme();
    const UFont measuring = scheme->getFont(GPluginsView::kMeasuringFont);
    auto textWidth = [&](const char* text) {
        // Only the upper bound is applied here; the minimum of 50 is handed to addColumn
        // separately. With a maximum of 300, a text 297 wide gives 300, not 301.
        return std::min(measureTextWidth(measuring, text) + 4, GPluginsView::kMaxColumnWidth);
    };
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kTranslateTitles);
    columns->addColumn(17, "", 17, 0);
    columns->addColumn(20, "", 20, 0);
    // Columns 2 to 6, in the order of Painter's texts. Titles are given in English and translated
    // by the list through kTranslateTitles.
    const struct {
        const char* title;
        const char* text;
    } texts[] = {{"Name", kInfoName},
                 {"Vendor", kInfoVendor},
                 {"File", kInfoFile},
                 {"Website", "www.verb.example"},
                 {"Contact", "hi@verb.example"}};
    for (const auto& column : texts)
        columns->addColumn(textWidth(column.text), column.title, 50, 0);
    auto paint = [&](int32_t rows) {
        // Both tables share one column list, so each gets a reference of its own; the test's
        // creation reference is released after the last paint.
        columns->retain();
        auto* table = new UMatrixView(URect(0, 0, kInfoWidth, kInfoHeight), 0xC1B, new Painter, columns, 16);
        table->setRowCount(rows);
        table->setRowHeight(scheme->getMetric(7));
        UDocWindow* painted = open<UDocWindow>(URect(40, 200, 40 + kInfoWidth, 200 + kInfoHeight), "painted");
        painted->addChild(table);
        painted->invalidateAll();
        run();
        raster::PixelMap map = shot(painted);
        painted->hide();
        return map;
    };
    const raster::PixelMap expected = paint(1);
    // If the page and Painter both drew nothing, the final comparison would still pass. Requiring
    // a clear difference from the table with no rows rules that out.
    EXPECT_GT(compareImages(shown, paint(0), 0).count, 100) << "the row shows";
    columns->release();

    expectGolden(shown, expected, "plugins-page-seen", 0);
    page.closeEditor();
}

}} // namespace
} // namespace lumetra::testing
