// Type-ahead on a list of entries: where a search starts, its one wrap to the top, the
// prefix that grows and the second after which the idle pass forgets it, on the virtual
// clock of the headless host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UKeySelector.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A list held in memory that stands in for a real list view: the selector reads its entries and
// moves its selection through this interface, and the tests read the result from the public
// fields.
class List : public UKeySelection {
public:
    explicit List(std::vector<std::string> entries) : entries_(std::move(entries)) {}
    int32_t getSelectedIndex() override { return selected; }
    void selectIndex(int32_t index) override
    {
        selected = index;
        ++selections;
    }
    // Answers null outside the list. The range is checked before the cast to size_t, which would
    // turn -1 into a huge index. The pointer stays valid because the entries do not change after
    // construction.
    const char* getItemText(int32_t index) override
    {
        return index >= 0 && index < int32_t(entries_.size()) ? entries_[size_t(index)].c_str() : nullptr;
    }
    int32_t getItemCount() override { return int32_t(entries_.size()); }

    // -1 means that nothing is selected.
    int32_t selected = -1;
    int selections = 0;

private:
    std::vector<std::string> entries_;
};

UKeyCode letter(char c) { return UKeyCode(int8_t(c), 0, 0); }

class KeySelector : public WindowTest {
protected:
    // Sets the clock to an absolute tick count; it does not add to the present one.
    void setTicks(uint32_t ticks) { host.backend().virtualClock().set(ticks); }
    // Moving the clock does not end a search by itself; the selector notices the time only in this
    // pass.
    void idle() { controller->idle(); }
};

TEST_F(KeySelector, BassBrassDrums)
{
    List list({"Bass", "Brass", "Drums"});
    // The selector is given up with release(), not delete. It works on the list through a pointer,
    // so the list is declared first and outlives it.
    auto* selector = new UKeySelector(&list);
    setTicks(600);
    EXPECT_TRUE(selector->handleKey(letter('b')));
    EXPECT_EQ(list.selected, 0);
    // The capital R continues the search as "br": case is ignored and the prefix is kept in lower
    // case. "Bass" no longer fits, so the selection moves on to "Brass".
    EXPECT_TRUE(selector->handleKey(letter('R')));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(selector->getPrefix(), "br");
    // A pause of over a second: the idle pass ends the search, and "d" starts a new one.
    setTicks(600 + 62);
    // 62 ticks after the last key are 1033 ms, just over the limit.
    idle();
    EXPECT_EQ(selector->getPrefix(), "");
    EXPECT_TRUE(selector->handleKey(letter('d')));
    EXPECT_EQ(list.selected, 2);
    selector->release();
}

TEST_F(KeySelector, WhereTheSearchStartsAndItsOneWrap)
{
    // A \x01 in the typed text stands for the Down key, and lastHandled is the answer to the last
    // key only.
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int32_t selected;
        std::string typed;
        bool lastHandled;
        int32_t selectedAfter;
        std::string prefix;
    };
    // In the second row "b" starts below index 1 and selects "Bells" at 2. Then "br" starts on
    // that entry itself, fails there, wraps, passes "Bass" at 0 and ends on "Brass" at 1. In the
    // fifth row the walk tries 2, wraps to 0 and stops before the selected 1, so "b" finds
    // nothing.
    const std::vector<Case> cases = {
        {"a new search starts below the selection", {"Bass", "Brass", "Bells"}, 0, "b", true, 1, "b"},
        {"the prefix grows on the selected entry", {"Bass", "Brass", "Bells"}, 1, "br", true, 1, "br"},
        {"past the last entry it wraps to the top", {"Bass", "Drums", "Bells"}, 2, "b", true, 0, "b"},
        {"after the wrap the walk goes on down", {"Bass", "Cello", "Drums"}, 2, "c", true, 1, "c"},
        {"the selected entry itself is not found again", {"Cello", "Bass", "Drums"}, 1, "b", false, 1, ""},
        {"nothing selected: from the top, no wrap", {"Bass", "Drums"}, -1, "x", false, -1, ""},
        {"a failing letter keeps the running prefix", {"Bass", "Brass", "Drums"}, -1, "bx", false, 0, "b"},
        {"a named key ends the search", {"Bass", "Brass"}, -1, "b\x01", false, 0, ""},
        {"an empty list ends nothing it has not started", {}, -1, "a", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list(c.entries);
        // Set directly, so that the selector meets a selection it did not make.
        list.selected = c.selected;
        auto* selector = new UKeySelector(&list);
        bool handled = false;
        for (char ch : c.typed)
            handled = ch == '\x01' ? selector->handleKey(UKeyCode(0, UKeyCode::kDown, 0))
                                   : selector->handleKey(letter(ch));
        EXPECT_EQ(handled, c.lastHandled);
        EXPECT_EQ(list.selected, c.selectedAfter);
        EXPECT_EQ(selector->getPrefix(), c.prefix);
        selector->release();
    }
}

TEST_F(KeySelector, TheSearchEndsOnlyOnceMoreThanASecondHasPassed)
{
    // The clock shows milliseconds as ticks × 1000 / 60: 59, 60 and 61 ticks after the key
    // are 983, 1000 and 1016 ms, the nearest it comes to 999, 1000 and 1001.
    struct Case {
        uint32_t ticks;
        bool ended;
    };
    // The limit is strict: exactly 1000 ms still keeps the search, and 1016 ms ends it.
    for (const Case& c : {Case{59, false}, Case{60, false}, Case{61, true}}) {
        SCOPED_TRACE(c.ticks);
        List list({"Bass", "Brass"});
        auto* selector = new UKeySelector(&list);
        // The controller may have idle receivers of its own, so the counts are compared with this
        // one.
        const int32_t before = controller->countIdleReceivers();
        setTicks(0);
        ASSERT_TRUE(selector->handleKey(letter('b')));
        EXPECT_EQ(controller->countIdleReceivers(), before + 1) << "an idle receiver while it searches";
        setTicks(c.ticks);
        idle();
        EXPECT_EQ(selector->getPrefix(), c.ended ? "" : "b");
        EXPECT_EQ(selector->isSearching(), !c.ended);
        // An ended search has already taken the selector off the idle receivers; a running one
        // keeps it there until release.
        EXPECT_EQ(controller->countIdleReceivers(), before + (c.ended ? 0 : 1));
        // Destroyed mid-search, it leaves the idle receivers.
        selector->release();
        EXPECT_EQ(controller->countIdleReceivers(), before);
    }
}

TEST_F(KeySelector, AKeyThatFindsNothingAfterTheWrapRenewsTheTimeOfTheSearch)
{
    List list({"Bass", "Brass", "Drums"});
    auto* selector = new UKeySelector(&list);
    setTicks(0);
    ASSERT_TRUE(selector->handleKey(letter('b')));
    ASSERT_TRUE(selector->handleKey(letter('r')));
    // The wrap needs a selected entry, since a search with nothing selected does not wrap.
    ASSERT_EQ(list.selected, 1);
    // "brx" matches nothing: the walk wraps and stops above the selection at 36 ticks.
    setTicks(36);
    EXPECT_FALSE(selector->handleKey(letter('x')));
    setTicks(61);
    idle();
    // 61 ticks are 1016 ms after the start but only 416 ms after the failing key at 36 ticks (600
    // ms), so the prefix stays. At 97 ticks (1616 ms) it is 1016 ms after that key, and the search
    // ends.
    EXPECT_EQ(selector->getPrefix(), "br") << "the second counts from the failing key";
    setTicks(36 + 61);
    idle();
    EXPECT_EQ(selector->getPrefix(), "");
    selector->release();
}

TEST_F(KeySelector, WithoutAListNoKeyIsHandled)
{
    // Made by class name, the selector gets no list, and handleKey has to cope with that.
    CmObject* made = FClassRegistry::getRegistry().createObject("UKeySelector");
    auto* selector = dynamic_cast<UKeySelector*>(made);
    // Stops the test before the pointer is used if the registry made nothing or an object of
    // another class.
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->handleKey(letter('a')));
    selector->release();
}

}} // namespace
} // namespace lumetra::testing
