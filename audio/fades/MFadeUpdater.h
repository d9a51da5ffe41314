#pragma once
// The jobs that render fade files: MFadeUpdater for a fade, MCrossFadeUpdater for a
// crossfade. A job and its output file are made on the main thread; the job renders on
// the default worker in blocks of 8192 frames of 32-bit floats, checking its cancel flag
// before and after every read and before every frame, and a job that succeeded goes to
// the completion queue, which hands the new file to its fade on the main thread.
//
// The same jobs render previews on the caller's thread (flag kSynchronous): those are
// not counted, never queued, touch no pending list and leave no partial file behind.
//
// Every reference a job holds is taken and given back on the main thread: a job the
// worker is done with, finished or not, is deleted by the completion queue.
//
// A file the disk did not take whole (a refused write, header or close) is no render: it is
// removed at once, the fade keeps its previous file, and the completion on the main thread
// tells the user once, until a render succeeds again. A preview that fails so answers none.

#include "audio/fades/MFade.h"
#include "foundation/object/CmObject.h"
#include "foundation/object/FAutoRelease.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace lumetra {

class AudioAccessor;
class AudioStream;
class FNPath;
class MContext;
class MCrossFade;
class MDataNode;
class MEvent;
class MFadeTarget;
class MInterpolator;
class MRoot;
class PAudioClip;

// What the two jobs share: the flags' life cycle, the output and its file, and the
// clean-up of a render that failed or was cancelled. FJob::release and CmObject::release
// are one operation here: the worker's release.
// Makes update start these jobs and the root's tempo and signature changes reach the
// crossfade checker; at start-up.
void installFadeRenderers();

class MFadeRenderJob : public MFadeJob, public CmObject {
public:
    static constexpr int64_t kBlockFrames = 8192;

    ~MFadeRenderJob() override;

    // The worker is done: a job that rendered goes on waiting in the completion queue
    // (kReleased); any other is queued there only to be deleted on the main thread.
    void release() override;
    // The completion queue is done with it; a job that never ran cleans up first.
    void dispose() override;
    // Main thread, from the completion queue: a job that rendered hands its file over
    // inside the project's write section; any other only leaves the pending list.
    void complete() override;

    AudioStream* getOutput() const { return output_; }
    int64_t getFrames() const { return frames_; }
    bool isSynchronous() const { return hasFlag(kSynchronous); }

    // The first number tried for a new file name (tests pin it); then the next on a name
    // that is taken. Any thread.
    using NumberSource = uint32_t (*)();
    static void setNumberSource(NumberSource source);
    static uint32_t nextNumber();
    // Creates "<prefix><5 digits>.<extension>" exclusively in the folder: the number from
    // the generator, the next one while the name is taken. The path (one reference for
    // the caller) or none.
    static FNPath* createExclusiveFile(const std::string& folder, const char* prefix, const char* extension);
    // "Fades" in the root's working directory, else the private temporary folder; made
    // when missing. Empty when it cannot be made.
    static std::string fadeFolderFor(MRoot* root);

protected:
    explicit MFadeRenderJob(bool synchronous);

    // One block for the file: the frames and where they are; an empty one fails.
    struct Block {
        int64_t frames = 0;
        const float* samples = nullptr;
    };
    // The render loop: fill(n, index) reads and shapes up to n frames, the first of them
    // frame number index of the render, testing the cancel flag after its reads and
    // before every frame; the loop tests it before every block and before writing. The
    // writer is released at the end, which closes the file it adopted, so that its header
    // and last bytes have gone out (or been refused) when the loop answers.
    template <class Fill>
    bool renderBlocks(FReleasedPtr<AudioAccessor>& writer, Fill&& fill)
    {
        int64_t remaining = frames_;
        int64_t index = 0;
        bool rendered = true;
        while (rendered && remaining > 0) {
            const Block block = isCancelled() ? Block{} : fill(std::min(remaining, kBlockFrames), index);
            index += block.frames;
            remaining -= block.frames;
            rendered = block.frames > 0 && !isCancelled() && writeBlock(*writer, block, remaining == 0);
        }
        writer.reset();
        return rendered;
    }
    static bool writeBlock(AudioAccessor& writer, const Block& block, bool last);
    // After the loop, the writer released (which closes the file): whether the output holds
    // everything written, header included.
    bool outputIsWhole() const;
    // The output: argument 0 the file (made now when the main thread could not), any
    // other a new memory stream shaped like the source.
    bool ensureOutput(uintptr_t argument, AudioStream* source);

    // The output file for the source: its type unless it is read-only or has no path
    // ("AIFF File" then), its format, 32-bit float samples when asked.
    bool createOutputFile(const char* prefix, AudioStream& source, MRoot* root, bool floatSamples);
    // A memory stream of 32-bit floats in the source's channels and rate, frames long.
    bool createMemoryOutput(AudioStream& source, int32_t channels);
    // An accessor whose frames pass as host-order 32-bit floats; none when it is not open.
    static AudioAccessor* floatAccessor(AudioStream* stream, int32_t mode);
    // The readers are opened where the job is made: an accessor holds its stream, whose
    // count only the main thread changes. The worker only reads through them.
    void openReaders(AudioStream* first, AudioStream* second = nullptr);
    AudioAccessor* getReader(int32_t index) const { return readers_[index]; }
    // After the loop: hands a rendered file to the completion queue, or cleans up.
    void finish(bool rendered);
    // Inside the project's write section: the record a Sound Designer II file still
    // lacks, then the output becomes the owner's file.
    void handOverFile();
    // The integer part of a frame position or count; false for what no count can hold.
    static bool wholeFrames(double value, int64_t& frames);
    // A copy of the curve (one reference for the caller) that spans the frames.
    static MInterpolator* stretchedClone(const MInterpolator& curve, int64_t frames);
    bool isCancelled() const { return (getFlags() & kCancelled) != 0; }

    // The project whose write section the completion takes: the event's, else the clip's.
    virtual MRoot* getProjectRoot() const = 0;
    static MRoot* rootOf(MEvent* event, PAudioClip* clip);
    // The owner's side of a completion, in the project's write section.
    virtual void applyResult() = 0;
    // The fade or crossfade whose pending list holds the job (none for a preview).
    virtual void removeFromOwner() = 0;
    virtual bool hasOwner() const = 0;
    virtual void setOwnerFile(AudioStream* stream) = 0;

    AudioStream* output_ = nullptr; // counted
    int64_t frames_ = 0;

private:
    // The failed path: the file closed and removed with the job, or its path queued for
    // deletion once nothing reads fade files; the job off the pending list.
    void cleanUp(bool removeNow);
    AudioAccessor* readers_[2] = {nullptr, nullptr}; // counted
    bool counted_ = false;
    bool finished_ = false;
    // Set by the worker before the job is queued, read by the completion on the main thread.
    bool diskRefused_ = false;
};

class MFadeUpdater final : public MFadeRenderJob {
    LUMETRA_DECLARE_CLASS(MFadeUpdater, CmObject)
public:
    // The job of an update: not valid when the event has no parent node or clip, the clip
    // no project, or the fade no curve.
    MFadeUpdater(MFade& fade, MFadeTarget& event);
    // A preview of the fade's own curve over trunc(fade length) frames from start.
    MFadeUpdater(MFade& fade, AudioStream* source, int64_t start);
    ~MFadeUpdater() override;
    MFadeUpdater(const MFadeUpdater&) = delete;
    // Jobs are never copied.
    CmObject* clone() const override { return nullptr; }

    bool isValid() const override;
    bool isValid() override { return static_cast<const MFadeUpdater*>(this)->isValid(); }
    bool createFile() override;
    // Argument 0 renders into the file, any other into a new memory stream.
    void execute(uintptr_t argument) override;

    int64_t getStart() const { return start_; }
    MInterpolator* getCurve() const { return curve_; }

private:
    bool render(uintptr_t argument);
    MRoot* getProjectRoot() const override;
    void applyResult() override;
    void removeFromOwner() override;
    bool hasOwner() const override { return fade_ != nullptr; }
    void setOwnerFile(AudioStream* stream) override;

    MFade* fade_ = nullptr;           // counted (a preview's too: its kind names the file)
    MFadeTarget* target_ = nullptr;   // its event counted
    MEvent* event_ = nullptr;         // counted
    PAudioClip* clip_ = nullptr;      // counted
    MDataNode* parent_ = nullptr;     // counted
    AudioStream* source_ = nullptr;   // the clip's, or the caller's for a preview
    MInterpolator* curve_ = nullptr;  // counted
    int64_t start_ = 0;
};

class MCrossFadeUpdater final : public MFadeRenderJob {
    LUMETRA_DECLARE_CLASS(MCrossFadeUpdater, CmObject)
public:
    // The job of an update: not valid (and holding nothing) without both curves, the
    // partner, both clips and the left event's parent node.
    MCrossFadeUpdater(MCrossFade& crossfade, const MContext& context, MFadeTarget& leftEvent);
    // A preview: the curves are adopted (their x range already 0..frames).
    MCrossFadeUpdater(MInterpolator* leftCurve, AudioStream* leftSource, int64_t leftStart, MInterpolator* rightCurve,
                      AudioStream* rightSource, int64_t rightStart, int64_t frames);
    ~MCrossFadeUpdater() override;
    MCrossFadeUpdater(const MCrossFadeUpdater&) = delete;
    CmObject* clone() const override { return nullptr; }

    bool isValid() const override;
    bool isValid() override { return static_cast<const MCrossFadeUpdater*>(this)->isValid(); }
    // True without making a file when there is nothing to render.
    bool createFile() override;
    void execute(uintptr_t argument) override;

    int64_t getLeftStart() const { return leftStart_; }
    int64_t getRightStart() const { return rightStart_; }
    float getGainRatio() const { return gainRatio_; }
    // The right event's volume over the left's; 0 when the left is silent.
    void setGainRatio(float ratio) { gainRatio_ = ratio; }
    static float gainRatioOf(float leftVolume, float rightVolume);

private:
    bool render(uintptr_t argument);
    MRoot* getProjectRoot() const override;
    void applyResult() override;
    void removeFromOwner() override;
    bool hasOwner() const override { return crossfade_ != nullptr; }
    void setOwnerFile(AudioStream* stream) override;

    MCrossFade* crossfade_ = nullptr;  // counted
    MFadeTarget* leftTarget_ = nullptr;
    MFadeTarget* rightTarget_ = nullptr;
    MEvent* leftEvent_ = nullptr;      // counted
    MEvent* rightEvent_ = nullptr;     // counted
    PAudioClip* leftClip_ = nullptr;   // counted
    PAudioClip* rightClip_ = nullptr;  // counted
    MDataNode* parent_ = nullptr;      // counted
    AudioStream* leftSource_ = nullptr;
    AudioStream* rightSource_ = nullptr;
    MInterpolator* leftCurve_ = nullptr;  // counted
    MInterpolator* rightCurve_ = nullptr; // counted
    int64_t leftStart_ = 0;
    int64_t rightStart_ = 0;
    float gainRatio_ = 1.0f;
};

} // namespace lumetra
