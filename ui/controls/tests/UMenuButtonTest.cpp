// The menu button (its picture and the menu it pops up under itself) and the time
// estimator (elapsed and remaining seconds from a progress value) on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UMenuButton.h"
#include "ui/controls/UTimeEstimator.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Hears what the menu's items send: the enable question (1003) and the choice (1002).
class ItemTarget : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(1002) || message->isID(1003))
            heard.push_back(std::to_string(message->getID()) + " " + std::to_string(message->getInt("Tag")));
        return true;
    }
    std::vector<std::string> heard;
};

class MenuButtons : public GestureTest {};

TEST_F(MenuButtons, TheButtonIsABevelledFieldWithItsNameAndADownArrowAtTheRight)
{
    auto* button = place(new UMenuButton(URect(20, 20, 140, 40), "Menu"));
    run();
    const uint32_t black = UColor(int(UColor::kBlack)).getRGB();
    // The arrow box (right - 17, 0, right - 5, 20): centre (103 + 6 - 1, 10) = (108, 10);
    // lines of 6, 4 and 2 pixels on rows 9, 10 and 11.
    for (int32_t x = 106; x <= 111; ++x)
        EXPECT_EQ(shownAt(button, x, 9), black) << x;
    EXPECT_NE(shownAt(button, 105, 9), black);
    EXPECT_NE(shownAt(button, 112, 9), black);
    for (int32_t x = 107; x <= 110; ++x)
        EXPECT_EQ(shownAt(button, x, 10), black) << x;
    EXPECT_NE(shownAt(button, 106, 10), black);
    EXPECT_EQ(shownAt(button, 108, 11), black);
    EXPECT_EQ(shownAt(button, 109, 11), black);
    EXPECT_NE(shownAt(button, 110, 11), black);
    // The name, in black, inside the field.
    bool inked = false;
    for (int32_t y = 3; y < 17; ++y)
        for (int32_t x = 5; x < 40; ++x)
            inked |= shownAt(button, x, y) == black;
    EXPECT_TRUE(inked);
}

TEST_F(MenuButtons, AClickPopsTheMenuUpUnderTheButtonAndTheChoiceExecutes)
{
    ItemTarget target;
    auto* menu = new UMenu("Choices");
    for (int32_t tag : {71, 72, 73})
        menu->addItem(("Entry " + std::to_string(tag)).c_str(), tag, UKeyCode(), &target);
    auto* button = place(new UMenuButton(URect(20, 20, 140, 40), "Menu"));
    button->setMenu(menu);
    EXPECT_EQ(menu->getRetainCount(), 2);
    run();
    for (uint16_t options : {uint16_t(0), UMenuButton::kUpdateItems}) {
        SCOPED_TRACE(options);
        target.heard.clear();
        button->setOptions(options);
        // The menu opens at the button's bottom-left corner; two pixels into its second
        // entry.
        const raster::Point corner = global(button, 0, 20);
        host.hold(100).press(global(button, 10, 10));
        host.moveTo(raster::pt(corner.h + 20, corner.v + 2 + ui::kMenuItemHeight), 100).hold(50).release();
        EXPECT_TRUE(take(button, 10, 10));
        ASSERT_FALSE(target.heard.empty());
        EXPECT_EQ(target.heard.back(), "1002 72");
        // Only with option bit 0 are the items asked for their state first.
        const bool asked = target.heard.size() > 1 && target.heard.front().rfind("1003", 0) == 0;
        EXPECT_EQ(asked, options == UMenuButton::kUpdateItems);
        EXPECT_FALSE(button->getFlags() & UView::kHilited);
    }
    // Without a menu a click only flashes.
    button->setMenu(nullptr);
    EXPECT_EQ(menu->getRetainCount(), 1);
    EXPECT_TRUE(click(button, 10, 10));
    menu->release();
    // By name: no menu, no options.
    CmObject* made = FClassRegistry::getRegistry().createObject("UMenuButton");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<UMenuButton*>(made)->getMenu(), nullptr);
    made->release();
}

class TimeEstimates : public GestureTest {
protected:
    void advanceSeconds(int32_t seconds) { host.backend().virtualClock().advance(uint32_t(seconds) * 60); }
    static std::string text(const UValue* value)
    {
        CmStr out;
        value->getString(out);
        return out.text();
    }
};

TEST_F(TimeEstimates, TheRemainingTimeFallsAtOnceAndRisesOnlyByTwoSecondsOrMore)
{
    UTimeEstimator estimator;
    EXPECT_FALSE(estimator.getElapsed()->isEnabled());
    estimator.setProgress(0.5f); // not started: only kept
    EXPECT_EQ(estimator.getElapsed()->getValue(), 0);
    EXPECT_FLOAT_EQ(estimator.getProgress(), 0.5f);
    estimator.reset();
    estimator.start();
    EXPECT_TRUE(estimator.getRemaining()->isEnabled());
    advanceSeconds(10);
    // 25 % after 10 s: 0.5 + 40 - 10 = 30.5.
    estimator.setProgress(0.25f);
    EXPECT_EQ(estimator.getElapsed()->getValue(), 10);
    EXPECT_EQ(estimator.getRemaining()->getValue(), 30);
    struct Step {
        float progress;
        int32_t shown;
    };
    // Estimates 31.1 (a rise of 1: kept), 32.1 (a rise of 2), 29.1 (a fall).
    for (const Step& s : {Step{10.0f / 40.6f, 30}, Step{10.0f / 41.6f, 32}, Step{10.0f / 38.6f, 29}}) {
        estimator.setProgress(s.progress);
        EXPECT_EQ(estimator.getRemaining()->getValue(), s.shown) << s.progress;
    }
    // No progress: 0 remaining; past the end: clamped to 0.
    estimator.setProgress(0.0f);
    EXPECT_EQ(estimator.getRemaining()->getValue(), 0);
    estimator.setProgress(1e-9f); // an estimate past the range saturates
    EXPECT_EQ(estimator.getRemaining()->getValue(), 2147483647);
    estimator.setProgress(2.0f);
    EXPECT_EQ(estimator.getRemaining()->getValue(), 0);
}

TEST_F(TimeEstimates, ElapsedTimeShowsMinutesBelowAnHourAndHoursFromOne)
{
    UTimeEstimator estimator;
    estimator.start();
    advanceSeconds(3599);
    estimator.setProgress(0.5f);
    EXPECT_EQ(text(estimator.getElapsed()), "59:59");
    advanceSeconds(1);
    estimator.setProgress(0.5f);
    EXPECT_EQ(text(estimator.getElapsed()), "01:00:00");
    // The estimate rose by one second only: the shown remaining time stays.
    EXPECT_EQ(text(estimator.getRemaining()), "59:59");
}

TEST_F(TimeEstimates, AStartPastTheSignedMillisecondLimitStillCounts)
{
    // 2^31 ms of the tick clock: getMilliseconds has turned negative.
    host.backend().virtualClock().advance(uint32_t((int64_t(1) << 31) * 60 / 1000 + 60));
    ASSERT_LT(UController::getMilliseconds(), 0);
    UTimeEstimator estimator;
    estimator.start();
    EXPECT_TRUE(estimator.isStarted());
    advanceSeconds(10);
    estimator.setProgress(0.25f);
    EXPECT_EQ(estimator.getElapsed()->getValue(), 10);
    EXPECT_EQ(estimator.getRemaining()->getValue(), 30);
}

TEST_F(TimeEstimates, TheSubjectsChangesCountWhateverTheHintAndItsEndIsForgotten)
{
    auto* subject = new UIntValue(0, 100);
    UIntValue other(0, 100);
    other.setValue(10);
    UTimeEstimator estimator(subject);
    EXPECT_EQ(estimator.getSubject(), subject);
    estimator.start();
    advanceSeconds(10);
    estimator.update(&other, 1); // another sender: ignored
    EXPECT_FLOAT_EQ(estimator.getProgress(), 0.0f);
    subject->setValue(25);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_FLOAT_EQ(estimator.getProgress(), 0.25f);
    EXPECT_EQ(estimator.getRemaining()->getValue(), 30);
    subject->setValue(50);
    estimator.update(subject, 7); // any hint from the subject
    EXPECT_FLOAT_EQ(estimator.getProgress(), 0.5f);
    // A copy shares both values and watches the same subject.
    auto* copy = static_cast<UTimeEstimator*>(estimator.clone());
    EXPECT_EQ(copy->getElapsed(), estimator.getElapsed());
    EXPECT_EQ(estimator.getElapsed()->getRetainCount(), 2);
    EXPECT_EQ(copy->getSubject(), subject);
    // The subject goes: both forget it, and nothing touches it afterwards.
    subject->release();
    EXPECT_EQ(estimator.getSubject(), nullptr);
    EXPECT_EQ(copy->getSubject(), nullptr);
    delete copy;
    EXPECT_EQ(estimator.getElapsed()->getRetainCount(), 1);
}

}} // namespace
} // namespace lumetra::testing
