/*
 * Fills the fixed-width text, date and time fields of a broadcast record and keeps its size in
 * step with the variable-length history. The constructor stamps the current local time, and the
 * two setters replace that stamp later. Text goes through two helpers that zero a field before
 * copying, so no old bytes survive behind a shorter text.
 */
#include "audio/files/formats/BroadcastAttributes.h"

#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"
#include "foundation/object/FClass.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {
template <size_t N>
void copyField(char (&field)[N], const char* text)
{
    // A text of N or more characters fills the field to its last byte and leaves no terminator, so
    // readers must go by the field width. A null text leaves only zeros.
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Writes exactly N characters of the formatted text, without its terminator.
template <size_t N>
void putFixed(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}
} // namespace

BroadcastAttributes::BroadcastAttributes(const char* description, const char* originator, const char* reference)
{
    copyField(this->description, description);
    copyField(this->originator, originator);
    copyField(originatorReference, reference);
    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight.
    CmTime now;
    now.setNow();
    const CmDate date = now.getDate();
    char year[16], month[8], day[8], text[48];
    std::snprintf(year, sizeof year, "%d", int(date.getYear() % 100000));
    std::snprintf(month, sizeof month, "%02d", int(date.getMonth() % 100));
    std::snprintf(day, sizeof day, "%02d", int(date.getDay() % 100));
    std::snprintf(text, sizeof text, "%s-%s-%s", year, month, day);
    putFixed(originationDate, text);
    char hours[8], minutes[8], seconds[8];
    std::snprintf(hours, sizeof hours, "%02d", int(now.getLocalHours() % 100));
    std::snprintf(minutes, sizeof minutes, "%02d", int(now.getLocalMinutes() % 100));
    std::snprintf(seconds, sizeof seconds, "%02d", int(now.getSeconds() % 100));
    std::snprintf(text, sizeof text, "%s:%s:%s", hours, minutes, seconds);
    putFixed(originationTime, text);
}

void BroadcastAttributes::setOriginationDate(const CmDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d", int(date.getYear() % 10000), int(date.getMonth() % 100),
                  int(date.getDay() % 100));
    // Ten characters such as "2024:03:07" fill the field exactly, with no room for a terminator.
    putFixed(originationDate, text);
}

void BroadcastAttributes::setOriginationTime(const CmTime& time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(time.getLocalHours() % 100),
                  int(time.getLocalMinutes() % 100), int(time.getSeconds() % 100));
    putFixed(originationTime, text);
}

bool BroadcastAttributes::setCodingHistory(const uint8_t* bytes, int32_t length)
{
    if (!bytes)
        return false;
    if (length < 0)
        length = 0;
    // Must run before the assign, because it needs the old history's length. With 10 bytes held,
    // size is 612; replacing them with 4 adds 4 - 10 and gives 606.
    size += length - int32_t(codingHistory.size());
    codingHistory.assign(bytes, bytes + length);
    return true;
}

namespace {
CmObject* createBroadcastAttributes() { return new BroadcastAttributes("", "", ""); }
} // namespace

void registerBroadcastAttributesClasses()
{
    registerClass<BroadcastAttributes>(FShared::classRecord(), &createBroadcastAttributes);
}

} // namespace lumetra
