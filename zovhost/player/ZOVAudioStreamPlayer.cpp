/*
 * Feeds a writer's planar audio to the graph through the rings and a few atomics. openInMode()
 * builds the rings before the previewer that gets a pointer to this player, and close() takes the
 * previewer out before freeing them. writeFrames() cuts long input into chunks for writeDirect(),
 * which waits for room and counts frames in written_; drain() compares that count with played_.
 * stopped_ ends the writer's waits early, and a write cut short by it reports all its frames as
 * taken.
 */
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/threads/FThread.h"
#include "ui/windows/UController.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/player/AOpProcess.h"
#include "zovhost/player/SampleRing.h"

#include <algorithm>
#include <new>
#include <vector>

namespace lumetra {

namespace {

void systemSleep(void*, int32_t ms) { FThread::sleep(ms); }
int32_t systemMilliseconds(void*) { return UController::getMilliseconds(); }
void systemUpdates(void*)
{
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

const PlayerClock kSystemClock{&systemSleep, &systemMilliseconds, &systemUpdates, nullptr};
std::atomic<const PlayerClock*> gDefaultClock{&kSystemClock};

// Level for a single-channel stream, applied in writeDirect(): about -6 dB for law 0, -3 dB for
// law 1, unchanged for the rest.
float monoGainForPanLaw(int32_t law)
{
    switch (law) {
    case 0:
        return 0.5f;
    case 1:
        return 0.707945f;
    default:
        return 1.0f;
    }
}

} // namespace

ZOVAudioStreamPlayer::ZOVAudioStreamPlayer(int32_t sampleRate, int32_t channels)
    : AudioStreamPlayer(sampleRate, channels), clock_(*gDefaultClock.load())
{
}

ZOVAudioStreamPlayer::~ZOVAudioStreamPlayer() { close(); }

// Players already made keep the clock they copied in the constructor; only the pointer changes
// here.
void ZOVAudioStreamPlayer::setDefaultClock(const PlayerClock* clock) { gDefaultClock.store(clock ? clock : &kSystemClock); }

int32_t ZOVAudioStreamPlayer::freeFrames() const
{
    // The least room of all rings: the audio thread moves them one after the other.
    int32_t least = capacity_;
    for (int32_t c = 0; rings_ && c < channels_; ++c)
        least = std::min(least, rings_[c].freeSpace());
    return least;
}

int32_t ZOVAudioStreamPlayer::queuedFrames() const
{
    if (!rings_)
        return 0;
    int32_t least = capacity_;
    for (int32_t c = 0; c < channels_; ++c)
        least = std::min(least, rings_[c].used());
    return least;
}

bool ZOVAudioStreamPlayer::openInMode(int32_t mode)
{
    if (mode != kAudioOpenReadWrite)
        return false;
    // Reset even when already open, so a reopen counts from 0 and takes writes again after
    // stopped_ was set.
    stopped_.store(false, std::memory_order_release);
    written_.store(0, std::memory_order_release);
    played_.store(0, std::memory_order_release);
    if (open_)
        return true;

    capacity_ = kRingCapacity;
    const ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    // The pan law is read once here; a later change doesn't reach a stream that is already open.
    monoGain_ = monoGainForPanLaw(mixer ? mixer->getPanLaw() : ChannelGainTable::instance().getPanLaw());
    rings_.reset(new (std::nothrow) SampleRing[size_t(channels_)]);
    if (!rings_)
        return false;
    for (int32_t c = 0; c < channels_; ++c)
        if (!rings_[c].setCapacity(capacity_))
            capacity_ = 0; // a ring without memory stores nothing; so then do all
    // Also frees the rings that did get memory, so writeFrames() answers -1 for the player as a
    // whole, though opening goes on.
    if (capacity_ == 0)
        for (int32_t c = 0; c < channels_; ++c)
            rings_[c].setCapacity(0);

    previewer_ = new AOpProcess("Previewer", this, AudioGraph::instance().blockSize(), std::max(2, channels_), 0);
    previewer_->setFedExternally(true);
    instance_ = slot_.insert(previewer_);
    if (!instance_) {
        destroyRings();
        return false;
    }
    open_ = true;
    return true;
}

void ZOVAudioStreamPlayer::destroyRings()
{
    if (previewer_)
        previewer_->release();
    previewer_ = nullptr;
    instance_ = nullptr;
    rings_.reset();
}

bool ZOVAudioStreamPlayer::close()
{
    if (!open_)
        return true;
    // Before stopped_ is set, since writeFrames() stores nothing afterwards and the padding in
    // flush() would be lost.
    if (!stopped_.load(std::memory_order_acquire))
        flush();
    stopped_.store(true, std::memory_order_release);
    slot_.remove();
    destroyRings();
    open_ = false;
    return true;
}

int64_t ZOVAudioStreamPlayer::writeDirect(int32_t n, const float* samples)
{
    for (int32_t waits = 0;;) {
        if (stopped_.load(std::memory_order_acquire))
            return n;
        // Strictly less, because a ring never fills its last slot: an empty one reports 36864 free
        // and takes 36863.
        if (n < freeFrames())
            break;
        sleep(kWaitMilliseconds);
        // 22 sleeps of 50 ms, about 1.1 s, then the write fails.
        if (++waits == kMaxWaits)
            return -1;
    }
    if (capacity_ - freeFrames() > capacity_ / 2) {
        sleep(kWaitMilliseconds);
        if (stopped_.load(std::memory_order_acquire))
            return n;
    }
    const float gain = channels_ == 1 ? monoGain_ : 1.0f;
    for (int32_t c = 0; c < channels_; ++c)
        rings_[c].write(samples + size_t(c) * size_t(n), n, gain);
    written_.fetch_add(n, std::memory_order_acq_rel);
    return n;
}

int64_t ZOVAudioStreamPlayer::writeFrames(int64_t n, const void* buffer)
{
    if (!open_)
        return n;
    if (n <= 0)
        return n < 0 ? -1 : 0;
    if (!buffer)
        return -1;
    // Rings without memory never take a frame: no waiting for room that cannot come.
    if (capacity_ <= 0)
        return -1;
    const auto* samples = static_cast<const float*>(buffer);
    // Anything shorter than the ring can fit at once. 40000 frames go on below as 32768 and 7232.
    if (n < capacity_)
        return writeDirect(int32_t(n), samples);

    std::vector<float> chunk;
    for (int64_t done = 0; done < n;) {
        if (stopped_.load(std::memory_order_acquire))
            return n;
        const int32_t frames = int32_t(std::min<int64_t>(n - done, kChunkFrames));
        const float* from = samples + done;
        if (channels_ > 1) {
            // Channel c starts at c × n in the caller's buffer but must start at c × frames in the
            // chunk, hence the copy; a mono chunk is contiguous already.
            chunk.resize(size_t(channels_) * size_t(frames));
            for (int32_t c = 0; c < channels_; ++c)
                std::copy_n(samples + size_t(c) * size_t(n) + size_t(done), frames, chunk.data() + size_t(c) * size_t(frames));
            from = chunk.data();
        }
        // A chunk that found no room fails the whole write rather than losing frames unseen.
        if (writeFrames(frames, from) < 0)
            return -1;
        done += frames;
    }
    return n;
}

void ZOVAudioStreamPlayer::drain()
{
    draining_.store(true, std::memory_order_release);
    const int32_t start = clock_.milliseconds(clock_.context);
    // After 10000 frames and with an output latency of 512 it waits until played_ reaches 10512.
    // Both sides are read anew on each pass, and the 5 s limit ends the wait if playback has
    // stalled.
    while (played_.load(std::memory_order_acquire) < written_.load(std::memory_order_acquire) + getLatency()) {
        if (clock_.milliseconds(clock_.context) - start >= kDrainLimitMilliseconds)
            break;
        clock_.processUpdates(clock_.context);
        sleep(kWaitMilliseconds);
    }
    draining_.store(false, std::memory_order_release);
}

void ZOVAudioStreamPlayer::flush()
{
    const int32_t slice = previewer_ ? previewer_->getSliceLength() : 0;
    if (slice <= 0 || !rings_)
        return;
    std::vector<float> zeros;
    for (int32_t pass = 0; pass < kFlushPasses; ++pass) {
        const int32_t used = capacity_ - freeFrames();
        const int32_t rest = used % slice;
        // Slices of 64 with 100 frames queued leave a rest of 36, so 28 zeros per channel bring it
        // to 128. The rest is taken anew each pass, because the audio thread can take frames
        // meanwhile.
        if (rest != 0) {
            // Pads up to the next whole slice, which the previewer then plays.
            const int32_t pad = used < slice ? slice - used : slice - rest;
            zeros.assign(size_t(channels_) * size_t(pad), 0.0f);
            if (writeFrames(pad, zeros.data()) < 0)
                break;
        } else if (used < slice) {
            // No rest and less than a slice means nothing is queued any more.
            break;
        } else {
            sleep(kWaitMilliseconds);
        }
    }
    for (int32_t c = 0; c < channels_; ++c)
        rings_[c].discard();
}

// Without an engine, or when it gives no latencies, 0 lets drain() wait for the written frames
// alone.
int32_t ZOVAudioStreamPlayer::getLatency()
{
    int32_t input = 0;
    int32_t output = 0;
    if (AEngineInterface* engine = AEngineInterface::instance(); engine && engine->engineGetLatencies(input, output))
        return output;
    return 0;
}

} // namespace lumetra
