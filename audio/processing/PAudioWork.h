#pragma once
// An offline work over a range of frames of one pool clip, run outside real time block by
// block: an analysis (PAudioAnalyze) only reads its range; a process (PAudioProcess.h)
// writes a new version of it into an edit file and splices that into the clip. A work's
// per-run arithmetic is a PAudioWorker that the work makes for each run.
//
// Calling order: setSource, setStart, setLength, optionally runDialog (true to go on), then
// analyze or process. Runs happen on the main thread; only a preview runs elsewhere.

#include "framework/GModel.h"

#include <cstdint>

namespace lumetra {

class AudioAccessor;
class PAudioClip;
class PAudioProcessDialogModel;
class PAudioSetup;
class PAudioWorker;
class PAudioProgress;

class PAudioWork : public GModel {
    LUMETRA_DECLARE_CLASS(PAudioWork, GModel)
public:
    // The dialog's flag: no preview offered.
    static constexpr int32_t kNoPreview = 1;
    // Ranges from this many frames on show a progress display.
    static constexpr int64_t kProgressThreshold = 44000;

    PAudioWork() = default;
    // Every field but the dialog; the source is shared (not retained).
    PAudioWork(const PAudioWork& other);
    PAudioWork& operator=(const PAudioWork&) = delete;
    ~PAudioWork() override;
    CmObject* clone() const override { return new PAudioWork(*this); }

    void setStart(int32_t start) { start_ = start; }
    int32_t getStart() const { return start_; }
    void setLength(int32_t length) { length_ = length; }
    int32_t getLength() const { return length_; }
    void setSource(PAudioClip* clip) { source_ = clip; }
    PAudioClip* getSource() const { return source_; }
    PAudioProcessDialogModel* getDialog() const { return dialog_; }
    void setPreviewAllowed(bool allowed) { previewAllowed_ = allowed; }
    bool isPreviewAllowed() const { return previewAllowed_; }
    // The name, or the class name when it is empty.
    const char* getDisplayName() const;
    // The name followed by  - "clip name"  when there is a source clip.
    void getTitle(CmStr& text) const;

    // The controls that the dialog shows for the work (the caller owns it); none here, and
    // then runDialog shows nothing and answers true.
    virtual PAudioSetup* createSetup();
    // Shows the process dialog (flags kNoPreview); true when the user chose to process.
    virtual bool runDialog(int32_t flags);
    // Called after the dialog closed.
    virtual void rememberSettings() {}
    // The worker of one run (the caller deletes it); none here.
    virtual PAudioWorker* createWorker();
    // Asked when the user presses " Process "; false keeps the dialog open.
    virtual bool canProcess() { return true; }

    // The progress display of the run of a work (main thread; nothing while previewing).
    static void beginProgress(PAudioWork* work);
    static void updateProgress(PAudioWork* work, int64_t position);
    static void finishProgress(PAudioWork* work);
    // The caller's progress object (not owned), or null for the progress service.
    static void setExternalProgress(PAudioProgress* progress);
    // Interleaved host-order 32-bit floats.
    static void setFloatFormat(AudioAccessor& accessor);

    // The name as GModel stores it, then start and length as int32. Reading clears the
    // source.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    friend class PAudioProcessDialogModel;

    int32_t start_ = 0;
    int32_t length_ = 0;
    PAudioClip* source_ = nullptr;         // not retained
    PAudioProcessDialogModel* dialog_ = nullptr; // while runDialog shows one
    bool previewAllowed_ = true;
    bool holdsProgress_ = false;            // this run holds the progress display
};

class PAudioAnalyze : public PAudioWork {
    LUMETRA_DECLARE_CLASS(PAudioAnalyze, PAudioWork)
public:
    PAudioAnalyze() = default;
    PAudioAnalyze(const PAudioAnalyze& other) = default;
    CmObject* clone() const override { return new PAudioAnalyze(*this); }

    // Reads the range through the worker; finishAnalysis after a successful run.
    virtual bool analyze();
    // Every pass of the worker over the range of the open accessor.
    virtual bool run(AudioAccessor& accessor);
    virtual void finishAnalysis() {}
};

// One run's arithmetic. Blocks are interleaved 32-bit floats, processed in place.
class PAudioWorker {
public:
    // Answers of processBlock and beginPass.
    enum : int32_t { kFailed = 0, kGoOn = 1, kFinished = 2 };
    static constexpr int32_t kDefaultBlockSize = 16384;

    explicit PAudioWorker(PAudioWork* owner) : owner_(owner) {}
    PAudioWorker(const PAudioWorker&) = delete;
    PAudioWorker& operator=(const PAudioWorker&) = delete;
    // Ends the owner's progress display when begin started it.
    virtual ~PAudioWorker();

    // Starts the progress display and takes the source's channel count; false without an
    // owner or a source.
    virtual bool begin();
    virtual int32_t processBlock(float* samples, int32_t frames);
    virtual int32_t getPassCount() { return 1; }
    virtual int32_t beginPass(int32_t pass);

    void setProgress(int64_t position);
    int64_t getPosition() const { return position_; }
    int32_t getChannelCount() const { return channels_; }
    PAudioWork* getOwner() const { return owner_; }
    int32_t getBlockSize() const { return blockSize_; }
    void setBlockSize(int32_t frames) { blockSize_ = frames > 0 ? frames : kDefaultBlockSize; }
    // The owner's range length; 0 without one.
    int64_t getLength() const;

protected:
    int64_t position_ = 0;
    int16_t channels_ = 1;
    PAudioWork* owner_;
    int32_t blockSize_ = kDefaultBlockSize;
    bool begun_ = false;
};

void registerAudioWorkClasses();

} // namespace lumetra
