/*
 * Moves a preview between playing, rendering, paused and stopped by setting state bits, and
 * announces each move through changed. start and startRender pass on to startRange and
 * startRenderAt with a start of 0. stopAndWait calls the virtual stop and then polls isPlaying, so
 * a subclass that goes on playing for a while is waited for. Its clock comes from one atomic
 * pointer shared by all previewers.
 */
#include "model/PPreviewer.h"

#include "foundation/object/FClass.h"
#include "ui/windows/UController.h"

#include <atomic>

namespace lumetra {

namespace {

int32_t controllerMilliseconds(void*) { return UController::getMilliseconds(); }
void controllerUpdates(void*)
{
    // With no controller the pass does nothing.
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

const PreviewerWaitClock kControllerClock{&controllerMilliseconds, &controllerUpdates, nullptr};
std::atomic<const PreviewerWaitClock*> gWaitClock{&kControllerClock};

} // namespace

PPreviewer::PPreviewer(const PPreviewer& other)
    : FShared(other), start_(other.start_), length_(other.length_), state_(other.state_), volume_(other.volume_),
      client_(other.client_)
{
}

bool PPreviewer::startRange(PMediaDescriptor*, int32_t start, int32_t length, CmObject* client)
{
    setStateBits(kPlaying, true);
    setStateBits(kRendering | kPaused, false);
    start_ = start;
    length_ = length;
    client_ = client;
    changed(kChangeHint);
    return true;
}

bool PPreviewer::start(PMediaDescriptor* item, CmObject* client) { return startRange(item, 0, 0, client); }

bool PPreviewer::startRenderAt(PMediaDescriptor*, int32_t start)
{
    setStateBits(kPlaying | kRendering, true);
    setStateBits(kPaused, false);
    start_ = start;
    changed(kChangeHint);
    return true;
}

bool PPreviewer::startRender(PMediaDescriptor* item) { return startRenderAt(item, 0); }

bool PPreviewer::stop()
{
    setStateBits(kPlaying | kRendering | kPaused, false);
    // Dependents hear of the stop while the range and the client still name the preview.
    changed(kChangeHint);
    start_ = 0;
    length_ = 0;
    client_ = nullptr;
    return true;
}

bool PPreviewer::setPaused(bool pause)
{
    if (pause == isPaused())
        return true;
    if (pause && !isPlaying())
        return false;
    // Pausing clears kPlaying, so isPlaying answers false while paused; resuming swaps the two
    // bits back.
    setStateBits(kPlaying, !pause);
    setStateBits(kPaused, pause);
    setStateBits(kRendering, false);
    changed(kChangeHint);
    return true;
}

void PPreviewer::setLooping(bool loop)
{
    if (loop == isLooping())
        return;
    setStateBits(kLooping, loop);
    if (!loop && isPlaying())
        stop();
}

bool PPreviewer::setVolume(double volume)
{
    volume_ = float(volume);
    return true;
}

bool PPreviewer::stopAndWait(int32_t timeoutMs)
{
    if (!isPlaying())
        return true;
    setStateBits(kStopAwaited, true);
    stop();
    // Loaded once, so a clock set during the wait does not mix two time bases.
    const PreviewerWaitClock* clock = gWaitClock.load();
    const int32_t began = clock->milliseconds(clock->context);
    while (isPlaying()) {
        // The elapsed time is taken unsigned: from 2147483600 to a wrapped -2147483596 it is 100
        // ms.
        clock->processUpdates(clock->context);
        // Wrap-safe: the tick clock's milliseconds overflow after weeks of running.
        if (int32_t(uint32_t(clock->milliseconds(clock->context)) - uint32_t(began)) > timeoutMs)
            return false;
    }
    setStateBits(kStopAwaited, false);
    return true;
}

// Only the pointer is kept, so a clock passed in must outlive its use here.
void PPreviewer::setWaitClock(const PreviewerWaitClock* clock) { gWaitClock.store(clock ? clock : &kControllerClock); }

void registerPreviewerClasses() { registerClass<PPreviewer>(FShared::classRecord(), &createDefaultInstance<PPreviewer>); }

} // namespace lumetra
