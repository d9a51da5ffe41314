/*
 * Translates between a record's format, rate and value and the project's TTime. makeDomain picks a
 * domain, fromRecord puts the record's value on it, and toRecord goes the other way, asking
 * formatOf for a format when the record names none. Two process-wide states live beside the
 * conversions: an atomic count of interface objects and a list of events that no container holds
 * yet. An event enters that list through adopt and leaves it through placed or, at the latest,
 * releaseUnplaced.
 */
#include "project/projectfilter/PFilterTimes.h"

#include <atomic>
#include <cstring>

#include "model/MEvent.h"
#include "model/MRoot.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {
std::atomic<int32_t> gLive{0};
std::vector<MEvent*>& freeObjects()
{
    // Built at the first call, so the list is usable even while other statics are still being set
    // up.
    static std::vector<MEvent*> objects;
    return objects;
}
} // namespace

namespace filterFreeObjects {
void adopt(MEvent* event)
{
    // One entry per event, however often it is adopted, so releaseUnplaced releases it once.
    if (event && std::find(freeObjects().begin(), freeObjects().end(), event) == freeObjects().end())
        freeObjects().push_back(event);
}
void placed(MEvent* event)
{
    auto& objects = freeObjects();
    objects.erase(std::remove(objects.begin(), objects.end(), event), objects.end());
}
void releaseUnplaced()
{
    std::vector<MEvent*> objects;
    // The swap empties the shared list before the first release: an event whose end calls adopt or
    // placed then changes the shared list, not the one being walked.
    objects.swap(freeObjects());
    for (MEvent* event : objects)
        event->release();
}
int32_t count() { return int32_t(freeObjects().size()); }
} // namespace filterFreeObjects

namespace filtertime {

void makeDomain(int32_t format, double rate, TTimeDomain& domain, MRoot* root)
{
    switch (format) {
    case kFilterFrames:
        if (rate == 24.0)
            domain.setType(kDomain24fps);
        else if (rate == 25.0)
            domain.setType(kDomain25fps);
        else if (rate == 29.97)
            domain.setType(kDomain2997fps);
        else if (rate == 30.0)
            domain.setType(kDomain30fps);
        break;
    case kFilterDropFrames:
        if (rate == 29.97)
            domain.setType(kDomain2997dfps);
        else if (rate == 30.0)
            domain.setType(kDomain30dfps);
        break;
    case kFilterSamples:
        if (rate > 0.0)
            domain.setType(kDomainSamples, rate);
        break;
    case kFilterTicks:
        if (root)
            domain.setMaps(root->getTempoMap(), root->getSignatureMap());
        break;
    default:
        break;
    }
}

TTime fromRecord(const PFilterTime& record, MRoot* root)
{
    TTimeDomain domain;
    domain.setSeconds();
    makeDomain(record.format, record.rate, domain, root);
    double value = record.value;
    // A record of 1920 at rate 960 becomes 1920 * 480 / 960 = 960 ticks, two quarter notes. The
    // domain is asked, not the format: ticks without a root stay in seconds and pass unscaled.
    if (domain.isMusical())
        value = value * kHostTicks / (record.rate > 0.0 ? record.rate : kHostTicks);
    return TTime(domain, value);
}

bool formatOf(const TTimeDomain& domain, int32_t& format, double& rate)
{
    const int32_t id = domain.getId();
    if (id == kDomainFilm16mm || id == kDomainFilm35mm)
        return false;
    if (id == kDomainMusical) {
        format = kFilterTicks;
        rate = kHostTicks;
        return true;
    }
    const double period = domain.getPeriod();
    // A period of 0.04 seconds gives rate 25; a period of 0 gives 1.0 instead of a division by
    // zero.
    rate = period > 0.0 ? 1.0 / period : 1.0;
    if (id == kDomainSeconds)
        format = kFilterSeconds;
    else if (id >= kDomain24fps && id <= kDomain30fps)
        format = kFilterFrames;
    else if (id == kDomain2997dfps || id == kDomain30dfps)
        format = kFilterDropFrames;
    else
        format = kFilterSamples;
    return true;
}

void toRecord(const TTime& time, PFilterTime& record, MRoot* root)
{
    if (record.format >= 0) {
        TTimeDomain domain;
        domain.setSeconds();
        makeDomain(record.format, record.rate, domain, root);
        record.value = time.convertInto(domain);
        return;
    }
    record.value = time.getValue();
    int32_t format = record.format;
    double rate = record.rate;
    if (formatOf(time.getDomain(), format, rate)) {
        record.format = format;
        record.rate = rate;
    } else {
        const double period = time.getDomain().getPeriod();
        record.rate = period > 0.0 ? 1.0 / period : 1.0;
    }
}

} // namespace filtertime

void copyFilterText(const char* text, char* buffer)
{
    if (!buffer)
        return;
    const size_t length = text ? std::strlen(text) : 0;
    const size_t kept = length < size_t(kFilterTextSize - 1) ? length : size_t(kFilterTextSize - 1);
    // Null text has length 0 and skips the copy, since memcpy must not be given a null source.
    if (kept)
        std::memcpy(buffer, text, kept);
    buffer[kept] = 0;
}

namespace filterInterfaces {
// Relaxed order is enough, because no other data is published through the count.
void created() { gLive.fetch_add(1, std::memory_order_relaxed); }
void destroyed() { gLive.fetch_sub(1, std::memory_order_relaxed); }
int32_t liveCount() { return gLive.load(std::memory_order_relaxed); }
} // namespace filterInterfaces

} // namespace lumetra
