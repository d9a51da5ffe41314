#pragma once
// PGeneratorPlayer: sounds a set of keys as sine tones through one of the engine's stream
// players, for a given time, fading in over the first chunk and out over the last. The
// tones come from one 8192-entry cosine table read with linear interpolation; a voice's
// phase wraps at 8191.0, as it always has. play blocks its caller (the main thread) until
// the tone has been heard.
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioStreamPlayer;

class PGeneratorPlayer : public CmObject {
    LUMETRA_DECLARE_CLASS(PGeneratorPlayer, CmObject)
public:
    static constexpr int32_t kTableSize = 8192;
    static constexpr int32_t kChunkFrames = 1024;

    // A player of two channels at the rate truncated to an integer, opened for playback;
    // none when the rate is not a positive integer range or the engine gives none.
    explicit PGeneratorPlayer(double sampleRate = 44100.0);
    PGeneratorPlayer(const PGeneratorPlayer&) = delete;
    PGeneratorPlayer& operator=(const PGeneratorPlayer&) = delete;
    ~PGeneratorPlayer() override;
    CmObject* clone() const override { return nullptr; }

    // Clamped to 0.0 ... 1.0 (anything not a number gives 0.0).
    void setLevel(float value);
    float getLevel() const { return level_; }

    // Replaces every voice: key frequencies from the program's key converter, moved by the
    // cents; count 0 (or a missing array) leaves no voices.
    void setVoices(const int8_t* keys, const int32_t* cents, const float* levels, int32_t count);
    int32_t getVoiceCount() const { return int32_t(increments_.size()); }
    float getIncrement(int32_t voice) const { return increments_[size_t(voice)]; }

    // Plays the voices for the milliseconds and waits for them to be heard. False without
    // voices, without a player, for a duration below 1 ms, or when the player refused the
    // frames.
    bool play(int32_t milliseconds);

    bool hasPlayer() const { return player_ != nullptr; }
    AudioStreamPlayer* getPlayer() const { return player_; }
    const float* getWavetable() const { return table_.data(); }

private:
    AudioStreamPlayer* player_ = nullptr;
    std::vector<float> table_;
    std::vector<float> phases_;
    std::vector<float> increments_;
    float tableLength_ = float(kTableSize);
    float sampleRate_ = 0.0f;
    std::vector<float> levels_;
    float level_ = 0.5f;
};

} // namespace lumetra
