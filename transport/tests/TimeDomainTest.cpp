/*
 * Checks time values across the domains: the domain table, conversion, splitting into fields and
 * joining them again, text, and arithmetic. Linear domains convert by the ratio of their periods,
 * while a musical domain asks its tempo map for seconds or ticks and its signature map for bars
 * and beats. Owned keeps a test's own reference to a map while domains and times take and drop
 * theirs. textOf and splitOf turn calls that fill an argument into values that can be compared.
 * Exact comparisons are kept for values that must not change at all; computed ones allow for
 * rounding in the last places.
 */
#include "foundation/text/CmStr.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/tests/TestMaps.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Holds the caller's reference to a map for a test's scope.
template <class Map>
struct Owned {
    Map* map;
    explicit Owned(Map* made) : map(made) {}
    // Gives back one reference and does not delete the map, so a domain or time that still holds
    // the map can outlive this object.
    ~Owned() { map->release(); }
    // A copy would release the same single reference a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

std::string textOf(const TTime& time)
{
    // The text block can be null, and a std::string must not be built from a null pointer, so null
    // becomes the empty string.
    CmStr text;
    time.getText(text);
    return text.block() ? text.block() : "";
}

TTimeFields splitOf(const TTime& time)
{
    TTimeFields fields;
    time.split(fields);
    return fields;
}

TEST(TimeDomainTable, RowsAreExact)
{
    struct Row {
        int32_t id;
        const char* name;
        double period;
        int32_t fieldCount;
        int32_t ranges[5];
        const char* separators;
        uint8_t widths[5];
        uint32_t mask;
        const char* format;
    };
    // Entries past fieldCount are 0 and are compared too. The period of both 29.97 rows is
    // 1/29.97, not 1001/30000, which is why 29.97 frames come out as one second in
    // LinearConversions.
    const Row rows[] = {
        {0, "Bars+Beats", 0.0, 4, {9999, 16, 4, 4, 0}, "...", {4, 2, 2, 3, 0}, 0, "%s%04d.%02d.%02d.%03d"},
        {1, "Seconds", 1.0, 4, {24, 60, 60, 1000, 0}, "::.", {2, 2, 2, 3, 0}, 1, "%s%02d:%02d:%02d.%03d"},
        {2, "24 fps", 1.0 / 24, 5, {24, 60, 60, 24, 80}, "::::", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d:%02d:%02d"},
        {3, "25 fps", 0.04, 5, {24, 60, 60, 25, 80}, "::::", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d:%02d:%02d"},
        {4, "29.97 fps", 0.033366700033366704, 5, {24, 60, 60, 30, 80}, "::::", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d:%02d:%02d"},
        {5, "30 fps", 1.0 / 30, 5, {24, 60, 60, 30, 80}, "::::", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d:%02d:%02d"},
        {6, "29.97 dfps", 0.033366700033366704, 5, {24, 60, 60, 30, 80}, "::;:", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d;%02d:%02d"},
        {7, "30 dfps", 1.0 / 30, 5, {24, 60, 60, 30, 80}, "::;:", {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d;%02d:%02d"},
        {8, "16mm Film", 1.0 / 24, 2, {999999, 40, 0, 0, 0}, "'", {6, 2, 0, 0, 0}, 0, "%s%06d'%02d"},
        {9, "35mm Film", 1.0 / 96, 3, {999999, 16, 4, 0, 0}, "':", {6, 2, 1, 0, 0}, 0, "%s%06d'%02d:%01d"},
        {10, "Samples", 0.0, 1, {2147483647, 0, 0, 0, 0}, "", {8, 0, 0, 0, 0}, 0, "%s%08d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TTimeDomainInfo& info = timeDomainInfo(row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.fieldCount, row.fieldCount);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(info.fieldRange[i], row.ranges[i]) << i;
            EXPECT_EQ(info.widths[i], row.widths[i]) << i;
        }
        EXPECT_STREQ(info.separators, row.separators);
        EXPECT_EQ(info.fractionMask, row.mask);
        EXPECT_STREQ(info.format, row.format);
        // Rows 0 and 10 carry a period of 0.0 that is not compared: musical time has no fixed
        // length, and the period of Samples follows from the rate, as the check after the loop
        // shows for 48000.
        if (row.id != 0 && row.id != 10) {
            EXPECT_EQ(TTimeDomain(row.id).getPeriod(), row.period);
        }
    }
    EXPECT_EQ(TTimeDomain(kDomainSamples, 48000.0).getPeriod(), 1.0 / 48000.0);
}

TEST(TimeDomain, LinearConversions)
{
    struct Case {
        double value;
        int32_t from;
        int32_t to;
        double expected;
    };
    // The expected value is value x period of the source / period of the target. For 35 mm to 16
    // mm film, 96 x (1/96) is 1 s, and 1 s / (1/24) is 24 frames. Samples without a given rate
    // count at 44100.
    const Case cases[] = {
        {5400.0, kDomainSeconds, kDomain25fps, 135000.0},   // 90 minutes
        {1.0, kDomainSeconds, kDomainSamples, 44100.0},
        {48.0, kDomain24fps, kDomainSeconds, 2.0},
        {96.0, kDomainFilm35mm, kDomainFilm16mm, 24.0},      // perforations are quarter frames
        {29.97, kDomain2997fps, kDomainSeconds, 1.0},
        {0.0, kDomain2997dfps, kDomainSamples, 0.0},
        {-2.5, kDomainSeconds, kDomain30fps, -75.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(TTimeDomain(c.from).convertValue(c.value, TTimeDomain(c.to)), c.expected);
    }
    // Fractional results stay fractional.
    EXPECT_DOUBLE_EQ(gSecondsDomain.convertValue(0.01, TTimeDomain(kDomain25fps)), 0.25);
}

// A tempo map that would not map 0 to 0: a zero must not ask it.
class OffsetTempoMap : public test::TestTempoMap {
public:
    // The base class is named in the call because an unqualified call would come back to this
    // override without end.
    double ticksToSeconds(double ticks) const override { return TestTempoMap::ticksToSeconds(ticks) + 1.0; }
    double secondsToTicks(double seconds) const override { return TestTempoMap::secondsToTicks(seconds) + 7.0; }
};

TEST(TimeDomain, ZeroAlwaysConvertsToZero)
{
    Owned<test::TestTempoMap> tempo(new OffsetTempoMap);
    Owned<TConstantSignatureMap> signature(new TConstantSignatureMap);
    TTimeDomain musical(tempo.map, signature.map);
    // The loop starts at 1 because id 0 is Bars+Beats, the kind of domain that already stands on
    // the other side of each conversion.
    for (int32_t id = 1; id < kTimeDomainCount; ++id) {
        EXPECT_EQ(musical.convertValue(0.0, TTimeDomain(id)), 0.0) << id;
        EXPECT_EQ(TTimeDomain(id).convertValue(0.0, musical), 0.0) << id;
    }
    // Shows that a value other than zero does ask the map: 10 ticks at 120 bpm are 10/960 s, and
    // the offset map adds its 1.0.
    EXPECT_DOUBLE_EQ(musical.convertValue(10.0, gSecondsDomain), 1.0 + 10.0 / 960.0);
}

TEST(TimeDomain, MusicalConversionsAcrossTheTempoChange)
{
    // 120 bpm, then 60 bpm from bar 2 (tick 1920).
    Owned<test::TestTempoMap> tempo(new test::TestTempoMap(120.0));
    ASSERT_TRUE(tempo.map->setTempoChange(1920.0, 60.0));
    Owned<TConstantSignatureMap> signature(new TConstantSignatureMap);
    TTimeDomain musical(tempo.map, signature.map);
    struct Case {
        double ticks;
        double seconds;
    };
    // Tick 2400 is 2 s for the first bar plus 480 ticks at 60 bpm, another second. Tick 3840 is 2
    // + 4 s. Ticks before 0 run on at the first tempo, so -960 is -1 s.
    const Case cases[] = {{480.0, 0.5}, {1920.0, 2.0}, {2400.0, 3.0}, {3840.0, 6.0}, {-960.0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_DOUBLE_EQ(musical.convertValue(c.ticks, gSecondsDomain), c.seconds);
        EXPECT_DOUBLE_EQ(gSecondsDomain.convertValue(c.seconds, musical), c.ticks);
    }
    // The tick of the change already belongs to the new tempo, and so does its time: 1919 and 1.99
    // s still have 120 bpm, 1920 and 2.0 s have 60.
    EXPECT_EQ(tempo.map->getTempoAtTicks(1919.0), 120.0);
    EXPECT_EQ(tempo.map->getTempoAtTicks(1920.0), 60.0);
    EXPECT_EQ(tempo.map->getTempoAtSeconds(1.99), 120.0);
    EXPECT_EQ(tempo.map->getTempoAtSeconds(2.0), 60.0);

    // Frames through the musical domain: 3 s at 25 fps.
    EXPECT_DOUBLE_EQ(musical.convertValue(2400.0, TTimeDomain(kDomain25fps)), 75.0);

    // The rehearsal mode uses the rehearsal tempo alone: ticks = 480 x seconds x bpm / 60.
    tempo.map->setRehearsalTempo(90.0f);
    tempo.map->setRehearsalMode(true);
    EXPECT_DOUBLE_EQ(gSecondsDomain.convertValue(4.0, musical), 2880.0);

    // Another musical domain over other maps converts through seconds.
    Owned<test::TestTempoMap> other(new test::TestTempoMap(60.0));
    TTimeDomain slow(other.map, signature.map);
    // 2880 ticks at the rehearsal tempo of 90 are 4 s, and 4 s at 60 bpm are 4 x 480 = 1920 ticks.
    // The rehearsal mode belongs to the one map and leaves the other at its own tempo.
    EXPECT_DOUBLE_EQ(musical.convertValue(2880.0, slow), 1920.0);
}

TEST(TimeDomain, SameDomainTest)
{
    Owned<test::TestTempoMap> tempo(new test::TestTempoMap(100.0));
    Owned<TConstantSignatureMap> signature(new TConstantSignatureMap);
    Owned<test::TestTempoMap> otherTempo(new test::TestTempoMap(100.0));
    TTimeDomain a(tempo.map, signature.map), b(tempo.map, signature.map);
    TTimeDomain c(otherTempo.map, signature.map);
    EXPECT_TRUE(a.isSameDomain(b));
    // Musical domains are the same when they share the same map objects. Two maps with an equal
    // tempo of 100 still make two domains, since either could be changed later.
    EXPECT_FALSE(a.isSameDomain(c));
    // Compared exactly: within one domain the value must come back untouched, without a trip
    // through seconds that could round it.
    EXPECT_EQ(a.convertValue(123.456, b), 123.456);
    // Same id, other period: Samples at two rates.
    EXPECT_FALSE(TTimeDomain(kDomainSamples, 44100.0).isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    EXPECT_DOUBLE_EQ(TTimeDomain(kDomainSamples, 48000.0).convertValue(48000.0, TTimeDomain(kDomainSamples, 96000.0)),
                     96000.0);
    // Same period, other id.
    EXPECT_FALSE(TTimeDomain(kDomain24fps).isSameDomain(TTimeDomain(kDomainFilm16mm)));
}

TEST(TimeDomain, TypesMapsAndReferences)
{
    Owned<test::TestTempoMap> tempo(new test::TestTempoMap);
    Owned<TConstantSignatureMap> signature(new TConstantSignatureMap);
    {
        TTimeDomain musical(tempo.map, signature.map);
        // One reference is the test's, one the domain's. The copy and the assigned domain each add
        // one, which makes 4; both maps are counted alike.
        EXPECT_EQ(tempo.map->getRetainCount(), 2);
        TTimeDomain copy(musical);
        TTimeDomain assigned;
        assigned = musical;
        assigned = musical; // the same maps again: no extra reference
        EXPECT_EQ(tempo.map->getRetainCount(), 4);
        EXPECT_EQ(signature.map->getRetainCount(), 4);
        // setType brings no maps along, so asking it for the musical domain gives Seconds and
        // drops the references the copy held. The tempo map goes from 4 to 3.
        copy.setType(kDomainMusical);
        EXPECT_EQ(copy.getId(), kDomainSeconds);
        EXPECT_EQ(copy.getPeriod(), 1.0);
        EXPECT_EQ(tempo.map->getRetainCount(), 3);
        // The time takes a reference through its domain and its clone takes another, so the count
        // goes from 3 to 5.
        TTime clone(musical, 1.0);
        CmObject* cloned = clone.clone();
        EXPECT_EQ(tempo.map->getRetainCount(), 5);
        delete cloned;
        // A missing map gives Seconds, not a musical domain without maps.
        TTimeDomain half(tempo.map, nullptr);
        EXPECT_EQ(half.getId(), kDomainSeconds);
        assigned.setType(kDomain25fps);
        EXPECT_EQ(assigned.getPeriod(), 0.04);
        // setType(kDomain25fps) had dropped the maps, so they are handed over again and the domain
        // is musical once more. Back at 1 after the scope, the count proves that each reference
        // taken was returned.
        assigned.setMaps(tempo.map, signature.map);
        EXPECT_TRUE(assigned.isMusical());
    }
    EXPECT_EQ(tempo.map->getRetainCount(), 1);
    EXPECT_EQ(signature.map->getRetainCount(), 1);
    // Ids outside the table give Seconds.
    EXPECT_EQ(TTimeDomain(11).getId(), kDomainSeconds);
    EXPECT_EQ(TTimeDomain(-1).getId(), kDomainSeconds);
}

TEST(TimeSplit, LinearDomains)
{
    struct Case {
        int32_t id;
        double value;
        TTimeFields expected;
    };
    // Fields are found by division, largest first. For 35 mm film a foot is 16 x 4 = 64
    // perforations, so 83 leaves 19, which is 4 frames and 3 perforations. At 25 fps the half
    // frame is 40 of 80 subframes. Samples put the count's upper 32 bits in the first field and
    // the lower 32 in the second: 5000000000 - 4294967296 = 705032704.
    const Case cases[] = {
        {kDomainSeconds, 3725.5, {{1, 2, 5, 500, 0}}},
        {kDomainSeconds, 90000.0, {{1, 0, 0, 0, 0}}},       // hours are taken modulo 24
        {kDomainSeconds, -3725.5, {{1, 2, 5, 500, 0}}},     // the absolute value
        {kDomainSeconds, 0.0005, {{0, 0, 0, 1, 0}}},        // half a millisecond rounds up
        {kDomainSeconds, 0.00049, {{0, 0, 0, 0, 0}}},
        {kDomain25fps, 10.5, {{0, 0, 0, 10, 40}}},
        {kDomain24fps, 24.0 * 86400 + 1.0, {{0, 0, 0, 1, 0}}}, // a day and a frame
        {kDomain30fps, 1800.0, {{0, 1, 0, 0, 0}}},
        {kDomainFilm16mm, 41.0, {{1, 1, 0, 0, 0}}},
        {kDomainFilm16mm, 999999.0 * 40, {{0, 0, 0, 0, 0}}}, // feet are a modulus too
        {kDomainFilm35mm, 64.0 + 16 + 3, {{1, 4, 3, 0, 0}}},
        {kDomainSamples, 5000000000.0, {{1, 705032704, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
        TTimeFields fields = splitOf(TTime(c.id, 44100.0, c.value));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(fields.field[i], c.expected.field[i]) << i;
    }
}

TEST(TimeSplit, JoinIsTheInverseAndDoesNotReduceFields)
{
    TTime seconds(kDomainSeconds, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(seconds.join({{1, 2, 5, 500, 0}}), 3725.5);
    EXPECT_DOUBLE_EQ(seconds.join({{0, 75, 0, 0, 0}}), 4500.0); // minute 75 is 75 minutes
    TTime frames(kDomain25fps, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(frames.join({{0, 0, 0, 10, 40}}), 10.5);
    TTime perforations(kDomainFilm35mm, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(perforations.join({{1, 4, 3, 0, 0}}), 83.0);
    TTime samples(kDomainSamples, 44100.0, 0.0);
    // Joins the two halves as 1 x 4294967296 + 705032704, so a sample count is not held to the
    // 32-bit limit of the other domains.
    EXPECT_DOUBLE_EQ(samples.join({{1, 705032704, 0, 0, 0}}), 5000000000.0);
}

TEST(TimeSplit, UnitCountsAtThe32BitLimit)
{
    // Milliseconds: 2^31 - 1 units is the last count the fields show; beyond it the count
    // stays at the limit instead of wrapping.
    const TTimeDomainInfo& seconds = timeDomainInfo(kDomainSeconds);
    EXPECT_EQ(seconds.toUnits(2147483.646), 2147483646);
    EXPECT_EQ(seconds.toUnits(2147483.647), 2147483647);
    EXPECT_EQ(seconds.toUnits(2147483.648), 2147483647);
    EXPECT_EQ(seconds.toUnits(1e300), 2147483647);
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so both need an
    // answer of their own: 0 for NaN, the limit for 1e300.
    EXPECT_EQ(seconds.toUnits(std::nan("")), 0);
    const TTimeDomainInfo& frames = timeDomainInfo(kDomain25fps);
    // A frame has 80 subframes, so the limit is reached at 2147483647 / 80 frames, about 26.8
    // million.
    EXPECT_EQ(frames.toUnits(2147483646.0 / 80), 2147483646);
    EXPECT_EQ(frames.toUnits(2147483647.0 / 80), 2147483647);
    EXPECT_EQ(frames.toUnits(2147483648.0 / 80), 2147483647);
    EXPECT_EQ(timeDomainInfo(kDomain2997dfps).toUnits(3e9), 2147483647);
}

TEST(TimeSplit, DropFrameLabels)
{
    TTime df(kDomain2997dfps, 1.0, 0.0);
    struct Case {
        double realFrame;
        TTimeFields label;
    };
    // Ten minutes hold 10 x 1800 labels less 2 for each of nine minutes, which is 17982 real
    // frames; an hour is six times that, 107892. Minute 10 skips nothing, so minute 11 starts 1800
    // frames after it and again at label 02.
    const Case cases[] = {
        {1799.0, {{0, 0, 59, 29, 0}}},
        {1800.0, {{0, 1, 0, 2, 0}}},   // labels 00 and 01 of minute 1 are skipped
        {17982.0, {{0, 10, 0, 0, 0}}}, // each tenth minute keeps them
        {17982.0 + 1800, {{0, 11, 0, 2, 0}}},
        {107892.0, {{1, 0, 0, 0, 0}}},
        {1800.5, {{0, 1, 0, 2, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realFrame);
        df.setValue(c.realFrame);
        TTimeFields fields = splitOf(df);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(fields.field[i], c.label.field[i]) << i;
        EXPECT_DOUBLE_EQ(df.join(c.label), c.realFrame);
    }
    // The skipped label 00:01:00;00 lands on the real frame shown as ;02.
    EXPECT_DOUBLE_EQ(df.join({{0, 1, 0, 0, 0}}), 1800.0);
}

TEST(TimeSplit, DropFrameRoundTripsEveryRealFrameOfADay)
{
    const int32_t day = 24 * 107892;
    int32_t failures = 0;
    // The end is included, so the first frame after 24 hours, 2589408, is tried as well. The
    // counter goes up on each mismatch, but just the first four are reported, which keeps a broken
    // formula from flooding the log.
    for (int32_t frame = 0; frame <= day; ++frame)
        if (dropFrameFromUnits(dropFrameToUnits(frame)) != frame && ++failures < 5)
            ADD_FAILURE() << "real frame " << frame;
    EXPECT_EQ(failures, 0);
}

TEST(TimeSplit, MusicalFieldsFromTheSignatureMap)
{
    Owned<test::TestTempoMap> tempo(new test::TestTempoMap);
    Owned<TConstantSignatureMap> signature(new TConstantSignatureMap(4, 4));
    TTime time(tempo.map, signature.map, 1921.0);
    TTimeFields fields = splitOf(time);
    EXPECT_EQ(fields.field[0], 1);
    EXPECT_EQ(fields.field[1], 0);
    EXPECT_EQ(fields.field[2], 0);
    EXPECT_EQ(fields.field[3], 1);
    // Bar, beat and sixteenth are stored from 0 and shown from 1; ticks are shown as stored.
    // Fields 1, 0, 0, 1 therefore read 0002.01.01.001.
    EXPECT_EQ(textOf(time), "0002.01.01.001");
    EXPECT_DOUBLE_EQ(time.join(fields), 1921.0);

    // Half a tick rounds up; sixteenths are 120 ticks.
    time.setValue(2400.0 + 359.5);
    // 2759.5 rounds to 2760, which is 840 ticks into bar 1: one beat of 480, then three
    // sixteenths. Rounding the tick field alone would leave two sixteenths and 120 ticks, outside
    // the field's range.
    fields = splitOf(time);
    EXPECT_EQ(fields.field[1], 1);
    EXPECT_EQ(fields.field[2], 3);
    EXPECT_EQ(fields.field[3], 0);

    // 6/8: a beat is 240 ticks, a bar 1440.
    Owned<TConstantSignatureMap> sixEight(new TConstantSignatureMap(6, 8));
    // The time takes its own reference to the new signature map. It needs one, because sixEight is
    // declared later and so is destroyed before the time.
    time = TTime(tempo.map, sixEight.map, 1440.0 + 250.0);
    fields = splitOf(time);
    EXPECT_EQ(fields.field[0], 1);
    EXPECT_EQ(fields.field[1], 1);
    EXPECT_EQ(fields.field[2], 0);
    EXPECT_EQ(fields.field[3], 10);
    EXPECT_DOUBLE_EQ(time.join(fields), 1690.0);
}

TEST(TimeText, EachDomainsFormat)
{
    struct Case {
        int32_t id;
        double value;
        const char* text;
    };
    // The sign is decided after rounding: -0.0001 s rounds to 0 ms and loses it. The sample width
    // of 8 is a minimum, so a ten-digit count is printed in full.
    const Case cases[] = {
        {kDomainSeconds, 3725.5, "01:02:05.500"},
        {kDomainSeconds, -1.5, "-00:00:01.500"},
        {kDomainSeconds, -0.0001, "00:00:00.000"}, // no sign when every field is 0
        {kDomain25fps, 37.5, "00:00:01:12"},        // 1.5 s; timecode without subframes
        {kDomain2997dfps, 1800.0, "00:01:00;02"},
        {kDomain30dfps, 17982.0, "00:10:00;00"},
        {kDomainFilm16mm, 41.0, "000001'01"},
        {kDomainFilm35mm, 83.0, "000001'04:3"},
        {kDomainSamples, 44100.0, "00044100"},
        {kDomainSamples, 5000000000.0, "5000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(TTime(c.id, 44100.0, c.value)), c.text) << c.id << " " << c.value;
}

TEST(Time, ArithmeticConvertsTheOtherOperand)
{
    TTime seconds(gSecondsDomain, 2.0);
    TTime frames(TTimeDomain(kDomain25fps), 25.0);
    EXPECT_DOUBLE_EQ(seconds.plus(frames), 3.0);
    EXPECT_DOUBLE_EQ(seconds.minus(frames), 1.0);
    EXPECT_TRUE(seconds.isGreater(frames));
    EXPECT_TRUE(frames.isLess(seconds));
    EXPECT_TRUE(TTime(gSecondsDomain, 1.0).isEqual(frames));
    // plus and minus return a number in the left operand's domain, while add changes the left
    // operand itself: 2 s are 50 frames, and 25 + 50 = 75.
    frames.add(seconds);
    EXPECT_DOUBLE_EQ(frames.getValue(), 75.0);
    frames.setDomain(gSecondsDomain);
    EXPECT_DOUBLE_EQ(frames.getValue(), 3.0);
    TTime nan(gSecondsDomain, std::nan(""));
    EXPECT_FALSE(nan.isLess(seconds));
    // NaN must fail this comparison too, so isGreaterOrEqual cannot be written as the negation of
    // isLess.
    EXPECT_FALSE(nan.isGreaterOrEqual(seconds));
    EXPECT_FALSE(nan.isEqual(nan));
    TTime converted(TTimeDomain(kDomainSamples, 48000.0), TTime(gSecondsDomain, 0.5));
    EXPECT_DOUBLE_EQ(converted.getValue(), 24000.0);
}

}} // namespace
} // namespace lumetra
