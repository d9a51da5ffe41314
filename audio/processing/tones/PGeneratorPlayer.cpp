/*
 * Turns keys into table steps per frame, then mixes the voices chunk by chunk and writes them to a
 * stream player. The constructor fills the cosine table and acquires the player, setVoices
 * prepares three parallel arrays, and play advances the phases through them. Voices must be set
 * before play, which otherwise returns false. Phases carry on from one play to the next until
 * setVoices resets them.
 */
#include "audio/processing/tones/PGeneratorPlayer.h"

#include "audio/editing/PConvert.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/processing/tones/PChordDetection.h"
#include "foundation/object/FClass.h"
#include "zovhost/player/AudioStreamPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra {

namespace {
CmObject* createGeneratorPlayer() { return new PGeneratorPlayer(44100.0); }
} // namespace

PGeneratorPlayer::PGeneratorPlayer(double sampleRate)
    : table_(size_t(kTableSize)), sampleRate_(float(sampleRate))
{
    // The constant is one unit in the last place below 2 pi in single precision; quotient
    // and argument stay in single precision too.
    for (int32_t i = 0; i < kTableSize; ++i)
        table_[size_t(i)] = std::cos(6.283185f / 8192.0f * float(i));
    // Written as a negated range test so that a NaN rate is rejected too, before the cast to
    // int32_t.
    if (!(sampleRate >= 1.0 && sampleRate < double(std::numeric_limits<int32_t>::max())))
        return;
    player_ = createStreamPlayer(int32_t(sampleRate), 2);
    // A player that cannot open would take every frame and play none.
    if (player_ && !player_->openInMode(kAudioOpenReadWrite)) {
        player_->release();
        player_ = nullptr;
    }
}

PGeneratorPlayer::~PGeneratorPlayer()
{
    if (player_) {
        player_->close();
        player_->release();
    }
}

void PGeneratorPlayer::setLevel(float value) { level_ = value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

void PGeneratorPlayer::setVoices(const int8_t* keys, const int32_t* cents, const float* levels, int32_t count)
{
    // Clearing comes before the argument check, so a rejected call also drops the earlier voices.
    phases_.clear();
    increments_.clear();
    levels_.clear();
    if (count <= 0 || !keys || !cents || !levels)
        return;
    const float semitone = std::pow(2.0f, 1.0f / 12.0f);
    const PConvert& converter = PConvert::instance();
    for (int32_t i = 0; i < count; ++i) {
        float f = converter.frequency(keys[i]);
        // 1200 cents raise the semitone to the 12th power, doubling the frequency. The int64_t
        // keeps the negation of the lowest int32_t from overflowing.
        if (cents[i] > 0)
            f *= std::pow(semitone, float(cents[i]) / 100.0f);
        else if (cents[i] < 0)
            f /= std::pow(semitone, float(-int64_t(cents[i])) / 100.0f);
        float increment = f * tableLength_ / sampleRate_;
        float level = levels[i];
        // A step of a whole table or more wraps to the same phases; one that is not a
        // number would never wrap, so that voice stays silent.
        if (!std::isfinite(increment)) {
            // The silent voice is still stored, which keeps the three arrays at equal length and
            // index.
            increment = 0.0f;
            level = 0.0f;
        } else if (increment >= 8191.0f) {
            increment = std::fmod(increment, 8191.0f);
        }
        phases_.push_back(0.0f);
        increments_.push_back(increment);
        levels_.push_back(level);
    }
}

bool PGeneratorPlayer::play(int32_t milliseconds)
{
    if (increments_.empty() || !player_)
        return false;
    const float frames = float(milliseconds) / 1000.0f * sampleRate_;
    if (!(frames >= 1.0f))
        return false;
    // The cap keeps the float within int64_t range before the conversion.
    const int64_t total = int64_t(std::min(frames, 9.0e15f));
    int64_t remaining = total;
    float gain = 0.0f;
    float buffer[2 * kChunkFrames];
    const size_t voices = increments_.size();
    while (remaining > 0) {
        const int32_t n = int32_t(std::min<int64_t>(remaining, kChunkFrames));
        float step = 0.0f;
        // The first chunk wins over the last, so a tone of at most 1024 frames only rises. With
        // 2050 frames, the final two play at full and half level.
        if (remaining == total)
            step = level_ / float(n);
        else if (remaining <= kChunkFrames)
            step = -level_ / float(remaining);
        std::fill(buffer, buffer + 2 * kChunkFrames, 0.0f);
        float* left = buffer;
        // The channels lie one after the other, n frames each, so in a short chunk the right one
        // starts at n, not at 1024.
        float* right = buffer + n;
        for (int32_t j = 0; j < n; ++j) {
            for (size_t v = 0; v < voices; ++v) {
                float& phase = phases_[v];
                phase += increments_[v];
                // Staying below 8191.0 keeps x at 8190 or less, so the read at x + 1 ends on the
                // table's last entry.
                while (phase >= 8191.0f)
                    phase -= 8191.0f;
                const int32_t x = int32_t(phase);
                const float t = phase - float(x);
                const float sample =
                    ((1.0f - t) * table_[size_t(x)] + t * table_[size_t(x) + 1]) * gain * levels_[v];
                left[j] += sample;
                right[j] += sample;
            }
            gain += step;
        }
        if (player_->writeFrames(n, buffer) != n) {
            player_->flush();
            return false;
        }
        remaining -= n;
    }
    player_->flush();
    return true;
}

void registerGeneratorClasses()
{
    registerClass<PChordDetection>(CmObject::classRecord(), &createDefaultInstance<PChordDetection>);
    registerClass<PGeneratorPlayer>(CmObject::classRecord(), &createGeneratorPlayer);
}

} // namespace lumetra
