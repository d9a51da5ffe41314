#pragma once
// PAudioProcess: an offline work that computes a new version of its range. process renders
// the range through the work's worker, with dry/wet mix, an optional tail and pre and post
// crossfades, into a new edit file in the project's "Edits" folder, and splices that file
// into the clip's cluster. The clip changes only after a render that succeeded; a failed
// or cancelled run leaves no edit file behind.
//
// The mix values and option fields may change on the main thread while a preview renders
// them on its own thread: they are atomics, read again for every block.

#include "audio/processing/PAudioWork.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class AudioStream;
class FDefaults;
class FNPath;
class FPath;
class PAudioProcessPreviewThread;

class PAudioProcess : public PAudioWork {
    LUMETRA_DECLARE_CLASS(PAudioProcess, PAudioWork)
public:
    // Option bits.
    enum : int32_t {
        kOptionMix = 1,        // mix controls; the result replaces in place whatever its length
        kOptionCoupledMix = 2, // dry = 1 - wet, one "Dry/Wet mix" control
        kOptionTail = 4,
        kOptionCrossfades = 8,
        kOptionStored = 16,    // kept with the options; no behaviour
    };
    static constexpr int32_t kDefaultOptions = 26;
    // Below this the dry coefficient counts as none.
    static constexpr float kSilentDry = 1e-32f;
    // Bytes a new edit file needs beyond its frames.
    static constexpr int64_t kEditFileOverhead = 2048;

    PAudioProcess() = default;
    // Every field; no prepare, no preview.
    PAudioProcess(const PAudioProcess& other);
    PAudioProcess& operator=(const PAudioProcess&) = delete;
    ~PAudioProcess() override;
    CmObject* clone() const override { return new PAudioProcess(*this); }

    int32_t getOptions() const { return options_; }
    void setOptions(int32_t options) { options_ = options; }
    int32_t getFramesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
    // The samples the last run's edit file holds clipped (beyond full scale).
    int64_t getClippedSamples() const { return clipped_.load(std::memory_order_relaxed); }

    // Each coefficient is taken when it is >= 0 (and limited to 1); the dry one is ignored
    // with kOptionCoupledMix.
    void setMix(double wet, double dry);
    // (1, 0) until set; dry = 1 - wet with kOptionCoupledMix.
    void getMix(float& wet, float& dry) const;

    bool isTailEnabled() const { return tailEnabled_.load(std::memory_order_relaxed); }
    void setTailEnabled(bool on) { tailEnabled_.store(on, std::memory_order_relaxed); }
    int32_t getTailLength() const { return tailLength_.load(std::memory_order_relaxed); }
    void setTailLength(int32_t ms) { tailLength_.store(ms, std::memory_order_relaxed); }
    bool isPreCrossfadeEnabled() const { return preEnabled_.load(std::memory_order_relaxed); }
    void setPreCrossfadeEnabled(bool on) { preEnabled_.store(on, std::memory_order_relaxed); }
    int32_t getPreCrossfadeLength() const { return preLength_.load(std::memory_order_relaxed); }
    void setPreCrossfadeLength(int32_t ms) { preLength_.store(ms, std::memory_order_relaxed); }
    bool isPostCrossfadeEnabled() const { return postEnabled_.load(std::memory_order_relaxed); }
    void setPostCrossfadeEnabled(bool on) { postEnabled_.store(on, std::memory_order_relaxed); }
    int32_t getPostCrossfadeLength() const { return postLength_.load(std::memory_order_relaxed); }
    void setPostCrossfadeLength(int32_t ms) { postLength_.store(ms, std::memory_order_relaxed); }

    // The linear crossfades of a render over start .. end (the range and its tail): the
    // wet gain (a, c) and the dry gain (b, g) as slope x frame + offset, before preEnd and
    // from postStart (0: none).
    struct Crossfades {
        int64_t preEnd = 0;
        float aSlope = 0.0f, aOffset = 0.0f, bSlope = 0.0f, bOffset = 0.0f;
        int64_t postStart = 0;
        float cSlope = 0.0f, cOffset = 0.0f, gSlope = 0.0f, gOffset = 0.0f;
    };
    Crossfades computeCrossfades(double rate, int64_t end, float wet, float dry) const;
    // Milliseconds at the rate as frames, the product in single precision and truncated.
    static int64_t framesOfMilliseconds(double rate, int32_t milliseconds);

    // The shared settings entries.
    static void writeDefaultOptions(FDefaults* section);
    // Mix and options from the section; without one, or without "Wet Coefficient", the
    // mix (1, 0) and every option off. Only stored enables above 0 enable.
    void readOptions(const FDefaults* section);
    void writeOptions(FDefaults* section) const;

    // The caller's "Create New Version" choice (or null: no check box).
    void setNewVersionFlag(bool* flag);
    bool* getNewVersionFlag() const;

    // "Edits" inside the folder (one reference for the caller), made when missing; null
    // without a folder, and null after an alert when it cannot be made.
    static FNPath* getEditsFolder(FPath* folder);

    // Starts a preview on its own thread; false without a source or when
    // beginProcessing refuses.
    virtual bool startPreview();
    virtual bool beginProcessing();
    virtual bool finishProcessing();
    bool isProcessing() const { return processing_.load(std::memory_order_acquire); }
    // Renders the range into a new edit file in the folder's "Edits" and splices it in.
    virtual bool process(FPath* parentFolder);
    // One pass over the range (plus tail) from the source into the destination (null:
    // nothing is written).
    virtual bool render(AudioAccessor& source, AudioAccessor* destination);
    // The analysis that runs before the process in a run (the caller owns it); none here.
    virtual PAudioAnalyze* createPrepare() { return nullptr; }
    PAudioAnalyze* getPrepare() const { return prepare_; }
    // Renders passes into a stream player until the preview is stopped (the preview
    // thread's body).
    virtual bool runPreview();

    // The preview thread, when one was started and not yet joined.
    bool isPreviewRunning() const;
    // Sets the cancel flag and waits for the preview thread, at most the bound; false when
    // it is still running then (it keeps this process alive until it ends).
    bool stopPreview(int32_t milliseconds);

    // What a preview plays into: a new stream player (one reference) for the rate and
    // channels, or null. The engine's library installs its player; tests install their own.
    using PlayerMaker = AudioStream* (*)(int32_t sampleRate, int32_t channels);
    static void installPlayerMaker(PlayerMaker maker);
    // A player from the installed maker; null without one.
    static AudioStream* makePlayer(int32_t sampleRate, int32_t channels);
    // The controller's event flushing, switched off (true) by the preview thread for the
    // time of a preview and on again after; the window layer installs it.
    using FlushSwitch = void (*)(bool suspended);
    static void installFlushSwitch(FlushSwitch flushSwitch);
    // The free-space question of process (null: the file system's).
    using SpaceQuery = bool (*)(FPath* folder, uint64_t& freeBytes);
    static void installSpaceQuery(SpaceQuery query);

    // The PAudioWork part, options, wet and dry (float32), then tail, pre and post
    // crossfade as an enable (16 bits) and a length (int32) each.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    // For processes that edit the clip themselves instead of splicing a render.
    void setFramesWritten(int32_t frames) { framesWritten_.store(frames, std::memory_order_relaxed); }

private:
    bool splice(AudioStream* result);
    // The prepare analysis over the range, held as the prepare; false (none held) when it
    // fails, true without one.
    bool runPrepare();
    void releasePrepare();
    // Both open, then set to interleaved floats.
    static bool openAsFloat(AudioAccessor& reader, AudioAccessor& writer);

    std::atomic<int32_t> framesWritten_{0};
    std::atomic<int64_t> clipped_{0};
    int32_t options_ = kDefaultOptions;
    std::atomic<float> wet_{1.0f};
    std::atomic<float> dry_{0.0f};
    std::atomic<bool> hasWet_{false};
    std::atomic<bool> hasDry_{false};
    std::atomic<bool> tailEnabled_{false};
    std::atomic<int32_t> tailLength_{0};
    std::atomic<bool> preEnabled_{false};
    std::atomic<int32_t> preLength_{0};
    std::atomic<bool> postEnabled_{false};
    std::atomic<int32_t> postLength_{0};
    PAudioAnalyze* prepare_ = nullptr; // owned during a run
    std::atomic<bool> processing_{false};
    PAudioProcessPreviewThread* preview_ = nullptr; // main thread only
};

void registerAudioProcessClasses();

} // namespace lumetra
