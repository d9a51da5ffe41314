#pragma once
// ZOVAudioStreamPlayer: the stream player over the operator graph. Opening puts a
// "Previewer" operator into the root graph ahead of "Master Gain"; the writer's frames go
// into one ring per channel, and the previewer adds them to the master's inputs slice by
// slice on the audio thread. The writer waits for room in steps of 50 ms (at most 22), and
// pauses once more while the rings are over half full; the audio thread never waits.
//
// Threads: opening, closing and draining on the main thread (or the writer's, as long as
// it is the one that changes the graph); writes, flush and stop on the writer's thread.
#include "zovhost/player/AudioStreamPlayer.h"
#include "zovhost/player/MasterPreviewSlot.h"

#include <memory>

namespace lumetra {

class AOpProcess;
class AOperator;
class SampleRing;

// The waits of a player: tests drive them without sleeping.
struct PlayerClock {
    void (*sleep)(void* context, int32_t milliseconds);
    int32_t (*milliseconds)(void* context);
    // One pass of pending user-interface updates (while draining).
    void (*processUpdates)(void* context);
    void* context;
};

class ZOVAudioStreamPlayer : public AudioStreamPlayer {
    LUMETRA_DECLARE_CLASS(ZOVAudioStreamPlayer, AudioStreamPlayer)
public:
    static constexpr int32_t kRingCapacity = 36864;
    static constexpr int32_t kChunkFrames = kRingCapacity - 4096;
    static constexpr int32_t kWaitMilliseconds = 50;
    static constexpr int32_t kMaxWaits = 22;
    static constexpr int32_t kDrainLimitMilliseconds = 5000;
    static constexpr int32_t kFlushPasses = 40;

    ZOVAudioStreamPlayer(int32_t sampleRate, int32_t channels);
    ~ZOVAudioStreamPlayer() override;

    // The clock every player made afterwards uses (null: the system's).
    static void setDefaultClock(const PlayerClock* clock);
    void setClock(const PlayerClock& clock) { clock_ = clock; }

    // Only mode 3 (read-write); see the class comment. False without a "Master Gain"
    // operator in the root graph, leaving the master inserts as they were.
    bool openInMode(int32_t mode) override;
    bool close() override;
    // Planar: channel c starts at sample c × count. -1 when the rings stayed full too long.
    int64_t writeFrames(int64_t count, const void* buffer) override;

    void drain() override;
    void flush() override;
    // The engine's output latency.
    int32_t getLatency() override;

    float getMonoGain() const { return monoGain_; }
    AOperator* getGraphInstance() const { return instance_; }
    // The frames every ring holds (the least of them).
    int32_t queuedFrames() const;

private:
    friend class AOpProcess;

    int32_t freeFrames() const;
    int64_t writeDirect(int32_t count, const float* samples);
    void sleep(int32_t ms) { clock_.sleep(clock_.context, ms); }
    void destroyRings();

    PlayerClock clock_;
    AOpProcess* previewer_ = nullptr;
    AOperator* instance_ = nullptr;
    std::unique_ptr<SampleRing[]> rings_;
    int32_t capacity_ = kRingCapacity;
    float monoGain_ = 1.0f;
    MasterPreviewSlot slot_;
};

} // namespace lumetra
