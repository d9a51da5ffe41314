// The repeat and lock dialogs run modally: their layout, the count's range, confirming
// with Return, cancelling with Esc, the help topics, and the lock shortcut through the
// "Standard Lock" preference.

#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PParamDialog.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UScheme.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Appends every view below the given one, each parent ahead of its own children; the starting view
// itself is not added. The tests index into this order, for example to take the first check box.
void collect(UView* view, std::vector<UView*>& all)
{
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children) {
        all.push_back(child);
        collect(child, all);
    }
}

// The cast is unchecked, so className must name T or a class derived from it; isA keeps out
// everything else.
template <class T>
std::vector<T*> viewsOf(UView* root, const char* className)
{
    std::vector<UView*> all;
    collect(root, all);
    std::vector<T*> found;
    for (UView* view : all)
        if (view->isA(className))
            found.push_back(static_cast<T*>(view));
    return found;
}

// What the test does with the dialog once it is built, before it runs.
struct Seen {
    std::function<void(PParamDialog*)> act;
    int opened = 0;
    URect frame;
    std::string title;
    std::string help;
};

// The dialog's hook, called with the Seen that the fixture registered. It copies the frame, title
// and help topic because the dialog is gone by the time the test checks them, and runs act last.
void onOpen(PParamDialog* dialog, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    ++seen->opened;
    seen->frame = dialog->getFrame();
    seen->title = dialog->getName().text();
    seen->help = dialog->getHelpTopic().text();
    if (seen->act)
        seen->act(dialog);
}

// The hook is static and points at this fixture's seen, so the destructor must remove it before
// that member dies.
class ParamDialogs : public GestureTest {
protected:
    ParamDialogs() { PParamDialog::setOpenHookForTesting(&onOpen, &seen); }
    ~ParamDialogs() override { PParamDialog::setOpenHookForTesting(nullptr, nullptr); }
    int32_t metric(int32_t n) const
    {
        // Stand in for the metrics when no scheme is set; n must then be 0 to 3.
        static const int32_t defaults[] = {8, 24, 80, 20};
        UScheme* scheme = UScheme::getCurrentScheme();
        return scheme ? scheme->getMetric(n) : defaults[n];
    }
    Seen seen;
};

TEST_F(ParamDialogs, RepeatAsksACountAndSharedCopies)
{
    const int32_t m0 = metric(0), m1 = metric(1), m2 = metric(2), m3 = metric(3);
    seen.act = [&](PParamDialog* dialog) {
        const auto boxes = viewsOf<UValueBox>(dialog, "UValueBox");
        const auto checks = viewsOf<UCheckBox>(dialog, "UCheckBox");
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_EQ(checks.size(), 1u);
        UValue* count = boxes[0]->getValue();
        EXPECT_EQ(count->getValue(), 1);
        EXPECT_TRUE(count->wheelSteps());
        // The count's bounds, at and beside each limit.
        struct Case { int32_t in, out; };
        // Values outside 1 to 10000 are pulled to the nearer limit: 0 and -5 become 1, and 10001
        // becomes 10000.
        for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{9999, 9999}, Case{10000, 10000},
                              Case{10001, 10000}, Case{-5, 1}}) {
            count->changeValue(c.in);
            EXPECT_EQ(count->getValue(), c.out) << c.in;
        }
        EXPECT_STREQ(boxes[0]->getName().text(), "Count");
        EXPECT_STREQ(checks[0]->getName().text(), "Shared Copies");
        const auto frames = viewsOf<UFrame>(dialog, "UFrame");
        ASSERT_EQ(frames.size(), 1u);
        const URect frame = frames[0]->getFrame();
        // With the metrics 8, 24, 80 and 20 this is (8, 8, 272, 95), a height of 87. Each half is
        // then 43, so the box's top is (43 - 20) / 2 = 11 and the check box's 11 + 43 = 54.
        EXPECT_EQ(frame, URect(m0, m0, 5 * m0 + 3 * m2 - m0, 135 - m1 - 2 * m0));
        EXPECT_EQ(boxes[0]->getFrame().left, 2 * m0);
        EXPECT_EQ(boxes[0]->getFrame().top, (frame.getHeight() / 2 - m3) / 2);
        EXPECT_EQ(checks[0]->getFrame().top, boxes[0]->getFrame().top + frame.getHeight() / 2);
        EXPECT_EQ(dialog->getFocusView(), boxes[0]);
        // Entered after the checks, as the answer that Return is to confirm.
        count->changeValue(12);
        checks[0]->getValue()->changeValue(1);
    };
    // The key is queued beforehand because askRepeat is modal and does not return until the dialog
    // is ended.
    host.key(ui::kKeyReturn);
    // The starting values differ from the expected answers, so a call that wrote nothing would
    // show.
    int32_t count = -1;
    bool shared = false;
    EXPECT_TRUE(PParamDialog::askRepeat(count, shared));
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(shared);
    EXPECT_EQ(seen.opened, 1);
    EXPECT_EQ(seen.title, "Repeat Events");
    EXPECT_EQ(seen.help, "edit/repeat");
    EXPECT_EQ(seen.frame.getWidth(), 5 * m0 + 3 * m2);
    EXPECT_EQ(seen.frame.getHeight(), 135);
    EXPECT_EQ(seen.frame.left, 150);
    EXPECT_EQ(seen.frame.top, 150);
    EXPECT_EQ(PParamDialog::getOpenDialog(), nullptr);

    // Esc cancels, whatever was entered.
    seen.act = [](PParamDialog* dialog) {
        viewsOf<UValueBox>(dialog, "UValueBox")[0]->getValue()->changeValue(7);
        viewsOf<UCheckBox>(dialog, "UCheckBox")[0]->getValue()->changeValue(1);
    };
    host.key(ui::kKeyEscape);
    EXPECT_FALSE(PParamDialog::askRepeat(count, shared));
    // Cancelling overwrites both outputs: neither the 12 of the first round nor the 7 just typed
    // survives.
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(shared);
}

TEST_F(ParamDialogs, LockOffersTheGivenAttributesAndAnswersTheBoxesThatAreOn)
{
    // The attributes are bits: 1 for position, 2 for size and 4 for others, in the order of the
    // boxes. Given 5, toggling box 1 adds 2 and answers 7; given 7, toggling boxes 0 and 2 takes
    // away 1 and 4 and answers 2. No case gives 0, which can take a different path, tested below.
    struct Case { int32_t given; std::vector<int32_t> toggle; uint8_t key; bool answer; int32_t result; };
    const Case cases[] = {
        {2, {}, ui::kKeyReturn, true, 2},
        {2, {1}, ui::kKeyReturn, true, 0},          // every box off
        {5, {1}, ui::kKeyReturn, true, 7},
        {7, {0, 2}, ui::kKeyReturn, true, 2},
        {3, {2}, ui::kKeyEscape, false, 3},          // cancel keeps the attributes
    };
    for (const Case& c : cases) {
        std::vector<bool> shown;
        seen.act = [&](PParamDialog* dialog) {
            const auto checks = viewsOf<UCheckBox>(dialog, "UCheckBox");
            // A failed assertion leaves just this lambda, not the test; shown then stays empty and
            // the comparison after the dialog fails as well.
            ASSERT_EQ(checks.size(), 3u);
            EXPECT_STREQ(checks[0]->getName().text(), "Position Locked");
            EXPECT_STREQ(checks[1]->getName().text(), "Size Locked");
            EXPECT_STREQ(checks[2]->getName().text(), "Others Locked");
            EXPECT_EQ(checks[1]->getFrame().top - checks[0]->getFrame().top, metric(0) + metric(3));
            EXPECT_EQ(dialog->getFocusView(), checks[0]);
            // The boxes are recorded before any is toggled, so shown holds what the given
            // attributes produced.
            for (UCheckBox* check : checks)
                shown.push_back(check->getValue()->getValue() != 0);
            for (int32_t index : c.toggle) {
                UValue* value = checks[size_t(index)]->getValue();
                value->changeValue(value->getValue() ? 0 : 1);
            }
        };
        host.key(c.key);
        int32_t attributes = c.given;
        EXPECT_EQ(PParamDialog::askLock(attributes), c.answer) << c.given;
        EXPECT_EQ(attributes, c.result) << c.given;
        EXPECT_EQ(shown, (std::vector<bool>{(c.given & 1) != 0, (c.given & 2) != 0, (c.given & 4) != 0}));
    }
    // Seen keeps the values of the latest opening, so these describe the last case's dialog.
    EXPECT_EQ(seen.title, "Lock Event Attributes");
    EXPECT_EQ(seen.help, "edit/lock events");
    EXPECT_EQ(seen.frame.getWidth(), 5 * metric(0) + 3 * metric(2));
}

TEST_F(ParamDialogs, TheStandardLockAnswersWhenNoAttributesAreGiven)
{
    // A folder of the case's own, gone with it: shards of this program run side by side.
    const ::lumetra::testing::TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // Pooled settings are dropped after the folder is switched, so values from an earlier test do
    // not carry over.
    FDefaultPool::resetForTesting();
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(MTimeEditController::startup());
    int32_t attributes = 0;
    // No key is queued, because with the preference in place the answer of 7, every lock bit, has
    // to come without a dialog.
    EXPECT_TRUE(PParamDialog::askLock(attributes));
    EXPECT_EQ(attributes, 7);
    EXPECT_EQ(seen.opened, 0);
    // Manager, its static state and the controller's startup are all undone, so that the second
    // half runs without the preference.
    manager->release();
    GPreferenceManager::resetForTesting();
    MTimeEditController::resetForTesting();

    // Without the preference the dialog opens, all boxes off.
    seen.act = [](PParamDialog* dialog) {
        for (UCheckBox* check : viewsOf<UCheckBox>(dialog, "UCheckBox"))
            EXPECT_EQ(check->getValue()->getValue(), 0);
    };
    host.key(ui::kKeyReturn);
    // The assignment yields the variable itself, so the call can still write to it. The reset
    // matters: the 7 left from above would open the dialog with every box on.
    EXPECT_TRUE(PParamDialog::askLock(attributes = 0));
    EXPECT_EQ(attributes, 0);
    EXPECT_EQ(seen.opened, 1);
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

}} // namespace
} // namespace lumetra::testing
