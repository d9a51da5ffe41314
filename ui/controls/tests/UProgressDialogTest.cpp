// Progress dialogs on the headless window server and its virtual clock: the layout of both
// forms, the remaining-time estimate, aborting by the button and by keys, the rate at which
// the interface is kept alive, and the dialog as the progress service's backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/Progress.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Unit of the virtual clock: one tick is about 16.7 ms, so 15 ticks are exactly 250 ms.
constexpr uint32_t kTicksPerSecond = 60;

// Fixture for dialogs whose timing hangs on the virtual clock. Time passes where a test advances
// it, so estimates and step rates come out the same on each run.
class Progress : public WindowTest {
protected:
    void advanceTicks(uint32_t ticks) { host.backend().virtualClock().advance(ticks); }
    // Rounds to the nearest tick: 0.4 s gives 24 ticks.
    void advanceSeconds(double seconds) { advanceTicks(uint32_t(seconds * kTicksPerSecond + 0.5)); }
    static std::string line(const UTextView* view) { return view ? view->getName().text() : "<none>"; }
};

TEST_F(Progress, BothFormsLayOutTheirLinesBarsAndAbortButton)
{
    // Starts at a value other than 0, to show that the constructor clears the caller's flag.
    uint8_t abort = 7;
    auto* single = new UProgressDialog(nullptr, &abort, UProgressDialog::kTimeEstimate);
    EXPECT_EQ(abort, 0);
    EXPECT_EQ(single->getStyle(), 0x40040u);
    // A null title falls back to this text.
    EXPECT_STREQ(single->getName().text(), "Progress");
    EXPECT_EQ(single->getWidth(), 400);
    EXPECT_EQ(single->getHeight(), 140);
    EXPECT_EQ(single->getTextLine()->getFrame(), URect(8, 30, 392, 50));
    EXPECT_EQ(single->getBar()->getFrame(), URect(8, 50, 392, 75));
    // The flags reach the bar, framed.
    EXPECT_EQ(single->getBar()->getDisplayFlags(), UProgressDialog::kTimeEstimate | UProgressBar::kFramed);
    EXPECT_EQ(single->getBar()->getValue()->getMax(), 100);
    ASSERT_NE(single->getTimeLine(), nullptr);
    EXPECT_EQ(single->getTimeLine()->getFrame(), URect(8, 85, 392, 105));
    auto* button = dynamic_cast<UControl*>(single->getLastChild());
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getName().text(), "Abort");
    // Placed from the lower right corner with a margin of 8: 400 - 8 = 392 and 140 - 8 = 132, with
    // a size of 100 by 24. In the taller form below, 210 - 8 = 202 gives the other bottom edge.
    EXPECT_EQ(button->getFrame(), URect(292, 108, 392, 132));
    EXPECT_EQ(button->getValue()->getTag(), UProgressDialog::kAbortTag);
    // The dialog refuses an ordinary request to close; the running operation ends it with close(),
    // as later tests do.
    EXPECT_FALSE(single->canClose());
    single->release();

    auto* multi = new UMultiStepProgressDialog("Bouncing", nullptr, 0);
    EXPECT_EQ(multi->getHeight(), 210);
    // The time line exists just with kTimeEstimate, so callers have to expect null here.
    EXPECT_EQ(multi->getTimeLine(), nullptr);
    EXPECT_EQ(multi->getStepLine()->getFrame(), URect(8, 110, 392, 130));
    EXPECT_EQ(multi->getStepBar()->getFrame(), URect(8, 130, 392, 155));
    EXPECT_EQ(multi->getStepBar()->getValue()->getMax(), 100);
    // No abort flag, no button: the lines and bars only.
    EXPECT_EQ(multi->getChildCount(), 4);
    uint8_t later = 3;
    // The button can be added after construction. It becomes the last child, which is how the
    // tests find it.
    multi->setAbortable(&later);
    auto* added = dynamic_cast<UControl*>(multi->getLastChild());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getFrame(), URect(292, 178, 392, 202));
    multi->setStepCount(4);
    multi->setStep(3);
    EXPECT_EQ(multi->getStep(), 3);
    multi->release();
}

TEST_F(Progress, TheRemainingTimeIsEstimatedRoundedAndShownInItsFormat)
{
    // The estimate is elapsed time * (max - value) / value. A quarter after 100 s gives 100 * 75 /
    // 25 = 300 s; 2 % gives 4900 s, which is 1 hour, 21 minutes and 40 seconds, and from an hour
    // on the seconds are dropped. The three 127 s rows keep the result equal and vary the
    // position: 10 of 1280 is 0.8 % and goes down to 120, 20 of 1290 is 1.6 % and gives 125, 40 of
    // 1310 is 3.05 % and stays 127.
    struct Case {
        const char* name;
        int32_t value, max;
        double seconds;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"half after 20 s", 50, 100, 20, "Estimated Time Remaining: 20sec"},
        {"a quarter after 100 s", 25, 100, 100, "Estimated Time Remaining: 5minutes 00sec"},
        {"2 % after 100 s", 2, 100, 100, "Estimated Time Remaining: 1hour 21minutes"},
        // 127 s at three positions: to multiples of 10 below 1 %, of 5 below 3 %.
        {"127 s below 1 %", 10, 1280, 1, "Estimated Time Remaining: 2minutes 00sec"},
        {"127 s below 3 %", 20, 1290, 2, "Estimated Time Remaining: 2minutes 05sec"},
        {"127 s at 3 % and above", 40, 1310, 4, "Estimated Time Remaining: 2minutes 07sec"},
        {"before half a second nothing", 50, 100, 0.4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Elapsed time counts from the construction of the dialog, so each case needs a new one,
        // made before the clock is advanced.
        auto* dialog = new UProgressDialog("Saving", nullptr, UProgressDialog::kTimeEstimate);
        UIntValue value(0, c.max);
        value.setValue(c.value);
        advanceSeconds(c.seconds);
        dialog->updateTimeEstimate(value);
        EXPECT_EQ(line(dialog->getTimeLine()), c.shown);
        dialog->release();
    }
}

TEST_F(Progress, ALaterEstimateShowsOnlyWhenItMovesEnough)
{
    auto* dialog = new UProgressDialog("Saving", nullptr, UProgressDialog::kTimeEstimate);
    UIntValue value(0, 100);
    value.setValue(50); // at half the estimate equals the elapsed time
    advanceSeconds(10);
    dialog->updateTimeEstimate(value);
    EXPECT_EQ(line(dialog->getTimeLine()), "Estimated Time Remaining: 10sec");
    advanceSeconds(3); // 13 s: within 5 s of the last
    dialog->updateTimeEstimate(value);
    EXPECT_EQ(line(dialog->getTimeLine()), "Estimated Time Remaining: 10sec");
    // The comparison is with the 10 s on display and not with the 13 s computed in between;
    // against 13 the new 16 would be too close to show.
    advanceSeconds(3); // 16 s: 6 above
    dialog->updateTimeEstimate(value);
    EXPECT_EQ(line(dialog->getTimeLine()), "Estimated Time Remaining: 16sec");
    // 16 s * 10 / 90 is about 1.8 s, shown as 2.
    value.setValue(90); // lower is always shown
    dialog->updateTimeEstimate(value);
    EXPECT_EQ(line(dialog->getTimeLine()), "Estimated Time Remaining: 2sec");
    // Back at 0 the estimate starts over: 20 s after, half gives 20 s.
    value.setValue(0);
    // The update at 0 is what restarts the measurement. Without it 36 s would have passed by the
    // next estimate, and half would show 36sec.
    dialog->updateTimeEstimate(value);
    advanceSeconds(20);
    value.setValue(50);
    dialog->updateTimeEstimate(value);
    EXPECT_EQ(line(dialog->getTimeLine()), "Estimated Time Remaining: 20sec");
    dialog->release();
}

TEST_F(Progress, EscAndCommandPeriodAbortOnlyWithAFlagAndEveryKeyIsConsumed)
{
    struct Case {
        const char* name;
        UKeyCode key;
        // False passes a null pointer: the key is still consumed, but there is nothing to set and
        // isAborted() stays false.
        bool withFlag;
        uint8_t aborted;
    };
    // Esc counts with Shift held as well, while the period needs Command and no Shift beside it.
    const std::vector<Case> cases = {
        {"Esc", UKeyCode(0, UKeyCode::kEscape, 0), true, 1},
        {"Esc with Shift", UKeyCode(0, UKeyCode::kEscape, UKeyCode::kShift), true, 1},
        {"Command-period", UKeyCode('.', 0, UKeyCode::kCommand), true, 1},
        {"Command-Shift-period", UKeyCode('.', 0, UKeyCode::kCommand | UKeyCode::kShift), true, 0},
        {"a plain period", UKeyCode('.', 0, 0), true, 0},
        {"Esc without a flag", UKeyCode(0, UKeyCode::kEscape, 0), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t flag = 0;
        auto* dialog = new UProgressDialog("Export", c.withFlag ? &flag : nullptr, 0);
        // True for each row, also where nothing is aborted: keys do not get past the dialog to
        // what lies behind it.
        EXPECT_TRUE(dialog->onKeyDown(c.key));
        EXPECT_EQ(flag, c.aborted);
        EXPECT_EQ(dialog->isAborted(), c.aborted != 0);
        dialog->release();
    }
}

TEST_F(Progress, TheAbortButtonIsHeardWhileTheOperationRuns)
{
    uint8_t abort = 0;
    auto* dialog = new UProgressDialog("Importing \"Bass\"", &abort, 0);
    // This extra reference is paired with the release() after close(). Tests that do not show
    // their dialog release it without one.
    dialog->retain();
    dialog->show();
    EXPECT_EQ(desktop->getModalDialog(), dialog);
    UPoint centre(dialog->getLastChild()->getWidth() / 2, dialog->getLastChild()->getHeight() / 2);
    dialog->getLastChild()->localToGlobal(centre);
    // Scripted before the loop starts; it comes due as the loop moves the clock on.
    host.hold(100).click(raster::pt(centre.x, centre.y));
    // The operation: a step a tick, polling the flag, with a generous bound.
    int32_t steps = 0;
    // The loop handles no events itself, so the click can be heard just from within setProgress().
    // The bound of 6000 ticks, 100 s of virtual time, turns a deaf button into a failure instead
    // of an endless loop.
    for (; steps < 6000 && !abort; ++steps) {
        advanceTicks(1);
        dialog->setProgress(steps % 100);
    }
    EXPECT_EQ(abort, 1);
    EXPECT_LT(steps, 6000);
    dialog->close();
    EXPECT_EQ(desktop->getModalDialog(), nullptr);
    dialog->release();
}

TEST_F(Progress, KeepingAliveStepsFullyAtMostEveryQuarterSecondAndDrawsInBetween)
{
    auto* dialog = new UProgressDialog("Scanning", nullptr, 0);
    dialog->retain();
    dialog->show();
    uint64_t full0 = 0, light0 = 0;
    // From a full step (the clock jumped) and a drawing 33 ms later, times in ticks of
    // 16.7 ms: the drawing stamp and the full-step stamp run apart.
    advanceTicks(100);
    UProgressDialog::keepAlive();
    advanceTicks(2);
    UProgressDialog::keepAlive();
    struct Step {
        const char* name;
        int32_t ticks; // below 0: the clock goes back
        uint64_t full, light;
    };
    // A full step needs more than 250 ms since the last one: 15 ticks still give a drawing, the
    // 16th gives the full step. A drawing needs about 33 ms, so a single tick after one does
    // nothing. A clock behind its stamp counts as due at once; waiting for it to catch up would
    // leave the interface dead.
    const std::vector<Step> steps = {
        {"17 ms after the drawing", 1, 0, 0},
        {"33 ms after it", 1, 0, 1},
        {"another 17 ms", 1, 0, 0},
        {"50 ms after the drawing", 2, 0, 1},
        {"283 ms after the full step", 11, 1, 0},
        {"250 ms after that exactly", 15, 0, 1},
        {"267 ms after it", 1, 1, 0},
        {"a clock that went back", -30, 1, 0},
    };
    // The counters belong to the class and not to this dialog, so the checks compare differences
    // from a starting point taken after the set-up steps.
    UProgressDialog::getStepCounts(full0, light0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.ticks < 0)
            host.backend().virtualClock().set(host.backend().virtualClock().ticks() - uint32_t(-s.ticks));
        else
            advanceTicks(uint32_t(s.ticks));
        UProgressDialog::keepAlive();
        uint64_t full = 0, light = 0;
        UProgressDialog::getStepCounts(full, light);
        EXPECT_EQ(full - full0, s.full);
        EXPECT_EQ(light - light0, s.light);
        // Moves the starting point on, so each row states its own steps and not a running total.
        full0 = full;
        light0 = light;
    }
    // The same text leaves the line alone and still keeps the interface alive.
    advanceTicks(20);
    dialog->setText("Drums");
    advanceTicks(20);
    dialog->setText("Drums");
    uint64_t full = 0, light = 0;
    UProgressDialog::getStepCounts(full, light);
    EXPECT_EQ(full - full0, 2u);
    EXPECT_EQ(line(dialog->getTextLine()), "Drums");
    dialog->close();
    dialog->release();
}

TEST_F(Progress, TheServiceShowsNestedDialogsAndEndsThemInnermostFirst)
{
    ToolkitProgress progress;
    dialogs::ProgressRequest outer;
    outer.title = "Saving";
    outer.multiStep = true;
    outer.abortable = true;
    progress.begin(outer);
    // The multiStep flag chooses the class; current() answers the innermost dialog.
    auto* first = dynamic_cast<UMultiStepProgressDialog*>(progress.current());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName().text(), "Saving");
    progress.setText("Bass");
    progress.setFraction(0.4);
    progress.setStepText("Brass");
    // Fractions are held to 0 to 1: this one fills the bar, and the -1 further down leaves its bar
    // at 0.
    progress.setStepFraction(1.5);
    EXPECT_EQ(line(first->getTextLine()), "Bass");
    EXPECT_FLOAT_EQ(first->getBar()->getValue()->getNormalized(), 0.4f);
    EXPECT_EQ(line(first->getStepLine()), "Brass");
    EXPECT_FLOAT_EQ(first->getStepBar()->getValue()->getNormalized(), 1.0f);
    EXPECT_FALSE(progress.aborted());
    first->onKeyDown(UKeyCode(0, UKeyCode::kEscape, 0));
    EXPECT_TRUE(progress.aborted());

    // A default request gives the single form with the default title.
    progress.begin(dialogs::ProgressRequest{});
    UProgressDialog* inner = progress.current();
    ASSERT_NE(inner, first);
    EXPECT_STREQ(inner->getName().text(), "Progress");
    // The abort state is that of the innermost dialog, so Esc on the outer one does not stop the
    // nested operation.
    EXPECT_FALSE(progress.aborted());
    progress.setFraction(-1);
    EXPECT_EQ(inner->getBar()->getIntValue(), 0);
    // Each end() closes one dialog and makes the one around it current again, so it must be
    // matched with a begin().
    progress.end();
    EXPECT_EQ(progress.current(), first);
    progress.end();
    EXPECT_EQ(progress.current(), nullptr);
    EXPECT_EQ(desktop->getModalDialog(), nullptr);
}

}} // namespace
} // namespace lumetra::testing
