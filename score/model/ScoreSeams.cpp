/*
 * Answers the program-wide settings getters from one installed source, kept behind an atomic
 * pointer, and packs, unpacks and merges update records. The two halves share no state.
 */
#include "score/model/ScoreSeams.h"

#include <algorithm>
#include <atomic>

namespace lumetra {

namespace {
std::atomic<const ScoreSettingsSource*> settingsSource{nullptr};

// The installed reader's answer, or `fallback` while there is none.
template <typename T>
T readSetting(T (*ScoreSettingsSource::*reader)(), T fallback)
{
    // Loaded once, so the null test and the call use the same source even if another thread
    // replaces it. The acquire pairs with the release in setScoreSettingsSource, so readers filled
    // in before installing are visible here.
    const ScoreSettingsSource* source = settingsSource.load(std::memory_order_acquire);
    return source && source->*reader ? (source->*reader)() : fallback;
}
} // namespace

void setScoreSettingsSource(const ScoreSettingsSource* source) { settingsSource.store(source, std::memory_order_release); }

uint32_t programScoreSwitches() { return readSetting(&ScoreSettingsSource::switches, uint32_t(0)); }
int16_t programStatusFlags() { return readSetting(&ScoreSettingsSource::statusFlags, int16_t(0)); }
uint16_t programBeamSetFlags() { return readSetting(&ScoreSettingsSource::beamFlags, uint16_t(0)); }
uint16_t programStyleSwitches() { return readSetting(&ScoreSettingsSource::styleFlags, uint16_t(0)); }
int32_t programScoreSetupOptions() { return readSetting(&ScoreSettingsSource::setupOptions, int32_t(0)); }
int8_t programAccidentalMode() { return readSetting(&ScoreSettingsSource::accidentalMode, int8_t(2)); }

int16_t programSpacingDistance(int32_t index)
{
    // readSetting fits only readers without parameters, so this one, which takes an index, makes
    // the same checks itself.
    const ScoreSettingsSource* source = settingsSource.load(std::memory_order_acquire);
    return source && source->distance ? source->distance(index) : int16_t(0);
}

void ScMask::maskToBytes(uint8_t out[kMaskBytes]) const
{
    // Shifts give the same byte order on every machine: staff 37 is bit 5 of word 1, so byte 4
    // gets 0x20.
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            out[w * 4 + b] = uint8_t(staffMask[w] >> (8 * b));
}

bool ScMask::maskFromBytes(const void* bytes, size_t size)
{
    if (!bytes || size != kMaskBytes)
        return false;
    const auto* in = static_cast<const uint8_t*>(bytes);
    // Each byte is widened first; as a promoted int, a top byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    for (size_t w = 0; w < 4; ++w)
        staffMask[w] = uint32_t(in[w * 4]) | uint32_t(in[w * 4 + 1]) << 8 | uint32_t(in[w * 4 + 2]) << 16 |
                       uint32_t(in[w * 4 + 3]) << 24;
    return true;
}

void mergeUpdate(ScMask& into, const ScMask& other)
{
    // The result also covers any gap: 0 to 480 merged with 960 to 1440 gives 0 to 1440.
    into.from = std::min(into.from, other.from);
    into.to = std::max(into.to, other.to);
    for (size_t w = 0; w < 4; ++w)
        into.staffMask[w] |= other.staffMask[w];
    // The first kind wins, so kMoved merged with kDeleted stays kMoved. The score, element, values
    // and flags of the other record are not taken over.
    if (into.kind == ScMask::kNone)
        into.kind = other.kind;
}

} // namespace lumetra
