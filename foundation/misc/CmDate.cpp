/*
 * Converts between calendar fields and a single day number, and builds names, text, comparison and
 * storage on that number. Constructors given day, month and year, like setToday, go through
 * toJulian, which turns impossible fields into 0. The field getters and both text forms go back
 * through fromJulian on each call, so no field is cached. Comparison, hashing and storage use the
 * number alone.
 */
#include "foundation/misc/CmDate.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FAttributeAccess.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

namespace lumetra {

namespace {
const uint32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthKeys[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kWeekdayKeys[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                     "FRIDAY", "SATURDAY", "SUNDAY"};

// The answer is the position counted from 1, which leaves 0 for null or unmatched text. The whole
// name must match: "march" gives 3, "mar" gives 0.
uint32_t lookUp(const char* text, const char* const* names, uint32_t count)
{
    if (!text)
        return 0;
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, so each character is made unsigned
    // first.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (uint32_t i = count; i-- > 0;)
        if (upper == names[i])
            return i + 1;
    return 0;
}
} // namespace

// A name that matches no month becomes month 0, which toJulian refuses, so the date ends up as 0.
CmDate::CmDate(uint32_t day, const char* monthName, uint32_t year)
    : julian_(toJulian(monthFromName(monthName), day, year))
{
}

CmDate::CmDate(uint32_t days, uint32_t year)
{
    // Year 0 is split off first, because year - 1 would wrap around.
    julian_ = year == 0 ? kJulian1901 + days : toJulian(12, 13, year - 1) + days;
}

uint32_t CmDate::setToday()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the current time cannot be converted, second 1 of the system clock stands in for it.
    if (!localtime_r(&now, &local)) {
        std::time_t one = 1;
        localtime_r(&one, &local);
    }
    julian_ = toJulian(uint32_t(local.tm_mon + 1), uint32_t(local.tm_mday), uint32_t(local.tm_year + 1900));
    return julian_;
}

uint32_t CmDate::getDay() const
{
    uint32_t m, d, y;
    fromJulian(julian_, m, d, y);
    return d;
}

uint32_t CmDate::getMonth() const
{
    uint32_t m, d, y;
    fromJulian(julian_, m, d, y);
    return m;
}

uint32_t CmDate::getYear() const
{
    uint32_t m, d, y;
    fromJulian(julian_, m, d, y);
    return y;
}

void CmDate::setPreviousWeekday(const CmDate& date, uint32_t weekday)
{
    if (weekday < 1 || weekday > 7) {
        julian_ = 0;
        return;
    }
    // Adding 6 keeps the unsigned sum from falling below 0 and puts the same weekday 7 days back,
    // not 0. From Saturday, 1 January 2000, Monday gives (6 + 6 - 1) % 7 + 1 = 5, which is 27
    // December 1999.
    const uint32_t back = (date.getDayOfWeek() + 6 - weekday) % 7 + 1;
    julian_ = date.julian_ - back;
}

void CmDate::setPreviousWeekday(const CmDate& date, const char* weekdayName)
{
    setPreviousWeekday(date, weekdayFromName(weekdayName));
}

bool CmDate::isLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool CmDate::isValid(uint32_t month, uint32_t day, uint32_t year)
{
    // The month must be checked before it indexes the table.
    if (day == 0 || month < 1 || month > 12)
        return false;
    const uint32_t days = kDaysPerMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= days;
}

uint32_t CmDate::toJulian(uint32_t month, uint32_t day, uint32_t year)
{
    // Expanded before the check, so 29 February of year 0 is tested as 1900, not a leap year, and
    // gives 0.
    if (year < 100)
        year += 1900;
    if (!isValid(month, day, year))
        return 0;
    // Years are counted from March, so the leap day comes last and (153 * m + 2) / 5 is the number
    // of days before month m. For 1 January 2000, y = 1999 and m = 10: 1 + 306 + 693960 + 36159 +
    // 1721119 = 2451545.
    const uint32_t y = month < 3 ? year - 1 : year;
    const uint32_t m = month < 3 ? month + 9 : month - 3;
    return day + (153 * m + 2) / 5 + (146097 * (y / 100)) / 4 + (1461 * (y % 100)) / 4 + 1721119;
}

void CmDate::fromJulian(uint32_t julian, uint32_t& month, uint32_t& day, uint32_t& year)
{
    // Undoes toJulian: 2451545 gives century 19 and v = 1532, so month 10, day 1 of the
    // March-based year 1999, which the last step turns into January 2000. Below 1721120 the
    // subtraction wraps, so the fields of an unset date mean nothing.
    const uint32_t t = 4 * (julian - 1721119) - 1;
    const uint32_t century = t / 146097;
    const uint32_t u = 4 * ((t % 146097) / 4) + 3;
    const uint32_t v = 5 * (((u % 1461) + 4) / 4) - 3;
    month = v / 153;
    day = ((v % 153) + 5) / 5;
    year = u / 1461 + 100 * century;
    if (month >= 10) {
        month -= 9;
        year += 1;
    } else {
        month += 3;
    }
}

uint32_t CmDate::monthFromName(const char* text) { return lookUp(text, kMonthKeys, 12); }

uint32_t CmDate::weekdayFromName(const char* text) { return lookUp(text, kWeekdayKeys, 7); }

const char* CmDate::monthName(uint32_t month)
{
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr;
}

void CmDate::toString(CmStr& text, int32_t style) const
{
    uint32_t m, d, y;
    fromJulian(julian_, m, d, y);
    // strftime does not work out the weekday from the date, so it is filled in too.
    std::tm when{};
    when.tm_year = int(y) - 1900;
    when.tm_mon = int(m) - 1;
    when.tm_mday = int(d);
    when.tm_wday = int(getDayOfWeek() % 7); // tm counts from Sunday
    const char* format = style == 0 ? "%x" : style == 1 ? "%a, %b %e, %Y" : "%A, %B %e, %Y";
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &when);
    text = CmStr(buffer, int32_t(n));
}

bool CmDate::isEqual(const CmObject* other) const
{
    if (other && other->isA("CmDate"))
        return static_cast<const CmDate*>(other)->julian_ == julian_;
    return CmObject::isEqual(other);
}

int32_t CmDate::compare(const CmObject* other) const
{
    if (other && other->isA("CmDate")) {
        const uint32_t j = static_cast<const CmDate*>(other)->julian_;
        // Compared rather than subtracted, since an unsigned difference has no sign.
        return julian_ < j ? -1 : julian_ > j ? 1 : 0;
    }
    return CmObject::compare(other);
}

int32_t CmDate::hash(int32_t tableSize) const
{
    return tableSize < 1 ? 0 : int32_t(julian_ % uint32_t(tableSize));
}

int CmDate::dateFormatIndex()
{
    // xalloc hands out a new index at each call; the static keeps one for the whole process. A
    // stream's word starts at 0, the long form.
    static const int index = std::ios_base::xalloc();
    return index;
}

std::ostream& CmDate::printOn(std::ostream& out) const
{
    uint32_t m, d, y;
    fromJulian(julian_, m, d, y);
    const long format = out.iword(dateFormatIndex());
    if (format == 0) {
        const char* name = monthName(m);
        out << (name ? name : "") << ' ' << d << ", " << y;
    } else if (format == 1) {
        out << m << '/' << d << '/' << y % 100;
    }
    return out;
}

bool CmDate::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeUInt32(julian_);
}

bool CmDate::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readUInt32(julian_);
}

bool CmDate::saveAttributes(FAttributes& attributes)
{
    return FAttributeAccess::storeUInt32(attributes, "Julian", julian_);
}

bool CmDate::loadAttributes(FAttributes& attributes)
{
    return FAttributeAccess::loadUInt32(attributes, "Julian", julian_);
}

void registerDateClasses()
{
    registerClass<CmDate>(CmObject::classRecord(), &createDefaultInstance<CmDate>);
}

} // namespace lumetra
