// The layout organizer on the headless window server, its buttons pressed by clicks:
// New adds a row and opens its name editor, Remove takes the selected rows, Activate
// applies the selected layout and closes the panel unless "Keep window open" is on, and
// the keep-open setting is stored and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UWindowManagerPanel.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Drives the layout organizer from the outside and checks the result in three places: the
// manager's layouts and active index, the rows of the panel's list, and the desktop's own answer
// to whether the panel is still there. The fixture gives each test a new manager with layouts
// enabled, finds the panel by its model name and its buttons by tag, and clicks them at their
// centres. After a step that may close the panel, the tests ask the desktop for it again before
// they use it further.
class Organizer : public WindowTest {
protected:
    Organizer()
    {
        // The manager is shared by the whole process, and the tests count on exact layout names
        // and indices, so one left from earlier goes before a new one is made.
        UWindowManager::destroyInstance();
        manager = UWindowManager::getInstance();
        manager->enableLayouts();
    }
    // Runs before the base fixture's destructor, so the manager goes while the fixture's desktop
    // is still there.
    ~Organizer() override { UWindowManager::destroyInstance(); }

    UWindowManagerPanel* openPanel()
    {
        // Opening and finding are separate steps, as the panel is looked up by model name
        // afterwards. The result is null when no such window exists or it has another type, so
        // callers assert on it first.
        manager->openOrganizer();
        return dynamic_cast<UWindowManagerPanel*>(desktop->findWindowForModel("UWindowManagerPanel", nullptr));
    }
    // The control of a tag, found among the panel's children.
    static UView* button(UWindowManagerPanel* panel, int32_t tag)
    {
        std::vector<UView*> children;
        panel->getChildren(children);
        // Children that are no controls, or have no value, cannot match. Check boxes are passed
        // over even with a matching tag, so the keep-open box is not taken for a button.
        for (UView* child : children)
            if (auto* control = dynamic_cast<UControl*>(child))
                if (control->getValue() && control->getValue()->getTag() == tag && !dynamic_cast<UCheckBox*>(child))
                    return child;
        return nullptr;
    }
    void press(UWindowManagerPanel* panel, int32_t tag)
    {
        UView* view = button(panel, tag);
        // A missing button leaves only this helper, before its frame is read; the calling test
        // goes on.
        ASSERT_NE(view, nullptr) << tag;
        const URect& r = view->getFrame();
        // Aims at the middle of the frame: edges at 100 and 180 give 140.
        host.click(at(panel, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
        run();
    }
    // Names in index order, so one comparison checks both which layouts remain and how they are
    // ordered.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < manager->getLayoutCount(); ++i)
            out.push_back(manager->getLayoutName(i));
        return out;
    }

    UWindowManager* manager = nullptr;
};

TEST_F(Organizer, NewRemoveAndActivateByClicks)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "doc");
    for (int i = 0; i < 4; ++i)
        manager->newLayout(false);
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    UMatrixView* list = panel->getList();
    EXPECT_EQ(list->getRowCount(), 4);
    EXPECT_TRUE(list->isRowSelected(3)); // the active layout
    EXPECT_STREQ(panel->getName().text(), "Organize Layouts");
    // A second open brings the same panel forward.
    EXPECT_EQ(openPanel(), panel);

    // New: a fifth row, selected, with its name editor open.
    press(panel, UWindowManagerPanel::kNewTag);
    EXPECT_EQ(names().back(), "Layout 5");
    EXPECT_EQ(list->getRowCount(), 5);
    // Rows count from 0, so the fifth layout is row 4.
    EXPECT_EQ(list->getFirstSelectedRow(), 4);
    auto* editor = dynamic_cast<UTextEdit*>(list->getCellEditor());
    ASSERT_NE(editor, nullptr);
    CmStr text;
    editor->getText(text);
    EXPECT_STREQ(text.text(), "Layout 5");

    // Remove rows 1 and 3: both go, no row stays selected, the menu entries follow.
    list->setCellEditor(nullptr);
    // New left row 4 selected; without this Remove would take "Layout 5" too.
    list->deselectAll();
    list->selectRow(1);
    list->selectRow(3);
    press(panel, UWindowManagerPanel::kRemoveTag);
    // Rows 1 and 3 are "Layout 2" and "Layout 4". Taking out index 1 moves "Layout 5" down to
    // index 3, so a removal that went upwards with the old indices would leave "Layout 4" in its
    // place.
    EXPECT_EQ(names(), (std::vector<std::string>{"Layout 1", "Layout 3", "Layout 5"}));
    EXPECT_EQ(list->getRowCount(), 3);
    // A negative row means that nothing is selected.
    EXPECT_LT(list->getFirstSelectedRow(), 0);

    // Activate with nothing selected: nothing activated, the panel closes.
    manager->setActiveLayout(nullptr);
    press(panel, UWindowManagerPanel::kActivateTag);
    EXPECT_EQ(manager->getActiveLayoutIndex(), -1);
    EXPECT_EQ(desktop->findWindowForModel("UWindowManagerPanel", nullptr), nullptr);
}

TEST_F(Organizer, KeepOpenLeavesThePanelAfterAnActivationAndIsStored)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "doc");
    manager->newLayout(false);
    manager->newLayout(false);
    // Stored before the panel opens, so the 1 read from its value below comes from the settings.
    FDefaultPool::setInt(UWindowManagerPanel::kSettingsSection, UWindowManagerPanel::kKeepOpenKey, 1);
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getKeepOpenValue()->getValue(), 1);
    panel->getList()->deselectAll();
    // The layout made last is the active one, so activating row 0 is a visible change from index 1
    // to 0.
    panel->getList()->selectRow(0);
    press(panel, UWindowManagerPanel::kActivateTag);
    EXPECT_EQ(manager->getActiveLayoutIndex(), 0);
    // Fatal on a mismatch, because the same pointer is used again below.
    ASSERT_EQ(desktop->findWindowForModel("UWindowManagerPanel", nullptr), panel);

    panel->getKeepOpenValue()->setValue(0);
    press(panel, UWindowManagerPanel::kOkTag);
    EXPECT_EQ(desktop->findWindowForModel("UWindowManagerPanel", nullptr), nullptr);
    // Starts at a number the setting does not take here, so the 0 expected below has to come from
    // the lookup, and has to have replaced the 1 stored at the start.
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt(UWindowManagerPanel::kSettingsSection, UWindowManagerPanel::kKeepOpenKey, stored));
    EXPECT_EQ(stored, 0);
}


TEST_F(Organizer, TheGeometryFollowsTheSchemeMetrics)
{
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    UScheme standard;
    // Both operands are lvalues, so this binds to the panel's own scheme or to the local default
    // without a copy; the default has to live as long as the reference.
    UScheme& s = panel->getScheme() ? *panel->getScheme() : standard;
    const int32_t m0 = s.getMetric(SchemeMetric::kMargin), m1 = s.getMetric(SchemeMetric::kButtonHeight),
                  m6 = s.getMetric(SchemeMetric::kScrollBarWidth), m9 = s.getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t listWidth = 25 + 140 + m6 + 4;
    // The list is attached on all sides: a panel widened to its smallest width widens it.
    const URect list(m0, m0, std::max(m0 + listWidth, panel->getWidth() - m0), 300 - 3 * m0 - m9 - m1);
    EXPECT_EQ(panel->getList()->getFrame(), list);
    EXPECT_EQ(panel->getList()->getSizeMode(), 0xF00u);
    EXPECT_EQ(panel->getHeight(), 300);

    std::vector<UView*> children;
    panel->getChildren(children);
    UView* box = nullptr;
    for (UView* child : children)
        if (dynamic_cast<UCheckBox*>(child))
            box = child;
    ASSERT_NE(box, nullptr);
    // The check box fits its width to its text.
    EXPECT_EQ(box->getFrame().left, list.left);
    EXPECT_EQ(box->getFrame().top, list.bottom + m0);
    EXPECT_EQ(box->getFrame().getHeight(), m9);
    EXPECT_EQ(box->getSizeMode(), uint32_t(UView::kAttachBottom));

    // Right to left: OK, Remove, Activate, New, one margin apart, below the check box.
    const int32_t top = list.bottom + m0 + m9 + m0;
    const bool grow = panel->getStyle() & UWindow::kStyleGrowBox;
    // A grow box takes a scroll bar's width at the right end of the button row; the same width is
    // added to the smallest panel width below.
    int32_t right = panel->getWidth() - m0 - (grow ? m6 : 0);
    int32_t widths = 0;
    // The tags must stay in this order, since each button's left edge gives the next one's right
    // edge: with a margin of 8, a left edge at 200 puts the next right edge at 192.
    for (int32_t tag : {UWindowManagerPanel::kOkTag, UWindowManagerPanel::kRemoveTag,
                        UWindowManagerPanel::kActivateTag, UWindowManagerPanel::kNewTag}) {
        UView* b = button(panel, tag);
        ASSERT_NE(b, nullptr) << tag;
        EXPECT_EQ(b->getFrame().right, right) << tag;
        // With the list's bottom put in, top comes to 300 - m0 - m1, so the buttons end one margin
        // above the panel's lower edge.
        EXPECT_EQ(b->getFrame().top, top) << tag;
        EXPECT_EQ(b->getFrame().getHeight(), m1) << tag;
        right = b->getFrame().left - m0;
        widths += m0 + b->getWidth();
    }
    URect limits;
    panel->getSizeLimits(limits);
    // The limits hold the smallest width and height in left and top, the largest in right and
    // bottom. Each button brought its own margin into widths, and the first term adds the one at
    // the far end.
    EXPECT_EQ(limits, URect(m0 + (grow ? m6 : 0) + widths, 4 * m1, 5000, 5000));
    // The panel opens as wide as the more demanding of its two parts, the list with a margin on
    // both sides or the button row.
    EXPECT_EQ(panel->getWidth(), std::max(2 * m0 + listWidth, limits.left));
}


TEST_F(Organizer, ReturnActivatesTheSelectedRowAndEscFollowsKeepOpen)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "doc");
    manager->newLayout(false);
    manager->newLayout(false);
    // One key press: the keep-open value and key going in, then the expected result of handleKey,
    // whether the panel survives, and the active layout index.
    struct Case {
        int32_t keepOpen;
        uint8_t key;
        bool handled;
        bool staysOpen;
        int32_t active;
    };
    // Return and Enter both activate row 0, and keep-open alone decides whether the panel stays.
    // Escape is reported as not handled and activates nothing, yet still closes the panel when
    // keep-open is off.
    for (const Case& c : {Case{0, UKeyCode::kReturn, true, false, 0}, Case{1, UKeyCode::kEnter, true, true, 0},
                          Case{1, UKeyCode::kEscape, false, true, -1}, Case{0, UKeyCode::kEscape, false, false, -1}}) {
        // The last digit is the keep-open value: key code 13 would show as 130 or 131.
        SCOPED_TRACE(int(c.key) * 10 + c.keepOpen);
        // Back to no active layout, or the 0 from an activating case would carry over into the
        // Escape cases, which expect -1.
        manager->setActiveLayout(nullptr);
        UWindowManagerPanel* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        panel->getKeepOpenValue()->setValue(c.keepOpen);
        panel->getList()->deselectAll();
        // A row is selected for Escape as well, so its -1 is due to the key and not to an empty
        // selection.
        panel->getList()->selectRow(0);
        UKeyCode key;
        key.virtualKey = c.key;
        // Opening the panel can move the focus too; only entries made by the key press and the
        // dispatch after it should count.
        journal.clear();
        EXPECT_EQ(panel->getList()->getMatrixDef()->handleKey(key), c.handled);
        FMessenger::getMessenger()->dispatch(); // the posted close
        // Esc with the panel kept open gives the focus to the front document window.
        const bool focused = std::find(journal.begin(), journal.end(), "doc focus") != journal.end();
        if (c.key == UKeyCode::kEscape) {
            EXPECT_EQ(focused, c.keepOpen == 1);
        }
        EXPECT_EQ(manager->getActiveLayoutIndex(), c.active);
        UWindow* still = desktop->findWindowForModel("UWindowManagerPanel", nullptr);
        EXPECT_EQ(still != nullptr, c.staysOpen);
        // A panel that stayed open is closed here, so that it does not carry over into the next
        // case.
        if (still)
            still->requestClose();
    }
}

}} // namespace
} // namespace lumetra::testing
