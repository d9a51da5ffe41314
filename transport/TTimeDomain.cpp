/*
 * Holds the unit of a time value and converts values between units, by a fixed period in seconds
 * or through a tempo map. id_ decides which member of storage_ is in use, the period or the two
 * referenced maps, so both must change together. The methods that change a domain give back any
 * maps it holds through releaseMaps before they store the new state. The table supplies the fixed
 * periods and the functions that turn values into display counts. Reading and writing carry the
 * id, followed by the period or both maps.
 */
#include "transport/TTimeDomain.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TMapStreamers.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"

#include <cmath>
#include <memory>

namespace lumetra {

constinit const TTimeDomain gSecondsDomain;

namespace {

constexpr double k2997Period = 1.0 / 29.97;

// The integer part of a non-negative unit count, held inside the 32-bit range: larger
// values lie outside what the display fields show, and NaN counts as 0.
int32_t unitCount(double units)
{
    if (!(units >= 0.0))
        return 0;
    // Tested before the cast, because converting a double outside the int32_t range is undefined
    // behaviour.
    if (units >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(units);
}

int32_t plainToUnits(double value) { return unitCount(value + 0.5); }
double plainFromUnits(int32_t units) { return units; }
int32_t millisecondsToUnits(double value) { return unitCount(value * 1000.0 + 0.5); }
double millisecondsFromUnits(int32_t units) { return units / 1000.0; }
int32_t subframesToUnits(double value) { return unitCount(value * 80.0 + 0.5); }
double subframesFromUnits(int32_t units) { return units / 80.0; }

#define TIMECODE_ROW(frames, name, period)                                                   \
    {5, {24, 60, 60, frames, 80}, &subframesToUnits, &subframesFromUnits, "::::",          \
     {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d:%02d:%02d", name, period}
#define DROP_FRAME_ROW(name, period)                                                         \
    {5, {24, 60, 60, 30, 80}, &dropFrameToUnits, &dropFrameFromUnits, "::;:",              \
     {2, 2, 2, 2, 2}, 0, "%s%02d:%02d:%02d;%02d:%02d", name, period}

// Indexed directly by domain id, so the rows must stay in the order of TTimeDomainId.
const TTimeDomainInfo kDomainTable[kTimeDomainCount] = {
    {4, {9999, 16, 4, 4, 0}, &plainToUnits, &plainFromUnits, "...", {4, 2, 2, 3, 0}, 0,
     "%s%04d.%02d.%02d.%03d", "Bars+Beats", 0.0},
    {4, {24, 60, 60, 1000, 0}, &millisecondsToUnits, &millisecondsFromUnits, "::.",
     {2, 2, 2, 3, 0}, 1, "%s%02d:%02d:%02d.%03d", "Seconds", 1.0},
    TIMECODE_ROW(24, "24 fps", 1.0 / 24.0),
    TIMECODE_ROW(25, "25 fps", 0.04),
    TIMECODE_ROW(30, "29.97 fps", k2997Period),
    TIMECODE_ROW(30, "30 fps", 1.0 / 30.0),
    DROP_FRAME_ROW("29.97 dfps", k2997Period),
    DROP_FRAME_ROW("30 dfps", 1.0 / 30.0),
    {2, {999999, 40, 0, 0, 0}, &plainToUnits, &plainFromUnits, "'", {6, 2, 0, 0, 0}, 0,
     "%s%06d'%02d", "16mm Film", 1.0 / 24.0},
    {3, {999999, 16, 4, 0, 0}, &plainToUnits, &plainFromUnits, "':", {6, 2, 1, 0, 0}, 0,
     "%s%06d'%02d:%01d", "35mm Film", 1.0 / 96.0},
    {1, {2147483647, 0, 0, 0, 0}, &plainToUnits, &plainFromUnits, "", {8, 0, 0, 0, 0}, 0,
     "%s%08d", "Samples", 0.0},
};

#undef TIMECODE_ROW
#undef DROP_FRAME_ROW

// Samples has 0.0 in the table, which would make conversions divide by zero, so its period comes
// from the rate: 48000 gives 1/48000. An infinite or NaN rate also counts as 44100.
double periodOf(int32_t id, double sampleRate)
{
    if (id == kDomainSamples)
        return 1.0 / (sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 44100.0);
    return kDomainTable[id].period;
}

// Real frames in one hour and in ten minutes, and the labels of a drop-frame hour, ten
// minutes and minute.
constexpr int64_t kRealFramesPerHour = 107892;
// Two labels are skipped at the start of each minute except every tenth. Ten minutes therefore
// lose 9 x 2 = 18 of 18000 labels, leaving 17982 frames; an hour loses 6 x 18 = 108; and a minute
// that skips keeps 1800 - 2 = 1798.
constexpr int64_t kRealFramesPerTenMinutes = 17982;
constexpr int64_t kRealFramesPerMinute = 1798;
constexpr int64_t kLabelsPerHour = 108000;
constexpr int64_t kLabelsPerTenMinutes = 18000;
constexpr int64_t kLabelsPerMinute = 1800;

} // namespace

const TTimeDomainInfo& timeDomainInfo(int32_t id) { return kDomainTable[id]; }

// Turns a count of real frames into the label shown for it, in 1/80 frames, by adding the labels
// skipped so far: whole hours first, then ten-minute blocks, then minutes. Frame 1799 keeps label
// 1799, shown as 00:00:59;29; frame 1800 gains 2 x (1798 / 1798) = 2 and becomes 1802, shown as
// 00:01:00;02.
int32_t dropFrameToUnits(double value)
{
    if (!(value >= 0.0))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    int64_t subframes = static_cast<int64_t>(80.0 * std::fmod(value, 1.0) + 0.5);
    int64_t real = static_cast<int64_t>(value);
    int64_t label = real;
    // Frames 107892 to 108000 skip this branch and get their 108 from six ten-minute blocks below.
    // Frame 108001 gives (108001 - 109) / 107892 = 1 hour, leaving 109 frames and label 108109.
    if (real > kLabelsPerHour) {
        // As many whole hours as bring the count to one hour or less.
        int64_t hours = (real - 109) / kRealFramesPerHour;
        real -= kRealFramesPerHour * hours;
        label += 108 * hours;
    }
    int64_t blocks = real / kRealFramesPerTenMinutes;
    if (real >= kRealFramesPerTenMinutes) {
        label += 18 * blocks;
        real -= kRealFramesPerTenMinutes * blocks;
    }
    // The first minute of a block skips nothing and has 1800 frames; the later ones have 1798.
    // Taking off 2 before dividing makes the count step at 1800, 3598 and so on.
    if (real >= kLabelsPerMinute)
        label += 2 * ((real - 2) / kRealFramesPerMinute);
    int64_t units = label * 80 + subframes;
    return units > INT32_MAX ? INT32_MAX : static_cast<int32_t>(units);
}

double dropFrameFromUnits(int32_t units)
{
    int64_t label = units / 80;
    int64_t sub = units % 80;
    int64_t real = label;
    int64_t x = label;
    if (x > kLabelsPerHour) {
        int64_t hours = (x - 1) / kLabelsPerHour;
        x -= kLabelsPerHour * hours;
        real -= 108 * hours;
    }
    if (x > kLabelsPerTenMinutes) {
        // The - 1 keeps an exact multiple in the block before it, and the minute step finishes the
        // correction: label 108000 loses 18 x 5 = 90 here and 2 x 9 = 18 below, giving frame
        // 107892.
        int64_t k = (x - 1) / kLabelsPerTenMinutes;
        real -= 18 * k;
        x -= kLabelsPerTenMinutes * k;
    }
    if (x > kLabelsPerMinute)
        real -= 2 * ((x - 1) / kLabelsPerMinute);
    return static_cast<double>(real) + static_cast<double>(sub) / 80.0;
}

TTimeDomain::TTimeDomain(int32_t id, double sampleRate) { setType(id, sampleRate); }

TTimeDomain::TTimeDomain(TTempoMap* tempoMap, TSignatureMap* signatureMap)
{
    setMaps(tempoMap, signatureMap);
}

TTimeDomain::TTimeDomain(const TTimeDomain& other) : id_(other.id_), storage_(other.storage_)
{
    if (isMusical()) {
        storage_.maps.tempo->addRef();
        storage_.maps.signature->addRef();
    }
}

TTimeDomain::~TTimeDomain() { releaseMaps(); }

void TTimeDomain::releaseMaps()
{
    if (!isMusical())
        return;
    TTempoMap* tempo = storage_.maps.tempo;
    TSignatureMap* signature = storage_.maps.signature;
    // The domain becomes a valid Seconds before either release runs, so it does not point at a map
    // that may just have been destroyed. The pointers were copied out first because the period
    // overwrites the same union memory.
    id_ = kDomainSeconds;
    storage_.period = 1.0;
    tempo->release();
    signature->release();
}

// Takes over one reference on each map from the caller and adds none. Maps held before must
// already be released, since their pointers are overwritten here.
void TTimeDomain::adoptMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap)
{
    id_ = kDomainMusical;
    storage_.maps.tempo = tempoMap;
    storage_.maps.signature = signatureMap;
}

void TTimeDomain::assign(const TTimeDomain& other)
{
    if (other.isMusical()) {
        setMaps(other.storage_.maps.tempo, other.storage_.maps.signature);
        return;
    }
    releaseMaps();
    id_ = other.id_;
    storage_.period = other.storage_.period;
}

void TTimeDomain::setType(int32_t id, double sampleRate)
{
    releaseMaps();
    // An id outside the table would make periodOf read past its end, and id 0 would leave a period
    // where the other methods expect two map pointers.
    if (!isTimeDomainId(id) || id == kDomainMusical)
        id = kDomainSeconds;
    id_ = id;
    storage_.period = periodOf(id, sampleRate);
}

void TTimeDomain::setMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap)
{
    if (!tempoMap || !signatureMap) {
        setType(kDomainSeconds);
        return;
    }
    // Reference the new maps before letting go of the old ones, which may be the same.
    tempoMap->addRef();
    signatureMap->addRef();
    releaseMaps();
    adoptMaps(tempoMap, signatureMap);
}

void TTimeDomain::setSeconds()
{
    releaseMaps();
    id_ = kDomainSeconds;
    storage_.period = 1.0;
}

// Goes by way of seconds, the unit both kinds of domain can reach: 48 frames at 24 fps are 48 x
// 1/24 = 2 s, which the target's tempo map turns into ticks. convertValue handles equal domains
// and linear pairs itself, so at least one side is musical here.
double TTimeDomain::convertThroughMaps(double value, const TTimeDomain& target) const
{
    double seconds = isMusical() ? storage_.maps.tempo->ticksToSeconds(value) : value * storage_.period;
    if (target.isMusical())
        return target.storage_.maps.tempo->secondsToTicks(seconds);
    return seconds / target.storage_.period;
}

double TTimeDomain::convertTime(const TTime& time) const
{
    return time.getDomain().convertValue(time.getValue(), *this);
}

namespace {

// No unit is coarser than a second, nor finer than a sample at the highest rate a project
// runs at: a stored period outside that turns a node's times infinite on conversion, and
// the project then saves what it cannot read back.
constexpr double kLongestPeriod = 1.0;
constexpr double kShortestPeriod = 1.0 / 1024000.0;

bool isPeriod(double period) { return period >= kShortestPeriod && period <= kLongestPeriod; }

// One map through the streamer of its class id, by the streamer's read or load.
template <class Map, class Source>
Map* restoreMap(Source& source, const UniqueID& classId,
                CmObject* (TMapStreamer::*restore)(Source&))
{
    TMapStreamerHolder streamer = createMapStreamer(classId);
    if (!streamer)
        return nullptr;
    CmObject* object = (streamer.get()->*restore)(source);
    if (Map* map = dynamic_cast<Map*>(object))
        return map;
    if (object)
        object->release();
    return nullptr;
}

// Both maps, or none: the first is given back when the second cannot be had.
template <class Source>
bool restoreMaps(Source& source, CmObject* (TMapStreamer::*restore)(Source&), TTempoMap*& tempo,
                 TSignatureMap*& signature)
{
    // The tempo map comes first, as in write, because the archive is read in sequence. On success
    // the caller owns one reference on each map.
    tempo = restoreMap<TTempoMap>(source, tempoMapClassId(), restore);
    signature = tempo ? restoreMap<TSignatureMap>(source, signatureMapClassId(), restore) : nullptr;
    if (signature)
        return true;
    if (tempo)
        tempo->release();
    return false;
}

bool writeMap(FArchive& archive, const UniqueID& classId, CmObject* map)
{
    TMapStreamerHolder streamer = createMapStreamer(classId);
    return streamer && streamer->write(archive, map);
}

bool saveMap(FAttributes& attributes, const UniqueID& classId, CmObject* map)
{
    TMapStreamerHolder streamer = createMapStreamer(classId);
    return streamer && streamer->saveAttributes(attributes, map);
}

} // namespace

bool TTimeDomain::write(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(id_))
        return false;
    if (isMusical())
        return writeMap(archive, tempoMapClassId(), storage_.maps.tempo->getMapObject()) &&
               writeMap(archive, signatureMapClassId(), storage_.maps.signature->getMapObject());
    return stream->writeDouble(storage_.period);
}

bool TTimeDomain::read(FArchive& archive)
{
    releaseMaps();
    FByteStream* stream = archive.getStream();
    int32_t id;
    if (!stream || !stream->readInt32(id) || !isTimeDomainId(id))
        return false;
    if (id == kDomainMusical) {
        TTempoMap* tempo;
        TSignatureMap* signature;
        if (!restoreMaps(archive, &TMapStreamer::read, tempo, signature))
            return false;
        adoptMaps(tempo, signature);
        return true;
    }
    double period;
    if (!stream->readDouble(period) || !isPeriod(period))
        return false;
    id_ = id;
    storage_.period = period;
    return true;
}

bool TTimeDomain::saveAttributes(FAttributes& attributes) const
{
    attributes.setInt("Type", id_);
    if (isMusical())
        return saveMap(attributes, tempoMapClassId(), storage_.maps.tempo->getMapObject()) &&
               saveMap(attributes, signatureMapClassId(), storage_.maps.signature->getMapObject());
    return attributes.setFloat("Period", storage_.period);
}

bool TTimeDomain::loadAttributes(FAttributes& attributes)
{
    int64_t id;
    // Checked while still 64 bits wide: narrowed first, 4294967297 would wrap to 1 and pass as
    // Seconds.
    if (!attributes.getInt64("Type", id) || id < 0 || id >= kTimeDomainCount)
        return false;
    if (id == kDomainMusical) {
        TTempoMap* tempo;
        TSignatureMap* signature;
        if (!restoreMaps(attributes, &TMapStreamer::loadAttributes, tempo, signature))
            return false;
        // Unlike read, this gives up the old maps only when the new ones are in hand, so a failed
        // load leaves the domain as it was.
        releaseMaps();
        adoptMaps(tempo, signature);
        return true;
    }
    double period;
    if (!attributes.getDouble("Period", period) || !isPeriod(period))
        return false;
    releaseMaps();
    id_ = static_cast<int32_t>(id);
    storage_.period = period;
    return true;
}

} // namespace lumetra
