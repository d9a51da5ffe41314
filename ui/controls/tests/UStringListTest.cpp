// String lists and list boxes in a window of the headless window server: whole rows,
// removing the selected row, sorted translated insertion, editing a row in place on a
// double click, the list box following its value both ways, and a wide range capped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/UTranslator.h"
#include "persistence/host/UHostListWindow.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Hears the selection's changes through the owner path.
class SelectionOwner : public CmObject {
public:
    // Notes the value as it stands during the call, not the message, so the order of entries shows
    // passing states as well as the final one. Senders that are not a UValue are ignored.
    void update(CmObject* sender, int32_t) override
    {
        if (auto* value = dynamic_cast<UValue*>(sender))
            heard.push_back(value->getValue());
    }
    std::vector<int32_t> heard;
};

// Copies the stored texts, which for a translating list are the originals and not what is shown.
// Being copies, they stay good when the list changes afterwards.
std::vector<std::string> rows(const UStringList& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getCount(); ++i)
        out.emplace_back(list.getItem(i).text());
    return out;
}

// Gives the tests a fresh scheme, an empty translator and an open window. Schemes and translator
// are shared by the whole process, so they are put back at both ends; otherwise entries from one
// test would change the sorting in another.
class StringLists : public WindowTest {
protected:
    StringLists()
    {
        auto* scheme = new UScheme;
        // One scheme fills all three slots. The release that follows gives up the reference from
        // new, and the window is opened last so that it finds the schemes in place.
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        UTranslator::instance().resetForTesting();
        window = open<UDocWindow>(URect(40, 60, 440, 360), "lists");
    }
    // This body runs before the base class destructor, so the shared state is reset while the
    // window test's own parts still exist.
    ~StringLists() override
    {
        UTranslator::instance().resetForTesting();
        UScheme::resetSchemes();
    }
    template <class T>
    T* place(T* view)
    {
        window->addChild(view);
        // Lets the events caused by adding the view run out, so the caller gets a view that has
        // settled.
        run();
        return view;
    }
    // Aims at the middle of a row: rows are 14 high, so row 1 is hit at y = 21. Starting from the
    // matrix client's own coordinates keeps the list's position, and a title above the rows, out
    // of the sum.
    raster::Point at(const UMatrixView* view, int32_t row)
    {
        UPoint p(20, row * 14 + 7);
        view->getMatrixClient()->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    static constexpr int32_t kSelect = UMatrixView::kRowSelection | UMatrixView::kSingleSelection;
    UDocWindow* window = nullptr;
};

TEST_F(StringLists, AListHoldsWholeRowsAndRemovingTheSelectedRowClearsTheSelection)
{
    auto* list = place(new UStringList(URect(10, 10, 110, 110), kSelect, nullptr));
    EXPECT_EQ(list->getHeight(), 98) << "seven rows of 14";
    EXPECT_EQ(list->getSelection(), -1);
    SelectionOwner owner;
    // The owner is a local while the list stays in the window, so the pointer has to be cleared
    // before the test returns.
    list->setSelectionOwner(&owner, 0);
    for (const char* text : {"one", "two", "three", "four"})
        list->addItem(text);
    EXPECT_EQ(list->getRowCount(), 4);
    EXPECT_EQ(list->getSelectionValue()->getMax(), 3);
    list->selectRow(2);
    EXPECT_EQ(list->getSelection(), 2);
    EXPECT_EQ(owner.heard, std::vector<int32_t>{2});
    list->removeItem(0);
    // Only the number stays: index 2 meant "three" and now means "four", and the owner hears
    // nothing of it.
    EXPECT_EQ(list->getSelection(), 2) << "another row leaves the integer";
    EXPECT_EQ(list->getSelectionValue()->getMax(), 2);
    list->removeItem(2); // the selected row, also the last: the shrinking maximum must not
                         // move the selection onto row 1 first
    EXPECT_EQ(list->getSelection(), -1);
    // Taking out the last row lowers the maximum from 2 to 1. Were the selection cut to that
    // first, a 1 would be heard between these two entries.
    EXPECT_EQ(owner.heard, (std::vector<int32_t>{2, -1}));
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"two", "three"}));
    // A row beyond the end reads as an empty text, not as a null pointer.
    EXPECT_STREQ(list->getItem(9).text(), "");
    list->insertItemAt(1, "between");
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"two", "between", "three"}));
    list->removeAll();
    EXPECT_EQ(list->getRowCount(), 0);
    // An empty list has no valid row, so its maximum is -1, the same number that stands for no
    // selection.
    EXPECT_EQ(list->getSelectionValue()->getMax(), -1);
    list->setSelectionOwner(nullptr, 0);
}

TEST_F(StringLists, TranslatedListsSortByTheTranslationsAndStoreTheOriginals)
{
    UTranslator& translator = UTranslator::instance();
    translator.addEntry("zebra", "Alpha");
    translator.addEntry("apple", "Zulu");
    translator.addEntry("mango", "Mid");
    auto* list = place(new UStringList(URect(10, 10, 110, 110), kSelect | UStringList::kTranslate | UMatrixView::kTypeAhead,
                                       nullptr));
    for (const char* text : {"apple", "zebra", "mango"})
        list->insertItem(text);
    // insertItem sorts by what is shown: "zebra" as Alpha, "mango" as Mid, "apple" as Zulu. The
    // stored texts keep their own spelling.
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"zebra", "mango", "apple"}));
    EXPECT_STREQ(list->getMatrixDef()->getRowText(0), "zebra") << "type-ahead sees the stored text";
    host.hold(100).type("m");
    run();
    EXPECT_EQ(list->getSelection(), 1);

    // Without translation the texts sort as they are, a text equal to the first going first.
    auto* plain = place(new UStringList(URect(120, 10, 220, 110), kSelect, nullptr));
    for (const char* text : {"b", "a", "c", "b", "a"})
        plain->insertItem(text);
    // Equal texts are kept side by side and not merged.
    EXPECT_EQ(rows(*plain), (std::vector<std::string>{"a", "a", "b", "b", "c"}));

    // The list with translation maps a chosen row back to its source, also after a row
    // has been removed.
    auto* mapped = place(new UStringListWithTranslation(URect(230, 10, 330, 110), kSelect, nullptr));
    // The flag asks for translation, and the last argument is the source to give back; with null
    // the text itself is the source. The shown rows become Alpha, Gamma, Zulu, so row 2 comes from
    // the first call and the row order differs from the order of adding.
    mapped->addItem("apple", true, nullptr);
    mapped->addItem("Gamma", false, "cmd.gamma");
    mapped->addItem("zebra", true, nullptr);
    EXPECT_STREQ(mapped->getItemAt(0, true), "Alpha");
    EXPECT_STREQ(mapped->getItemAt(0, false), "zebra");
    EXPECT_STREQ(mapped->getItemAt(1, true), "Gamma");
    EXPECT_STREQ(mapped->getItemAt(1, false), "cmd.gamma");
    EXPECT_STREQ(mapped->getItemAt(2, false), "apple");
    mapped->removeItem(2); // "Zulu" from "apple", the first source
    // The removed row was last on screen but first to be added. If the sources were dropped by row
    // number, or not shifted afterwards, these two lookups would return the wrong entries.
    EXPECT_STREQ(mapped->getItemAt(0, false), "zebra");
    EXPECT_STREQ(mapped->getItemAt(1, false), "cmd.gamma");
    // Beyond the end this lookup returns null, unlike getItem on the plain list, which returns an
    // empty text.
    EXPECT_EQ(mapped->getItemAt(2, false), nullptr);
    mapped->addItem("mango", true, nullptr);
    EXPECT_STREQ(mapped->getItemAt(1, false), "cmd.gamma");
    // It is shown as Mid, which sorts after Gamma, and with Zulu gone that makes it the last row.
    EXPECT_STREQ(mapped->getItemAt(2, false), "mango");
    mapped->removeAll();
    EXPECT_EQ(mapped->getItemAt(0, false), nullptr);
}

TEST_F(StringLists, ADoubleClickEditsARowAndReturnWritesItBack)
{
    auto* list = place(new UStringList(URect(10, 10, 150, 150), kSelect | UStringList::kEditOnDoubleClick, nullptr));
    for (const char* text : {"one", "two", "three"})
        list->addItem(text);
    SelectionOwner owner;
    list->setSelectionOwner(&owner, 0);
    run();
    host.hold(400).click(at(list, 1));
    run();
    EXPECT_EQ(list->getSelection(), 1);
    EXPECT_EQ(list->getCellEditor(), nullptr) << "a single click does not edit";
    // The pause of 400 ms sets this gesture apart from the single click before it on the same row.
    host.hold(400).doubleClick(at(list, 1));
    run();
    auto* editor = dynamic_cast<UTextEdit*>(list->getCellEditor());
    ASSERT_NE(editor, nullptr);
    // Drops what the clicks caused, so the check below sees only what the write-back reports.
    owner.heard.clear();
    host.type("New");
    host.key(ui::kKeyReturn);
    run();
    // "New" replaces "two" altogether and is not added to it, so the first key typed overwrites
    // the old text in the editor.
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"one", "New", "three"}));
    // The selected row number has not changed, yet the owner is told once more, which is how it
    // learns of the new text.
    EXPECT_EQ(owner.heard, std::vector<int32_t>{1});
    EXPECT_EQ(list->getCellEditor(), nullptr) << "closed from the idle loop";
    list->setSelectionOwner(nullptr, 0);
}

TEST_F(StringLists, ColumnsWidenOnlyWithAHorizontalBar)
{
    const std::string wide(40, 'w');
    auto* narrow = place(new UStringList(URect(10, 10, 110, 110), kSelect, "Title"));
    narrow->addItem(wide.c_str());
    // Without a bar there would be no way to reach a wider column, so it stays at the list's 100
    // pixels however long the text is.
    EXPECT_EQ(narrow->getColumnList()->getTotalWidth(), 100);
    auto* scrolled = place(new UStringList(URect(120, 10, 220, 110), kSelect | lumetra::UScrollView::kHorizontalBar, "Title"));
    scrolled->addItem("short");
    // A bar alone does not widen the column. It keeps the list's width until a text needs more.
    EXPECT_EQ(scrolled->getColumnList()->getTotalWidth(), 100);
    scrolled->addItem(wide.c_str());
    EXPECT_GT(scrolled->getColumnList()->getTotalWidth(), 100);
    EXPECT_STREQ(scrolled->getColumnList()->getColumnAt(0)->getTitle().text(), "Title");
}

TEST_F(StringLists, AListBoxFollowsItsValueAndTheValueFollowsClicks)
{
    const char* texts[] = {"red", "green", "blue", "white", nullptr};
    auto* value = new UStringListValue(texts);
    value->setValue(2);
    auto* box = place(new UListBox(URect(10, 10, 150, 110), kSelect, "Colours", value));
    UStringList* list = box->getList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"red", "green", "blue", "white"}));
    EXPECT_EQ(list->getSelection(), 2);
    SelectionOwner echo;
    list->setSelectionOwner(&echo, 0);
    host.hold(400).click(at(list, 0));
    run();
    EXPECT_EQ(value->getValue(), 0);
    // The single selection clears, then takes row 0; a rebuild would empty the rows and
    // clear it again.
    EXPECT_EQ(echo.heard, (std::vector<int32_t>{-1, 0})) << "no rebuild";
    // A shrinking list rebuilds: exactly two rows remain.
    value->removeString(3);
    value->removeString(2);
    // The box hears of changed strings through deferred messages, so they are flushed, and what
    // they set off is run, before the rows are read.
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"red", "green"}));
    // The rebuild empties the rows for a moment, but the selection is taken from the value again
    // and ends on row 0.
    EXPECT_EQ(list->getSelection(), 0);
    // A growing list keeps the rows it has and appends.
    value->appendString("black");
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"red", "green", "black"}));
    list->setSelectionOwner(nullptr, 0);
    value->release();
}

TEST_F(StringLists, AListBoxOverAWideRangeListsAtMostTheChoiceLimit)
{
    struct Case {
        int32_t min, max, rows;
    };
    // The limits are straddled by one: 0 to limit - 2 holds one choice fewer than the limit, 0 to
    // limit - 1 just as many, 0 to limit one too many. The last range has 4294967296 values, a
    // count that would overflow 32 bits if taken before the cap.
    const Case cases[] = {
        {0, kMaxValueChoices - 2, kMaxValueChoices - 1},
        {0, kMaxValueChoices - 1, kMaxValueChoices},
        {0, kMaxValueChoices, kMaxValueChoices},
        {INT32_MIN, INT32_MAX, kMaxValueChoices},
    };
    for (const Case& c : cases) {
        auto* value = new UIntValue(c.min, c.max);
        auto* box = new UListBox(URect(10, 10, 150, 110), kSelect, nullptr, value);
        EXPECT_EQ(box->getList()->getCount(), c.rows) << c.min << ".." << c.max;
        // This box never enters a window, so the test releases it itself, ahead of the value it
        // shows.
        box->release();
        value->release();
    }
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(StringLists, AComponentsListWindowIsADialogWithAStringListInsetByEight)
{
    UHostListWindow::resetForTesting();
    {
        UHostListWindow host;
        ASSERT_EQ(host.open("Log"), kCmResultOk);
        // Added before any window exists, so the host has to keep the text and fill the list with
        // it on the first show.
        host.addLine("first");
        EXPECT_EQ(host.getWindow()->screen, 0u) << "no window before it is shown";
        host.show(1);
        // The host's structure carries the window's address as an integer, hence the cast. This
        // local hides the fixture's window of the same name for the rest of the block.
        auto* window = reinterpret_cast<UWindow*>(host.getWindow()->screen);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isShown());
        EXPECT_EQ(window->getWidth(), 500);
        EXPECT_EQ(window->getHeight(), 500);
        // Masked, so the test asks that all these bits are set and leaves the others free.
        EXPECT_EQ(window->getStyle() & 0xD2u, 0xD2u);
        EXPECT_STREQ(window->getName().text(), "Log");
        auto* list = dynamic_cast<UStringList*>(window->getFirstChild());
        ASSERT_NE(list, nullptr);
        // Inset by 8 and cut to whole rows of 14: 484 high becomes 476.
        EXPECT_EQ(list->getFrame(), URect(8, 8, 492, 8 + 476));
        auto* bar = dynamic_cast<UScrollBar*>(list->getVScrollBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_NE(bar->getControl(), nullptr) << "attached when the window was shown";
        EXPECT_EQ(rows(*list), std::vector<std::string>{"first"});
        host.addLine("second");
        EXPECT_EQ(rows(*list), (std::vector<std::string>{"first", "second"}));
        host.clear();
        host.addLine("again");
        EXPECT_EQ(rows(*list), std::vector<std::string>{"again"});
        host.show(0);
        // The window is still there to be asked, so show(0) only hides it and does not destroy it.
        EXPECT_FALSE(window->isShown());
    }
    // Checked outside the block because it is the host's destructor, run at the closing brace,
    // that has to take the window away.
    EXPECT_TRUE(UHostListWindow::windowsLeftOnScreen().empty()) << "a hidden window closes with its object";
}

}} // namespace
} // namespace lumetra::testing
