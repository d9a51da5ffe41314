// The clip's image owner and the one background thread that loads, builds and saves images.
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"

#include "audio/files/streams/AudioStream.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FWorkerThread.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "transport/TGTransport.h"

#include <mutex>

namespace lumetra {

namespace {

constexpr const char* kThreadWork = "ThreadWork";
constexpr const char* kWorkAttribute = "Work";
constexpr const char* kJobDone = "ImageJobDone";

// Main thread only: made by the first job, cleared when the worker goes.
PImageWorkerThread* gWorker = nullptr;

// One job for one owner (retained). A job that ran hands its reference back to the main
// thread, which may be the last one and must not be dropped on the worker.
class PImageJob final : public FJob {
public:
    explicit PImageJob(PAudioImage* owner) : owner_(owner) { owner_->retain(); }

    void execute(uintptr_t argument) override
    {
        started_.store(true);
        ran_ = true;
        AudioImage* image = owner_->getImage();
        if (cancelled_.load() || owner_->isAbandoned() || !image)
            return;
        const auto kind = int32_t(argument);
        if (kind != PAudioImage::kSave)
            owner_->setBusy(true);
        const bool failedBefore = image->getFlags() & AudioImage::kBuildFailed;
        bool ok = false;
        switch (kind) {
        case PAudioImage::kEnsureComplete: ok = image->ensureComplete(true); break;
        case PAudioImage::kBuild: ok = image->build(0, 0, true); break;
        case PAudioImage::kBuildAndSave: ok = image->build(0, 0, true) && image->saveImageFile(); break;
        case PAudioImage::kSave: ok = image->saveImageFile(); break;
        case PAudioImage::kApplyEdits: ok = owner_->applyEdits(true); break;
        default: break;
        }
        image->requestCancel(false);
        if (kind == PAudioImage::kSave)
            return;
        owner_->setBusy(false);
        const bool failedNow = image->getFlags() & AudioImage::kBuildFailed;
        announce_ = ok || failedNow != failedBefore;
    }

    void release() override
    {
        owner_->setBusy(false);
        owner_->countJob(-1);
        // Told only once this job no longer counts: a view told earlier found the image still
        // busy, waited for it again, and no later change came to end that wait.
        if (announce_)
            owner_->deferChanged(1);
        FMessenger* messenger = ran_ ? FMessenger::getMessenger() : nullptr;
        if (messenger)
            messenger->post(owner_, new FMessage(kJobDone));
        else
            owner_->release();
        delete this;
    }

    void cancel() override
    {
        cancelled_.store(true);
        // Only a job that runs has a build to stop; one that never ran leaves the image be.
        if (started_.load())
            if (AudioImage* image = owner_->getImage())
                image->requestCancel(true);
    }

private:
    PAudioImage* owner_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
    bool ran_ = false;
    bool announce_ = false; // the job's work changed what the image shows
};

} // namespace

// --- The owner

PAudioImage::PAudioImage(AudioStream* stream, AudioImage* data, uint32_t flags)
    : data_(data ? data : new AudioImage(stream)), flags_(flags)
{
}

PAudioImage::PAudioImage(AudioStream* stream, PAudioImage* other, int64_t first, int64_t end)
{
    AudioImage* source = other ? other->data_ : nullptr;
    if (source && source->getStream()) {
        const int64_t last = end < 0 ? source->getStream()->getLength() : end;
        data_ = new AudioImage(stream, *source, first, std::max<int64_t>(0, last - first));
        data_->reusePeaks(*source, first, end);
    } else {
        data_ = new AudioImage(stream);
    }
}

PAudioImage::~PAudioImage()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    FDependencies::getTable().removeDependent(this, nullptr);
    if (data_)
        data_->release();
}

PAudioImage* PAudioImage::create(AudioStream* stream, FNPath* imageFolder, FPath* formerAudioPath)
{
    AudioImage* image = AudioImage::createForStream(stream, imageFolder, formerAudioPath);
    return image ? new PAudioImage(stream, image, 0) : nullptr;
}

PAudioImage* PAudioImage::openStored(AudioStream* stream, FNPath* folder, FNPath* previousPath)
{
    // Only a file valid for the audio is taken over, with its values: a file of other or
    // changed audio under the same name would show a wrong or an empty waveform.
    return create(stream, folder, previousPath);
}

bool PAudioImage::isValid()
{
    return data_ && !isBusy() && !data_->isIncomplete() && !(data_->getFlags() & AudioImage::kBuilding);
}

bool PAudioImage::retryAfterError()
{
    if (!data_ || !(data_->getFlags() & AudioImage::kBuildFailed))
        return false;
    data_->setFlags(AudioImage::kBuildFailed, false);
    postWork(kEnsureComplete);
    return true;
}

bool PAudioImage::requestCompletion()
{
    if (!data_ || isBusy())
        return false;
    setBusy(true);
    postWork(kEnsureComplete);
    return true;
}

void PAudioImage::postWork(int32_t kind)
{
    postedWork_.push_back(kind);
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        auto* message = new FMessage(kThreadWork);
        message->setInt(kWorkAttribute, kind);
        messenger->post(this, message);
    }
}

bool PAudioImage::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kThreadWork)) {
        queueJob(message->getInt(kWorkAttribute));
        return true;
    }
    if (message->is(kJobDone)) {
        release();
        return true;
    }
    return false;
}

bool PAudioImage::requestBuild(int64_t first, int64_t count)
{
    return requestEdit({AudioImage::Request::kBuild, first, count});
}

bool PAudioImage::requestShiftAndBuild(int64_t first, int64_t delta)
{
    return requestEdit({AudioImage::Request::kShiftAndBuild, first, delta});
}

bool PAudioImage::requestEdit(const AudioImage::Request& edit)
{
    if (!data_)
        return false;
    data_->requests_.push_back(edit);
    bool post = false;
    {
        std::lock_guard<FLock> guard(editsLock_);
        edits_.push_back(edit);
        // A job asked for and not yet started takes this edit too.
        post = !editsPosted_;
        editsPosted_ = true;
    }
    setBusy(true);
    if (post)
        postWork(kApplyEdits);
    return true;
}

bool PAudioImage::hasPendingEdits()
{
    std::lock_guard<FLock> guard(editsLock_);
    return !edits_.empty();
}

bool PAudioImage::applyEdits(bool noDialog)
{
    std::vector<AudioImage::Request> edits;
    {
        std::lock_guard<FLock> guard(editsLock_);
        edits.swap(edits_);
        editsPosted_ = false;
    }
    if (!data_ || edits.empty())
        return true;
    if (edits.size() > 1)
        return data_->build(0, 0, noDialog);
    const AudioImage::Request& edit = edits.front();
    if (edit.kind == AudioImage::Request::kShiftAndBuild)
        return data_->updateForEdit(edit.first, edit.count, noDialog);
    return data_->build(edit.first, edit.count, noDialog);
}

void PAudioImage::queueJob(int32_t kind)
{
    auto* job = new PImageJob(this);
    countJob(1);
    if (!PImageWorkerThread::instance().getThread().addJob(job, uintptr_t(kind))) {
        job->cancel();
        job->release();
    }
}

AudioImageWriter* PAudioImage::createWriter()
{
    if (!writer_ && data_)
        writer_ = std::make_unique<AudioImageWriter>(*data_);
    return writer_.get();
}

bool PAudioImage::finishRecording()
{
    if (!writer_)
        return false;
    const bool finished = writer_->finish();
    if (finished)
        postWork(kSave);
    writer_.reset();
    return finished;
}

bool PAudioImage::finishRecordingBuilder()
{
    recordingBuilder_ = false;
    if (writer_)
        return finishRecording();
    return data_ && !data_->isIncomplete();
}

void PAudioImage::finishBuild()
{
    if (data_)
        data_->setComplete(true);
    changed(0);
}

// --- The worker

PImageWorkerThread::PImageWorkerThread()
{
    // The image worker serves images alone: it never becomes the default worker.
    FWorkerThread* before = FWorkerThread::getDefault();
    thread_ = new FWorkerThread;
    FWorkerThread::setDefault(before);
    transport_ = &gTransport();
    transport_->addDependent(this);
}

PImageWorkerThread::~PImageWorkerThread()
{
    transport_->removeDependent(this);
    if (thread_)
        thread_->terminate();
    if (gWorker == this)
        gWorker = nullptr;
}

PImageWorkerThread& PImageWorkerThread::instance()
{
    if (!gWorker)
        gWorker = new PImageWorkerThread;
    return *gWorker;
}

PImageWorkerThread* PImageWorkerThread::current() { return gWorker; }

void PImageWorkerThread::shutdown() { delete gWorker; }

void PImageWorkerThread::update(CmObject* sender, int32_t hint)
{
    auto* transport = dynamic_cast<TGTransport*>(sender);
    if (!transport)
        return;
    if (hint == 2) {
        delete this;
        return;
    }
    std::lock_guard<FLock> guard(lock_);
    if (transport->getPendingCommand() == TGTransport::kPendingStart)
        thread_->pause();
    else
        thread_->resume();
}

} // namespace lumetra
