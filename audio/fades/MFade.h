#pragma once
// Fades at the start and the end of one audio event. A fade's shape is a gain curve over
// its length; playback does not apply the curve sample by sample but splices in a fade
// file, the event's audio over the fade's span already multiplied by the curve. A fade
// keeps that file, knows when it no longer matches (dirty) and when a render of it is
// still under way (pending jobs), and stores the file's path with the project.
//
// Lengths and positions are in the clip's time domain (frames). All pending lists,
// cached positions and flags of fades and crossfades are guarded by one process-wide
// recursive lock, the fade lock.

#include "foundation/object/FShared.h"
#include "foundation/threads/FWorkerThread.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace lumetra {

class AudioFile;
class AudioStream;
class FArchive;
class FAttributes;
class FNPathMapper;
class FRecursiveLock;
class MFadeTarget;
class MInterpolator;
class PAudioClip;

// The lock shared by every fade and crossfade; made on first use, never destroyed.
FRecursiveLock& fadeLock();

// A render job of a fade or crossfade. Its flags change by atomic read-modify-write,
// since the worker and the main thread both touch them.
class MFadeJob : public FJob {
public:
    enum Flags : uint32_t {
        kCancelled = 0x1,
        kReleased = 0x2,
        // A preview rendered on the caller's thread: not counted, never queued, and it
        // deletes no file of anyone else's.
        kSynchronous = 0x4,
        // Handed to the main thread for completion: too late to cancel.
        kHandedOver = 0x8,
    };

    // A job already handed over is left alone.
    void cancel() override { setFlagsUnless(kCancelled, kHandedOver); }
    uint32_t getFlags() const { return flags_.load(std::memory_order_acquire); }
    bool hasFlag(uint32_t flag) const { return (getFlags() & flag) != 0; }
    void setFlags(uint32_t flags) { flags_.fetch_or(flags, std::memory_order_acq_rel); }
    void clearFlags(uint32_t flags) { flags_.fetch_and(~flags, std::memory_order_acq_rel); }
    // Sets the flags in one step unless any of `unless` is set; true when they were set.
    // Cancelling and handing over race for one job, and exactly one of them wins.
    bool setFlagsUnless(uint32_t flags, uint32_t unless)
    {
        uint32_t old = flags_.load(std::memory_order_acquire);
        do {
            if (old & unless)
                return false;
        } while (!flags_.compare_exchange_weak(old, old | flags, std::memory_order_acq_rel));
        return true;
    }

    // Whether the job can render at all (the event's clip belongs to a project).
    virtual bool isValid() const = 0;
    // Creates the output file; on the main thread before the job is posted, and again by
    // the job when that failed.
    virtual bool createFile() = 0;
    // On the main thread, from the completion queue: hands the new file over.
    virtual void complete() = 0;
    // Frees the job once the completion queue is done with it.
    virtual void dispose() = 0;

    // Asynchronous jobs alive (synchronous renders are not counted); old fade files are
    // deleted only while it is 0.
    static std::atomic<int32_t>& liveCount();

protected:
    ~MFadeJob() = default;

private:
    std::atomic<uint32_t> flags_{0};
};

// The render jobs started for one fade or crossfade and not yet finished (not owned).
// Every call takes the fade lock.
class MFadeJobList {
public:
    bool isEmpty() const;
    // Every job not yet handed to the main thread is asked to stop; none is removed.
    void cancelAll();
    void add(MFadeJob* job);
    void remove(MFadeJob* job);
    // A valid job is listed, its file created here on the main thread, and posted to the
    // default worker; any other is disposed of.
    void start(MFadeJob* job);

private:
    std::vector<MFadeJob*> jobs_;
};
// Tells the event's parent node that the event's audio changes (a render starts or a
// file goes), then changed with hint 1.
void noteFadeChange(MFadeTarget& event, MFadeTarget* partner, bool setFlag);

// How a fade or crossfade keeps its rendered file; both share this logic.
class MFadeFile {
public:
    enum Flags : uint32_t {
        kDirty = 0x1,
        // The file is shared or was saved or found again: never delete it from here.
        kFileNotOwned = 0x2,
        // The saved file is missing on disk; the object carries only the frame count.
        kPlaceholder = 0x4,
    };

    MFadeFile() = default;
    // One more reference to the other's file, which this side does not own.
    MFadeFile(const MFadeFile& other);
    MFadeFile& operator=(const MFadeFile&) = delete;
    // An owned file is deleted from disk with its last reference.
    ~MFadeFile();

    AudioStream* getStream() const { return file_; }
    // The stream when it stands for a file that is there: none for the placeholder of a stored
    // file that is missing.
    AudioStream* getPresent() const { return flags & kPlaceholder ? nullptr : file_; }
    // Drops the present file (an owned, unsaved file with a path goes to the completion
    // queue for deletion) and keeps one more reference to the new one.
    void set(AudioStream* stream);
    // The frame count and, when positive, the path body; the file is no longer owned.
    bool write(FArchive& archive);
    // The frame count and, when positive, a path: a missing file becomes a placeholder,
    // a valid one of the stored count is kept (not dirty, not owned), else none.
    bool read(FArchive& archive);
    void save(FAttributes& attributes);
    void load(FAttributes& attributes);
    // The first candidate of the mappers that is a valid file of the same length.
    bool relocate(std::span<FNPathMapper* const> mappers);
    // A present file rendered for another channel count or rate than the clip's (a stored
    // file that was replaced, a clip converted since) is let go: the fade renders again.
    void dropIfNotOf(const PAudioClip* clip);

    uint32_t flags = 0;

private:
    void adoptStored(AudioFile* file, int64_t count);
    AudioStream* file_ = nullptr; // counted
};

class MFade : public FShared {
    LUMETRA_DECLARE_CLASS(MFade, FShared)
public:
    static constexpr int16_t kStoredVersion = 1;
    static constexpr uint32_t kDirty = MFadeFile::kDirty;
    static constexpr uint32_t kFileNotOwned = MFadeFile::kFileNotOwned;
    static constexpr uint32_t kPlaceholder = MFadeFile::kPlaceholder;
    // Shorter fades than this render no frame.
    static constexpr double kMinimumRenderLength = 0.5;
    static constexpr double kPositionTolerance = 1e-10;

    // Adopts the curve (no reference added).
    explicit MFade(MInterpolator* curve = nullptr);
    // Clones of the curves, the same file (not owned), the same position; not dirty.
    MFade(const MFade& other);
    MFade& operator=(const MFade&) = delete;
    ~MFade() override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Curve", "Fade File" and "Fade File Frame Count".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The curve's x maximum, 0.0 without a curve.
    double getLength() const;
    // A positive length stretches the curve (bringing back a parked one, or the kind's
    // default); 0 or less parks it. Marks the fade dirty unless the length is unchanged.
    void setLength(double length);
    MInterpolator* getCurve() const { return curve_; }
    MInterpolator* getParkedCurve() const { return parked_; }
    // Refused without a current curve; the new curve takes the current one's ranges.
    // Never marks dirty.
    bool setCurve(MInterpolator* curve);
    void markDirty() { file_.flags |= kDirty; }
    bool isDirty() const { return (file_.flags & kDirty) != 0; }
    uint32_t getFlags() const { return file_.flags; }
    // The position in the clip as last seen by update or checkState.
    double getCachedPosition() const { return position_; }

    virtual void createDefaultCurve(double length) = 0;
    // Where the fade starts in the event's clip.
    virtual double getPosition(MFadeTarget& event) const = 0;

    // The file, while there is a curve and it is no placeholder.
    AudioStream* getFile() const;
    void setFile(AudioStream* stream);
    bool isRenderPending() const;
    // Cancels every pending job not yet handed to the main thread.
    void cancelUpdaters();
    void addUpdater(MFadeJob* job);
    void removeUpdater(MFadeJob* job);
    bool relocateFile(std::span<FNPathMapper* const> mappers);

    // After loading or converting: caches the position and renders only what is missing.
    void checkState(MFadeTarget& event);
    // Renders when dirty or moved; drops the file when the fade became too short.
    void update(MFadeTarget& event);

    // A preview on the caller's thread: the fade takes frames as its length and renders
    // exactly that many frames of the source from start, into memory or into a file that
    // goes from disk with its last reference. None when nothing could be rendered (no
    // partial file is left).
    static AudioStream* renderNow(MFade& fade, AudioStream* source, int64_t start, int64_t frames, bool toMemory);

    // Makes the render job of a fade, or none when it cannot render; the rendering code
    // installs it at start-up. The job is posted by update.
    using UpdaterFactory = MFadeJob* (*)(MFade& fade, MFadeTarget& event);
    static void setUpdaterFactory(UpdaterFactory factory);

protected:
    void adoptCurve(MInterpolator* curve);

private:
    MInterpolator* curve_ = nullptr;  // owned
    MInterpolator* parked_ = nullptr; // owned
    MFadeFile file_;
    double position_ = 0.0;
    MFadeJobList pending_;
};

class MFadeIn : public MFade {
    LUMETRA_DECLARE_CLASS(MFadeIn, MFade)
public:
    static constexpr int16_t kStoredVersion = 0;
    explicit MFadeIn(MInterpolator* curve = nullptr) : MFade(curve) {}
    MFadeIn(const MFadeIn& other) = default;
    CmObject* clone() const override { return new MFadeIn(*this); }

    void createDefaultCurve(double length) override;
    // The event's offset.
    double getPosition(MFadeTarget& event) const override;

    // "Fade In Settings", "Default Curve": a stored curve, else linear (0, 0) to (1, 1).
    // A new curve for the caller.
    static MInterpolator* getDefaultCurve();
    static bool setDefaultCurve(const MInterpolator& curve);
    // A preview of a fade-in of the curve (a clone; none takes the default curve).
    static AudioStream* render(const MInterpolator* curve, AudioStream* source, int64_t start, int64_t frames,
                               bool toMemory);
};

class MFadeOut : public MFade {
    LUMETRA_DECLARE_CLASS(MFadeOut, MFade)
public:
    static constexpr int16_t kStoredVersion = 0;
    explicit MFadeOut(MInterpolator* curve = nullptr) : MFade(curve) {}
    MFadeOut(const MFadeOut& other) = default;
    CmObject* clone() const override { return new MFadeOut(*this); }

    void createDefaultCurve(double length) override;
    // The event's offset + length − the fade's length.
    double getPosition(MFadeTarget& event) const override;

    // "Fade Out Settings", "Default Curve": a stored curve, else linear (0, 1) to (1, 0).
    static MInterpolator* getDefaultCurve();
    static bool setDefaultCurve(const MInterpolator& curve);
    // A preview of a fade-out: exactly frames frames, no extra ones past the end.
    static AudioStream* render(const MInterpolator* curve, AudioStream* source, int64_t start, int64_t frames,
                               bool toMemory);
};

// Builds the stored default of a section, or the linear curve through the two points.
MInterpolator* makeStoredOrLinearCurve(const char* section, const char* key, double y0, double y1);

} // namespace lumetra
