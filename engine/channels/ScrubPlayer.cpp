/*
 * Plays audio by letting a play position chase a target, at a speed that depends on the distance,
 * through a window of clusters around that target. setTarget() loads the window: fetch() finds the
 * request that covers a position, asks the segment callback if there is none, and makes a cluster
 * of silence, memory or a file read. render() mixes from the window and moves the position. The
 * window is changed only between enterBusy() and leaveBusy() or at the end in destroy(), while
 * render() stays out. create() allows one player at a time, and destroy() returns what it held.
 */
#include "engine/channels/ScrubPlayer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "engine/streaming/Cluster.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"
#include "engine/streaming/EngineDiskRequest.h"

namespace lumetra {

namespace {

std::atomic<double> gDefaultDamping{ScrubPlayer::kDefaultDamping};

int32_t alignDown(int32_t x, int32_t align) {
    // The remainder of a negative number is negative in C++, so it is moved up to round towards
    // minus infinity: -5 with an alignment of 4 gives -8, not -4. loadWindow() needs this for
    // targets near zero.
    int32_t r = x % align;
    if (r < 0) r += align;
    return x - r;
}

// A big-endian word of `bytes` bytes at p (little-endian when swapped), sign-extended.
int32_t wordAt(const uint8_t* p, int32_t bytes, bool littleEndian, bool isSigned) {
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) v = (v << 8) | p[littleEndian ? bytes - 1 - i : i];
    if (!isSigned || bytes >= 4) return static_cast<int32_t>(v);
    // Moving the word to the top and back copies its sign bit down: the bytes FF FE become 0xFFFE
    // and then -2.
    const int32_t shift = 32 - 8 * bytes;
    return static_cast<int32_t>(v << shift) >> shift;
}

}  // namespace

std::atomic<ScrubPlayer*> ScrubPlayer::current_{nullptr};

double ScrubPlayer::defaultDamping() { return gDefaultDamping.load(std::memory_order_relaxed); }
// A player copies the default when it is constructed, so a change here reaches the next player and
// not the current one.
void ScrubPlayer::setDefaultDamping(double damping) { gDefaultDamping.store(damping, std::memory_order_relaxed); }

ScrubPlayer* ScrubPlayer::create(const Setup& setup, int32_t meterSlot, double start, ScrubSegmentCallback callback) {
    // Returns null without a cluster pool or file list, and while another player exists.
    if (!setup.clusters || !setup.files || current()) return nullptr;
    auto* player = new (std::nothrow) ScrubPlayer(setup, meterSlot, start, callback);
    if (!player) return nullptr;
    current_.store(player, std::memory_order_release);
    // Channels are stopped: their play reservation is not needed while scrubbing.
    setup.clusters->parkPlayReserve();
    player->setTarget(start);
    if (setup.waitForDisk) setup.clusters->waitEmpty();
    // render() turns back while busy_ is not zero. Storing zero only now lets it in after the
    // first window has been set up and, with waitForDisk, after the wait for the disk.
    player->busy_.store(0, std::memory_order_seq_cst);
    return player;
}

ScrubPlayer::ScrubPlayer(const Setup& setup, int32_t meterSlot, double start, ScrubSegmentCallback callback)
    : segmentCallback_(callback),
      meterSlot_(meterSlot),
      outputLatency_(setup.outputLatency),
      clusterPool_(setup.clusters),
      fileList_(setup.files) {
    position_.store(start);
    damping_ = defaultDamping();
    // A block size of zero or less counts as 1, so the division holds.
    invBlock_ = 1.0 / std::max(1, setup.blockSize);
    // The two end nodes give each real request a neighbour on both sides, so inserting and merging
    // need no null tests.
    head_.next = &tail_;
    tail_.previous = &head_;
    head_.start = head_.length = 0;
    tail_.start = 0x7fffff00;
}

void ScrubPlayer::destroy() {
    // The exchange hands the pointer to one caller only; a second call finds null and does
    // nothing.
    ScrubPlayer* player = current_.exchange(nullptr, std::memory_order_acq_rel);
    if (!player) return;
    // The count is not lowered again, because the player is deleted with the render pass kept out.
    player->enterBusy();
    player->closeFile();
    for (Cluster* c : player->window_) player->giveBack(c);
    player->window_.clear();
    for (ScrubRequest* r = player->head_.next; r != &player->tail_;) {
        ScrubRequest* next = r->next;
        // The memory source is let go of, as a channel would.
        if (r->memoryState && r->releaseMemory) *r->memoryState |= 1u;
        delete r;
        r = next;
    }
    // Undoes the parking of the play reserve in create().
    player->clusterPool_->restorePlayReserve();
    delete player;
}

ScrubPlayer::~ScrubPlayer() = default;

void ScrubPlayer::enterBusy() {
    // render() sets rendering_ before it reads busy_, and here the order is the other way round,
    // so one of the two sees the other. The count allows nested use; each call needs a
    // leaveBusy().
    busy_.fetch_add(1, std::memory_order_seq_cst);
    // A render pass that started before the raise finishes its block first.
    while (rendering_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

double ScrubPlayer::currentPosition() const {
    // What is heard lags behind by the output latency, which at this speed is latency * velocity
    // source frames: position 10000, latency 512 and velocity 0.5 give 9744. In reverse the
    // correction is added.
    const double p = position() - outputLatency_ * velocity();
    return std::max(0.0, std::trunc(p));
}

void ScrubPlayer::closeFile() {
    if (!openFile_) return;
    fileList_->close(openFile_, meterSlot_, false);
    openFile_ = nullptr;
    openFileSpec_[0] = 0;
}

void ScrubPlayer::giveBack(Cluster* c) {
    // Only a cluster with a read that may still be outstanding needs the pool's remove(); silence
    // and memory clusters go straight back.
    if (c->request && c->hasBuffer() && c->state != CLUSTER_LOADED && c->state != CLUSTER_EMPTY) {
        // The disk thread is reading it: the pool takes it back once the read is done.
        if (clusterPool_->remove(c->request) == 2) return;
    }
    clusterPool_->give(c);
}

// --- Requests ----------------------------------------------------------------------------------

void ScrubPlayer::addRequest(const PlayRequest& in) {
    auto* r = new (std::nothrow) ScrubRequest;
    // Without memory the request is dropped, and fetch() then finds nothing at that position.
    if (!r) return;
    if (in.path) std::snprintf(r->file, sizeof r->file, "%s", in.path);
    r->kind = in.kind;
    r->swap = in.littleEndian;
    r->gainLeft = in.gainLeft;
    r->gainRight = in.gainRight;
    r->sampleType = in.sampleType;
    r->channels = channelsOfKind(in.kind);
    r->bytesPerSample = std::max(1, in.bits / 8);
    r->start = in.start;
    r->firstFrame = in.offset;
    r->length = in.length;
    r->dataOffset = in.dataOffset;
    // A path takes precedence: memory given along with it is ignored.
    r->memory = in.path ? nullptr : in.memory;
    r->memoryState = in.memoryState;
    r->releaseMemory = in.releaseMemory;
    r->sampleRate = in.sampleRate;

    // The list stays sorted by start. A request with the same start as an older one goes behind
    // it, so requestCovering() finds the older one first.
    ScrubRequest* after = &head_;
    while (after->next != &tail_ && after->next->start <= r->start) after = after->next;
    r->previous = after;
    r->next = after->next;
    after->next->previous = r;
    after->next = r;

    // Requests that continue each other (same source, adjacent in time and in the source)
    // become one.
    auto continues = [](const ScrubRequest& a, const ScrubRequest& b) {
        // A file request starting at 0 with 1000 frames from source frame 500 is continued by one
        // that starts at 1000 from source frame 1500. Memory requests are not merged, so each
        // keeps its own release flag.
        if (a.memory || b.memory || a.kind != b.kind || b.start != a.end()) return false;
        if (b.silence()) return true;
        return std::strcmp(a.file, b.file) == 0 && b.firstFrame == a.firstFrame + a.length;
    };
    auto merge = [&](ScrubRequest* a, ScrubRequest* b) {
        a->length += b->length;
        a->next = b->next;
        b->next->previous = a;
        delete b;
    };
    // The left neighbour is tried first. That merge deletes the new request, so the pointer moves
    // to the survivor before the right neighbour is tried; a request that fills a gap can join all
    // three.
    ScrubRequest* at = r;
    if (at->previous != &head_ && continues(*at->previous, *at)) {
        ScrubRequest* previous = at->previous;
        merge(previous, at);
        at = previous;
    }
    if (at->next != &tail_ && continues(*at, *at->next)) merge(at, at->next);
}

const ScrubRequest* ScrubPlayer::requestCovering(int32_t p) const {
    for (const ScrubRequest* r = head_.next; r != &tail_; r = r->next)
        if (r->start <= p && p < r->end()) return r;
    return nullptr;
}

// --- The window --------------------------------------------------------------------------------

void ScrubPlayer::setTarget(double position) {
    // A negative position is ignored and the old target stays. The upper bound leaves 483647 below
    // the largest int32_t for the window's sums.
    if (position < 0) return;
    const auto t = static_cast<int32_t>(std::min(position, 2147000000.0));
    // The window is loaded before the target is published, so render() does not head for a place
    // whose clusters have not been requested.
    loadWindow(t);
    targetSample_.store(t, std::memory_order_relaxed);
}

void ScrubPlayer::loadWindow(int32_t t) {
    // With a half width of 100 and an alignment of 64, target 1000 gives 896 to 1152: 900 is
    // rounded down, and 1100 is rounded down to 1088 and raised by 64 so that the end is still
    // covered.
    wantedStart_ = std::max(0, alignDown(t - windowHalf_, align_));
    wantedEnd_ = alignDown(t + windowHalf_, align_) + align_;
    if (!window_.empty() && (loadedStart_ < wantedStart_ || loadedEnd_ > wantedEnd_)) {
        enterBusy();
        // Only clusters wholly outside the wanted range leave. One that overlaps its edge stays,
        // so the loaded range may reach beyond the wanted one.
        while (!window_.empty() && window_.front()->startPos + window_.front()->length <= wantedStart_) {
            giveBack(window_.front());
            window_.pop_front();
        }
        while (!window_.empty() && window_.back()->startPos >= wantedEnd_) {
            giveBack(window_.back());
            window_.pop_back();
        }
        if (!window_.empty()) {
            loadedStart_ = window_.front()->startPos;
            loadedEnd_ = window_.back()->startPos + window_.back()->length;
        }
        leaveBusy();
    }
    // After a long jump nothing of the old window is left, and the range is loaded afresh from its
    // start.
    if (window_.empty()) {
        loadedStart_ = loadedEnd_ = wantedStart_;
        loadRange(wantedStart_, wantedEnd_, false);
        return;
    }
    // The parts missing in front and behind are loaded separately, so small moves keep the
    // clusters already read.
    if (wantedStart_ < loadedStart_) loadRange(wantedStart_, loadedStart_, true);
    if (loadedEnd_ < wantedEnd_) loadRange(loadedEnd_, wantedEnd_, false);
}

bool ScrubPlayer::loadRange(int32_t from, int32_t to, bool inFront) {
    std::deque<Cluster*> chain;
    int32_t p = from;
    while (p < to) {
        // A cluster may end before the range does, at the end of its request or its buffer; the
        // loop goes on from there. The chain is built before enterBusy(), so render() is kept out
        // only while it is joined to the window.
        Cluster* c = fetch(p, to);
        if (!c) break;
        chain.push_back(c);
        p = c->startPos + c->length;
    }
    if (chain.empty()) return false;
    // At the back a chain cut short still adjoins the window, so this test is needed only in
    // front.
    if (inFront && chain.back()->startPos + chain.back()->length != loadedStart_) {
        // A front part that does not reach the window would leave a hole in it.
        for (Cluster* c : chain) giveBack(c);
        return false;
    }
    enterBusy();
    if (inFront) {
        window_.insert(window_.begin(), chain.begin(), chain.end());
        loadedStart_ = window_.front()->startPos;
    } else {
        window_.insert(window_.end(), chain.begin(), chain.end());
        // Equal bounds mean that the window was empty, so its start has to be set too.
        if (loadedStart_ == loadedEnd_) loadedStart_ = window_.front()->startPos;
        loadedEnd_ = window_.back()->startPos + window_.back()->length;
    }
    leaveBusy();
    return true;
}

Cluster* ScrubPlayer::fetch(int32_t p, int32_t to) {
    const ScrubRequest* r = requestCovering(p);
    if (!r && segmentCallback_) {
        // The callback may add requests for this range, so the lookup is made once more. If p is
        // still not covered, null ends the loading there.
        segmentCallback_(p, to, static_cast<uint32_t>(meterSlot_));
        r = requestCovering(p);
    }
    if (!r) return nullptr;
    const int32_t end = std::min(r->end(), to);
    const bool file = !r->silence() && r->file[0];
    Cluster* c = clusterPool_->take(file);
    if (!c) return nullptr;
    const int32_t frameBytes = r->bytesPerSample * r->channels;
    int32_t frames = end - p;
    // Only a file read is limited by the buffer, in whole frames: 65536 bytes at 6 a frame hold
    // 10922. Silence or memory may cover the whole rest of the range in one cluster.
    if (file) frames = std::min(frames, c->bufferSize / std::max(1, frameBytes));
    c->sampleRate = r->sampleRate;
    c->bytesPerSample = r->bytesPerSample;
    c->channels = r->channels;
    c->sampleType = static_cast<int16_t>(r->sampleType);
    c->swapBytes = r->swap;
    c->gainLeft = r->gainLeft;
    c->gainRight = r->gainRight;
    c->format = static_cast<int16_t>(r->kind);
    c->startPos = p;
    c->length = c->framesLeft = frames;
    c->channel = meterSlot_;
    // A request that starts at 1000 from source frame 200 reads source frame 700 for p = 1500. In
    // 16-bit stereo that is 2800 bytes past the data offset.
    const int64_t sourceFrame = r->firstFrame + (p - r->start);
    if (r->silence()) {
        c->readPtr = nullptr;
        c->bytesLeft = 0;
        c->state = CLUSTER_LOADED;
        return c;
    }
    if (!file) {
        // The cluster points into the caller's memory without a copy, so that memory must remain
        // until the cluster is gone.
        c->readPtr = r->memory + r->dataOffset + sourceFrame * frameBytes;
        c->bytesLeft = c->transferBytes = frames * frameBytes;
        c->memoryBased = 1;
        c->state = CLUSTER_LOADED;
        return c;
    }
    // The file stays open between calls, so neighbouring clusters from one file share one open.
    if (!openFile_ || std::strcmp(openFileSpec_, r->file) != 0) {
        closeFile();
        openFile_ = fileList_->open(r->file, meterSlot_, kDiskModeRead, false);
        if (!openFile_) {
            clusterPool_->give(c);
            return nullptr;
        }
        std::snprintf(openFileSpec_, sizeof openFileSpec_, "%s", r->file);
    }
    // The cluster is filled in completely before it is posted. It joins the window unread, and
    // render() treats it as silent until its state is CLUSTER_LOADED.
    c->readPtr = c->buffer;
    c->filePos = r->dataOffset + sourceFrame * frameBytes;
    c->bytesLeft = c->transferBytes = frames * frameBytes;
    c->active = 1;
    c->endPos = c->startPos + c->length;
    clusterPool_->postRead(c, openFile_, false);
    return c;
}

// --- Rendering ---------------------------------------------------------------------------------

float ScrubPlayer::sampleAt(const Cluster& c, int32_t frame) const {
    // Silence clusters have no data pointer.
    if (!c.readPtr) return 0.0f;
    const int32_t bytes = c.bytesPerSample;
    const uint8_t* p = c.readPtr + static_cast<int64_t>(frame) * bytes * c.channels;
    const bool little = c.swapBytes != 0;
    // Two channels are averaged into one value; with other counts the first channel is taken.
    const bool two = c.channels == 2;
    if (c.sampleType == 2 && bytes == 4) {
        auto f = [&](const uint8_t* q) { return std::bit_cast<float>(static_cast<uint32_t>(wordAt(q, 4, little, false))); };
        return two ? (f(p) + f(p + 4)) * 0.5f : f(p);
    }
    switch (bytes) {
    case 1: {
        // Unsigned samples are centred on 128, as every other reader of the engine takes them,
        // so that silence scrubs as silence rather than as half the full scale.
        const int32_t offset = c.sampleType == 0 ? 128 : 0;
        // An unsigned byte of 200 becomes 72, and 72 / 128 gives 0.5625.
        const auto value = [&](uint8_t b) { return c.sampleType == 0 ? int32_t(b) - offset : int32_t(int8_t(b)); };
        const int32_t l = value(p[0]), r = two ? value(p[1]) : l;
        return static_cast<float>(two ? l / 2 + r / 2 : l) * (1.0f / 128.0f);
    }
    case 2: {
        const int32_t l = wordAt(p, 2, little, true);
        // The sum is made in 32 bits, so two full-scale samples do not overflow: (32767 + 32767) /
        // 2 is 32767.
        const int32_t s = two ? (l + wordAt(p + 2, 2, little, true)) / 2 : l;
        return static_cast<float>(s) * (1.0f / 32768.0f);
    }
    case 3: {
        const float l = static_cast<float>(wordAt(p, 3, little, true)) * (1.0f / 8388608.0f);
        if (!two) return l;
        const float r = static_cast<float>(wordAt(p + 3, 3, little, true)) * (1.0f / 8388608.0f);
        return (l + r) * 0.5f;
    }
    default: {
        // A float cannot hold all 32 bits of a sample, so the mixing is done in double and rounded
        // once at the end.
        const double l = wordAt(p, 4, little, true) / 2147483648.0;
        if (!two) return static_cast<float>(l);
        return static_cast<float>((l + wordAt(p + 4, 4, little, true) / 2147483648.0) * 0.5);
    }
    }
}

void ScrubPlayer::render(int32_t frames, float* left, float* right) {
    rendering_.store(1, std::memory_order_seq_cst);
    // While the window is being changed the block adds nothing, and position and velocity stay as
    // they are.
    if (busy_.load(std::memory_order_seq_cst) != 0) {
        rendering_.store(0, std::memory_order_seq_cst);
        return;
    }
    const double t = targetSample_.load(std::memory_order_relaxed);
    double position = position_.load(std::memory_order_relaxed);
    // The distance is spread over one block and damped. With damping 0.5, no speed so far, 1024
    // frames to go and blocks of 512, the velocity is 0.5 * (0 + 2) = 1. It holds for the whole
    // block and is negative in reverse.
    double velocity = damping_ * (velocity_.load(std::memory_order_relaxed) + (t - position) * invBlock_);
    // Within one frame of the target the player rests: the velocity is cleared and nothing is
    // mixed.
    if (std::abs(t - position) <= 1.0) {
        velocity_.store(0.0, std::memory_order_relaxed);
        rendering_.store(0, std::memory_order_seq_cst);
        return;
    }
    auto contains = [](const Cluster* c, int64_t i) { return c->startPos <= i && i < int64_t{c->startPos} + c->length; };
    size_t k = 0;
    auto find = [&](int64_t i) {
        for (size_t j = 0; j < window_.size(); ++j)
            if (contains(window_[j], i)) return static_cast<int64_t>(j);
        return int64_t{-1};
    };
    const int64_t first = find(static_cast<int64_t>(std::floor(position)));
    // With no cluster at the position there is nothing to play on the way, so it jumps to the
    // target and this block stays silent.
    if (first < 0) {
        position_.store(t, std::memory_order_relaxed);
        velocity_.store(velocity, std::memory_order_relaxed);
        rendering_.store(0, std::memory_order_seq_cst);
        return;
    }
    k = static_cast<size_t>(first);
    float peak = 0.0f;
    for (int32_t f = 0; f < frames; ++f) {
        // The cluster index moves on from the last frame's, in either direction, which spares a
        // search of the window for each frame.
        const auto i = static_cast<int64_t>(std::floor(position));
        while (k > 0 && i < window_[k]->startPos) --k;
        while (k + 1 < window_.size() && i >= int64_t{window_[k]->startPos} + window_[k]->length) ++k;
        const Cluster& c = *window_[k];
        float s = 0.0f;
        // A cluster still being read gives silence, but the position moves on. The acquire comes
        // before the data is read.
        if (contains(&c, i) && c.state.load(std::memory_order_acquire) == CLUSTER_LOADED) {
            const auto local = static_cast<int32_t>(i - c.startPos);
            s = sampleAt(c, local);
            // Between two frames the value is interpolated: at 10.25 with samples 0.2 and 0.6 it
            // is 0.2 + 0.4 * 0.25 = 0.3. The last frame of a cluster is used as it is, without
            // looking into the next cluster.
            if (local + 1 < c.length) {
                const auto w = static_cast<float>(position - static_cast<double>(i));
                s += (sampleAt(c, local + 1) - s) * w;
            }
        }
        // The sound is added to what the buffers already hold, the same on both sides.
        left[f] += s;
        right[f] += s;
        peak = std::max(peak, std::abs(s));
        position += velocity;
        // On arrival the rest of the block is left untouched; the next call clears the velocity if
        // the target has not moved.
        if (std::abs(t - position) <= 1.0) break;
    }
    position_.store(position, std::memory_order_relaxed);
    velocity_.store(velocity, std::memory_order_relaxed);
    // The stored peak is only raised here, so it keeps the loudest value over several blocks.
    if (peak > peak_.load(std::memory_order_relaxed)) peak_.store(peak, std::memory_order_relaxed);
    rendering_.store(0, std::memory_order_seq_cst);
}

} // namespace lumetra
