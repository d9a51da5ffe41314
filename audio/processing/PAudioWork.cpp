/*
 * Runs an offline work over its range of a clip and keeps the progress display of such runs.
 * analyze opens the clip's audio as float frames and hands the accessor to run, which asks
 * createWorker for a worker and feeds it the range block by block, once for each pass. The worker
 * starts the display in begin, moves it through setProgress and ends it in its destructor, so each
 * way out of run closes it. Display state and cancel flag live in PAudioRunState, and an abort on
 * the display reaches the block loop as cancel.
 */
#include "audio/processing/PAudioWork.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioRunState.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Progress.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace lumetra {

// --- PAudioWork -----------------------------------------------------------------------------

PAudioWork::PAudioWork(const PAudioWork& other)
    : GModel(other), start_(other.start_), length_(other.length_), source_(other.source_),
      previewAllowed_(other.previewAllowed_)
{
}

PAudioWork::~PAudioWork() { source_ = nullptr; }

const char* PAudioWork::getDisplayName() const { return name_.isEmpty() ? getClassName() : name_.text(); }

void PAudioWork::getTitle(CmStr& text) const
{
    text = getDisplayName();
    if (source_) {
        text += " - \"";
        text += source_->getName().text();
        text += "\"";
    }
}

PAudioSetup* PAudioWork::createSetup() { return nullptr; }

PAudioWorker* PAudioWork::createWorker() { return nullptr; }

// A preview or a null work gets only the flags. An external object gets the whole report whatever
// the length. Otherwise a range of 44000 frames or more takes a hold on the service's display.
void PAudioWork::beginProgress(PAudioWork* work)
{
    PAudioRunState& state = PAudioRunState::instance();
    state.restart = false;
    // A preview's Stop may come between two passes and must not be lost.
    if (!state.previewing)
        state.cancel = false;
    state.progressActive = true;
    if (state.previewing || !work)
        return;
    if (PAudioProgress* progress = state.externalProgress) {
        progress->start();
        progress->setMinimum(0);
        progress->setMaximum(work->length_);
        progress->setValue(0);
        progress->setText(work->name_.text());
        return;
    }
    // A work that already holds the display is not counted twice, since finishProgress gives back
    // one hold per work.
    if (work->length_ < kProgressThreshold || work->holdsProgress_)
        return;
    work->holdsProgress_ = true;
    if (state.progressHolders++ == 0) {
        dialogs::ProgressRequest request;
        request.title = tr("Processing...");
        request.abortable = true;
        request.timeEstimate = true;
        dialogs::progressBackend().begin(request);
    }
    if (work->source_) {
        CmStr text;
        work->getTitle(text);
        dialogs::progressBackend().setText(text.text());
    }
    state.progressMaximum = work->length_;
    dialogs::progressBackend().setFraction(0.0);
}

void PAudioWork::updateProgress(PAudioWork* work, int64_t position)
{
    PAudioRunState& state = PAudioRunState::instance();
    if (state.previewing)
        return;
    if (PAudioProgress* progress = state.externalProgress) {
        progress->setValue(position);
        return;
    }
    if (!work || !work->holdsProgress_ || state.progressHolders <= 0)
        return;
    dialogs::ProgressBackend& display = dialogs::progressBackend();
    // A maximum of 88200 and a position of 22050 give 0.25; a zero maximum cannot divide and shows
    // 0.
    display.setFraction(state.progressMaximum > 0 ? double(position) / double(state.progressMaximum) : 0.0);
    // The display's Abort is the run's cancel.
    if (display.aborted())
        state.cancel = true;
}

// Only the fall of the holder count to 0 closes the service's display, so the end of a nested run
// leaves the outer run's display open.
void PAudioWork::finishProgress(PAudioWork* work)
{
    PAudioRunState& state = PAudioRunState::instance();
    state.progressActive = false;
    if (state.previewing)
        return;
    if (PAudioProgress* progress = state.externalProgress) {
        progress->end();
        return;
    }
    if (!work || !work->holdsProgress_)
        return;
    work->holdsProgress_ = false;
    if (state.progressHolders > 0 && --state.progressHolders == 0)
        dialogs::progressBackend().end();
}

void PAudioWork::setExternalProgress(PAudioProgress* progress)
{
    PAudioRunState& state = PAudioRunState::instance();
    state.externalProgress = progress;
    // With an external object updateProgress does not ask for an abort, so the object must set the
    // cancel flag itself.
    if (progress)
        progress->setCancelFlag(&state.cancel);
}

void PAudioWork::setFloatFormat(AudioAccessor& accessor)
{
    accessor.setSampleType(kSampleFloat);
    accessor.setFormatTag(0);
    accessor.setBitsPerSample(32);
    accessor.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
}

bool PAudioWork::read(FArchive& archive)
{
    // Cleared first, so even a failed read leaves no earlier source. Negative values are refused,
    // but the fields then already hold them, so the range counts only when this answers true.
    source_ = nullptr;
    FByteStream* stream = archive.getStream();
    return GModel::read(archive) && stream && stream->readInt32(start_) && stream->readInt32(length_) &&
           start_ >= 0 && length_ >= 0;
}

bool PAudioWork::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return GModel::write(archive) && stream && stream->writeInt32(start_) && stream->writeInt32(length_);
}

// --- PAudioAnalyze --------------------------------------------------------------------------

bool PAudioAnalyze::analyze()
{
    if (!source_ || !source_->getAudio())
        return false;
    AudioAccessor* accessor = new AudioAccessor(source_->getAudio(), 0, 0);
    bool ok = false;
    if (accessor->isOpen()) {
        accessor->takeStreamFormat();
        setFloatFormat(*accessor);
        ok = run(*accessor);
        if (ok)
            finishAnalysis();
    }
    accessor->release();
    return ok;
}

bool PAudioAnalyze::run(AudioAccessor& accessor)
{
    PAudioRunState& state = PAudioRunState::instance();
    state.cancel = false;
    std::unique_ptr<PAudioWorker> worker(createWorker());
    if (!worker || !worker->begin())
        return false;
    const int32_t bytesPerFrame = accessor.getBytesPerFrame();
    const int32_t blockSize = worker->getBlockSize();
    if (bytesPerFrame <= 0)
        return false;
    // Rounded up to whole floats: 16384 stereo frames of 8 bytes are 131072 bytes, which is 32768
    // floats.
    std::vector<float> buffer((size_t(blockSize) * size_t(bytesPerFrame) + sizeof(float) - 1) / sizeof(float));
    const int32_t passes = worker->getPassCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        int64_t remaining = length_;
        accessor.setPosition(start_);
        const int32_t begun = worker->beginPass(pass);
        if (begun == PAudioWorker::kFailed)
            return false;
        // kFinished skips the blocks and passes that are left and still counts as success, so
        // finishAnalysis runs.
        if (begun == PAudioWorker::kFinished)
            return true;
        worker->setProgress(0);
        while (remaining > 0) {
            const int64_t n = std::min<int64_t>(blockSize, remaining);
            const int64_t got = accessor.readFrames(n, buffer.data());
            // Audio that ends before the range does fails the run. A short read alone does not, as
            // remaining falls by got and not by n.
            if (got < 1)
                return false;
            const int32_t r = worker->processBlock(buffer.data(), int32_t(got));
            if (r == PAudioWorker::kFailed)
                return false;
            if (r == PAudioWorker::kFinished)
                return true;
            remaining -= got;
            // Reported before the cancel test, because updateProgress turns an abort on the
            // display into cancel; the other way round one more block would be processed.
            worker->setProgress(length_ - remaining);
            if (state.cancel)
                return false;
        }
    }
    return true;
}

// --- PAudioWorker ---------------------------------------------------------------------------

PAudioWorker::~PAudioWorker()
{
    // begun_ keeps a worker whose begin failed from ending a display that it did not start.
    if (begun_)
        PAudioWork::finishProgress(owner_);
}

bool PAudioWorker::begin()
{
    if (!owner_ || !owner_->getSource())
        return false;
    PAudioWork::beginProgress(owner_);
    begun_ = true;
    channels_ = int16_t(std::max(1, owner_->getSource()->getNumChannels()));
    return true;
}

// The base worker finishes at its first block, so a worker without its own processBlock ends the
// run as a success.
int32_t PAudioWorker::processBlock(float*, int32_t) { return kFinished; }

int32_t PAudioWorker::beginPass(int32_t) { return kGoOn; }

void PAudioWorker::setProgress(int64_t position)
{
    position_ = position;
    PAudioWork::updateProgress(owner_, position);
}

int64_t PAudioWorker::getLength() const { return owner_ ? owner_->getLength() : 0; }

void registerAudioWorkClasses()
{
    registerClass<PAudioWork>(GModel::classRecord(), &createDefaultInstance<PAudioWork>);
    registerClass<PAudioAnalyze>(PAudioWork::classRecord(), &createDefaultInstance<PAudioAnalyze>);
}

} // namespace lumetra
