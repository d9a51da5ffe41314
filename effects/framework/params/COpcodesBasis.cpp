/*
 * Declares parameters into a fixed table, then stores, reads and converts their values by index.
 * initParam fills a record and derives scale and numSteps, which the ZOV conversions later rely
 * on, so a parameter must be declared before its values mean anything. Setters raise the mark of a
 * tracked parameter, the get calls clear it, and the show calls leave it alone. modifiedCount
 * follows the marks through atomic exchanges, so that repeated sets count once. An index outside
 * the table is ignored, or answered with zero, false or an empty text.
 */
#include "effects/framework/params/COpcodesBasis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/framework/zov/ZovEffect.h"

stParameterInfo& stParameterInfo::operator=(const stParameterInfo& o)
{
    if (this == &o)
        return *this;
    index = o.index;
    // Atomics have no copy assignment, so value and modified are loaded and stored by hand. The
    // copy is not atomic as a whole.
    value.store(o.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    min = o.min;
    max = o.max;
    step = o.step;
    std::memcpy(name, o.name, sizeof name);
    std::memcpy(label, o.label, sizeof label);
    flag = o.flag;
    track = o.track;
    size = o.size;
    reserved1 = o.reserved1;
    defaultValue = o.defaultValue;
    modified.store(o.modified.load(std::memory_order_relaxed), std::memory_order_relaxed);
    scale = o.scale;
    numSteps = o.numSteps;
    reserved2 = o.reserved2;
    return *this;
}

const stParameterInfo g_stParameterInfoDefault;

// A negative n gives an empty table, in which valid() rejects every index.
COpcodesBasis::COpcodesBasis(int32_t n) : count(n > 0 ? n : 0)
{
    records = new stParameterInfo[size_t(count)];
    arrays = new uint8_t*[size_t(count)]();
    for (int32_t i = 0; i < count; ++i)
        records[i] = g_stParameterInfoDefault;
}

COpcodesBasis::~COpcodesBasis()
{
    for (int32_t i = 0; i < count; ++i)
        delete[] arrays[i];
    delete[] arrays;
    delete[] records;
}

void COpcodesBasis::initParam(int32_t index, float value, float min, float max, float step, const char* label,
                              const char* name, int32_t flag, int32_t track, int32_t size)
{
    stParameterInfo record;
    record.index = index;
    record.value.store(value, std::memory_order_relaxed);
    record.min = min;
    record.max = max;
    record.step = step;
    zovCopyText(record.name, name, 63);    // at most 62 characters
    zovCopyText(record.label, label, 63);
    record.flag = flag;
    record.track = track;
    record.size = size;
    record.defaultValue = value;
    record.modified.store(1, std::memory_order_relaxed);
    initParam(record);
}

void COpcodesBasis::initParam(const stParameterInfo& source)
{
    int32_t i = source.index;
    if (!valid(i))
        return;
    // An undeclared record carries mark 1 from its defaults but was not counted. Its index is
    // still -1, so the index test keeps it from being subtracted below.
    bool wasModified = records[i].modified.load(std::memory_order_relaxed) != 0 &&
                       records[i].index == i && records[i].track;
    stParameterInfo& r = records[i];
    r = source;
    // A source record may fill its text to the last byte, so the end is forced here.
    r.name[sizeof r.name - 1] = 0;
    r.label[sizeof r.label - 1] = 0;
    // Declaring a parameter again discards its old array. A size of 4 or less leaves the pointer
    // null, which arrayRange takes as having no array.
    delete[] arrays[i];
    arrays[i] = nullptr;
    if (r.size > 4)
        arrays[i] = new uint8_t[size_t(r.size)]();
    // For -12..12 in steps of 0.5, range is 24, scale 1/24 and numSteps 48. A step of zero or less
    // gives numSteps 0, which makes the parameter continuous.
    float range = r.max - r.min;
    r.scale = (range == 1.0f) ? 1.0f : 1.0f / range;
    r.numSteps = r.step > 0.0f ? range / r.step : 0.0f;
    // The mark is counted once, however often a parameter is declared.
    r.modified.store(0, std::memory_order_relaxed);
    if (wasModified)
        modifiedCount.fetch_sub(1, std::memory_order_relaxed);
    if (r.track)
        setParamModified(i);
}

// Stores x as given, without holding it to min..max; transformFromZOVval and heldParamValue do
// that for callers who need it.
void COpcodesBasis::setParamValue(int32_t i, float x)
{
    if (!valid(i))
        return;
    records[i].value.store(x, std::memory_order_relaxed);
    if (records[i].track)
        setParamModified(i);
}

float COpcodesBasis::showParamValue(int32_t i)
{
    return valid(i) ? records[i].value.load(std::memory_order_relaxed) : 0.0f;
}

float COpcodesBasis::getParamValue(int32_t i)
{
    if (!valid(i))
        return 0.0f;
    float x = showParamValue(i);
    if (records[i].track)
        resetParamModified(i);
    return x;
}

void COpcodesBasis::setParamValueZOV(int32_t i, float v)
{
    if (valid(i))
        setParamValue(i, transformFromZOVval(i, v));
}

float COpcodesBasis::getParamValueZOV(int32_t i) { return valid(i) ? transformToZOVval(i, getParamValue(i)) : 0.0f; }
float COpcodesBasis::showParamValueZOV(int32_t i) { return valid(i) ? transformToZOVval(i, showParamValue(i)) : 0.0f; }

int32_t COpcodesBasis::arrayRange(int32_t i, int32_t& length, long offset) const
{
    if (!valid(i) || !arrays[i] || offset < 0)
        return 0;
    int32_t size = records[i].size;
    // Zero or a negative length asks for everything from offset on. With size 16 and offset 12, it
    // becomes 16 and is then cut to 4.
    if (length <= 0)
        length = size;
    if (offset >= size)
        return 0;
    if (length > size - offset)
        length = int32_t(size - offset);
    return length;
}

void COpcodesBasis::setParamArray(int32_t i, const void* source, int32_t length, long offset)
{
    // arrayRange shortens length through its reference, so the copy below uses the clipped count.
    if (!source || !arrayRange(i, length, offset))
        return;
    std::memcpy(arrays[i] + offset, source, size_t(length));
    if (records[i].track)
        setParamModified(i);
}

void COpcodesBasis::showParamArray(int32_t i, void* destination, int32_t length, long offset)
{
    if (!destination || !arrayRange(i, length, offset))
        return;
    std::memcpy(destination, arrays[i] + offset, size_t(length));
}

void COpcodesBasis::getParamArray(int32_t i, void* destination, int32_t length, long offset)
{
    if (!valid(i))
        return;
    showParamArray(i, destination, length, offset);
    if (records[i].track)
        resetParamModified(i);
}

void COpcodesBasis::setParamModified(int32_t i)
{
    // exchange returns the old mark, so of two threads setting it together just one sees 0 and
    // adds to the count.
    if (valid(i) && records[i].modified.exchange(1, std::memory_order_relaxed) == 0)
        modifiedCount.fetch_add(1, std::memory_order_relaxed);
}

void COpcodesBasis::resetParamModified(int32_t i)
{
    if (!valid(i) || records[i].modified.exchange(0, std::memory_order_relaxed) == 0)
        return;
    int32_t n = modifiedCount.load(std::memory_order_relaxed);
    // A failed exchange reloads n, so the loop needs no body. The n > 0 test keeps the count from
    // going negative when an uncounted default mark is cleared.
    while (n > 0 && !modifiedCount.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
}

bool COpcodesBasis::isParamModified(int32_t i) const
{
    return valid(i) && records[i].modified.load(std::memory_order_relaxed) != 0;
}

void COpcodesBasis::resetModify()
{
    for (int32_t i = 0; i < count; ++i)
        records[i].modified.store(0, std::memory_order_relaxed);
    modifiedCount.store(0, std::memory_order_relaxed);
}

void COpcodesBasis::modifyParams()
{
    // Clearing first makes the count start at zero and end as the number of tracked parameters.
    resetModify();
    for (int32_t i = 0; i < count; ++i)
        if (records[i].track)
            setParamModified(i);
}

bool COpcodesBasis::isParamArray(int32_t i) const { return valid(i) && records[i].size != 4; }

int32_t COpcodesBasis::getArraySize(int32_t i) const
{
    return valid(i) && records[i].size > 0 ? records[i].size : 0;
}

float COpcodesBasis::getNumSteps(int32_t i) const { return valid(i) ? records[i].numSteps : 0.0f; }
float COpcodesBasis::getParamDefault(int32_t i) const { return valid(i) ? records[i].defaultValue : 0.0f; }
float COpcodesBasis::getParamMin(int32_t i) const { return valid(i) ? records[i].min : 0.0f; }
float COpcodesBasis::getParamMax(int32_t i) const { return valid(i) ? records[i].max : 0.0f; }
float COpcodesBasis::getParamStep(int32_t i) const { return valid(i) ? records[i].step : 0.0f; }
// The pointer leads into the record itself: it lasts as long as the table, and a new declaration
// changes the text under it.
const char* COpcodesBasis::getParamName(int32_t i) const { return valid(i) ? records[i].name : ""; }
const char* COpcodesBasis::getParamLabel(int32_t i) const { return valid(i) ? records[i].label : ""; }

float COpcodesBasis::transformToZOVval(int32_t i, float x) const
{
    return valid(i) ? (x - records[i].min) * records[i].scale : 0.0f;
}

float COpcodesBasis::transformFromZOVval(int32_t i, float v) const
{
    if (!valid(i))
        return 0.0f;
    const stParameterInfo& r = records[i];
    // Tested before the clamp, because std::clamp would let NaN through.
    if (std::isnan(v))
        return r.defaultValue;
    v = std::clamp(v, 0.0f, 1.0f);
    if (r.numSteps > 0.0f) {
        // Rounds to the nearest step: with -12..12 and step 0.5, v = 0.3 gives 14.4, so n is 14
        // and x is -5.
        float n = std::floor(0.5f + v * r.numSteps);
        float x = n * r.step + r.min;
        // A result closer to zero than one step becomes exactly 0, which also removes rounding
        // residue around zero.
        return std::fabs(x) < r.step ? 0.0f : x;
    }
    return r.min + v * (r.max - r.min);
}

float COpcodesBasis::heldParamValue(int32_t i, float x) const
{
    if (!valid(i))
        return 0.0f;
    const stParameterInfo& r = records[i];
    if (std::isnan(x))
        return r.defaultValue;
    // std::clamp needs its bounds in order, so a range declared with min above max works too. The
    // value is not rounded to a step.
    return std::clamp(x, std::min(r.min, r.max), std::max(r.min, r.max));
}
