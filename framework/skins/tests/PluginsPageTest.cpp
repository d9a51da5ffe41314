// The plug-in information page: the table's columns and widths from the components'
// texts, the page frame's minimum width, links shown without their scheme and opened
// whole through the help browser, the availability check box, and rows without a
// component.
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "framework/skins/GPluginsView.h"
#include "framework/trees/GHTMLBrowser.h"
#include "platform/ui/LinkOpener.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Checks the plug-in page through its objects instead of its pixels, with two components
// registered in a category used only here. Alpha has real links and a vendor text too long for its
// column; Beta has texts that are not addresses. The fixture registers them in that order, and the
// tests rely on it: row 0 is Alpha, row 1 is Beta and higher rows are empty. Opened links go to a
// shared record, which is cleared before each test and read back by the link test.
constexpr const char* kCategory = "Plug Info Test";

// A component whose vendor, links and module name are given by the test. The text getters return
// pointers into its own strings, so the results are valid only while the component lives.
class TestComponent : public FComponent {
public:
    TestComponent(const char* name, std::string vendor, std::string url, std::string mail, std::string module)
        : FComponent(kCategory, name, nullptr, 0, nullptr), vendor_(std::move(vendor)), url_(std::move(url)),
          mail_(std::move(mail)), module_(std::move(module))
    {
    }
    const char* getVendor() const override { return vendor_.c_str(); }
    const char* getUrl() const override { return url_.c_str(); }
    const char* getEmail() const override { return mail_.c_str(); }
    void getModuleName(CmStr& out) const override { out = module_.c_str(); }

private:
    std::string vendor_, url_, mail_, module_;
};

// Registers the two components afresh for each test and removes them afterwards, along with the
// help browser that only the link test creates.
class PluginsPage : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        FComponentManager::resetForTesting();
        // 200 letters are meant to hit the column's upper bound: 296 + 4 already makes 300, so an
        // average of 1.48 per letter is enough.
        FComponentManager::addComponent(new TestComponent("Alpha Verb", std::string(200, 'V'),
                                                          "http://www.lumetra.example", "mailto:help@lumetra.example",
                                                          "Alpha.zov"));
        // Neither text has a link scheme, so both must be shown unchanged and must not react to
        // the mouse.
        FComponentManager::addComponent(new TestComponent("Beta", "B", "not an address", "nobody", "B.zov"));
        ui::clearOpenedLinks();
    }
    void TearDown() override
    {
        GHTMLBrowser::deleteHelpBrowser();
        FComponentManager::resetForTesting();
    }
    // Measures as the view does, with a default font when no scheme is current; the row height
    // check below allows for the same case with 18.
    static int32_t width(const char* text)
    {
        UScheme* scheme = UScheme::getCurrentScheme();
        return measureTextWidth(scheme ? scheme->getFont(GPluginsView::kMeasuringFont) : UFont(), text);
    }
};

// Checks the width rule on its own first, then the columns of a real view with and without the
// link columns.
TEST_F(PluginsPage, TextColumnsAreAsWideAsTheirLongestTextWithinTheBounds)
{
    // The rule is text width + 4, capped at 300: 295 gives 299, 296 gives 300, and 297 would give
    // 301 but is cut to 300. An empty column gives 4, because the minimum of 50 belongs to the
    // column and not to this function.
    const struct {
        int32_t widest, width;
    } bounds[] = {{0, 4}, {295, 299}, {296, 300}, {297, 300}, {500, 300}};
    for (const auto& row : bounds)
        EXPECT_EQ(GPluginsView::columnWidth(row.widest), row.width) << row.widest;

    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        auto* view = new GPluginsView(URect(0, 0, 600, 200), kCategory, links);
        EXPECT_EQ(view->getSizeMode(), 0xF00u);
        UMatrixView* matrix = view->getMatrix();
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->getStyle() & GPluginsView::kMatrixStyle, GPluginsView::kMatrixStyle) << "the header adds its own bit";
        EXPECT_EQ(matrix->getRowCount(), 2);
        UScheme* scheme = UScheme::getCurrentScheme();
        EXPECT_EQ(matrix->getRowHeight(), scheme ? scheme->getMetric(7) : 18);
        UColumnList* columns = matrix->getColumnList();
        ASSERT_EQ(columns->countColumns(), links ? 7 : 5);
        const struct {
            int32_t width, minimum;
            const char* title;
        } expected[] = {
            {17, 17, ""},
            {20, 20, ""},
            {GPluginsView::columnWidth(std::max(width("Alpha Verb"), width("Beta"))), 50, "Name"},
            {300, 50, "Vendor"},
            {GPluginsView::columnWidth(std::max(width("Alpha.zov"), width("B.zov"))), 50, "File"},
            {GPluginsView::columnWidth(std::max(width("www.lumetra.example"), width("not an address"))), 50, "Website"},
            {GPluginsView::columnWidth(std::max(width("help@lumetra.example"), width("nobody"))), 50, "Contact"},
        };
        for (int32_t i = 0; i < columns->countColumns(); ++i) {
            UColumn* column = columns->findColumn(i);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->getWidth(), expected[i].width) << i;
            EXPECT_EQ(column->getMinWidth(), expected[i].minimum) << i;
            EXPECT_STREQ(column->getName().text(), expected[i].title) << i;
        }
        view->release();
    }
}

// A frame narrower than 300 is widened at its right edge; the other three edges stay. From left
// 10, a right edge of 110 becomes 310, 310 is exactly wide enough, and 311 is kept.
TEST_F(PluginsPage, ThePageFrameIsAtLeast300Wide)
{
    GPluginsPreference page;
    page.setCategory(kCategory);
    const struct {
        int32_t right, shown;
    } rows[] = {{110, 310}, {309, 310}, {310, 310}, {311, 311}};
    for (const auto& row : rows) {
        auto* view = dynamic_cast<GPluginsView*>(page.createEditor(10, 20, row.right, 220));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(page.getView(), view);
        EXPECT_EQ(view->getFrame(), URect(10, 20, row.shown, 220)) << row.right;
        // Closing makes the page forget the view but leaves the caller's reference in place, hence
        // the separate release afterwards.
        page.closeEditor();
        EXPECT_EQ(page.getView(), nullptr);
        view->release();
    }
}

// Goes through the matrix definition directly, calling the handlers the table would call, so no
// window or mouse event is needed.
TEST_F(PluginsPage, LinksShowWithoutTheirSchemeAndOpenWhole)
{
    // Links are opened through the help browser, so it has to exist before a cell is clicked;
    // TearDown deletes it.
    GHTMLBrowser::createHelpBrowser();
    auto* view = new GPluginsView(URect(0, 0, 600, 200), kCategory, true);
    auto* def = static_cast<PluginsMatrixDef*>(view->getMatrix()->getMatrixDef());
    FComponent* alpha = def->componentAt(0);
    FComponent* beta = def->componentAt(1);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_STREQ(PluginsMatrixDef::shownText(alpha, PluginsMatrixDef::kWebsite).text(), "www.lumetra.example");
    EXPECT_STREQ(PluginsMatrixDef::shownText(alpha, PluginsMatrixDef::kContact).text(), "help@lumetra.example");
    EXPECT_STREQ(PluginsMatrixDef::shownText(alpha, PluginsMatrixDef::kDash).text(), "-");
    EXPECT_STREQ(PluginsMatrixDef::shownText(beta, PluginsMatrixDef::kWebsite).text(), "not an address");

    // Only Alpha's two link cells may react. Beta's texts are not addresses, the name column holds
    // no link, and row 2 lies past the last component.
    const struct {
        int32_t column, row;
        bool link;
    } cells[] = {{PluginsMatrixDef::kWebsite, 0, true},  {PluginsMatrixDef::kContact, 0, true},
                 {PluginsMatrixDef::kWebsite, 1, false}, {PluginsMatrixDef::kContact, 1, false},
                 {PluginsMatrixDef::kName, 0, false},    {PluginsMatrixDef::kWebsite, 2, false}};
    for (const auto& cell : cells) {
        // Hovering and clicking must agree about what a link is, but only the click opens it:
        // after both calls on all six cells the record holds two entries.
        EXPECT_EQ(def->mouseOverCell(cell.column, cell.row), cell.link) << cell.column << "," << cell.row;
        EXPECT_EQ(def->editCell(URect(), cell.column, cell.row, false), cell.link) << cell.column << "," << cell.row;
    }
    const std::vector<std::string>& opened = ui::openedLinks();
    ASSERT_EQ(opened.size(), 2u) << "only the two links opened";
    EXPECT_EQ(opened[0], "http://www.lumetra.example");
    // rfind with position 0 tests for a prefix. The mail gets a subject that starts with the
    // component's name; how the rest of the name is encoded is left open.
    EXPECT_EQ(opened[1].rfind("mailto:help@lumetra.example?subject=Alpha", 0), 0u) << opened[1];

    // The check box toggles availability; a second click restores it.
    const bool first = alpha->isAvailable();
    // The starting state was read first, so the check does not depend on whether a new component
    // begins as available.
    EXPECT_TRUE(def->editCell(URect(), PluginsMatrixDef::kEnabled, 0, false));
    EXPECT_EQ(alpha->isAvailable(), !first);
    EXPECT_TRUE(def->editCell(URect(), PluginsMatrixDef::kEnabled, 0, false));
    EXPECT_EQ(alpha->isAvailable(), first);
    EXPECT_FALSE(def->editCell(URect(), PluginsMatrixDef::kEnabled, 5, false)) << "no component in that row";
    view->release();
}

}} // namespace
} // namespace lumetra::testing
