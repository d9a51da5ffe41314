#pragma once
// CmDate: a calendar date as one Julian day number in the Gregorian calendar (2451545 is
// 1 January 2000); 0 stands for an unset or invalid date. Days of the week run from 1
// (Monday) to 7 (Sunday).

#include "foundation/object/CmObject.h"

namespace lumetra {

class CmStr;

class CmDate : public CmObject {
    LUMETRA_DECLARE_CLASS(CmDate, CmObject)
public:
    static constexpr uint32_t kJulian1901 = 2415386; // 1 January 1901
    static constexpr uint32_t kJulian2000 = 2451545; // 1 January 2000

    CmDate() = default;
    explicit CmDate(uint32_t julian) : julian_(julian) {}
    CmDate(uint32_t day, uint32_t month, uint32_t year) : julian_(toJulian(month, day, year)) {}
    CmDate(uint32_t day, const char* monthName, uint32_t year);
    // With year 0: that many days after 1 January 1901. Another year counts from
    // 13 December of the year before.
    CmDate(uint32_t days, uint32_t year);
    CmObject* clone() const override { return new CmDate(*this); }

    uint32_t getJulian() const { return julian_; }
    void setJulian(uint32_t julian) { julian_ = julian; }
    // The current local date; answers the new Julian day.
    uint32_t setToday();

    uint32_t getDay() const;
    uint32_t getMonth() const;
    uint32_t getYear() const;
    // Null outside 1 to 12.
    const char* getMonthName() const { return monthName(getMonth()); }
    uint32_t getDayOfWeek() const { return julian_ % 7 + 1; }
    // The latest date strictly before date on that weekday (1 to 7 days back); Julian day
    // 0 for a weekday outside 1 to 7.
    void setPreviousWeekday(const CmDate& date, uint32_t weekday);
    void setPreviousWeekday(const CmDate& date, const char* weekdayName);

    // Years 0 to 99 are 1900 to 1999; 0 unless the fields are valid.
    static uint32_t toJulian(uint32_t month, uint32_t day, uint32_t year);
    static void fromJulian(uint32_t julian, uint32_t& month, uint32_t& day, uint32_t& year);
    static bool isValid(uint32_t month, uint32_t day, uint32_t year);
    static bool isLeapYear(uint32_t year);
    // Case-insensitive full names; 0 when none matches.
    static uint32_t monthFromName(const char* text);
    static uint32_t weekdayFromName(const char* text);
    static const char* monthName(uint32_t month);

    // Style 0 short, 1 abbreviated, 2 long, in the platform's date formats.
    void toString(CmStr& text, int32_t style) const;

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t tableSize) const override;
    // By the stream's date-format word (dateFormatIndex): 0 "January 1, 2000",
    // 1 "1/1/0"; other values print nothing.
    std::ostream& printOn(std::ostream& out) const override;
    // The std::ios_base::iword index of the date-format word.
    static int dateFormatIndex();

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The integer attribute "Julian"; loading reads it as unsigned 32-bit and fails, the
    // day unchanged, when it is missing.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    uint32_t julian_ = 0;
};

} // namespace lumetra
