/*
 * Answers tempo and bar questions from fixed values, with no list of changes to search. The tempo
 * side derives both conversions from one seconds-per-beat figure, which follows the rehearsal
 * tempo while rehearsal mode is on. The signature side divides ticks by the bar and beat lengths,
 * and its inverse multiplies them out again.
 */
#include "transport/TConstantMaps.h"

#include "transport/TInterfaceObject.h"

#include <algorithm>

namespace lumetra {

// --- TConstantTempoMap ---------------------------------------------------------------------

TConstantTempoMap::TConstantTempoMap(float bpm) : tempo_(bpm >= 1.0f && bpm <= 9999.0f ? bpm : kDefaultTempo) {}

int32_t TConstantTempoMap::faceQuery(const uint8_t* iid, void** object)
{
    return queryObjectFace<TTempoMap>(this, static_cast<FThreadShared&>(*this), iid, object);
}
uint32_t TConstantTempoMap::faceAddRef() { return addObjectFaceRef(static_cast<FThreadShared&>(*this)); }
uint32_t TConstantTempoMap::faceRelease() { return releaseObjectFace(static_cast<FThreadShared&>(*this)); }

void TConstantTempoMap::setRehearsalTempo(float bpm)
{
    // A tempo out of range, or not a number, leaves the old one in force; secondsPerBeat divides
    // by it, so zero must not get in.
    if (bpm >= 1.0f && bpm <= 9999.0f)
        rehearsalTempo_.store(bpm, std::memory_order_release);
}

double TConstantTempoMap::secondsPerBeat() const
{
    // Both conversions use this same float-rounded value, so they agree. At 120 BPM it is 0.5, and
    // one second becomes two quarters of ticks.
    return static_cast<float>(60.0 / (getRehearsalMode() ? getRehearsalTempo() : tempo_));
}

float TConstantTempoMap::getTempoAtTicks(double) const { return getRehearsalMode() ? getRehearsalTempo() : tempo_; }
float TConstantTempoMap::getTempoAtSeconds(double seconds) const { return getTempoAtTicks(seconds); }
double TConstantTempoMap::ticksToSeconds(double ticks) const { return ticks * secondsPerBeat() / kTicksPerQuarter; }
double TConstantTempoMap::secondsToTicks(double seconds) const { return kTicksPerQuarter * seconds / secondsPerBeat(); }

// --- TConstantSignatureMap -----------------------------------------------------------------

int32_t TConstantSignatureMap::faceQuery(const uint8_t* iid, void** object)
{
    return queryObjectFace<TSignatureMap>(this, static_cast<FThreadShared&>(*this), iid, object);
}
uint32_t TConstantSignatureMap::faceAddRef() { return addObjectFaceRef(static_cast<FThreadShared&>(*this)); }
uint32_t TConstantSignatureMap::faceRelease() { return releaseObjectFace(static_cast<FThreadShared&>(*this)); }

bool TConstantSignatureMap::getBarPosition(int32_t ticks, TBarPosition& position) const
{
    const TSignatureLengths lengths = signatureLengths(numerator_, denominator_);
    // Kept one below INT32_MAX, which stands for the next change, so that the change still lies
    // ahead of the position.
    const int64_t x = std::min(ticks, INT32_MAX - 1);
    int64_t bar = x / lengths.bar;
    // Division rounds toward zero, so a negative position off a bar line belongs one bar lower:
    // tick -1 gives bar 0 with remainder -1, thus bar -1 and its last tick.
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
    // Summed in 64 bits and clamped, since a large bar number would overflow 32.
    const int64_t ticks = int64_t{bar} * lengths.bar + int64_t{beat} * lengths.beat + tick;
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}

} // namespace lumetra
