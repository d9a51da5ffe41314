// The preview of a process: its own thread renders the range again and again into a
// stream player while the dialog stays on the main thread. The two share the run state's
// flags and the process's mix and option values, all atomics.
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioProcessPreviewThread.h"
#include "audio/processing/PAudioRunState.h"
#include "foundation/object/FAutoRelease.h"

#include <atomic>

namespace lumetra {

namespace {
PAudioProcess::PlayerMaker& playerMakerSlot()
{
    static PAudioProcess::PlayerMaker maker = nullptr;
    return maker;
}
std::atomic<PAudioProcess::FlushSwitch> flushSwitch{nullptr};

void suspendFlush(bool suspended)
{
    if (PAudioProcess::FlushSwitch flush = flushSwitch.load())
        flush(suspended);
}
} // namespace

void PAudioProcess::installFlushSwitch(FlushSwitch flush) { flushSwitch.store(flush); }

void PAudioProcess::installPlayerMaker(PlayerMaker maker) { playerMakerSlot() = maker; }

AudioStream* PAudioProcess::makePlayer(int32_t sampleRate, int32_t channels)
{
    PlayerMaker maker = playerMakerSlot();
    return maker ? maker(sampleRate, channels) : nullptr;
}

PAudioProcessPreviewThread::PAudioProcessPreviewThread(PAudioProcess* process, int32_t mode)
    : process_(process), mode_(mode)
{
    process_->retain();
}

PAudioProcessPreviewThread::~PAudioProcessPreviewThread() { process_->release(); }

int32_t PAudioProcessPreviewThread::run()
{
    PAudioRunState& state = PAudioRunState::instance();
    state.previewing = true;
    suspendFlush(true);
    const bool ok = process_->runPreview();
    suspendFlush(false);
    state.previewing = false;
    state.progressActive = false;
    ended_.store(true, std::memory_order_release);
    return ok ? 0 : 1;
}

bool PAudioProcess::startPreview()
{
    if (!source_)
        return false;
    PAudioRunState& state = PAudioRunState::instance();
    // One preview at a time: an earlier one that has not ended keeps its place.
    if (preview_ && !stopPreview(0))
        return false;
    state.previewing = true;
    if (!beginProcessing()) {
        state.previewing = false;
        return false;
    }
    state.cancel = false;
    preview_ = new PAudioProcessPreviewThread(this, 0);
    if (!preview_->start(nullptr, "Audio Process Preview")) {
        delete preview_;
        preview_ = nullptr;
        state.previewing = false;
        return false;
    }
    preview_->setPriority(1);
    return true;
}

bool PAudioProcess::isPreviewRunning() const { return preview_ && !preview_->hasEnded(); }

bool PAudioProcess::stopPreview(int32_t milliseconds)
{
    if (!preview_)
        return true;
    PAudioRunState::instance().cancel = true;
    if (!preview_->waitForExit(milliseconds))
        return false;
    // The thread's reference may be the last one: nothing of this object is used after.
    PAudioProcessPreviewThread* thread = preview_;
    preview_ = nullptr;
    delete thread;
    return true;
}

bool PAudioProcess::runPreview()
{
    PAudioRunState& state = PAudioRunState::instance();
    PAudioClip* clip = source_;
    if (!clip || !clip->getAudio())
        return false;
    AudioStream* player = makePlayer(int32_t(clip->getSampleRate()), clip->getNumChannels());
    if (!player)
        return false;
    FReleasedPtr<AudioStream> playerHeld(player);
    if (!runPrepare())
        return false;
    if (state.cancel) {
        releasePrepare();
        return false;
    }
    framesWritten_.store(0, std::memory_order_relaxed);
    auto* reader = new AudioAccessor(clip->getAudio(), 0, 0);
    auto* writer = new AudioAccessor(player, AudioAccessor::kWrite, 0);
    bool ok = openAsFloat(*reader, *writer);
    // The dialog takes the setup's values into the process on the main thread as they
    // change, so a pass only reads what is published there.
    while (ok && state.previewing && !state.cancel)
        ok = render(*reader, writer);
    reader->release();
    writer->release();
    releasePrepare();
    return ok;
}

} // namespace lumetra
