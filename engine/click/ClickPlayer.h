#pragma once
// The audio metronome: the application schedules clicks at sample times, and the bus
// engine's output pass mixes a short sound into the main pair in the blocks where they
// fall, ahead by the output latency. Two sounds (normal and accent), each read from a
// file of 16-bit big-endian samples or synthesised, and two schedules: the play
// schedule while the transport runs, the count-in schedule before it runs.
//
// Threads: scheduling and clearing run on the application's threads (one at a time:
// they share a lock that the audio thread never takes), rendering on the audio thread.
// Each schedule is a ring of 64 entries with one writer and one reader; a full ring drops
// the new click. A clear is a request the renderer consumes (a generation counter with
// the write index it clears up to), so the reader alone moves the read index.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class EngineTimeline;

// A click sound file: 16-bit big-endian samples from byte 512 for an AIFF file (by its
// extension, .aif or .aiff), from byte 0 otherwise.
struct ClickFile {
    const char* path = nullptr; // none: the sound is synthesised
    int32_t start = 0;          // first sample played
    int32_t length = 0;         // samples played; 0: to the end of the file
};

// The samples a click sound file offers from `start`, with 64-bit offsets bounded by the
// file's size: byte offset of the first one, and how many (at most `length` when that is
// not 0, and never more than fit an int32_t count). False when there are none.
struct ClickFileSpan {
    int64_t offset = 0;
    int32_t samples = 0;
};
bool clickFileSpan(int64_t fileSize, bool aiff, int32_t start, int32_t length, ClickFileSpan* span);
// Whether the path names an AIFF file (by its extension).
bool clickFileIsAiff(const char* path);
// Reads `span.samples` samples with pread into `out`, each scaled to ±1 and by
// level / 32767. False on any read failure or short read.
bool readClickSamples(int fd, const ClickFileSpan& span, int32_t level, float* out);
// The whole load from an open file: its size, the span, a buffer from engine memory (the
// caller frees it with engineFree) and the read. False, with nothing to free, when the
// file offers no samples or cannot be read.
bool loadClickFile(int fd, bool aiff, int32_t start, int32_t length, int32_t level, float** samples,
                   int32_t* count);

class ClickPlayer {
public:
    static constexpr int32_t kRingSize = 64;
    static constexpr int32_t kEndMark = 0x7fffff00;
    static constexpr int32_t kSynthesisedFrames = 3000;
    enum Schedule : int32_t { kPlay = 0, kCountIn = 1 };

    struct Entry {
        int32_t time = kEndMark;
        int32_t reached = 0;
        uint8_t accent = 0;
        uint8_t schedule = 0; // 0 count-in, 1 play
    };

    // Sounds from the files (or synthesised); `level` on the 0-32767 scale.
    ClickPlayer(EngineTimeline& timeline, const ClickFile& normal, const ClickFile& accent, int32_t level = 32767);
    ~ClickPlayer();
    ClickPlayer(const ClickPlayer&) = delete;
    ClickPlayer& operator=(const ClickPlayer&) = delete;

    // Both sounds and both rings were made.
    bool valid() const { return normal_.samples.load() && accent_.samples.load() && rings_[0] && rings_[1]; }

    // ---- application threads ----
    // accent < 0 clears (see the implementation); schedule kPlay or kCountIn. False when
    // the click was dropped (no sounds, a full ring).
    bool schedule(int32_t accent, int32_t time, int32_t schedule);
    void setLevel(float level) { level_.store(level, std::memory_order_relaxed); }
    // Synthesises the synthesised sounds again (after a sample-rate change).
    void regenerate();

    // ---- audio thread ----
    // Mixes what sounds in this block into both outputs; true when something was mixed.
    bool render(float* left, float* right, int32_t frames);

    // ---- state ----
    float level() const { return level_.load(std::memory_order_relaxed); }
    bool active() const { return active_.load(std::memory_order_acquire); }
    int32_t normalLength() const { return normal_.length.load(std::memory_order_relaxed); }
    int32_t accentLength() const { return accent_.length.load(std::memory_order_relaxed); }
    int32_t normalFrames() const { return normal_.frames; }
    int32_t accentFrames() const { return accent_.frames; }
    bool normalSynthesised() const { return normal_.synthesised; }
    bool accentSynthesised() const { return accent_.synthesised; }
    const float* normalSound() const { return normal_.samples.load(std::memory_order_acquire); }
    const float* accentSound() const { return accent_.samples.load(std::memory_order_acquire); }
    int32_t countInClicks() const { return countInClicks_; }
    int32_t countInInterval() const { return countInInterval_; }
    // Entries queued in a schedule that the renderer has not consumed (clears it has not
    // seen yet included).
    int32_t queued(int32_t schedule) const;

    // Period of the synthesised normal click at `rate` (the accent's is twice it).
    static int32_t period(double rate);

private:
    // A regenerated sound replaces the samples whole; frames never change, so any length
    // the renderer reads fits any buffer it reads.
    struct Sound {
        std::atomic<float*> samples{nullptr};
        int32_t frames = 0;
        std::atomic<int32_t> length{0};
        int32_t level = 32767;
        bool synthesised = true;
    };
    struct Ring {
        Entry entries[kRingSize];
        std::atomic<int32_t> read{0};
        std::atomic<int32_t> write{0};
        // Generation in the high half, the write index it clears up to in the low half.
        std::atomic<uint64_t> clear{0};
        uint32_t consumedGeneration = 0; // the renderer's
    };

    void load(Sound& sound, const ClickFile& file, bool accent);
    bool renderBlock(float* left, float* right, int32_t frames);
    // Fills `out` (the sound's frames long) and answers the played length.
    int32_t synthesise(const Sound& sound, bool accent, float* out) const;
    bool push(Ring& ring, int32_t time, bool accent, uint8_t scheduleField);
    void requestClear(Ring& ring);
    void consumeClear(Ring& ring);
    const Entry* next(Ring& ring) const;
    void advance(Ring& ring);

    EngineTimeline& timeline_;
    Sound normal_;
    Sound accent_;
    Ring* rings_[2] = {}; // kPlay, kCountIn
    std::atomic<float> level_{1.0f};
    std::atomic<bool> active_{false};
    std::mutex scheduling_;
    int32_t countInClicks_ = 0;
    int32_t countInInterval_ = 0;
    int32_t firstCountIn_ = 0;
    int32_t lastCountIn_ = 0;
    std::atomic<int32_t> renderers_{0};
    // The renderer's own.
    Entry* current_ = nullptr;
    Ring* currentRing_ = nullptr;
};

// The process-wide player and its entry points; each does nothing without a player.
bool createClickPlayer(const ClickFile& normal, const ClickFile& accent);
void deleteClickPlayer();
void regenerateClicks();
bool scheduleClick(int32_t accent, int32_t time, int32_t schedule);
// The bus engine's output pass, once per block.
bool renderClicks(float* left, float* right, int32_t frames);
void setClickLevel(float level);
ClickPlayer* clickPlayer();

} // namespace lumetra
