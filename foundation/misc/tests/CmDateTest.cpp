/*
 * Checks calendar dates, held as Julian day numbers, and times, held as seconds since the start of
 * 1 January 1901. The tests go from calendar fields to the stored number and back, then through
 * comparison, printing and the archive form. The print form is chosen through an iword slot of the
 * stream, so it belongs to each stream and not to the date or time.
 */
#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"

#include "foundation/object/tests/MemoryByteStream.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(CmDate, JulianDayTable)
{
    // A Julian number of 0 marks a date that does not exist, such as 29 February 1900, and
    // weekdays run from 1 for Monday to 7 for Sunday. Years below 100 count from 1900, so 99 gives
    // 1999.
    struct Case {
        uint32_t month, day, year, julian, weekday;
    } cases[] = {
        {1, 1, 2000, 2451545, 6},
        {2, 29, 2004, 2453065, 7},
        {2, 29, 1900, 0, 0},
        {12, 31, 99, 2451544, 5},
        {1, 1, 1901, 2415386, 2},
        {2, 29, 2000, 2451604, 2},
        {13, 1, 2000, 0, 0},
        {4, 31, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t j = CmDate::toJulian(c.month, c.day, c.year);
        EXPECT_EQ(j, c.julian) << c.month << "/" << c.day << "/" << c.year;
        if (!j)
            continue;
        CmDate d(j);
        EXPECT_EQ(d.getDayOfWeek(), c.weekday);
        EXPECT_EQ(d.getMonth(), c.month);
        EXPECT_EQ(d.getDay(), c.day);
        EXPECT_EQ(d.getYear(), c.year < 100 ? c.year + 1900 : c.year);
    }
    EXPECT_EQ(CmDate(0u, 0u).getJulian(), CmDate::kJulian1901);
    EXPECT_EQ(CmDate(1, "march", 2000).getMonth(), 3u);
    EXPECT_EQ(CmDate::monthFromName("may"), 5u);
    EXPECT_EQ(CmDate::weekdayFromName(""), 0u);
    EXPECT_EQ(CmDate::monthName(13), nullptr);
}

TEST(CmDate, PreviousWeekdayCompareAndPrint)
{
    // This constructor takes the day first, while toJulian takes the month first.
    const CmDate sunday(2, 1, 2000); // 2 January 2000
    ASSERT_EQ(sunday.getDayOfWeek(), 7u);
    CmDate d;
    // The search starts the day before: from a Sunday the previous Sunday is 7 days back, from a
    // Monday it is 1 day back. Weekday 8 does not exist and leaves the date at 0.
    d.setPreviousWeekday(sunday, 7);
    EXPECT_EQ(d.getJulian(), sunday.getJulian() - 7);
    d.setPreviousWeekday(CmDate(sunday.getJulian() + 1), "Sunday");
    EXPECT_EQ(d.getJulian(), sunday.getJulian());
    d.setPreviousWeekday(sunday, 8);
    EXPECT_EQ(d.getJulian(), 0u);

    const CmDate first(1, 1, 2000);
    EXPECT_EQ(first.compare(&sunday), -1);
    const CmDate same(2451545);
    EXPECT_TRUE(first.isEqual(&same));
    EXPECT_EQ(first.hash(1000), int32_t(2451545 % 1000));

    std::ostringstream out;
    first.printOn(out);
    out.iword(CmDate::dateFormatIndex()) = 1;
    out << ' ';
    first.printOn(out);
    // Format 2 prints nothing, so the expected text ends with format 1, whose two-digit year shows
    // 2000 as 0.
    out.iword(CmDate::dateFormatIndex()) = 2;
    first.printOn(out);
    EXPECT_EQ(out.str(), "January 1, 2000 1/1/0");
    CmDate today;
    EXPECT_NE(today.setToday(), 0u);
}

TEST(CmTime, FieldsDatesAndPrintForms)
{
    const CmTime t(25, 0, 0);
    EXPECT_EQ(t.getValue(), 90000u);
    EXPECT_EQ(t.getHours(), 1u);
    EXPECT_EQ(t.getDate().getJulian(), CmTime::epoch().getJulian() + 1);
    EXPECT_EQ(CmTime(CmTime::epoch(), 0, 0, 0).getValue(), 0u);
    // One day after the epoch: 86400 + 3600 + 2 * 60 + 3 = 90123.
    EXPECT_EQ(CmTime(CmDate(CmDate::kJulian1901 + 1), 1, 2, 3).getValue(), 90123u);
    const CmTime h(3661);
    EXPECT_EQ(h.getSeconds(), 1u);
    EXPECT_EQ(h.getMinutes(), 1u);
    EXPECT_EQ(h.getHours(), 1u);

    CmString text("x");
    EXPECT_EQ(h.compare(&text), h.CmObject::compare(&text)); // identity order
    EXPECT_EQ(CmTime(1).compare(&h), -1);

    // The 12-hour form leaves the hour after midnight as 0 but prints noon as 12. Format 1 adds
    // the date, uses 24 hours and ends in a space.
    struct Case {
        uint32_t seconds;
        long format;
        const char* text;
    } cases[] = {
        {300, 0, "0:05:00 am"},
        {12 * 3600, 0, "12:00:00 pm"},
        {13 * 3600 + 1800, 0, "1:30:00 pm"},
        {13 * 3600 + 1800, 1, "January 1, 1901 13:30:00 "},
        {5, 3, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.iword(CmTime::timeFormatIndex()) = c.format;
        CmTime(c.seconds).printOn(out);
        EXPECT_EQ(out.str(), c.text);
    }
    CmStr formatted;
    h.toString(formatted, true);
    EXPECT_GT(formatted.length(), 0);
}

TEST(CmTime, StoredFormIsFourBytes)
{
    testing::MemoryByteStream s;
    testing::StreamOnlyArchive out(&s, true);
    CmTime t(3661);
    ASSERT_TRUE(t.write(out));
    CmDate d(2451545);
    ASSERT_TRUE(d.write(out));
    // Both values are stored most significant byte first: 3661 is 0x0E4D and 2451545 is 0x256859.
    EXPECT_EQ(s.bytes, (std::vector<unsigned char>{0, 0, 0x0E, 0x4D, 0, 0x25, 0x68, 0x59}));
    testing::StreamOnlyArchive in(&s, false);
    CmTime back;
    CmDate backDate;
    ASSERT_TRUE(back.read(in));
    ASSERT_TRUE(backDate.read(in));
    EXPECT_TRUE(back.isEqual(&t));
    EXPECT_TRUE(backDate.isEqual(&d));
    // The eight bytes are used up, so this read fails, and it also clears the 3661 read before.
    EXPECT_FALSE(back.read(in));
    EXPECT_EQ(back.getValue(), 0u);
}

}} // namespace
} // namespace lumetra
