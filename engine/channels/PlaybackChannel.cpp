/*
 * Turns queued play events into a chain of clusters and keeps that chain filled, started, trimmed
 * and torn down. cue drops the old chain and calls scheduleNext, aiming for a quarter second of
 * audio; scheduleOne adds at most one cluster per call through link, and start makes the first
 * cluster the pool's current one. On the audio thread process renders that chain, passing through
 * lateStart while waitForStart is set. Code that finds the chain unusable sets refillPending, and
 * the next scheduleNext rebuilds it with refill. stop clears flags such as started and
 * waitForStart, so callers that need one afterwards save it or set it again.
 */
#include "engine/channels/PlaybackChannel.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/channels/ChannelPool.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/Cluster.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"
#include "foundation/object/ByteOrder.h"

#include <cstring>

namespace lumetra {

namespace {
// Has to stay a power of two: scheduleOne masks with kBlockAlign - 1 to find the offset inside a
// block.
constexpr int32_t kBlockAlign = 512;
// Bounds the loop in cue, which could otherwise spin when a step makes no progress, for example
// while the event list is busy.
constexpr int32_t kCueClusters = 20;

// Exact multiples stay as they are: 512 gives 1023 / 512 * 512 = 512, while 1000 gives 1511 / 512
// * 512 = 1024.
int32_t roundUpToBlock(int64_t bytes) { return int32_t((bytes + kBlockAlign - 1) / kBlockAlign * kBlockAlign); }
} // namespace

// Returns null when an allocation or the event list's init fails, after undoing the steps already
// done. The pool, file list and cluster pool are only borrowed; the channel owns its delay cluster
// and its events.
PlaybackChannel* PlaybackChannel::create(int32_t index, ChannelPool* pool, DiskFileList* files, ClusterPool* clusters)
{
    PlaybackChannel* c = engineNew<PlaybackChannel>();
    if (!c)
        return nullptr;
    c->delayCluster = Cluster::create(kClusterBufferless, 0, nullptr);
    if (!c->delayCluster) {
        engineDelete(c);
        return nullptr;
    }
    if (!c->events.init(uint32_t(index), pool->sampleRate())) {
        Cluster::destroy(c->delayCluster);
        engineDelete(c);
        return nullptr;
    }
    // Counted only once nothing can fail any more, so the failure paths above need no matching
    // recordDestroyed.
    recordCreated();
    c->index = index;
    c->pool = pool;
    c->fileList = files;
    c->clusterPool = clusters;
    c->tag = fourcc("ATrk");
    c->delayCluster->permanent = 1;
    c->delayCluster->channel = index;
    const double rate = pool->sampleRate();
    // The mask clears the lowest bit to keep the threshold even. At a rate of 44100 it is 88200
    // frames, and the event lookup window below is 176400.
    c->aheadThreshold = int32_t(2.0 * rate) & ~1;
    c->lookAhead = int32_t(4.0 * rate);
    c->outputLatency = pool->outputLatency();
    pool->setCurrent(index, &silenceCluster());
    return c;
}

// Accepts null. The reservation and the open file go back first because both need pointers held in
// the channel. Clusters still in the chain are not given back here; stop does that.
void PlaybackChannel::destroy(PlaybackChannel* c)
{
    if (!c)
        return;
    c->releaseReservation();
    if (c->openFile) {
        c->fileList->close(c->openFile, c->index, false);
        c->openFile = nullptr;
    }
    Cluster::destroy(c->delayCluster);
    c->events.destroy();
    engineDelete(c);
    recordDestroyed();
}

void PlaybackChannel::reset()
{
    // Stopping a started channel raises tailPending; it is cleared right after so that no tail is
    // rendered for a channel that was reset.
    stop(true);
    tailPending = 0;
    events.reset();
}

PlaybackChannel* PlaybackChannel::master() const { return pairSlave ? pool->channel(index - 1) : nullptr; }
PlaybackChannel* PlaybackChannel::slave() const
{
    return stereoPair && !pairSlave ? pool->channel(index + 1) : nullptr;
}

// Undoes the reservation made by stop by reserving the negative amount. Zeroing the count makes a
// second call harmless and lets the next stop reserve again.
void PlaybackChannel::releaseReservation()
{
    if (reservedClusters)
        clusterPool->reserveForPlay(-reservedClusters);
    reservedClusters = 0;
}

// ---- the prefetch scheduler ----

int32_t PlaybackChannel::link(Cluster* cluster)
{
    // The new tail points at the shared silence cluster, so a reader that runs past the end finds
    // silence rather than a null pointer.
    cluster->next = &silenceCluster();
    cluster->channel = index;
    cluster->endPos = cluster->startPos + cluster->length;
    Cluster* const last = lastCluster.load(std::memory_order_relaxed);
    if (firstCluster.load(std::memory_order_relaxed) && (!last || (last->flags & kClusterConsumed))) {
        // The tail was played before its successor came: the chain is broken.
        engineRaiseDiskShortage();
        if (!cluster->hasBuffer())
            clusterPool->give(cluster);
        else
            cluster->markConsumed(kClusterCancelled);
        refillPending = 1;
        return kNoMoreAudio;
    }
    // Release: the late start that finds the cluster through the chain's ends sees its fields.
    if (last)
        last->next = cluster;
    else
        firstCluster.store(cluster, std::memory_order_release);
    lastCluster.store(cluster, std::memory_order_release);
    // From here on the audio thread may move the cluster's start: its end was kept above.
    nextSegmentPos = cluster->endPos;
    if (PlaybackChannel* s = slave())
        s->nextSegmentPos = nextSegmentPos;
    return nextSegmentPos;
}

// Covers `frames` from p with a cluster that has no data; the null readPtr tells lateStart and
// skip that there is no pointer to advance. When no cluster is free it answers p with
// nextSegmentPos unchanged, so the next step tries the same place again.
int32_t PlaybackChannel::scheduleSilence(int32_t p, int32_t frames)
{
    Cluster* c = clusterPool->take(false);
    if (!c)
        return p;
    c->startPos = p;
    c->length = c->framesLeft = frames;
    c->readPtr = nullptr;
    c->bytesLeft = 0;
    return link(c);
}

// Builds the cluster that begins at nextSegmentPos: silence for a gap or an unusable source,
// memory in place, or one disk read. Only link and the end-of-events case store a new
// nextSegmentPos, so a return for want of an event or a cluster leaves the position to be retried.
int32_t PlaybackChannel::scheduleOne()
{
    // The master's link and its end-of-events case keep this position up to date for the slave.
    if (pairSlave)
        return nextSegmentPos;
    if (inputMode != kInputPlay)
        return 0;
    if (nextSegmentPos >= kNoMoreAudio)
        return kNoMoreAudio;
    int32_t p = nextSegmentPos;
    for (;;) {
        PlayEvent* event = events.eventFor(p, p + lookAhead);
        // Without a feeder the list answers the event before p: the head sentinel ahead
        // of the first event, or one that ended in a gap before the next.
        if (event && (event == events.head() || event->end() <= p))
            event = event->next != events.tail() ? event->next : nullptr;
        if (!event && events.busy)
            return p; // the next step asks again
        if (!event) {
            nextSegmentPos = kNoMoreAudio;
            if (PlaybackChannel* s = slave())
                s->nextSegmentPos = kNoMoreAudio;
            return kNoMoreAudio;
        }
        // With p at 1000 and the next event starting at 1500, 500 frames of silence are linked and
        // the next call continues at 1500.
        if (event->start > p) // a gap before the next event plays as silence
            return scheduleSilence(p, event->start - p);
        const int32_t remaining = event->end() - p;
        const bool hasFile = event->file.path[0] != 0;
        if (event->kind == 0 || (!hasFile && !event->memory))
            return scheduleSilence(p, remaining);

        const int32_t bits = int32_t(event->bits);
        const int32_t channels = event->channels;
        int64_t bytes = framesToBytes(remaining, bits, channels);
        // A stretch that yields no bytes is stepped over in the local p, and the search goes on
        // with the next event in the same call.
        if (bytes <= 0) {
            p += remaining;
            continue;
        }
        Cluster* c = clusterPool->take(true);
        if (!c)
            return p;
        c->sampleRate = event->sampleRate;
        c->bytesPerSample = bits / 8;
        c->sampleType = int16_t(event->sampleType);
        c->channels = channels;
        c->swapBytes = event->littleEndian;
        c->gainLeft = event->gainLeft;
        c->gainRight = event->gainRight;
        c->format = event->kind;
        for (int32_t k = 0; k < 6; ++k)
            c->fade[k] = int32_t(event->fade[k]);
        if (channels != (stereoPair ? 2 : 1)) {
            // A mono source on a pair, or a stereo one on a single channel: silence.
            clusterPool->give(c);
            return scheduleSilence(p, remaining);
        }
        // The source position is the event's 64-bit offset plus the distance already scheduled. An
        // event that starts at 1000 with offset 5000 continues at source frame 5600 when p is
        // 1600.
        const int64_t frameInSource =
            int64_t(uint64_t(event->offsetHigh) << 32 | event->offset) + (p - event->start);
        if (!hasFile) {
            // A memory stream: the cluster covers the rest of the request in place.
            c->readPtr = event->memory + event->dataOffset + framesToBytes(frameInSource, bits, channels);
            c->length = c->framesLeft = remaining;
            c->bytesLeft = c->transferBytes = int32_t(framesToBytes(remaining, bits, channels));
            c->memoryBased = 1;
            // The cluster lets go of the memory now, so the event must not tell it again.
            c->memorySource = event->noticeWord;
            c->releaseSource = uint8_t(event->releaseNotice & 1);
            event->noticeWord = nullptr;
            event->releaseNotice = 0;
            c->state = CLUSTER_LOADED;
            c->startPos = p;
            loadedEnd.store(p + remaining, std::memory_order_relaxed);
            urgent = 0;
            return link(c);
        }
        const char* path = event->file.path;
        // The file stays open across clusters and events as long as the path is the same, so
        // consecutive reads reuse it. openFileSpec is emptied on close so that it does not name a
        // file that is no longer held.
        if (!openFile || std::strcmp(openFileSpec, path) != 0) {
            if (openFile) {
                fileList->close(openFile, index, urgent);
                openFile = nullptr;
                openFileSpec[0] = 0;
                --openFileCount;
            }
            openFile = fileList->open(path, index, kDiskModeRead, urgent);
            if (!openFile) {
                clusterPool->give(c);
                return scheduleSilence(p, remaining);
            }
            std::strcpy(openFileSpec, path);
            ++openFileCount;
        }
        // Reads start on a 512-byte boundary; the cluster plays from past the lead-in.
        const int64_t bytePos = framesToBytes(frameInSource, bits, channels) + event->dataOffset;
        // A byte position of 1300 gives a lead-in of 276 and a read from file position 1024. If
        // 1000 bytes are wanted, the transfer is 1276 rounded up to 1536, and readPtr starts 276
        // bytes into the buffer.
        const int32_t leadIn = int32_t(bytePos & (kBlockAlign - 1));
        // Converting to frames and back cuts the buffer's room to whole frames, so a long event is
        // split between frames and not inside one.
        const int64_t most = framesToBytes(bytesToFrames(c->bufferSize - leadIn, bits, channels), bits, channels);
        int32_t transfer;
        if (most >= bytes) {
            transfer = roundUpToBlock(bytes + leadIn);
            // Reached only when the buffer size is no multiple of the block size: the data fits,
            // but its rounded transfer does not. One block less is read and played, and the next
            // call picks up the rest.
            if (transfer > c->bufferSize) {
                transfer -= kBlockAlign;
                bytes -= kBlockAlign;
            }
        } else {
            bytes = most;
            transfer = c->bufferSize;
        }
        const int64_t frames = bytesToFrames(bytes, bits, channels);
        // Taking a block off a short piece can leave nothing to play. The cluster goes back and
        // the rest of this event is passed over.
        if (frames <= 0) {
            clusterPool->give(c);
            p += remaining;
            continue;
        }
        c->length = c->framesLeft = int32_t(frames);
        c->bytesLeft = int32_t(bytes);
        c->readPtr = c->buffer + leadIn;
        c->filePos = bytePos - leadIn;
        c->transferBytes = transfer;
        c->startPos = p;
        c->active = 1;
        c->channel = index;
        // Taken before the flag is cleared, since postRead below still needs it. Clearing it makes
        // the urgency apply to a single read.
        const bool now = urgent;
        urgent = 0;
        const int32_t result = link(c);
        // The read is posted only for a cluster that made it into the chain; on a broken chain
        // link has already disposed of it. A linked cluster can therefore be waiting for its data,
        // which is why prefetchedEnd checks the state.
        if (result != kNoMoreAudio)
            clusterPool->postRead(c, openFile, now);
        return result;
    }
}

// ---- life cycle ----

int32_t PlaybackChannel::cue(int32_t position)
{
    if (pairSlave)
        return 1;
    requestedCuePos = position;
    if (inputMode != kInputPlay && monitorRequested)
        return 0;
    stop(true);
    // stop has just reserved two clusters for this channel. They are returned before scheduling so
    // that the loop below can draw on them.
    releaseReservation();
    if (events.hasFeeder())
        events.reset();
    int32_t p = position;
    // The strip's latency is added here and again to the play position in lateStart, so both
    // compare positions on the same scale.
    if (pool->latencyCompensation)
        p += pool->strip().latency(index);
    events.endPosition = p;
    cuePos = nextSegmentPos = p;
    loadedEnd.store(p, std::memory_order_relaxed);
    // Has to be set before the loop, because scheduleNext does nothing on a channel that is not
    // cued.
    cued = 1;
    prefetchSatisfied = 0;
    // At a rate of 44100 this is 11025 frames past the cue point. Running out of events also ends
    // the loop, as kNoMoreAudio lies beyond the target.
    const int32_t target = p + int32_t(0.25 * pool->sampleRate());
    for (int32_t i = 0; i < kCueClusters; ++i) {
        if (nextSegmentPos >= target || clusterPool->freeBuffered() == 0)
            break;
        scheduleNext();
    }
    return 1;
}

// Makes the cued chain current so that process can begin to play it; an armed channel starts its
// recorder instead. A second call on a started channel changes nothing in the chain.
int32_t PlaybackChannel::start(int32_t position)
{
    (void)position; // channels start where they were cued
    if (inputMode != kInputPlay || pool->offlineRender)
        tailPending = 0;
    if (pairSlave)
        return 1;
    enabled = 1;
    const int32_t mode = inputMode;
    if (mode == kInputArmed || mode == kInputMonitorArmed)
        return pool->recorder() ? pool->recorder()->start(index) : 0;
    if (mode == kInputMonitor) {
        if (monitorRequested)
            return 1;
        if (pool->inputMonitor())
            pool->inputMonitor()->setMonitorBit(index, false);
        inputMode = kInputPlay;
    }
    if (!pool->offlineRender && resetStripOnStart)
        pool->strip().setCurrentGains(index, 0.0f);
    if (started)
        return 1;
    if (!firstCluster) {
        if (cued) {
            clusterPool->collect();
            scheduleOne();
        } else {
            // cue runs stop, which clears waitForStart, so the caller's choice is carried across.
            const uint8_t keep = waitForStart;
            cue(requestedCuePos);
            waitForStart = keep;
        }
    }
    // Set a second time because the cue above may have cleared it through stop.
    enabled = 1;
    if (firstCluster) {
        pool->setCurrent(index, firstCluster);
        installed = 1;
    } else {
        // Nothing is scheduled yet. The channel still counts as started, and scheduleNext installs
        // the chain once it has a first cluster.
        installed = 0;
    }
    started = 1;
    return 1;
}

// Takes the channel out of rendering and gives its chain back; `closeFiles` set to false keeps the
// file open for the next cue. A slave only clears its flags, since the chain is its master's. An
// armed channel ends its recording and drops back to monitoring or play mode.
int32_t PlaybackChannel::stop(bool closeFiles)
{
    if (started)
        tailPending = 1;
    waitForStart = 0;
    playing = 0;
    installed = 0;
    started = 0;
    if (pairSlave)
        return 1;
    enabled = 0;
    pool->strip().snapGains(index);
    if (events.hasFeeder())
        events.reset();
    // The check keeps repeated stops from reserving more than two clusters for one channel.
    if (reservedClusters == 0) {
        clusterPool->reserveForPlay(2);
        reservedClusters = 2;
    }
    pool->serviceSet.set(index);
    const int32_t mode = inputMode;
    if (mode == kInputArmed || mode == kInputMonitorArmed) {
        if (pool->recorder())
            pool->recorder()->stop(index);
        pool->recordingSet.clear(index);
        inputMode = mode == kInputMonitorArmed ? kInputMonitor : kInputPlay;
    }
    if (inputMode != kInputPlay)
        return 1;
    // Silence becomes current before the wait below, so a block that begins afterwards does not
    // enter the old chain.
    pool->setCurrent(index, &silenceCluster());
    // A block under way may still read the chain given back below (a stopping pool's blocks
    // leave the channels alone, and its stop waited for the one under way).
    if (cued && pool->state() != kPoolStopping)
        pool->awaitBlockDone();
    firstCluster.store(nullptr, std::memory_order_relaxed);
    lastCluster.store(nullptr, std::memory_order_relaxed);
    if (cued) {
        cued = 0;
        prefetchSatisfied = 0;
        if (openFile && closeFiles) {
            fileList->close(openFile, index, false);
            openFile = nullptr;
            openFileSpec[0] = 0;
            --openFileCount;
        }
        clusterPool->DiskQueue::cancelChannel(index);
        clusterPool->cancelChannel(index);
        // A kept file whose open was still queued went back with the cancelled open: the slot
        // is free for others, and a later read or close through it would be theirs.
        if (openFile && openFile->state.load(std::memory_order_acquire) == kDiskFileFree) {
            openFile = nullptr;
            openFileSpec[0] = 0;
            openFileCount = 0;
        }
    }
    pool->strip().clearEqHistories(index);
    return 1;
}

// Cues again and, if the channel is enabled, restarts it while the pool may be running. Position 0
// stands for a point eight blocks ahead of the play position, fetched urgently: at position 100000
// with blocks of 512 that is 104096.
void PlaybackChannel::recue(int32_t position)
{
    if (pairSlave)
        return;
    pool->hold();
    if (enabled) {
        int32_t p = position;
        if (p == 0) {
            p = pool->playPosition() + 8 * pool->blockSize();
            urgent = 1;
        } else {
            urgent = 0;
        }
        pool->serviceSet.set(index);
        cue(p);
        scheduleOne();
        // Set after cue, whose stop clears it. It sends process through lateStart, which aligns
        // the new chain with the play position.
        waitForStart = 1;
        start(p);
    } else {
        cue(requestedCuePos);
    }
    pool->release();
}

// Rebuilds a broken or outdated chain near the play position. The hold nests, as recue takes one
// of its own.
void PlaybackChannel::refill()
{
    if (pairSlave) {
        refillPending = 0;
        return;
    }
    if (inputMode != kInputPlay)
        return;
    pool->hold();
    const uint8_t wasStarted = started;
    stop(true);
    tailPending = 0;
    // stop cleared both flags. Restoring enabled from the old started state decides whether recue
    // restarts the channel or only cues it.
    enabled = wasStarted;
    recue(0);
    pool->release();
}

// One housekeeping step: a pending refill, one more cluster, and a late install if start found no
// chain. The answer tells whether enough is scheduled; a slave reports its master's state.
bool PlaybackChannel::scheduleNext()
{
    if (pairSlave) {
        refillPending = 0;
        PlaybackChannel* m = master();
        return m && m->prefetchSatisfied;
    }
    if (refillPending) {
        // Cleared before the call, because refill leads through recue and cue back into this
        // method, which would otherwise refill again without end.
        refillPending = 0;
        refill();
    }
    if (inputMode != kInputPlay || !cued)
        return false;
    const int32_t reference = started ? pool->playPosition() : cuePos;
    scheduleOne();
    // Stays set until the next cue or stop clears it. With the reference at 0 and a rate of 44100,
    // it is reached once the schedule passes 88200.
    if (!prefetchSatisfied && nextSegmentPos > reference + aheadThreshold)
        prefetchSatisfied = 1;
    if (started && !installed && firstCluster) {
        pool->setCurrent(index, firstCluster);
        installed = 1;
    }
    return prefetchSatisfied;
}

// ---- the audio thread ----

void PlaybackChannel::renderPlaying(int32_t frames) { pool->strip().render(index, frames); }

// Renders one block by mode: monitored input, nothing while armed, the playing chain, a start, or
// a stopped strip. A slave returns at once because its master renders for both.
void PlaybackChannel::process(int32_t frames)
{
    if (pairSlave)
        return;
    PlaybackStrip& strip = pool->strip();
    if (monitoring()) {
        tailPending = 0;
        if (pool->offlineRender || pool->directMonitoring)
            return;
        strip.setInputMode(index, true);
        strip.setPairFlag(index, stereoPair);
        strip.render(index, frames);
        // A strip that cannot render the pair in one go gets two separate calls, the second with
        // the partner's pair flag off.
        if (stereoPair && !strip.rendersPair(index)) {
            strip.setPairFlag(index + 1, false);
            strip.render(index + 1, frames);
        }
        return;
    }
    strip.setInputMode(index, false);
    strip.setPairFlag(index, stereoPair);
    if (inputMode == kInputArmed)
        return;
    if (playing) {
        renderPlaying(frames);
        return;
    }
    // A pending tail is rendered first, so a channel restarted right after a stop begins one block
    // later.
    if (installed && pool->runsAligned() && !tailPending) {
        if (!waitForStart) {
            playing = 1;
            renderPlaying(frames);
            return;
        }
        lateStart();
        if (playing)
            renderPlaying(frames);
        return;
    }
    const bool tail = tailPending;
    if (tail)
        skip(pool->blockSize());
    strip.renderStopped(index, frames, tail);
    tailPending = 0;
}

// Lines the waiting chain up with the play position and sets playing once they match. Most early
// returns leave waitForStart set, so the next block tries again; a chain that cannot be used
// requests a refill instead.
void PlaybackChannel::lateStart()
{
    if (refillPending)
        return;
    // The head may be trimmed and the chain's ends are linked by the housekeeping side:
    // only a block that holds the pool alone looks at them; otherwise the next block tries.
    if (!pool->blockHoldsAlone())
        return;
    int32_t now = pool->playPosition() + outputLatency;
    if (pool->latencyCompensation)
        now += pool->strip().latency(index);
    Cluster* head = firstCluster.load(std::memory_order_acquire);
    Cluster* const last = lastCluster.load(std::memory_order_acquire);
    // With a single cluster linked the start waits for a successor.
    if (!head || head == last || head->endless)
        return;
    if (head != pool->current(index)) {
        waitForStart = 0;
        refillPending = 1;
        return;
    }
    if (now == head->startPos) {
        waitForStart = 0;
        playing = 1;
        return;
    }
    if (now < head->startPos)
        return;
    // The play position passed the head's start: trim it.
    while (now >= head->startPos + head->length) {
        if (head->endless || head == last)
            return;
        head->releaseMemorySource();
        head->markConsumed();
        head = head->next;
        firstCluster.store(head, std::memory_order_relaxed);
        pool->setCurrent(index, head);
    }
    const int32_t d = now - head->startPos;
    head->startPos = now;
    head->length -= d;
    head->framesLeft -= d;
    if (head->length <= 0 || head->framesLeft <= 0) {
        waitForStart = 0;
        refillPending = 1;
        return;
    }
    if (head->readPtr) {
        // For 16-bit stereo, 100 trimmed frames move the pointer by 100 * 2 * 2 = 400 bytes.
        const int32_t bytes = d * head->bytesPerSample * head->channels;
        head->readPtr += bytes;
        head->bytesLeft -= bytes;
    }
    playing = 1;
    waitForStart = 0;
}

// Drops clusters that end within `frames` and shortens the one reached. Skipping 512 with 300
// frames left consumes the current cluster and takes 212 from its successor.
void PlaybackChannel::skip(int32_t frames)
{
    Cluster* c = pool->current(index);
    if (!c || c->endless)
        return;
    int32_t left = frames;
    while (left > 0 && c->framesLeft <= left && !c->endless) {
        left -= c->framesLeft;
        // As a segment that ends in rendering: the source before the flag.
        c->releaseMemorySource();
        c->markConsumed();
        c = c->next;
        pool->setCurrent(index, c);
    }
    if (left > 0 && !c->endless) {
        c->framesLeft -= left;
        c->startPos += left;
        if (c->readPtr) {
            const int32_t bytes = left * c->bytesPerSample * c->channels;
            c->readPtr += bytes;
            c->bytesLeft -= bytes;
        }
    }
}

// Puts `samples` of silence ahead of the current cluster, using the channel's own delay cluster
// and so needing no allocation. With the current start at 5000 and 64 samples, it spans 4936 to
// 5000. There is only one such cluster, so a call while it is current is ignored.
void PlaybackChannel::insertDelay(int32_t samples)
{
    Cluster* current = pool->current(index);
    if (samples <= 0 || !current || current->endless || current == delayCluster)
        return;
    delayCluster->startPos = current->startPos - samples;
    delayCluster->length = delayCluster->framesLeft = samples;
    delayCluster->endPos = current->startPos;
    delayCluster->readPtr = nullptr;
    delayCluster->flags = 0;
    delayCluster->next = current;
    pool->setCurrent(index, delayCluster);
}

// Walks the chain up to the first buffered cluster still waiting for its data. If loaded clusters
// end at 2000 and the next, ending at 3000, is still being read, the answer is 2000.
int32_t PlaybackChannel::prefetchedEnd() const
{
    if (inputMode != kInputPlay)
        return kNoMoreAudio;
    if (pairSlave) {
        PlaybackChannel* m = master();
        return m ? m->prefetchedEnd() : kNoMoreAudio;
    }
    int32_t end = std::max(cuePos, loadedEnd.load(std::memory_order_relaxed));
    const Cluster* silence = &silenceCluster();
    const Cluster* c = installed ? pool->current(index) : firstCluster.load(std::memory_order_acquire);
    while (c && c != silence && !(c->hasBuffer() && c->state != CLUSTER_LOADED)) {
        end = c->endPos; // its start moves as the audio thread plays it
        if (c->next == c)
            break;
        c = c->next;
    }
    return end;
}

// ---- routing ----

void PlaybackChannel::setOutputPair(int32_t left, int32_t right)
{
    PlaybackStrip& strip = pool->strip();
    strip.setOutputs(index, left, right);
    outputLatency = pool->outputLatency();
    if (ChannelInputMonitor* monitor = pool->inputMonitor()) {
        float gainLeft = 0, gainRight = 0;
        strip.levels(index, &gainLeft, &gainRight);
        monitor->setMonitorRouting(index, gainLeft, gainRight, left, right);
    }
}

int32_t PlaybackChannel::getOutput() const
{
    int32_t left = 0, right = 0;
    pool->strip().outputs(index, &left, &right);
    return left;
}

void PlaybackChannel::routeSend(int32_t slot, int32_t target) { pool->strip().routeSend(index, slot, target); }
void PlaybackChannel::resetRouting() { pool->strip().resetRouting(index); }
void PlaybackChannel::resetEq() { pool->strip().resetEq(index); }

// Clusters are scheduled with the old latency included, so a changed latency makes the chain's
// positions wrong and it is built again. An unchanged latency leaves the chain alone.
void PlaybackChannel::setInsert(int32_t slot, ZovEffectRecord* effect)
{
    PlaybackStrip& strip = pool->strip();
    const int32_t before = strip.latency(index);
    strip.setInsert(index, slot, effect);
    if (strip.latency(index) == before || !cued)
        return;
    if (installed)
        recue(pool->playPosition());
    else
        cue(requestedCuePos);
}

// ---- input modes and pairs ----

int32_t PlaybackChannel::setMonitor(bool on)
{
    monitorRequested = on;
    ChannelInputMonitor* monitor = pool->inputMonitor();
    PlaybackChannel* partner = stereoPair && (index % 2 == 0) ? pool->channel(index + 1) : nullptr;
    if (!on) {
        if (monitoring()) {
            if (monitor) {
                monitor->setMonitorBit(index, false);
                if (partner)
                    monitor->setMonitorBit(partner->index, false);
            }
            if (inputMode == kInputMonitor) {
                inputMode = kInputPlay;
                recue(0);
            } else {
                inputMode = kInputArmed;
            }
        }
    } else if (!monitoring()) {
        const bool wasPlaying = inputMode == kInputPlay;
        if (wasPlaying) {
            // stop clears enabled, so it is put back for the recue that follows a refusal to
            // restart the channel.
            const uint8_t keep = enabled;
            stop(true);
            tailPending = 0;
            enabled = keep;
        }
        if (!monitor || !monitor->setMonitorBit(index, true)) {
            if (wasPlaying)
                recue(0);
            return 0;
        }
        inputMode = inputMode == kInputArmed ? kInputMonitorArmed : kInputMonitor;
        if (partner) {
            partner->stop(true);
            partner->tailPending = 0;
            monitor->setMonitorBit(partner->index, true);
        }
    }
    if (monitor) {
        int32_t outL = 0, outR = 1;
        pool->strip().outputs(index, &outL, &outR);
        float left = 0, right = 0;
        pool->strip().levels(index, &left, &right);
        monitor->setMonitorRouting(index, left, right, outL, outR);
    }
    return 1;
}

// Arming needs a recorder with a file for this channel; a playing channel gives up its chain
// first, while a monitored one goes on monitoring. Disarming returns to monitoring if that is
// still requested, otherwise to play with a fresh cue.
int32_t PlaybackChannel::setRecordArm(bool on)
{
    if (pairSlave)
        return 1;
    ChannelRecorder* recorder = pool->recorder();
    const int32_t mode = inputMode;
    if (on) {
        if ((mode != kInputPlay && mode != kInputMonitor) || !recorder || !recorder->hasFile(index))
            return 0;
        if (mode == kInputPlay) {
            const uint8_t keep = enabled;
            stop(true);
            enabled = keep;
            tailPending = 0;
            // stop reserved clusters for a coming playback, which an armed channel does not need.
            releaseReservation();
            if (PlaybackChannel* s = slave())
                s->releaseReservation();
        }
        if (!recorder->arm(index, stereoPair))
            return 0;
        inputMode = mode == kInputMonitor ? kInputMonitorArmed : kInputArmed;
        pool->recordingSet.set(index);
        if (enabled)
            return recorder->start(index);
        return 1;
    }
    if (mode == kInputArmed || mode == kInputMonitorArmed) {
        recorder->disarm(index);
        pool->recordingSet.clear(index);
        ChannelInputMonitor* monitor = pool->inputMonitor();
        PlaybackChannel* s = slave();
        if (monitorRequested) {
            inputMode = kInputMonitor;
            if (monitor) {
                monitor->setMonitorBit(index, true);
                if (s)
                    monitor->setMonitorBit(s->index, true);
            }
        } else {
            if (monitor) {
                monitor->setMonitorBit(index, false);
                if (s)
                    monitor->setMonitorBit(s->index, false);
            }
            // Comes before recue, because scheduleOne adds clusters only in play mode.
            inputMode = kInputPlay;
            recue(0);
        }
    }
    return 1;
}

void PlaybackChannel::setStereoPair(bool on)
{
    if (bool(stereoPair) == on)
        return;
    const uint8_t wasStarted = started;
    // This stop runs in the old role and the one below in the new. A channel becoming a slave
    // gives up its own chain here; one leaving the role gets its full stop only below, once
    // pairSlave is cleared.
    stop(true);
    if (!on && pairSlave) {
        stereoPair = 0;
        pairSlave = 0;
        PlaybackChannel* m = pool->channel(index - 1);
        setMonitor(m && m->inputMode == kInputMonitor);
    }
    stereoPair = on;
    pool->strip().setPairFlag(index, on);
    pairSlave = on && (index % 2 == 1);
    stop(true);
    if (pairSlave) {
        refillPending = 0;
        // The first stop entered the channel in the service set; a slave is taken out again
        // because its master schedules for both.
        pool->serviceSet.clear(index);
    } else {
        refillPending = 1;
    }
    // Restored last, so that the pending refill sees a started channel and restarts it.
    started = wasStarted;
}

} // namespace lumetra
