/*
 * Keeps a clock time as one count of seconds, from which the hours, minutes and date are derived
 * by division. A time made without a date stays in the first day's range as long as its fields do,
 * so its date reads as the epoch day. Comparison, hashing and storage take the whole count, days
 * included, while toString shows only the time of day.
 */
#include "foundation/misc/CmTime.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FAttributeAccess.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"

#include <cstdio>
#include <ctime>
#include <ostream>

namespace lumetra {

// 2 January 1901, 1:00:00 gives 1 * 86400 + 3600 = 90000. The count fits 32 bits until 6:28:15 on
// 6 February 2037; later times, and dates before the epoch, wrap around.
CmTime::CmTime(const CmDate& date, uint32_t hours, uint32_t minutes, uint32_t seconds)
    : seconds_((date.getJulian() - epoch().getJulian()) * 86400u + hours * 3600 + minutes * 60 + seconds)
{
}

const CmDate& CmTime::epoch()
{
    // Built on first use, so it is ready even for callers that run during static initialization.
    static const CmDate day(CmDate::kJulian1901);
    return day;
}

void CmTime::setNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    seconds_ = uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void CmTime::toString(CmStr& text, bool withSeconds) const
{
    std::tm when{};
    when.tm_hour = int(getHours());
    when.tm_min = int(getMinutes());
    when.tm_sec = int(getSeconds());
    char buffer[64];
    // %X follows the C locale, while %H:%M is the 24-hour clock in any locale.
    const size_t n = std::strftime(buffer, sizeof buffer, withSeconds ? "%X" : "%H:%M", &when);
    text = CmStr(buffer, int32_t(n));
}

bool CmTime::isEqual(const CmObject* other) const
{
    if (other && other->isA("CmTime"))
        return static_cast<const CmTime*>(other)->seconds_ == seconds_;
    return CmObject::isEqual(other);
}

int32_t CmTime::compare(const CmObject* other) const
{
    if (other && other->isA("CmTime")) {
        // The same clock time on two days differs: 13:30:00 alone is 48600, on 2 January 1901 it
        // is 135000.
        const uint32_t s = static_cast<const CmTime*>(other)->seconds_;
        return seconds_ < s ? -1 : seconds_ > s ? 1 : 0;
    }
    return CmObject::compare(other);
}

int32_t CmTime::hash(int32_t tableSize) const
{
    return tableSize < 1 ? 0 : int32_t(seconds_ % uint32_t(tableSize));
}

int CmTime::timeFormatIndex()
{
    static const int index = std::ios_base::xalloc();
    return index;
}

std::ostream& CmTime::printOn(std::ostream& out) const
{
    const long format = out.iword(timeFormatIndex());
    const uint32_t h = getHours(), m = getMinutes(), s = getSeconds();
    char text[32];
    if (format == 1) {
        // The date follows the stream's own date-format word, which is set independently of the
        // time's.
        getDate().printOn(out);
        std::snprintf(text, sizeof text, " %u:%02u:%02u ", h, m, s);
        out << text;
    } else if (format == 0) {
        // Hour 13 prints as 1 pm, 12 stays 12 pm and 0 stays 0 am.
        std::snprintf(text, sizeof text, "%u:%02u:%02u %s", h > 12 ? h - 12 : h, m, s, h < 12 ? "am" : "pm");
        out << text;
    }
    return out;
}

bool CmTime::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeUInt32(seconds_);
}

bool CmTime::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readUInt32(seconds_);
}

bool CmTime::saveAttributes(FAttributes& attributes)
{
    return FAttributeAccess::storeUInt32(attributes, "Seconds", seconds_);
}

bool CmTime::loadAttributes(FAttributes& attributes)
{
    return FAttributeAccess::loadUInt32(attributes, "Seconds", seconds_);
}

void registerTimeClasses()
{
    registerClass<CmTime>(CmObject::classRecord(), &createDefaultInstance<CmTime>);
}

} // namespace lumetra
