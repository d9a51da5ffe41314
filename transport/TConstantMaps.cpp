#include "transport/TConstantMaps.h"

#include <algorithm>

namespace lumetra {

namespace {

template <class Interface>
int32_t queryMap(Interface* face, FThreadShared& object, const uint8_t* iid, void** out)
{
    if (!out)
        return kCmResultInvalidArgument;
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, Interface::iidBytes)) {
        object.retain();
        *out = static_cast<CmInterfaceFace*>(face);
        return kCmResultOk;
    }
    *out = nullptr;
    return kCmResultNoInterface;
}

uint32_t releaseMap(FThreadShared& object)
{
    const int32_t remaining = object.getRetainCount() - 1;
    object.release();
    return remaining > 0 ? static_cast<uint32_t>(remaining) : 0;
}

} // namespace

// --- TConstantTempoMap ---------------------------------------------------------------------

TConstantTempoMap::TConstantTempoMap(float bpm) : tempo_(bpm >= 1.0f && bpm <= 9999.0f ? bpm : kDefaultTempo) {}

int32_t TConstantTempoMap::faceQuery(const uint8_t* iid, void** object) { return queryMap<TTempoMap>(this, *this, iid, object); }
uint32_t TConstantTempoMap::faceAddRef()
{
    retain();
    return static_cast<uint32_t>(getRetainCount());
}
uint32_t TConstantTempoMap::faceRelease() { return releaseMap(*this); }

void TConstantTempoMap::setRehearsalTempo(float bpm)
{
    if (bpm >= 1.0f && bpm <= 9999.0f)
        rehearsalTempo_.store(bpm, std::memory_order_release);
}

double TConstantTempoMap::secondsPerBeat() const
{
    return static_cast<float>(60.0 / (getRehearsalMode() ? getRehearsalTempo() : tempo_));
}

float TConstantTempoMap::getTempoAtTicks(double) const { return getRehearsalMode() ? getRehearsalTempo() : tempo_; }
float TConstantTempoMap::getTempoAtSeconds(double seconds) const { return getTempoAtTicks(seconds); }
double TConstantTempoMap::ticksToSeconds(double ticks) const { return ticks * secondsPerBeat() / kTicksPerQuarter; }
double TConstantTempoMap::secondsToTicks(double seconds) const { return kTicksPerQuarter * seconds / secondsPerBeat(); }

// --- TConstantSignatureMap -----------------------------------------------------------------

int32_t TConstantSignatureMap::faceQuery(const uint8_t* iid, void** object)
{
    return queryMap<TSignatureMap>(this, *this, iid, object);
}
uint32_t TConstantSignatureMap::faceAddRef()
{
    retain();
    return static_cast<uint32_t>(getRetainCount());
}
uint32_t TConstantSignatureMap::faceRelease() { return releaseMap(*this); }

bool TConstantSignatureMap::getBarPosition(int32_t ticks, TBarPosition& position) const
{
    const TSignatureLengths lengths = signatureLengths(numerator_, denominator_);
    const int64_t x = std::min(ticks, INT32_MAX - 1);
    int64_t bar = x / lengths.bar;
    if (x % lengths.bar < 0)
        --bar;
    const int64_t barStart = bar * lengths.bar;
    const int32_t within = static_cast<int32_t>(x - barStart);
    position.barStart = static_cast<int32_t>(barStart);
    position.nextChange = x < 0 ? 0 : INT32_MAX;
    position.bar = static_cast<int32_t>(bar);
    position.beat = within / lengths.beat;
    position.tick = within % lengths.beat;
    position.signaturePosition = 0;
    position.numerator = numerator_;
    position.denominator = denominator_;
    return true;
}

int32_t TConstantSignatureMap::barToTicks(int32_t bar, int32_t beat, int32_t tick) const
{
    const TSignatureLengths lengths = signatureLengths(numerator_, denominator_);
    const int64_t ticks = int64_t{bar} * lengths.bar + int64_t{beat} * lengths.beat + tick;
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}

} // namespace lumetra
