// The tap tempo dialog on the host's virtual clock: the tempo of a series, cut
// to one decimal, its range, and the pause that ends a long series but joins a
// short one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/HeadlessBackend.h"
#include "project/trackpanels/TapTempoModalDialog.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class TapTempoTest : public testing::WindowTest {
protected:
    TapTempoTest() { dialog = new TapTempoModalDialog(90.0); }
    ~TapTempoTest() override { dialog->release(); }
    // The clock in ticks of 1/60 s, as the user-interface clock counts.
    void at(uint32_t ticks) { host.backend().virtualClock().set(ticks); }
    void tapAt(uint32_t ticks)
    {
        at(ticks);
        dialog->tap();
    }
    TapTempoModalDialog* dialog = nullptr;
};

TEST_F(TapTempoTest, TheTempoOfTheTapsIsCutToOneDecimal)
{
    struct Case {
        std::vector<uint32_t> ticks; // one tap at each
        float tempo;
    };
    const Case cases[] = {
        {{0}, 90.0f},               // a first tap alone changes nothing
        {{0, 30, 60, 90}, 120.0f},  // 0, 500, 1000, 1500 ms
        {{0, 30, 66, 102}, 105.8f}, // 1700 ms over 3 intervals: 105.88, cut
        {{0, 12}, 300.0f},          // 200 ms: exactly the top
        {{0, 13}, 277.7f},          // 216 ms: one tick slower
        {{0, 11}, 300.0f},          // 183 ms: 327.8, held at the top
        {{0, 1}, 300.0f},           // 16 ms
        {{0, 3600}, 1.0f},          // 60 s: exactly the bottom
        {{0, 3599}, 1.0f},          // 59.98 s: 1.0003, cut to 1.0
        {{0, 1800}, 2.0f},          // 30 s
        {{0, 3606}, 1.0f},          // 60.1 s: 0.99, held at the bottom
    };
    for (const Case& c : cases) {
        dialog->release();
        dialog = new TapTempoModalDialog(90.0);
        for (uint32_t tick : c.ticks)
            tapAt(tick);
        EXPECT_FLOAT_EQ(dialog->getTempo(), c.tempo) << "taps " << c.ticks.size() << " last " << c.ticks.back();
    }
}

TEST_F(TapTempoTest, TheStartingTempoIsHeldInTheRange)
{
    const struct {
        double given;
        float shown;
    } cases[] = {{0.5, 1.0f}, {1.0, 1.0f}, {1.05, 1.05f}, {299.9, 299.9f}, {300.0, 300.0f}, {300.1, 300.0f}};
    for (const auto& c : cases) {
        auto* made = new TapTempoModalDialog(c.given);
        EXPECT_FLOAT_EQ(made->getTempo(), c.shown) << c.given;
        made->release();
    }
}

TEST_F(TapTempoTest, APauseEndsOnlyASeriesOfMoreThanFourIntervals)
{
    struct Case {
        int32_t intervals;   // taps 30 ticks (500 ms) apart
        uint32_t pauseTicks; // idle after the last tap
        bool ends;
    };
    const Case cases[] = {
        {5, 120, false}, // exactly 2000 ms: not more
        {5, 121, true},  // 2016 ms
        {4, 121, false}, // four intervals: the series goes on
        {3, 600, false}, {6, 200, true}, {5, 60, false},
    };
    for (const Case& c : cases) {
        dialog->release();
        dialog = new TapTempoModalDialog(90.0);
        uint32_t t = 0;
        tapAt(t);
        for (int32_t i = 0; i < c.intervals; ++i)
            tapAt(t += 30);
        at(t + c.pauseTicks);
        dialog->onIdle();
        EXPECT_FLOAT_EQ(dialog->getTempo(), 120.0f) << c.intervals << " intervals";
        EXPECT_EQ(dialog->getIntervalCount() == 0, c.ends) << c.intervals << " intervals, pause " << c.pauseTicks;
        EXPECT_EQ(dialog->getLastTap() == TapTempoModalDialog::kNoTap, c.ends);
        // The next tap: a new series (nothing shown yet) or the pause as one
        // interval.
        tapAt(t + c.pauseTicks + 1);
        if (c.ends) {
            EXPECT_EQ(dialog->getIntervalCount(), 0);
            EXPECT_FLOAT_EQ(dialog->getTempo(), 120.0f) << "the shown tempo stays";
        } else {
            EXPECT_EQ(dialog->getIntervalCount(), c.intervals + 1);
            const float sumMs = float(dialog->getIntervalSum());
            EXPECT_FLOAT_EQ(dialog->getTempo(), TapTempoModalDialog::tempoOf(c.intervals + 1, sumMs));
            EXPECT_LT(dialog->getTempo(), 120.0f) << "the pause slows the series";
        }
    }
}

TEST_F(TapTempoTest, SpaceAndEveryMouseButtonTapOtherKeysDoNot)
{
    at(0);
    EXPECT_TRUE(dialog->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
    at(30);
    dialog->onMouseDown(UPoint(10, 10));
    EXPECT_EQ(dialog->getIntervalCount(), 1);
    EXPECT_FLOAT_EQ(dialog->getTempo(), 120.0f);
    at(45);
    dialog->onKeyDown(UKeyCode('a', 0, 0));
    EXPECT_EQ(dialog->getIntervalCount(), 1) << "a letter is no tap";
    EXPECT_EQ(dialog->getLastTap(), 500);
}

}} // namespace
} // namespace lumetra
