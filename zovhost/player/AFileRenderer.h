#pragma once
// AFileRenderer: the operator that plays one audio file, looped, into the root graph for a
// preview. A reader thread converts the file to the engine's rate as 32-bit floats and
// keeps one ring per file channel filled ahead; `process`, on the audio thread, only copies
// from the rings (silence when they run dry), so it allocates nothing, takes no lock and
// never touches the file. Seeks are handed to the reader thread through an atomic.
#include "devices/audio/AOperator.h"
#include "foundation/object/FShared.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace lumetra {

class AudioAccessor;
class AudioFile;
class SampleRing;

class AFileRenderer : public AOperator {
    LUMETRA_DECLARE_CLASS(AFileRenderer, AOperator)
public:
    // Frames each ring holds ahead of the audio thread.
    static constexpr int32_t kRingFrames = 1 << 15;

    AFileRenderer();
    // Retains the file.
    AFileRenderer(AudioFile* file, float gain);
    AFileRenderer(const AFileRenderer&) = delete;
    AFileRenderer& operator=(const AFileRenderer&) = delete;
    ~AFileRenderer() override;
    // The same file and gain, not yet prepared (the reader and its thread are not shared).
    CmObject* clone() const override { return new AFileRenderer(file_, getGain()); }

    // Opens the reader at the engine's rate, gives the operator max(2, channels) outputs and
    // starts the reader thread; once only, false when the file cannot be read.
    bool prepare();
    using AOperator::process;
    bool process(int32_t slice) override;
    AOperator* createInstance() override { return nullptr; }
    bool initialise() override { return isInitialised(); }

    // Main thread; the reader thread seeks before it reads on.
    void seek(int64_t frame);
    int64_t getPlayedPosition() const { return position_.load(std::memory_order_acquire); }
    void setPaused(bool paused) { paused_.store(paused, std::memory_order_release); }
    bool isPaused() const { return paused_.load(std::memory_order_acquire); }
    void setGain(float gain) { gain_.store(gain, std::memory_order_release); }
    float getGain() const { return gain_.load(std::memory_order_acquire); }
    // Frames of one pass of the file at the engine's rate (the loop length).
    int64_t getLoopFrames() const { return loopFrames_; }
    int32_t getFileChannels() const { return channels_; }
    bool isPrepared() const { return prepared_; }
    // Blocks handed out as silence because the rings held too little.
    int64_t getUnderruns() const { return underruns_.load(std::memory_order_acquire); }
    // Test hook: waits until the rings hold at least `frames` (or the reader gave up).
    bool waitForQueued(int32_t frames);

private:
    void readerLoop();
    bool fillOnce(float* interleaved, float* plane, int32_t blockFrames);
    int32_t queuedFrames() const;
    void stopReader();

    AudioFile* file_ = nullptr;
    AudioAccessor* reader_ = nullptr; // the reader thread's alone once it runs
    std::unique_ptr<SampleRing[]> rings_;
    int32_t channels_ = 0;
    int64_t loopFrames_ = 0;
    bool prepared_ = false;
    bool triedPrepare_ = false;

    std::atomic<int64_t> position_{0};
    std::atomic<int64_t> pendingSeek_{-1};
    // Frames the reader thread has queued in all, and the count up to which the audio thread
    // drops what it finds (what was queued before the last seek); readTotal_ is the audio
    // thread's own count.
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> discardUpTo_{0};
    std::atomic<int64_t> readTotal_{0};
    std::atomic<bool> paused_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<bool> quit_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> underruns_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::condition_variable filled_;
    std::thread thread_;
};

void registerFileRendererClasses();

} // namespace lumetra
