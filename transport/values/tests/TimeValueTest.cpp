/*
 * Drives the time, length, domain, tempo and signature values through their setters, typed texts
 * and streams, then compares raw numbers, shown texts and change hints. The tests are mostly
 * tables: each row sets the globals it depends on, builds a fresh value, acts on it and checks the
 * outcome, with SCOPED_TRACE naming the row that failed. The texts depend on two pieces of shared
 * state, the transport's start time and gTimeValueFlags, and the fixture resets both around every
 * test. Musical rows rest on the fixture's signature maps, where a beat is 480 ticks, so a 4/4 bar
 * is 1920 ticks and a 3/4 bar 1440.
 */
#include <gtest/gtest.h>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TConstantMaps.h"
#include "transport/TGTransport.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TRelativeTimeValue.h"
#include "transport/values/TTempoValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "transport/values/ValuesRegistration.h"

#include <cmath>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Hears the owner path or the dependents path.
struct Listener : CmObject {
    // Hints are kept in order of arrival. Checks on the size catch a message of whatever kind,
    // while count() looks at one kind only.
    std::vector<int32_t> hints;
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    int count(int32_t hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }
};

// A signature map without any signature.
class EmptySignatureMap : public TConstantSignatureMap {
public:
    // False tells the caller that no bar position exists, and barToTicks answers with a saturated
    // number. Code that took that number for a real tick count would jump to a huge time, which is
    // what the rows using this map would reveal.
    bool getBarPosition(int32_t, TBarPosition&) const override { return false; }
    int32_t barToTicks(int32_t, int32_t, int32_t) const override { return INT32_MAX; }
};

// Holds one reference to each map for the length of a test. Domains built by musical() refer to
// these maps, so values using them belong inside the test body, which ends before TearDown
// releases the maps.
class TimeValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport and the flags are process-wide, so a start time or a subframe bit left by
        // another test would change the expected texts here.
        TGTransport::resetForTesting();
        gTimeValueFlags.store(0);
        tempo = new TConstantTempoMap();
        fourFour = new TConstantSignatureMap(4, 4);
        threeFour = new TConstantSignatureMap(3, 4);
        empty = new EmptySignatureMap();
    }
    void TearDown() override
    {
        gTimeValueFlags.store(0);
        // Notifications of values that were not switched to immediate delivery may still be queued
        // in the shared table. They are flushed before the maps are released, and so do not reach
        // the next test.
        FDependencies::getTable().flushDeferred(nullptr);
        empty->release();
        threeFour->release();
        fourFour->release();
        tempo->release();
        TGTransport::resetForTesting();
    }
    // A null map selects 4/4, so rows that do not care about the signature can leave it out.
    TTimeDomain musical(TSignatureMap* map = nullptr) const { return TTimeDomain(tempo, map ? map : fourFour); }
    // A domain by id: 0 the 4/4 musical domain, 10 Samples at 44100.
    TTimeDomain domainOf(int32_t id) const { return id == kDomainMusical ? musical() : TTimeDomain(id, 44100.0); }
    // The offset is given in seconds whatever domain the tested value has; a value in another
    // domain has to convert it before using it.
    static void setOffset(double seconds) { gTransport().setStartTime(TTime(gSecondsDomain, seconds)); }

    // Reads through the UValue interface, so the result includes whatever the flags, the start
    // time and the subframe bit do to the text.
    static std::string textOf(const UValue& value)
    {
        CmStr text;
        value.getString(text);
        return text.text();
    }

    TConstantTempoMap* tempo = nullptr;
    TConstantSignatureMap* fourFour = nullptr;
    TConstantSignatureMap* threeFour = nullptr;
    EmptySignatureMap* empty = nullptr;
};

constexpr uint32_t kNoOffset = TTimeValue::kNoOffset;
constexpr uint32_t kZeroBased = TTimeValue::kZeroBased;
constexpr uint32_t kTrimmed = TTimeValue::kTrimmed;

TEST_F(TimeValueTest, ConstructionFlagsLimitsAndRegistration)
{
    TTimeValue positive(gSecondsDomain, false);
    EXPECT_EQ(positive.getFlags(), 0x202u);
    // The limit is one year of 365 days: 365 * 86400 = 31536000 seconds. The minimum is zero
    // because negatives were not allowed.
    EXPECT_EQ(positive.getMaxRaw(), 31536000.0);
    EXPECT_EQ(positive.getMinRaw(), 0.0);
    TTimeValue both(TTimeDomain(kDomain25fps), true);
    // Limits are held in the unit of the value's own domain, so the same year counts 25 times as
    // many units at 25 fps, and allowing negatives mirrors it below zero.
    EXPECT_EQ(both.getMaxRaw(), 31536000.0 * 25.0);
    EXPECT_EQ(both.getMinRaw(), -31536000.0 * 25.0);
    // A given time is taken as it is.
    TTimeValue outside(TTime(gSecondsDomain, -7.0), false);
    // -7 lies below the minimum of 0 and still stays, so clamping is the work of the setters and
    // not of this constructor.
    EXPECT_EQ(outside.getRawValue(), -7.0);

    TPrerollValue preroll;
    EXPECT_EQ(preroll.getFlags(), 0x202u | kNoOffset | kZeroBased | kTrimmed);
    EXPECT_EQ(preroll.getMaxRaw(), 60.0);

    struct Case {
        const char* name;
        const char* base;
    };
    // Creates each class by its registered name alone and checks its base, which a wrong entry in
    // the registration table would break. The caller owns the created object and must release it.
    for (const Case& c : {Case{"TTimeValue", "UValue"}, Case{"TPrerollValue", "TTimeValue"},
                          Case{"TDiffTimeValue", "UValue"}, Case{"TTimeDomainValue", "UValue"},
                          Case{"TTempoValue", "UFloatValue"}, Case{"TSignatureValue", "URationalValue"},
                          Case{"TRelativeTimeValue", "TTimeValue"}}) {
        SCOPED_TRACE(c.name);
        CmObject* made = FClassRegistry::getRegistry().createObject(c.name);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), c.name);
        EXPECT_TRUE(made->isA(c.base));
        made->release();
    }
    // The factory's time value is a Seconds value that may not be negative.
    auto* made = static_cast<TTimeValue*>(FClassRegistry::getRegistry().createObject("TTimeValue"));
    EXPECT_EQ(made->getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(made->getMinRaw(), 0.0);
    made->release();
}

TEST_F(TimeValueTest, ClampingAtTheLimits)
{
    struct Case {
        bool allowNegative;
        double set, expected;
    };
    const double year = 31536000.0;
    // Each limit is tried just inside, exactly on and just outside. A NaN compares false with both
    // limits, so a plain range check would let it through; the last row requires it to become 0.
    const Case cases[] = {
        {false, -5.0, 0.0},          {true, -5.0, -5.0},           {false, 0.0, 0.0},
        {false, year - 1, year - 1}, {false, year, year},           {false, year + 1, year},
        {true, -year + 1, -year + 1}, {true, -year, -year},        {true, -year - 1, -year},
        {false, NAN, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TTimeValue value(gSecondsDomain, c.allowNegative);
        value.setTime(TTime(gSecondsDomain, c.set));
        EXPECT_EQ(value.getRawValue(), c.expected);
    }
    // Another domain's time arrives converted.
    TTimeValue seconds(gSecondsDomain, false);
    // 50 frames at 25 fps are 2 seconds. Taking over the raw number without converting it would
    // give 50.
    seconds.setTime(TTime(kDomain25fps, 44100.0, 50.0));
    EXPECT_EQ(seconds.getRawValue(), 2.0);

    // Pre-roll: 0 to 60 s.
    for (const Case& c : {Case{false, -0.001, 0.0}, Case{false, 0.0, 0.0}, Case{false, 59.999, 59.999},
                          Case{false, 60.0, 60.0}, Case{false, 60.001, 60.0}}) {
        SCOPED_TRACE(c.set);
        TPrerollValue preroll;
        preroll.setTime(TTime(gSecondsDomain, c.set));
        EXPECT_EQ(preroll.getRawValue(), c.expected);
    }
}

TEST_F(TimeValueTest, ARelativeTimeIsSignedCountedFromZeroAndWithoutTheOffset)
{
    const double year = 31536000.0;
    struct Case {
        double set, expected;
    };
    // No flag for negatives is passed to the constructor, yet the range runs from minus one year
    // to plus one year.
    for (const Case& c : {Case{-year - 1, -year}, Case{-year, -year}, Case{-year + 1, -year + 1}, Case{-0.5, -0.5},
                          Case{year + 1, year}}) {
        SCOPED_TRACE(c.set);
        TRelativeTimeValue relative(gSecondsDomain);
        relative.setTime(TTime(gSecondsDomain, c.set));
        EXPECT_EQ(relative.getRawValue(), c.expected);
    }
    // 480 ticks are one beat. The mask leaves out the remaining flag bits, so the check also
    // proves that kTrimmed is not set.
    TRelativeTimeValue beat(TTime(musical(), 480.0));
    EXPECT_EQ(beat.getFlags() & (kNoOffset | kZeroBased | kTrimmed), kNoOffset | kZeroBased);
    const std::string before = textOf(beat);
    // The transport's start time moves positions, not distances.
    setOffset(10.0);
    EXPECT_EQ(textOf(beat), before);
    TTimeValue position(TTime(musical(), 480.0), true);
    // The two texts differ through their base: the distance counts bars, beats and sixteenths from
    // zero, giving 0000.01.00.000, while the position counts them from one, giving 0001.02.01.000.
    EXPECT_NE(textOf(position), before);
}

TEST_F(TimeValueTest, TheIntegerViewTruncatesAndSaturates)
{
    TTimeValue samples(TTimeDomain(kDomainSamples, 44100.0), true);
    struct Case {
        double raw;
        int32_t value;
    };
    // The raw value is a double and may lie outside the 32-bit range, where a plain cast to
    // int32_t is undefined in C++. The view therefore stops at the nearest end of the range and
    // otherwise cuts toward zero, so -12.9 gives -12 and not -13.
    for (const Case& c : {Case{2147483646.0, 2147483646}, Case{2147483647.0, INT32_MAX},
                          Case{2147483648.0, INT32_MAX}, Case{-2147483648.0, INT32_MIN},
                          Case{-2147483649.0, INT32_MIN}, Case{12.9, 12}, Case{-12.9, -12}}) {
        SCOPED_TRACE(c.raw);
        samples.setRawValue(c.raw);
        EXPECT_EQ(samples.getValue(), c.value);
    }
    // One year of samples lies past the 32-bit range.
    EXPECT_EQ(samples.getMax(), INT32_MAX);
    // A year at 44100 Hz is 31536000 * 44100 = 1390737600000 samples, so both ends saturate. A
    // year of seconds still fits and comes back exact below.
    EXPECT_EQ(samples.getMin(), INT32_MIN);
    TTimeValue seconds(gSecondsDomain, false);
    EXPECT_EQ(seconds.getMax(), 31536000);
    seconds.setValue(42);
    EXPECT_EQ(seconds.getRawValue(), 42.0);
}

TEST_F(TimeValueTest, MinimumMaximumAndDomainChanges)
{
    TTimeValue value(gSecondsDomain, false);
    value.setImmediateNotify(true);
    Listener dependent;
    value.addDependent(&dependent);
    value.setRawValue(10.0);
    // Raising the minimum past the maximum raises the maximum; the value follows.
    value.setMaxValue(20.0);
    // 30 is above the maximum of 20, so the maximum moves up to 30 and the value of 10 is pulled
    // up with it. The range stays ordered, and the value stays inside it.
    value.setMinValue(30.0);
    EXPECT_EQ(value.getMinRaw(), 30.0);
    EXPECT_EQ(value.getMaxRaw(), 30.0);
    EXPECT_EQ(value.getRawValue(), 30.0);
    // Lowering the maximum clamps the value but leaves the minimum.
    value.setMinValue(0.0);
    value.setMaxValue(5.0);
    EXPECT_EQ(value.getRawValue(), 5.0);
    EXPECT_EQ(value.getMinRaw(), 0.0);
    // Counts are compared with this snapshot because the calls above have already sent an
    // unspecified number of hints.
    const size_t told = dependent.hints.size();
    value.setMaxValue(5.0); // unchanged: nobody is told
    EXPECT_EQ(dependent.hints.size(), told);

    // A new domain keeps the instants of the limits and the time.
    value.setDomain(TTimeDomain(kDomain25fps));
    // 5 seconds become 5 * 25 = 125 frames. The maximum is converted with the value, or the old
    // limit of 5 would now mean 5 frames.
    EXPECT_EQ(value.getRawValue(), 125.0);
    EXPECT_EQ(value.getMaxRaw(), 125.0);
    // Limits and time change together but are announced once, and setting an equal domain again
    // adds nothing.
    EXPECT_EQ(dependent.hints.size(), told + 1);
    value.setDomain(TTimeDomain(kDomain25fps));
    EXPECT_EQ(dependent.hints.size(), told + 1);
    value.removeDependent(&dependent);
}

TEST_F(TimeValueTest, StepsAndTheTwoNotificationPaths)
{
    struct Case {
        int32_t id;
        double start, up, down;
    };
    // A step is one beat of 480 ticks in the musical domain and one unit elsewhere. It does not
    // snap to the grid: 1000 goes to 1480, back to 1000 and then to 520.
    for (const Case& c : {Case{kDomainMusical, 1000.0, 1480.0, 520.0}, Case{kDomainSeconds, 10.0, 11.0, 9.0},
                          Case{kDomain25fps, 10.0, 11.0, 9.0}, Case{kDomainSamples, 10.0, 11.0, 9.0}}) {
        SCOPED_TRACE(c.id);
        TTimeValue value(domainOf(c.id), false);
        Listener owner;
        value.setOwner(&owner, 7);
        value.setRawValue(c.start);
        value.increment();
        EXPECT_EQ(value.getRawValue(), c.up);
        value.decrement();
        value.decrement();
        EXPECT_EQ(value.getRawValue(), c.down);
        // One step up and two down make three. Stepping counts as a user entry, so the owner hears
        // each one.
        EXPECT_EQ(owner.count(UValue::kHintChanged), 3);
    }
    TTimeValue value(gSecondsDomain, false);
    // Dependents can be told later, so the counts below are right only with immediate delivery.
    // The owner path in the loop above works without it.
    value.setImmediateNotify(true);
    Listener owner;
    Listener dependent;
    value.setOwner(&owner, 1);
    value.addDependent(&dependent);
    value.setTime(TTime(gSecondsDomain, 4.0));
    value.setTime(TTime(gSecondsDomain, 4.0));
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 1);
    // setTime is a change made by the program: the dependents hear the one real change, and the
    // owner hears nothing.
    EXPECT_EQ(owner.hints.size(), 0u);
    // The owner hears every user entry, also one that changes nothing.
    value.setTimeAndNotify(TTime(gSecondsDomain, 4.0));
    value.changeValue(4);
    EXPECT_EQ(owner.count(UValue::kHintChanged), 2);
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 1);
    value.removeDependent(&dependent);
}

TEST_F(TimeValueTest, TextsOfTimes)
{
    struct Case {
        int32_t id;
        double value;
        uint32_t flags;
        bool subframes;
        double offset;
        const char* expected;
    };
    // 1921 ticks are one 4/4 bar and one tick, shown as 0002.01.01.001 because bars, beats and
    // sixteenths count from one and ticks from zero. 37.5 frames at 25 fps are one second, 12
    // frames and half a frame; the half shows as 40, so a frame has 80 subframes. Frame 1800 at 30
    // dfps reads 00:01:00;02, since drop-frame counting skips the labels 00 and 01 there. -0.0001
    // seconds disappears in the three decimals and must not leave a lone minus sign.
    const Case cases[] = {
        {kDomainSeconds, 3725.5, 0, false, 0.0, "01:02:05.500"},
        {kDomainMusical, 1921.0, 0, false, 0.0, "0002.01.01.001"},
        {kDomainMusical, 1921.0, kZeroBased, false, 0.0, "0001.00.00.001"},
        {kDomainMusical, 1921.0, kTrimmed, false, 0.0, "2.1.1.1"},
        // The musical domain never takes the offset.
        {kDomainMusical, 0.0, 0, false, 3600.0, "0001.01.01.000"},
        {kDomain25fps, 37.5, 0, false, 0.0, "00:00:01:12"},
        {kDomain25fps, 37.5, 0, true, 0.0, "00:00:01:12:40"},
        {kDomain25fps, 37.5, kTrimmed, false, 0.0, "1:12"},
        {kDomain30dfps, 1800.0, 0, true, 0.0, "00:01:00;02:00"},
        {kDomainSeconds, 0.0, 0, false, 3600.0, "01:00:00.000"},
        {kDomainSeconds, 0.0, kNoOffset, false, 3600.0, "00:00:00.000"},
        {kDomainSeconds, -5.0, 0, false, 0.0, "-00:00:05.000"},
        {kDomainSeconds, -5.0, kTrimmed, false, 0.0, "-5.000"},
        {kDomainSeconds, -0.0001, 0, false, 0.0, "00:00:00.000"},
        {kDomainSamples, 44100.0, 0, false, 0.0, "00044100"},
        {kDomainSamples, 44100.0, kTrimmed, false, 0.0, "44100"},
        {kDomainSamples, 2147483653.0, 0, false, 0.0, "2147483653"},
        {kDomainSamples, 0.0, kTrimmed, false, 0.0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        setOffset(c.offset);
        // Stores the whole word, so a subframe bit set by an earlier row cannot leak into this
        // one.
        gTimeValueFlags.store(c.subframes ? kShowSubframes : 0);
        TTimeValue value(TTime(domainOf(c.id), c.value), true);
        value.setFlagBits(c.flags, true);
        EXPECT_EQ(textOf(value), c.expected);
    }
    // The plain time's text keeps the subframes too when they are asked for.
    gTimeValueFlags.store(kShowSubframes);
    setOffset(0.0);
    CmStr text;
    TTime(kDomain25fps, 44100.0, 37.5).getText(text);
    EXPECT_STREQ(text.text(), "00:00:01:12:40");

    TPrerollValue preroll;
    preroll.setRawValue(2.5);
    setOffset(3600.0);
    // A pre-roll is a length, so the start time of one hour must not turn it into 01:00:02.500.
    // The kTrimmed flag removes the empty hours and minutes.
    EXPECT_EQ(textOf(preroll), "2.500");
}

TEST_F(TimeValueTest, ShortenedTexts)
{
    struct Case {
        int32_t id;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {kDomainMusical, "0002.01.01.001", "2.1.1.1"},
        {kDomainMusical, "2.1.1.0", "2.1.1"},
        {kDomainMusical, "0.1.0.0", "0.1"},
        {kDomainMusical, "0000.00.00.000", "0"},
        {kDomainMusical, "0010.01.01.100", "10.1.1.100"},
        {kDomainSeconds, "00:01:05.500", "1:05.500"},
        {kDomainSeconds, "00:00:00.000", "0.000"},
        {kDomainSeconds, "-00:00:05.000", "-5.000"},
        {kDomainSeconds, "-00:00:00.500", "-0.500"},
        {kDomainSeconds, "10:00:00.000", "10:00:00.000"},
        {kDomain25fps, "00:00:00:00", "0:00"},
        {kDomainSamples, "00044100", "44100"},
        {kDomainSamples, "00000000", "0"},
        {kDomainSamples, "-00000007", "-7"},
        {kDomainSeconds, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CmStr text(c.text);
        // The time is zero in each row, so the expected results come from the text and the domain
        // alone.
        TTimeValue::trimText(text, TTime(domainOf(c.id), 0.0));
        EXPECT_STREQ(text.text(), c.expected);
    }
}

TEST_F(TimeValueTest, ParsingTypedTexts)
{
    struct Case {
        int32_t id;
        uint32_t flags;
        bool allowNegative;
        bool subframes;
        double offset;
        double before;
        const char* text;
        double expected;
    };
    const double day = 86400.0;
    // "90" fills the fraction first and is padded to 900, giving 0.9, while "12345" splits into 12
    // and 345. With an offset of one hour, "00:30:00.000" gives 1800 - 3600 = -1800, and one day
    // is added. A trailing sign works on the current value and ignores the offset. "2.3" is bar 2,
    // beat 3: 1920 + 2 * 480 = 2880, but "2+" adds two whole bars. "12345" fills the four-digit
    // bar with 1234 and leaves 5 for the beat. Samples that fall below zero through the offset are
    // clamped, not wrapped.
    const Case cases[] = {
        // Seconds fill from the right, the fraction padded on the right.
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "1.5", 1.5},
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "90", 0.9},
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "1:00.0", 60.0},
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "1:02:03.004", 3723.004},
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "12345", 12.345},
        {kDomainSeconds, 0, false, false, 0.0, 7.0, "", 7.0},
        // Trailing signs are relative, a leading "+" is not.
        {kDomainSeconds, 0, false, false, 0.0, 10.0, "2.0+", 12.0},
        {kDomainSeconds, 0, false, false, 0.0, 30.0, "10.0-", 20.0},
        {kDomainSeconds, 0, false, false, 0.0, 10.0, "+2.0", 2.0},
        {kDomainSeconds, 0, false, false, 0.0, 10.0, "-5.0", 0.0},
        {kDomainSeconds, 0, true, false, 0.0, 10.0, "-5.0", -5.0},
        {kDomainSeconds, 0, true, false, 0.0, 1.0, "10.0-", -9.0},
        // The offset and the one-day wrap.
        {kDomainSeconds, 0, false, false, 3600.0, 0.0, "01:00:05.000", 5.0},
        {kDomainSeconds, 0, false, false, 3600.0, 0.0, "00:30:00.000", day - 1800.0},
        {kDomainSeconds, 0, false, false, 3600.0, 10.0, "5.0+", 15.0},
        {kDomainSeconds, 0, false, false, 3600.0, 10.0, "20.0-", day - 10.0},
        {kDomainSeconds, kNoOffset, false, false, 3600.0, 0.0, "00:30:00.000", 1800.0},
        // Musical fields from the left.
        {kDomainMusical, 0, false, false, 0.0, 0.0, "2.3", 2880.0},
        {kDomainMusical, 0, false, false, 3600.0, 0.0, "2.3", 2880.0},
        {kDomainMusical, 0, false, false, 0.0, 0.0, "0002.01.01.001", 1921.0},
        {kDomainMusical, kZeroBased, false, false, 0.0, 0.0, "1.0.0.1", 1921.0},
        {kDomainMusical, 0, false, false, 0.0, 480.0, "2+", 2400.0},
        {kDomainMusical, 0, false, false, 0.0, 0.0, "12345", 1233 * 1920.0 + 4 * 480.0},
        // Timecode: the frames field is the last unless subframes are shown.
        {kDomain25fps, 0, false, false, 0.0, 0.0, "1:12", 37.0},
        {kDomain25fps, 0, false, true, 0.0, 0.0, "1:12:40", 37.5},
        {kDomain25fps, 0, false, false, 0.0, 0.0, "00:00:01:12", 37.0},
        // Samples past 2^31 keep every digit.
        {kDomainSamples, 0, false, false, 0.0, 0.0, "3000000000", 3000000000.0},
        {kDomainSamples, 0, false, false, 0.0, 0.0, "2147483648", 2147483648.0},
        {kDomainSamples, 0, false, false, 3600.0, 0.0, "44100", 0.0},
        {kDomainSamples, kNoOffset, false, false, 3600.0, 0.0, "44100", 44100.0},
        {kDomainSamples, 0, false, false, 0.0, 0.0, "99999999999999999999999", 31536000.0 * 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in domain " + std::to_string(c.id));
        setOffset(c.offset);
        gTimeValueFlags.store(c.subframes ? kShowSubframes : 0);
        TTimeValue value(domainOf(c.id), c.allowNegative);
        value.setFlagBits(c.flags, true);
        // The starting value matters to the relative rows, and it is also what an empty text must
        // leave in place.
        value.setRawValue(c.before);
        Listener owner;
        value.setOwner(&owner, 0);
        value.setText(c.text);
        // Times put together from decimal fields, such as 3723.004, need not be exact in binary,
        // hence the small tolerance.
        EXPECT_NEAR(value.getRawValue(), c.expected, 1e-9);
        // An empty text is no entry and stays silent. Other texts tell the owner once, even when
        // the result equals the old value, as for "44100" samples with the one-hour offset, which
        // stays at 0.
        EXPECT_EQ(owner.hints.size(), *c.text ? 1u : 0u);
    }
}

TEST_F(TimeValueTest, TextsRoundTripThroughTheirParse)
{
    setOffset(1234.5);
    // Covers each flag on its own in nine domains. The start time of 1234.5 seconds is not a round
    // number, so an offset added in showing but not taken off in parsing would show up in the
    // texts.
    for (int32_t id : {kDomainMusical, kDomainSeconds, kDomain24fps, kDomain25fps, kDomain2997fps, kDomain30fps,
                       kDomain2997dfps, kDomain30dfps, kDomainSamples})
        for (uint32_t flags : {0u, kNoOffset, kZeroBased, kTrimmed})
            for (double instant : {0.0, 1.0, 61.25, 3599.96, 80000.0}) {
                // Past bar 9999 the bar field cannot hold the text.
                if (id == kDomainMusical && instant > 3600.0)
                    continue;
                SCOPED_TRACE(std::to_string(id) + " " + std::to_string(flags) + " " + std::to_string(instant));
                // With subframes hidden the text would drop part of a frame; with them shown,
                // showing and parsing must agree on one more field.
                gTimeValueFlags.store(kShowSubframes);
                TTimeValue value(domainOf(id), false);
                value.setFlagBits(flags, true);
                value.setTime(TTime(gSecondsDomain, instant));
                const std::string shown = textOf(value);
                TTimeValue typed(domainOf(id), false);
                typed.setFlagBits(flags, true);
                typed.setText(shown.c_str());
                // Compares texts rather than raw values, because a text rounds the time and the
                // typed value can only get back what was shown.
                EXPECT_EQ(textOf(typed), shown);
            }
}

TEST_F(TimeValueTest, AMusicalValueWithoutASignatureIgnoresTypedText)
{
    TTimeValue value(TTime(musical(empty), 960.0), false);
    value.setText("2.3");
    // Bar 2, beat 3 has no tick position without a signature. The entry is dropped and the old 960
    // stays, instead of a time built from the map's saturated answer.
    EXPECT_EQ(value.getRawValue(), 960.0);
}

TEST_F(TimeValueTest, FollowingTheDisplayDomain)
{
    // Following hangs on this format value: dependents hear display changes through it. Immediate
    // delivery lets the counts be checked right after each call.
    auto* format = new UIntValue(0, 10);
    format->setImmediateNotify(true);
    gTransport().setTimeFormatValue(format);
    gTransport().setDisplayDomain(kDomain25fps);

    TTimeValue value(TTime(gSecondsDomain, 1.5), false);
    value.setImmediateNotify(true);
    Listener dependent;
    value.addDependent(&dependent);
    value.setFollowsDisplayDomain(true);
    EXPECT_EQ(value.getDomain().getId(), kDomain25fps);
    // The stored 1.5 seconds are 37.5 frames at 25 fps, shown as one second and 12 frames with the
    // half frame hidden.
    EXPECT_EQ(textOf(value), "00:00:01:12");
    // Typed text is read in the display domain and kept in the own one.
    value.setText("2:05");
    // "2:05" is read as 2 seconds and 5 frames: 2 + 5 / 25 = 2.2 seconds. The raw value stays in
    // Seconds although getDomain reports the display domain.
    EXPECT_EQ(value.getRawValue(), 2.2);
    EXPECT_EQ(value.getTime().getDomain().getId(), kDomainSeconds);

    // The start time, the display offset and a Samples display's rate reach the value.
    dependent.hints.clear();
    setOffset(10.0);
    gTransport().setDisplayOffset(TTime(gSecondsDomain, 4.0));
    gTransport().setDisplayOffset(TTime(gSecondsDomain, 4.0));
    // One hint for the start time and one for the first display offset; setting the same offset
    // again changes nothing and sends none.
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 2);
    // The start time is added and the display offset taken off: 2.2 + 10 - 4 = 8.2 seconds, which
    // is 8 seconds and 5 frames.
    EXPECT_EQ(textOf(value), "00:00:08:05");
    // A rate change while the display shows no samples changes no text.
    gTransport().setSampleRate(96000.0f);
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 2);
    // A display domain set on the transport itself reaches the value too.
    gTransport().setDisplayDomain(kDomainSamples);
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 3);
    EXPECT_EQ(value.getDomain().getId(), kDomainSamples);
    gTransport().setSampleRate(48000.0f);
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 4);
    // The same 8.2 seconds at the new rate: 8.2 * 48000 = 393600 samples. The text has to be
    // computed from the current rate, not from the one in force when the display domain was
    // chosen.
    EXPECT_EQ(textOf(value), "00393600");

    // The format value going away ends the following.
    format->release();
    // Following switches itself off when its source goes, and the value reports its own Seconds
    // domain again.
    EXPECT_FALSE(value.followsDisplayDomain());
    EXPECT_EQ(value.getDomain().getId(), kDomainSeconds);
    gTransport().setTimeFormatValue(nullptr);
    value.removeDependent(&dependent);
}

TEST_F(TimeValueTest, SwitchingFollowingOffUnregisters)
{
    auto* format = new UIntValue(0, 10);
    format->setImmediateNotify(true);
    gTransport().setTimeFormatValue(format);
    {
        TTimeValue value(gSecondsDomain, false);
        value.setImmediateNotify(true);
        Listener dependent;
        value.addDependent(&dependent);
        value.setFollowsDisplayDomain(true);
        value.setFollowsDisplayDomain(false);
        // Switching on and off may itself send hints. They are cleared so that only a registration
        // left on the format value could cause one below.
        dependent.hints.clear();
        format->changed(UValue::kHintChanged);
        EXPECT_EQ(dependent.hints.size(), 0u);
        // Following stays on at the end of the block, so it is the destructor that has to
        // unregister the value. The changed() call after the block would otherwise reach a
        // destroyed object.
        value.setFollowsDisplayDomain(true);
        // Locals are destroyed in reverse order, so the listener goes before the value and has to
        // be taken off its list first.
        value.removeDependent(&dependent);
    }
    // The destroyed follower left nothing behind.
    format->changed(UValue::kHintChanged);
    gTransport().setTimeFormatValue(nullptr);
    format->release();
}

TEST_F(TimeValueTest, StreamedValuesAndDamagedStreams)
{
    TTimeValue stored(TTime(kDomain25fps, 44100.0, 250.0), false);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive writer(stream, true);
        ASSERT_TRUE(stored.write(writer));
    }
    const int64_t size = stream->getSize();
    struct Case {
        int64_t length;
        bool read;
    };
    // The full length must read. One byte less, eight bytes and an empty stream must all fail,
    // wherever in the data the cut falls.
    for (const Case& c : {Case{size, true}, Case{size - 1, false}, Case{8, false}, Case{0, false}}) {
        SCOPED_TRACE(c.length);
        auto* part = new FMemoryStream;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // The stream is shared by all rows and its position moves with each use, so it is rewound
        // before every copy.
        stream->rewind();
        stream->read(bytes.data(), size);
        part->write(bytes.data(), c.length);
        part->rewind();
        TTimeValue read(gSecondsDomain, false);
        // 3.0 in Seconds differs from the stored 250 frames, so a failed read that had already
        // changed something would show.
        read.setRawValue(3.0);
        {
            FBinaryArchive reader(part, false);
            EXPECT_EQ(read.read(reader), c.read);
        }
        if (c.read) {
            // The domain comes from the stream and replaces the Seconds the value was built with,
            // so 250 stays a count of frames.
            EXPECT_EQ(read.getTime().getDomain().getId(), kDomain25fps);
            EXPECT_EQ(read.getRawValue(), 250.0);
        } else {
            EXPECT_EQ(read.getRawValue(), 3.0);
        }
        part->release();
    }
    stream->release();

    // A value that is not a number is refused.
    auto* nan = new FMemoryStream;
    {
        FBinaryArchive writer(nan, true);
        // Writes the plain time itself: setTime would have turned the NaN into 0 before it reached
        // the stream.
        TTime(gSecondsDomain, NAN).write(writer);
    }
    nan->rewind();
    TTimeValue read(gSecondsDomain, false);
    read.setRawValue(3.0);
    {
        FBinaryArchive reader(nan, false);
        EXPECT_FALSE(read.read(reader));
    }
    EXPECT_EQ(read.getRawValue(), 3.0);
    nan->release();
}

TEST_F(TimeValueTest, LengthTexts)
{
    struct Case {
        TSignatureMap* map;
        double start, end;
        const char* text;
    };
    // Both ends are rounded to ticks before subtracting, so 100.4 to 100.6 is 100 to 101, one
    // tick. For 130 to 490 the positions are sixteenth 1, tick 10 and beat 1, tick 10: one beat
    // minus one sixteenth borrows four sixteenths and leaves 0.0.3.0. A beat borrow depends on the
    // signature, so 480 to 1440 in 3/4 crosses a bar line and is still two beats. Without a
    // signature every field is zero.
    const Case cases[] = {
        {fourFour, 0.0, 1921.0, "1.0.0.1"},
        {fourFour, 1921.0, 0.0, "-1.0.0.1"},
        {fourFour, 100.0, 100.0, "0.0.0.0"},
        {fourFour, 100.4, 100.6, "0.0.0.1"},
        // Ticks borrow from sixteenths, sixteenths from beats, beats from bars.
        {fourFour, 130.0, 490.0, "0.0.3.0"},
        {fourFour, 480.0, 1920.0, "0.3.0.0"},
        {fourFour, 1440.0 + 360.0, 1920.0 + 120.0, "0.0.2.0"},
        {threeFour, 960.0, 1440.0, "0.1.0.0"},
        {threeFour, 960.0, 1440.0 + 480.0, "0.2.0.0"},
        {threeFour, 480.0, 1440.0, "0.2.0.0"},
        {threeFour, 960.0, 1440.0 + 1440.0, "1.1.0.0"},
        {threeFour, 960.0, 1440.0 + 0.0, "0.1.0.0"},
        {empty, 0.0, 1921.0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        TDiffTimeValue length(musical(c.map), c.start, c.end);
        EXPECT_EQ(textOf(length), c.text);
    }
    setOffset(3600.0);
    TDiffTimeValue seconds(gSecondsDomain, 10.0, 12.5);
    // A length takes no start time, although one hour is set, and its clock texts come out
    // shortened without a flag.
    EXPECT_EQ(textOf(seconds), "2.500");
    TDiffTimeValue backwards(gSecondsDomain, 12.5, 10.0);
    EXPECT_EQ(textOf(backwards), "-2.500");
    TDiffTimeValue frames(TTimeDomain(kDomain25fps), 0.0, 37.0);
    EXPECT_EQ(textOf(frames), "1:12");
    CmStr shown;
    TDiffTimeValue(musical(), 0.0, 1920.0).getDisplayText(shown);
    // Only the display text of a musical length is shortened; getString would give 1.0.0.0.
    EXPECT_STREQ(shown.text(), "1");
}

TEST_F(TimeValueTest, TypedLengths)
{
    struct Case {
        TSignatureMap* map;
        double start;
        const char* text;
        double end;
    };
    // Typed musical lengths fill from the right, unlike positions: "5" is five ticks and "2.1" is
    // 2 * 120 + 1 = 241. Starting at 1840, which is beat 3, sixteenth 3, tick 40 counted from
    // zero, one more sixteenth must carry through beat and bar to 1960. A bar is worth 1920 ticks
    // in 4/4 and 1440 in 3/4.
    const Case cases[] = {
        {fourFour, 0.0, "1.0.0.0", 1920.0},
        {fourFour, 0.0, "0.0.0.1", 1.0},
        {fourFour, 0.0, "5", 5.0},
        {fourFour, 0.0, "2.1", 241.0},
        {fourFour, 100.0, "0.1.0.0", 580.0},
        // A tick sum past a beat carries once.
        {fourFour, 1440.0 + 400.0, "0.0.1.0", 1920.0 + 40.0},
        {threeFour, 0.0, "1.0.0.0", 1440.0},
        {threeFour, 960.0, "0.2.0.0", 1440.0 + 480.0},
        // Without a signature the end stays at the start.
        {empty, 480.0, "1.0.0.0", 480.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TDiffTimeValue length(musical(c.map), c.start, c.start);
        Listener owner;
        length.setOwner(&owner, 0);
        length.setString(c.text);
        TTime start;
        TTime end;
        length.getTimes(start, end);
        EXPECT_EQ(start.getValue(), c.start);
        EXPECT_EQ(end.getValue(), c.end);
        // The start must stay put and the owner hears one hint, even in the row without a
        // signature, where the end does not move either.
        EXPECT_EQ(owner.count(UValue::kHintChanged), 1);
    }
    setOffset(3600.0);
    TDiffTimeValue seconds(gSecondsDomain, 10.0, 10.0);
    seconds.setString("1.5");
    TTime start;
    TTime end;
    seconds.getTimes(start, end);
    EXPECT_EQ(end.getValue(), 11.5);
    // The trailing plus extends the current length: 1.5 + 1.0 = 2.5 seconds, so the end moves from
    // 11.5 to 12.5 while the start stays at 10.
    seconds.setString("1.0+");
    seconds.getTimes(start, end);
    EXPECT_EQ(end.getValue(), 12.5);
}

TEST_F(TimeValueTest, LengthTimesAndDomain)
{
    TDiffTimeValue length(gSecondsDomain, 1.0, 2.0);
    length.setImmediateNotify(true);
    Listener dependent;
    length.addDependent(&dependent);
    // The end goes into the domain of the start.
    length.setTimes(TTime(gSecondsDomain, 1.0), TTime(kDomain25fps, 44100.0, 50.0));
    TTime start;
    TTime end;
    length.getTimes(start, end);
    EXPECT_EQ(end.getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(end.getValue(), 2.0);
    // 50 frames convert to the 2.0 seconds already held, so nothing changed and no hint is sent.
    // Comparing before converting would report a change here.
    EXPECT_EQ(dependent.hints.size(), 0u);
    length.setTimes(3.0, 4.0);
    length.setDomain(TTimeDomain(kDomain25fps));
    length.getTimes(start, end);
    EXPECT_EQ(start.getValue(), 75.0);
    EXPECT_EQ(end.getValue(), 100.0);
    // One hint for the new times and one for the new domain, although the latter converts both
    // ends.
    EXPECT_EQ(dependent.count(UValue::kHintChanged), 2);
    length.removeDependent(&dependent);
}

TEST_F(TimeValueTest, DomainChoices)
{
    gTransport().setSampleRate(48000.0f);
    struct Case {
        int32_t index;
        int32_t id;
        int32_t readBack;
        const char* name;
    };
    // The index is a place in the choice list and not a domain id: Samples is index 8 here but has
    // id 10. An index outside 0 to 8 selects Seconds and reads back as 1, while asking for its
    // list text gives an empty string.
    const Case cases[] = {
        {0, kDomainMusical, 0, "Bars+Beats"}, {1, kDomainSeconds, 1, "Seconds"},
        {2, kDomain24fps, 2, "24 fps"},       {3, kDomain25fps, 3, "25 fps"},
        {4, kDomain2997fps, 4, "29.97 fps"},  {5, kDomain30fps, 5, "30 fps"},
        {6, kDomain2997dfps, 6, "29.97 dfps"}, {7, kDomain30dfps, 7, "30 dfps"},
        {8, kDomainSamples, 8, "Samples"},    {9, kDomainSeconds, 1, "Seconds"},
        {-1, kDomainSeconds, 1, "Seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TTimeDomainValue value(kDomain25fps, 44100.0);
        // The value starts at 25 fps, which is entry 3, so this row first moves away to make
        // setValue a real change.
        if (c.index == 3)
            value.setDomain(gSecondsDomain);
        value.setValue(c.index);
        EXPECT_EQ(value.getDomain().getId(), c.id);
        EXPECT_EQ(value.getValue(), c.readBack);
        EXPECT_EQ(textOf(value), c.name);
        CmStr entry;
        value.getStringForValue(c.index, entry);
        EXPECT_STREQ(entry.text(), c.index >= 0 && c.index <= 8 ? c.name : "");
    }
    TTimeDomainValue samples;
    samples.setValue(8);
    // The period is one over the rate set on the transport at the top, not over the 44100 used in
    // the loop.
    EXPECT_EQ(samples.getDomain().getPeriod(), 1.0 / 48000.0);
    EXPECT_EQ(samples.getMin(), 0);
    EXPECT_EQ(samples.getMax(), 8);
    samples.setDomain(TTimeDomain(kDomainFilm16mm));
    // A domain missing from the choice list can still be set, but it has no name to show.
    EXPECT_EQ(textOf(samples), "");

    struct IdCase {
        int32_t id;
        int32_t domain;
    };
    // These are domain ids, so 8 does not mean Samples as it does in the list; 10 does. The gap at
    // 8 and 9 and the ids outside the range fall back to Seconds.
    for (const IdCase& c : {IdCase{0, kDomainMusical}, IdCase{7, kDomain30dfps}, IdCase{8, kDomainSeconds},
                            IdCase{9, kDomainSeconds}, IdCase{10, kDomainSamples}, IdCase{11, kDomainSeconds},
                            IdCase{-1, kDomainSeconds}}) {
        SCOPED_TRACE(c.id);
        TTimeDomainValue value(kDomain25fps, 44100.0);
        value.setDomainId(c.id);
        EXPECT_EQ(value.getDomain().getId(), c.domain);
    }
}

TEST_F(TimeValueTest, TypedDomainNames)
{
    struct Case {
        const char* text;
        int32_t id;
        double rate;
    };
    // Names must match in full: "Sample" and "25 fps " with its trailing blank both give Seconds.
    // After "Samples" a rate may follow with or without a blank. A missing, negative, infinite or
    // unreadable rate keeps the 44100 the value was built with.
    const Case cases[] = {
        {"Bars+Beats", kDomainMusical, 0.0}, {"Seconds", kDomainSeconds, 0.0},
        {"29.97 dfps", kDomain2997dfps, 0.0}, {"25 fps", kDomain25fps, 0.0},
        {"Samples", kDomainSamples, 44100.0}, {"Samples 96000", kDomainSamples, 96000.0},
        {"Samples +48000", kDomainSamples, 48000.0}, {"Samples inf", kDomainSamples, 44100.0},
        {"Samples:22050.5", kDomainSamples, 44100.0}, {"Samples22050.5", kDomainSamples, 22050.5},
        {"Samples -5", kDomainSamples, 44100.0}, {"Sample", kDomainSeconds, 0.0},
        {"16mm Film", kDomainSeconds, 0.0},  {"", kDomainSeconds, 0.0},
        {"25 fps ", kDomainSeconds, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTimeDomainValue value(kDomain24fps, 44100.0);
        Listener owner;
        value.setOwner(&owner, 0);
        value.setString(c.text);
        EXPECT_EQ(value.getDomain().getId(), c.id);
        if (c.rate > 0.0) {
            EXPECT_DOUBLE_EQ(value.getDomain().getPeriod(), 1.0 / c.rate);
        }
        // A name that is not recognised still counts as an entry and tells the owner once.
        EXPECT_EQ(owner.count(UValue::kHintChanged), 1);
    }
}

TEST_F(TimeValueTest, TempoAndSignatureLimits)
{
    TTempoValue tempoValue;
    EXPECT_EQ(tempoValue.getFloatValue(), 120.0f);
    EXPECT_EQ(textOf(tempoValue), "120.00");
    struct Tempo {
        float set, expected;
    };
    // The limits are 1 and 300 BPM, both included. The expected numbers are floats, so values
    // inside the range must come back bit for bit.
    for (const Tempo& c : {Tempo{0.99f, 1.0f}, Tempo{1.0f, 1.0f}, Tempo{1.01f, 1.01f}, Tempo{299.99f, 299.99f},
                           Tempo{300.0f, 300.0f}, Tempo{300.01f, 300.0f}}) {
        SCOPED_TRACE(c.set);
        tempoValue.setFloatValue(c.set);
        EXPECT_EQ(tempoValue.getFloatValue(), c.expected);
    }

    struct Signature {
        int32_t currentDenominator;
        int32_t numerator, denominator;
        int32_t expectedNumerator, expectedDenominator;
    };
    // Only the denominators 2, 4, 8 and 16 are kept. One in between moves on in the direction of
    // the change: 3 becomes 4 when coming from 2 but 2 when coming from 4, and 15 from 16 becomes
    // 8. Numerators are clamped to 1 through 64, so 0 gives 1 and 65 gives 64.
    const Signature cases[] = {
        {4, 4, 1, 4, 2},   {4, 4, 2, 4, 2},    {4, 4, 16, 4, 16},  {4, 4, 17, 4, 16},
        {2, 4, 3, 4, 4},   {4, 4, 3, 4, 2},    {4, 4, 5, 4, 8},    {8, 4, 5, 4, 4},
        {8, 4, 7, 4, 4},   {4, 4, 7, 4, 8},    {8, 4, 9, 4, 16},   {16, 4, 15, 4, 8},
        {4, 0, 4, 1, 4},   {4, 1, 4, 1, 4},    {4, 64, 4, 64, 4},  {4, 65, 4, 64, 4},
        {4, -3, 0, 1, 2},
    };
    for (const Signature& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " from /" +
                     std::to_string(c.currentDenominator));
        TSignatureValue signature;
        signature.setFraction(4, c.currentDenominator);
        // The result depends on the denominator in force, so the row is pointless unless the first
        // call has set it.
        ASSERT_EQ(signature.getDenominator(), c.currentDenominator);
        signature.setFraction(c.numerator, c.denominator);
        EXPECT_EQ(signature.getNumerator(), c.expectedNumerator);
        EXPECT_EQ(signature.getDenominator(), c.expectedDenominator);
    }
    // Stepping the denominator walks the powers of two.
    TSignatureValue signature;
    std::vector<int32_t> up;
    for (int32_t i = 0; i < 4; ++i) {
        signature.setDenominator(signature.getDenominator() + 1);
        up.push_back(signature.getDenominator());
    }
    // 4 + 1 = 5 goes up to 8, 8 + 1 = 9 to 16, and 17 is clamped back to 16. Rounding to the
    // nearest power would send 5 back to 4 and leave a stepper stuck.
    EXPECT_EQ(up, (std::vector<int32_t>{8, 16, 16, 16}));
    std::vector<int32_t> down;
    for (int32_t i = 0; i < 4; ++i) {
        signature.setDenominator(signature.getDenominator() - 1);
        down.push_back(signature.getDenominator());
    }
    // The walk down starts at 16: 15 goes to 8, 7 to 4, 3 to 2, and 1 is clamped to 2.
    EXPECT_EQ(down, (std::vector<int32_t>{8, 4, 2, 2}));
}

TEST_F(TimeValueTest, TheSubframePreferenceDrivesTheFlag)
{
    // The manager has to exist before startTimeValues runs, because the hook files the preference
    // with it.
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(startTimeValues());
    const char* path[] = {"Transport", "Show Timecode Subframes", nullptr};
    auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_STREQ(preference->getSection().text(), "TTimeValue");
    EXPECT_STREQ(preference->getKey().text(), "Show Timecode Subframes");
    FDefaults* store = FDefaultPool::getSection("TTimeValue", 0, true);
    ASSERT_NE(store, nullptr);
    store->setInt("Show Timecode Subframes", 1);
    gTimeValueFlags.store(0x10); // other bits stay as they are
    manager->loadAll();
    // Loading the stored 1 sets bit 0 and nothing else: 0x10 becomes 0x11. Storing the preference
    // as a whole word would lose the upper bit.
    EXPECT_EQ(gTimeValueFlags.load(), 0x11u);
    TTimeValue value(TTime(kDomain25fps, 44100.0, 37.5), false);
    EXPECT_EQ(textOf(value), "00:00:01:12:40");
    // Switching it off in the dialog's value, and saving what the flag says.
    preference->getValue()->changeValue(0);
    // Changing the preference's value takes effect at once, without a load or save, and again
    // touches bit 0 only.
    EXPECT_EQ(gTimeValueFlags.load(), 0x10u);
    EXPECT_EQ(textOf(value), "00:00:01:12");
    gTimeValueFlags.store(kShowSubframes);
    manager->saveAll();
    // The preference's own value was last set to 0, and the flag was then set behind its back. The
    // stored 1 shows that saving reads the flag.
    EXPECT_EQ(store->getInt("Show Timecode Subframes"), 1);
    // The shared instance is reset before the test gives up its reference, so later tests do not
    // find this manager.
    GPreferenceManager::resetForTesting();
    manager->release();
}

}} // namespace
} // namespace lumetra
