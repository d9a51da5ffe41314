// A distance from an event as text: the musical difference field by field, signs, other
// display formats, limits and steps.

#include <gtest/gtest.h>

#include <climits>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts the update calls it receives; the tests use it both as a dependent and as an owner, to
// tell the two kinds of notification apart.
class Counter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int32_t calls = 0;
};

// A root at its default 120 bpm in 4/4 (a beat is 480 ticks, half a second) over a
// Seconds node.
class RelativeTimeValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        node = new MListNode("root");
        root = new MRoot(nullptr, "root");
        root->setNode(node);
        // The root keeps the node alive from here on, so the test gives up its own reference and
        // goes on using the bare pointer.
        node->release();
        node->setRoot(root);
        root->setLength(600.0);
        context = new MEditContext(root, node);
    }
    // The context goes first, then the node's pointer back to the root is cleared before the root
    // is released.
    void TearDown() override
    {
        context->release();
        node->setRoot(nullptr);
        root->release();
    }
    // Built from the root's own maps, so a signature that a test sets first shapes the fields of
    // the texts made afterwards.
    TTimeDomain musical() const { return TTimeDomain(root->getTempoMap(), root->getSignatureMap()); }
    // A beat of 480 ticks lasts 0.5 s, hence 960 ticks a second: ticks(480) is 0.5.
    static double ticks(double t) { return t / 960.0; } // seconds at 120 bpm
    // Writes one distance with a fresh event and value. The start is given in ticks but the
    // distance in seconds, so callers wrap it in ticks(). The final false leaves the context with
    // the fixture.
    std::string text(double startTicks, double value, int32_t mode = MRelativeTimeValue::kFromStart,
                     double lengthSeconds = 1.0)
    {
        test::TestEvent event(ticks(startTicks), lengthSeconds);
        MRelativeTimeValue relative(&event, context, mode, false);
        relative.setDomain(musical());
        relative.setTimeValue(value);
        CmStr out;
        relative.getString(out);
        return out.text();
    }
    MListNode* node = nullptr;
    MRoot* root = nullptr;
    MEditContext* context = nullptr;
};

TEST_F(RelativeTimeValueTest, MusicalDifferenceFieldByField)
{
    struct Case {
        double startTicks;
        double valueTicks;
        int32_t mode;
        const char* expect;
    };
    const Case cases[] = {
        {960, 480, MRelativeTimeValue::kFromStart, "0.1.0.0"},     // one beat
        {960, 130, MRelativeTimeValue::kFromStart, "0.0.1.10"},    // 130 ticks inside a beat
        {880, 130, MRelativeTimeValue::kFromStart, "0.0.1.10"},    // across a beat: borrows
        {1440, 480, MRelativeTimeValue::kFromStart, "0.1.0.0"},    // across a bar: borrows
        {0, 1920 + 480 + 240 + 5, MRelativeTimeValue::kFromStart, "1.1.2.5"},
        {960, -480, MRelativeTimeValue::kFromStart, "-0.1.0.0"},   // negative: signed
        {960, 0, MRelativeTimeValue::kFromStart, "0.0.0.0"},       // zero: no sign
        {960, 480, MRelativeTimeValue::kBeforeStart, "0.1.0.0"},   // backwards, positive: no sign
        {960, -480, MRelativeTimeValue::kBeforeStart, "-0.1.0.0"},
        {960, 480, MRelativeTimeValue::kBeforeEnd, "0.1.0.0"},     // from the end (2 s later)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startTicks) + " + " + std::to_string(c.valueTicks));
        EXPECT_EQ(text(c.startTicks, ticks(c.valueTicks), c.mode), c.expect);
    }
}

TEST_F(RelativeTimeValueTest, ABeatOfEighthsBorrowsItsOwnSixteenths)
{
    // 6/8: a beat is 240 ticks, two sixteenths. From tick 200 by 130 ticks: beat 0 tick 200
    // to beat 1 tick 90 is one sixteenth and 10 ticks.
    ASSERT_TRUE(root->getSignatureMap()->setSignature(0, 6, 8));
    // Tick 200 is sixteenth 1 plus 80, tick 330 is beat 1 plus 90. Ticks give 10 and sixteenths 0
    // - 1 borrow 2, giving 1; borrowing the 4 of a quarter-note beat would give 3.
    EXPECT_EQ(text(200, ticks(130)), "0.0.1.10");
    // A 6/8 bar is 6 * 240 = 1440 ticks, so 1800 ticks are one bar, one beat and one sixteenth.
    EXPECT_EQ(text(0, ticks(6 * 240 + 240 + 120)), "1.1.1.0");
}

TEST_F(RelativeTimeValueTest, OtherFormatsWriteTheDistanceWithoutSign)
{
    test::TestEvent event(1.0, 2.0);
    MRelativeTimeValue relative(&event, context, MRelativeTimeValue::kFromStart, false);
    // The expected text comes from TTimeValue itself, so the test holds the two classes together
    // without fixing the format's spelling.
    TTimeValue expected(gSecondsDomain, false);
    expected.setNoOffset(true);
    expected.setTime(TTime(gSecondsDomain, 0.75));
    CmStr want;
    expected.getDisplayText(want);
    // Both signs must give the same text; a reader of this format cannot tell -0.75 from 0.75.
    for (double value : {0.75, -0.75}) {
        relative.setTimeValue(value);
        CmStr out;
        relative.getString(out);
        EXPECT_EQ(std::string(out.text()), want.text()) << value;
    }
}

// A typed distance reads as the text getString writes: every difference written comes back as
// its value, a shorter text counts its fields from the bars, and what is no distance changes
// nothing and tells the owner nothing.
TEST_F(RelativeTimeValueTest, ATypedDistanceIsReadAsTheDifferenceItWrites)
{
    struct Written {
        double startTicks;
        double valueTicks;
        int32_t mode;
    };
    // The rows include borrows, both signs and all three modes. The last, 3 * 1920 + 7 from tick
    // 2000, starts off the beat and has empty fields between its bars and ticks.
    const Written written[] = {
        {960, 480, MRelativeTimeValue::kFromStart},    {880, 130, MRelativeTimeValue::kFromStart},
        {1440, 480, MRelativeTimeValue::kFromStart},   {0, 1920 + 480 + 240 + 5, MRelativeTimeValue::kFromStart},
        {960, -480, MRelativeTimeValue::kFromStart},   {960, 0, MRelativeTimeValue::kFromStart},
        {960, 480, MRelativeTimeValue::kBeforeStart},  {960, -480, MRelativeTimeValue::kBeforeStart},
        {960, 480, MRelativeTimeValue::kBeforeEnd},    {2000, 3 * 1920 + 7, MRelativeTimeValue::kFromStart},
    };
    for (const Written& c : written) {
        SCOPED_TRACE(std::to_string(c.startTicks) + " + " + std::to_string(c.valueTicks));
        const std::string shown = text(c.startTicks, ticks(c.valueTicks), c.mode);
        test::TestEvent event(ticks(c.startTicks), 1.0);
        MRelativeTimeValue relative(&event, context, c.mode, false);
        relative.setDomain(musical());
        // Starts at a value that no row uses, so a parse that answers true without writing its
        // result fails.
        double value = 99.0;
        ASSERT_TRUE(relative.parseDistance(shown.c_str(), value)) << shown;
        EXPECT_NEAR(value, ticks(c.valueTicks), 1e-9) << shown;
    }

    const struct {
        const char* typed;
        bool read;
        double valueTicks;
    } typed[] = {
        {"0.2.0.0", true, 960}, {"0.2", true, 960},    {"1", true, 1920},       {" 0.0.1.10 ", true, 130},
        {"+0.1.0.0", true, 480}, {"-0.1.0.0", true, -480}, {"0 2 0 0", true, 960}, {"0.5.0.0", true, 2400},
        {"", false, 0},         {"-", false, 0},       {"abc", false, 0},       {"1..2", false, 0},
        {"1.", false, 0},       {"1.2.3.4.5", false, 0}, {"0.2x", false, 0},     {"1000001", false, 0},
    };
    Counter owner;
    for (const auto& c : typed) {
        test::TestEvent event(ticks(960), 1.0);
        MRelativeTimeValue relative(&event, context, MRelativeTimeValue::kFromStart, false);
        relative.setDomain(musical());
        // 240 ticks is the result of no readable row, so a text that is read shows as a change and
        // a refused one as 240 left in place.
        relative.setTimeValue(ticks(240));
        relative.setOwner(&owner, 1);
        // Cleared after the value and owner are set up, so the count covers setString alone.
        owner.calls = 0;
        relative.setString(c.typed);
        EXPECT_EQ(owner.calls, c.read ? 1 : 0) << c.typed;
        EXPECT_NEAR(relative.getTimeValue(), ticks(c.read ? c.valueTicks : 240), 1e-9) << c.typed;
        relative.setOwner(nullptr, 0);
    }

    // Another format: the time text, signed.
    test::TestEvent event(1.0, 2.0);
    // One value takes all three texts in turn; each differs from the value left by the one before,
    // so an ignored text would show.
    MRelativeTimeValue relative(&event, context, MRelativeTimeValue::kFromStart, false);
    for (double seconds : {0.75, -0.75, 0.0}) {
        MRelativeTimeValue shown(&event, context, MRelativeTimeValue::kFromStart, false);
        shown.setTimeValue(seconds);
        CmStr out;
        shown.getString(out);
        // getString leaves the sign out in this format, so the test puts the minus in front before
        // reading the text back.
        const std::string written = std::string(seconds < 0 ? "-" : "") + out.text();
        relative.setString(written.c_str());
        EXPECT_NEAR(relative.getTimeValue(), seconds, 1e-9) << written;
    }
}

// Default-made, the value has neither event nor context. It still stores a time, but its text is
// empty and both steps leave 3.0 as it was.
TEST_F(RelativeTimeValueTest, WithoutAContextNothingIsWrittenOrStepped)
{
    MRelativeTimeValue relative;
    // The mask limits the comparison to the low twelve bits of the flags.
    EXPECT_EQ(relative.getFlags() & 0xFFF, MRelativeTimeValue::kInitialFlags);
    relative.setTimeValue(3.0);
    CmStr out;
    relative.getString(out);
    EXPECT_STREQ(out.text(), "");
    relative.increment();
    relative.decrement();
    EXPECT_EQ(relative.getTimeValue(), 3.0);
}

TEST_F(RelativeTimeValueTest, TheIntegerViewTruncatesInsideThe32BitRange)
{
    test::TestEvent event(1.0, 1.0);
    MRelativeTimeValue relative(&event, context, MRelativeTimeValue::kFromStart, false);
    EXPECT_EQ(relative.getMin(), INT32_MIN);
    EXPECT_EQ(relative.getMax(), INT32_MAX);
    relative.setMin(0);
    relative.setMax(5);
    // setMin and setMax have no effect here: the upper limit is still INT32_MAX after setMax(5).
    EXPECT_EQ(relative.getMax(), INT32_MAX);
    struct Case {
        double value;
        int32_t expect;
    };
    // Fractions are cut toward zero, so -1.9 gives -1 where rounding down would give -2. Values
    // beyond the 32-bit range stop at its ends: 2147483648.0, one past the top, gives INT32_MAX.
    const Case cases[] = {{2147483646.9, 2147483646}, {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MAX},
                          {-2147483647.9, -2147483647}, {-2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN},
                          {-1.9, -1}};
    for (const Case& c : cases) {
        relative.setTimeValue(c.value);
        EXPECT_EQ(relative.getValue(), c.expect) << c.value;
    }
    relative.setValue(-7);
    EXPECT_EQ(relative.getTimeValue(), -7.0);
}

TEST_F(RelativeTimeValueTest, SameValueNotifiesOnceAndStepsTellTheOwner)
{
    test::TestEvent event(1.0, 1.0);
    MRelativeTimeValue relative(&event, context, MRelativeTimeValue::kFromStart, false);
    // Dependents are to be told within the call that changes the value, so the counts can be
    // checked straight after it.
    relative.setImmediateNotify(true);
    Counter dependent, owner;
    relative.addDependent(&dependent);
    relative.setOwner(&owner, 0);
    relative.setTimeValue(0.25);
    relative.setTimeValue(0.25);
    // The second 0.25 changes nothing and is not announced. setTimeValue tells dependents but not
    // the owner, whose count stays 0.
    EXPECT_EQ(dependent.calls, 1);
    EXPECT_EQ(owner.calls, 0);
    // No front document window: one display unit (a second) in the event's domain.
    relative.increment();
    EXPECT_DOUBLE_EQ(relative.getTimeValue(), 1.25);
    relative.decrement();
    relative.decrement();
    // 1.25 less two steps of 1 is -0.75: stepping down does not stop at zero.
    EXPECT_DOUBLE_EQ(relative.getTimeValue(), -0.75);
    EXPECT_EQ(owner.calls, 3);
    relative.changeValue(2.0);
    EXPECT_EQ(owner.calls, 4);
    // One for the first setTimeValue, three for the steps and one for changeValue make 5; the
    // owner missed the first, hence its 4.
    EXPECT_EQ(dependent.calls, 5);
    // dependent was declared after relative and is destroyed before it, so the link is taken back
    // here.
    relative.removeDependent(&dependent);
}

TEST_F(RelativeTimeValueTest, ListeningFollowsTheRootAndAnOwnedContextIsReleased)
{
    test::TestEvent event(1.0, 1.0);
    // Two references are in play: the one from new, which the test keeps, and the one the value
    // lets go when it is destroyed.
    auto* owned = new MEditContext(root, node);
    {
        MRelativeTimeValue relative(&event, owned, MRelativeTimeValue::kFromStart, true);
        EXPECT_TRUE(relative.getFlags() & MRelativeTimeValue::kOwnsContext);
        relative.setListening(true);
        EXPECT_TRUE(relative.getFlags() & MRelativeTimeValue::kListening);
        relative.setListening(false);
        EXPECT_FALSE(relative.getFlags() & MRelativeTimeValue::kListening);
        // Left on deliberately, so the destructor has to end the listening as well as release the
        // context.
        relative.setListening(true);
    } // listening off and the context released here
    owned->release(); // the caller's reference: ASan reports a double release or a leak
}

}} // namespace
} // namespace lumetra
