/*
 * Moves driver input from the audio thread to the disk queue through clusters. A channel passes
 * through three flags: armChannel() opens its file and sets armed, startChannel() sets started,
 * and newTake() turns started into recording, which processBlock() reads. processBlock() fills
 * clusters from the free ring and handOn() puts them into the full ring; serviceDisk() posts those
 * and tops the free ring up. Starting, stopping and removing channels happens between holdBlocks()
 * and releaseBlocks(), so no block sees a half-made change. One shortage flag stops all channels
 * until startChannel() or disarmChannel() clears it.
 */
#include "engine/channels/Recorder.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"
#include "engine/runtime/EngineBitSet.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/Cluster.h"
#include "engine/streaming/DiskFile.h"
#include "engine/threads/EngineThreads.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumetra {

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

int32_t bytesPerSample()
{
    // 16, 24, 32 or 33 (float) bits: 2, 3, 4 and 4 bytes a word.
    return std::max<int32_t>(1, int32_t(bsioHost().formatBits()) / 8);
}

int16_t sampleType() { return bsioHost().formatBits() == 33 ? 2 : 1; }

// Host-order words of `b` bytes into the file's order.
inline void putWord(uint8_t* to, const uint8_t* from, int32_t b, bool reverse)
{
    // Other widths are copied unchanged; a single byte has no order to reverse.
    if (!reverse || (b != 2 && b != 3 && b != 4)) {
        std::memcpy(to, from, size_t(b));
        return;
    }
    for (int32_t i = 0; i < b; ++i)
        to[i] = from[b - 1 - i];
}

} // namespace

Recorder::Recorder(ChannelPool& pool, int32_t channels) : pool_(pool) { addChannels(channels); }

Recorder::~Recorder()
{
    // Disarming comes first because wantedClusters() counts armed channels: with none left it is
    // 0, and returnSurplusLocked() then empties the free ring.
    for (int32_t k = 0; k < channelCount(); ++k)
        if (channels_[k] && channels_[k]->armed.load())
            disarmChannel(k, false);
    {
        std::lock_guard<std::mutex> guard(serviceLock_);
        postLocked();
        returnSurplusLocked();
    }
    for (RecordChannel*& c : channels_) {
        engineDelete(c);
        c = nullptr;
    }
}

bool Recorder::addChannels(int32_t n)
{
    const int32_t from = channelCount();
    // A request past the limit is refused whole: 500 channels plus 3 would be 503, above 502, and
    // none is added.
    if (n < 0 || from + n > kMaxChannels)
        return false;
    for (int32_t k = from; k < from + n; ++k) {
        RecordChannel* c = engineNew<RecordChannel>();
        if (!c) {
            // A failed allocation undoes the channels this call made, so the slots above the count
            // stay null.
            for (int32_t j = from; j < k; ++j) {
                engineDelete(channels_[j]);
                channels_[j] = nullptr;
            }
            return false;
        }
        c->index = k;
        channels_[k] = c;
    }
    // The count is published last, so a thread that reads the new count also finds the new slots
    // filled.
    count_.store(from + n, kRelease);
    return true;
}

void Recorder::removeChannels(int32_t n)
{
    const int32_t count = channelCount();
    // Channels go from the top down: with 8 channels and n = 3 it is 5, 6 and 7 that leave, and
    // the rest keep their numbers.
    n = std::clamp(n, 0, count);
    for (int32_t k = count - n; k < count; ++k)
        if (channels_[k]->armed.load())
            disarmChannel(k, true);
    // A block in progress may have read the old count. Waiting it out before lowering the count
    // means that no later block reaches the channels deleted below.
    holdBlocks();
    count_.store(count - n, kRelease);
    releaseBlocks();
    for (int32_t k = count - n; k < count; ++k) {
        engineDelete(channels_[k]);
        channels_[k] = nullptr;
    }
}

// The copy functions read this flag on each copy, so a change in the middle of a take would put
// both byte orders into one file.
void Recorder::setByteSwap(bool littleEndian) { swapBytes_.store(littleEndian ? 1 : 0, kRelaxed); }

bool Recorder::hasFile(int32_t channel) const { return valid(channel) && channels_[channel]->fileSpec[0] != 0; }

bool Recorder::setFile(const char* path, int64_t startOffset, int32_t channel)
{
    if (!valid(channel))
        return false;
    RecordChannel& c = *channels_[channel];
    if (!path || !*path) {
        disarmChannel(channel, true);
        c.fileSpec[0] = 0;
        return true;
    }
    // The path must leave room for its terminator: 1023 characters fit, 1024 do not. The file
    // itself is not opened until armChannel().
    if (std::strlen(path) >= sizeof c.fileSpec || startOffset < 0)
        return false;
    std::strcpy(c.fileSpec, path);
    c.filePos = startOffset;
    c.startOffset = startOffset;
    return true;
}

bool Recorder::anyArmed() const
{
    for (int32_t k = 0; k < channelCount(); ++k)
        if (channels_[k]->armed.load())
            return true;
    return false;
}

int32_t Recorder::wantedClusters() const
{
    int32_t n = 0;
    // The right half of an armed stereo pair needs no clusters, as its samples go into the left
    // channel's. With 0 and 1 an armed pair and 2 armed as mono, the result is 3 + 0 + 3 = 6.
    for (int32_t k = 0; k < channelCount(); ++k)
        if (channels_[k]->armed.load() && !(k % 2 == 1 && channels_[k - 1]->armed.load() && channels_[k - 1]->stereo))
            n += kClustersPerChannel;
    return n;
}

int32_t Recorder::armChannel(int32_t k, bool stereo)
{
    // A pair must begin on an even channel and have a right neighbour: 2 with 3 is accepted, 3
    // with 4 is not.
    if (!valid(k) || (stereo && (k % 2 != 0 || !valid(k + 1))))
        return 0;
    RecordChannel& c = *channels_[k];
    if (c.armed.load())
        return 1;
    if (!c.fileSpec[0])
        return 0;
    // Record channels go by -(k + 1), so channel 0 is -1 and not 0. The same number is used for
    // opening and closing the file, tagging clusters and waiting for writes; these uses must
    // agree.
    c.file = pool_.files().open(c.fileSpec, -(k + 1), kDiskModeWrite, false);
    if (!c.file) {
        if (!anyArmed())
            startPending_.store(1, kRelease);
        return 0;
    }
    pool_.clusters().reserveForRecording(kClustersPerChannel);
    // The stereo flag is set before armed is published, since wantedClusters() reads it for armed
    // channels.
    c.stereo = stereo ? 1 : 0;
    c.armed.store(1, kRelease);
    // The buffers must be on hand before the first block records: taken here, not left to
    // the disk thread.
    serviceDisk();
    return 1;
}

void Recorder::disarmChannel(int32_t k, bool stopFirst)
{
    if (!valid(k))
        return;
    RecordChannel& c = *channels_[k];
    c.started.store(0, kRelease);
    // stopChannel() comes back to this method with stopFirst false for the channel it stopped. If
    // that was k, armed is already 0 afterwards and the closing part below is skipped.
    if (stopFirst && c.recording.load())
        stopChannel(k, true, true);
    c.startCaptured = 0;
    if (c.armed.load()) {
        // Armed is cleared before the surplus is returned, because the number of clusters to keep
        // is counted from the armed channels.
        c.armed.store(0, kRelease);
        DiskFile* file = c.file;
        c.file = nullptr;
        pool_.files().close(file, -(k + 1), false);
        pool_.clusters().reserveForRecording(-kClustersPerChannel);
        if (!anyArmed())
            startPending_.store(1, kRelease);
        // With no disk thread running, the queued work has to be done on this thread before
        // waitClose(), or nobody would do it.
        if (!engineThreads().threadsRunning())
            pool_.clusters().service();
        else
            engineThreads().wakeDiskThread();
        pool_.clusters().waitClose(file);
        std::lock_guard<std::mutex> guard(serviceLock_);
        returnSurplusLocked();
    }
    shortage_.store(0, kRelease);
}

int32_t Recorder::startChannel(int32_t k)
{
    if (!valid(k))
        return 0;
    RecordChannel& c = *channels_[k];
    if (c.recording.load())
        return 1;
    if (!c.armed.load())
        return 0;
    // The block processing changes the same fill count and file position, so they are reset with
    // it held away. The channel does not record yet: that takes a newTake().
    holdBlocks();
    c.filled = 0;
    // Each start goes back to the channel's start offset, so a second take on the same file writes
    // over the first.
    c.filePos = c.startOffset;
    c.startCaptured = 0;
    c.started.store(1, kRelease);
    shortage_.store(0, kRelease);
    releaseBlocks();
    return 1;
}

int32_t Recorder::stopChannel(int32_t k, bool flush, bool close)
{
    if (!valid(k))
        return 0;
    // A recording pair keeps its cluster and file in the left channel, so a stop of the right one
    // is turned into a stop of the left: 5 becomes 4.
    if ((k & 1) && channels_[k - 1]->stereo && channels_[k - 1]->recording.load())
        k &= ~1;
    RecordChannel& c = *channels_[k];
    if (!c.recording.load()) {
        c.started.store(0, kRelease);
        if (close)
            disarmChannel(k, false);
        return 1;
    }
    // Once the blocks are held away, the part-filled cluster belongs to this thread and handOn()
    // may be called from here.
    holdBlocks();
    c.started.store(0, kRelease);
    c.recording.store(0, kRelease);
    // The last cluster is written only as far as it was filled: 100 stereo frames of 24 bits give
    // 100 * 6 = 600 bytes.
    if (!shortage() && c.cluster) {
        handOn(c, bytesPerSample() * (c.stereo ? 2 : 1), c.stereo ? 4 : 2);
    } else if (c.cluster) {
        // Nothing more is written after a shortage: the buffer goes back unwritten.
        pool_.clusters().give(c.cluster);
        c.cluster = nullptr;
        // This cluster does not pass through the full ring, where postLocked() would count it out,
        // so it is counted out here.
        std::lock_guard<std::mutex> guard(serviceLock_);
        --held_;
    }
    releaseBlocks();
    serviceDisk();
    // The flush waits for this channel's writes and must come before the disarm, which closes the
    // file they go to.
    if (flush) {
        if (!engineThreads().threadsRunning())
            pool_.clusters().service();
        pool_.clusters().waitWrites(-(k + 1));
    }
    if (close)
        disarmChannel(k, false);
    return 1;
}

void Recorder::stopSet(const EngineBitSet& set)
{
    // The short way is open only if the set matches the recording channels exactly. With 0, 1 and
    // 2 recording and only 0 and 2 in the set, the channels are stopped one by one and 1 goes on.
    bool whole = true;
    for (int32_t k = 0; k < channelCount(); ++k)
        if (set.test(k) != bool(channels_[k]->recording.load()))
            whole = false;
    if (!whole) {
        for (int32_t k = 0; k < channelCount(); ++k)
            if (set.test(k))
                stopChannel(k, true, true);
        return;
    }
    // This extra hold spans the whole loop. Each stopChannel() releases its own, but the count
    // stays above zero, so no block can run between two stops and the channels end together.
    nesting_.fetch_add(1, kAcquire);
    for (int32_t k = 0; k < channelCount(); ++k)
        if (channels_[k]->recording.load())
            stopChannel(k, false, false);
    if (!engineThreads().threadsRunning())
        pool_.clusters().service();
    // The stops above were made without a flush, so one wait stands for all of them. It precedes
    // the disarm loop, which closes the files.
    pool_.clusters().waitWrites(0);
    for (int32_t k = 0; k < channelCount(); ++k)
        disarmChannel(k, false);
    nesting_.fetch_sub(1, kRelease);
}

void Recorder::newTake()
{
    // The flags change while no block runs, so all started channels begin recording in the same
    // block. A channel that was not started has its recording flag cleared.
    holdBlocks();
    blocksWaited_.store(0, kRelaxed);
    startPending_.store(1, kRelease);
    for (int32_t k = 0; k < channelCount(); ++k)
        channels_[k]->recording.store(channels_[k]->started.load(), kRelease);
    releaseBlocks();
}

int64_t Recorder::startPosOf(int32_t k) const { return valid(k) ? channels_[k]->startPos : 0; }

void Recorder::reportShortage()
{
    // The flag holds until a start or a disarm clears it; meanwhile processBlock() returns at its
    // first test.
    shortage_.store(1, kRelease);
    engineErrorFlags().raise(kEngineErrorDroppedData);
}

void Recorder::shortageNow() { reportShortage(); }

bool Recorder::recording() const
{
    for (int32_t k = 0; k < channelCount(); ++k)
        if (channels_[k]->recording.load(kAcquire))
            return true;
    return false;
}

void Recorder::holdBlocks()
{
    // The mark is raised before inBlock_ is read, while processBlock() sets inBlock_ before it
    // reads the mark. With sequentially consistent order at least one side sees the other. The
    // rendering thread itself does not wait, as it would wait for its own block. Holds nest, and
    // each needs its release.
    nesting_.fetch_add(1, std::memory_order_seq_cst);
    // A block that came before the mark is still recording: it ends first.
    for (OtherThreadWait wait; !BusEngine::renderingHere() && inBlock_.load(std::memory_order_seq_cst); wait.pause()) {
    }
}

void Recorder::releaseBlocks() { nesting_.fetch_sub(1, std::memory_order_seq_cst); }

// ---------------------------------------------------------------- the audio thread

void Recorder::processBlock()
{
    inBlock_.store(1, std::memory_order_seq_cst);
    if (nesting_.load(std::memory_order_seq_cst) != 0 || shortage() || !recording()) {
        inBlock_.store(0, std::memory_order_seq_cst);
        return;
    }
    BsioHost& host = bsioHost();
    const bool running = pool_.runsAligned();
    const int64_t position = pool_.playPosition();
    // After the start has been taken, takeStart_ moves on with the play position. While it is
    // still pending and the transport stands, input is already recorded and the blocks are
    // counted.
    if (!startPending_.load(kAcquire)) {
        takeStart_.store(position - host.inputLatency(), kRelease);
    } else if (running) {
        if (const std::atomic<uint32_t>* counter = counter_.load(kAcquire))
            startCounter_.store(counter->load(kRelaxed), kRelaxed);
        startPending_.store(0, kRelease);
        // The start is set back to the first block recorded. At position 48000, with latency 512,
        // 3 blocks waited of 256 frames and a plug-in delay of 64, it is 48000 - 512 - 768 - 64 =
        // 46656.
        takeStart_.store(position - host.inputLatency() -
                             int64_t(blocksWaited_.load(kRelaxed)) * host.blockSize() - host.inputPluginDelay(),
                         kRelease);
    } else {
        blocksWaited_.fetch_add(1, kRelaxed);
    }
    const int32_t b = bytesPerSample();
    const int32_t frames = host.blockSize();
    const int32_t n = channelCount();
    for (int32_t k = 0; k < n && !shortage(); ++k) {
        RecordChannel& c = *channels_[k];
        if (!c.recording.load(kAcquire))
            continue;
        // The channel keeps the value of its first running block, since takeStart_ changes with
        // later ones.
        if (!c.startCaptured && running) {
            c.startCaptured = 1;
            c.startPos = takeStart_.load(kRelaxed);
        }
        if (c.stereo) {
            writeStereo(c, host.inputBuffer(k), host.inputBuffer(k + 1), frames, b);
            // The right input has gone into this file, so channel k + 1 is passed over even if its
            // recording flag is set.
            ++k;
        } else {
            writeMono(c, host.inputBuffer(k), frames, b);
        }
    }
    inBlock_.store(0, std::memory_order_seq_cst);
}

Cluster* Recorder::takeCluster()
{
    // Head and tail count on without being reduced; only the slot is taken modulo the ring, so
    // head 2050 reads slot 2. The acquire on the tail makes the slot's contents visible before
    // they are read.
    const uint32_t head = freeHead_.load(kRelaxed);
    if (head == freeTail_.load(kAcquire))
        return nullptr;
    Cluster* cluster = free_[head % kRing];
    freeHead_.store(head + 1, kRelease);
    return cluster;
}

void Recorder::handOn(RecordChannel& c, int32_t bytesPerFrame, int16_t format)
{
    Cluster* cluster = c.cluster;
    cluster->transferBytes = c.filled * bytesPerFrame;
    cluster->format = format;
    cluster->filePos = c.filePos;
    cluster->channel = -(c.index + 1);
    cluster->bytesPerSample = bytesPerFrame / (c.stereo ? 2 : 1);
    cluster->channels = c.stereo ? 2 : 1;
    cluster->sampleType = sampleType();
    const uint32_t tail = fullTail_.load(kRelaxed);
    // The unsigned difference gives the fill level even after the counters wrap. On a full ring
    // the cluster stays with the channel, which is how the writers see that the hand-over failed.
    if (tail - fullHead_.load(kAcquire) >= uint32_t(kRing)) {
        // Nobody has posted the filled buffers for a long time: the take stops here.
        c.filled = 0;
        return shortageNow();
    }
    // The next cluster continues where this one's bytes end: 1000 frames of 6 bytes move the
    // position on by 6000.
    c.filePos += cluster->transferBytes;
    c.cluster = nullptr;
    c.filled = 0;
    full_[tail % kRing] = {cluster, c.file};
    // The slot is written before the tail is released. From then on the cluster belongs to the
    // servicing side and must not be touched here.
    fullTail_.store(tail + 1, kRelease);
    engineThreads().wakeDiskThread();
}

void Recorder::copyWords(RecordChannel& c, uint8_t* to, const uint8_t* from, int32_t frames, int32_t b)
{
    // Bytes are reversed when the file's order and the host's differ: a big-endian file on a
    // little-endian host needs it, a little-endian file there does not.
    const bool reverse = (swapBytes_.load(kRelaxed) != 0) != kHostLittleEndian;
    if (!reverse || (b != 2 && b != 3 && b != 4))
        std::memcpy(to, from, size_t(frames) * size_t(b));
    else
        for (int32_t i = 0; i < frames; ++i)
            putWord(to + i * b, from + i * b, b, true);
    // The hook sees the samples in the file's byte order, and more than once a block if a cluster
    // fills up midway.
    if (BlockHook hook = hook_.load(kAcquire))
        hook(c.index, to, frames);
}

void Recorder::interleave(RecordChannel& c, uint8_t* to, const uint8_t* left, const uint8_t* right, int32_t frames,
                          int32_t b)
{
    const bool reverse = (swapBytes_.load(kRelaxed) != 0) != kHostLittleEndian;
    for (int32_t i = 0; i < frames; ++i) {
        // With 3 bytes a word, frame 2 puts its left word at byte 12 and its right word at byte
        // 15.
        putWord(to + 2 * i * b, left + i * b, b, reverse);
        putWord(to + (2 * i + 1) * b, right + i * b, b, reverse);
    }
    if (BlockHook hook = hook_.load(kAcquire))
        hook(c.index, to, frames);
}

void Recorder::writeMono(RecordChannel& c, const uint8_t* in, int32_t frames, int32_t b)
{
    if (!in)
        return shortageNow();
    if (!c.cluster) {
        c.cluster = takeCluster();
        if (!c.cluster)
            return shortageNow();
        // Capacity counts whole frames, so a frame is never split between clusters: 65536 bytes at
        // 3 a sample hold 21845 frames and leave one byte unused.
        c.capacity = c.cluster->bufferSize / b;
        c.filled = 0;
    }
    while (frames > 0) {
        // A block can cross clusters. With capacity 1000 and 900 filled, 256 frames are split into
        // 100 for this cluster and 156 for the next.
        const int32_t m = std::min(frames, c.capacity - c.filled);
        copyWords(c, c.cluster->buffer + size_t(c.filled) * size_t(b), in, m, b);
        c.filled += m;
        in += size_t(m) * size_t(b);
        frames -= m;
        if (c.filled >= c.capacity) {
            handOn(c, b, 2);
            if (c.cluster)
                return; // a shortage kept it
            // If the block ends exactly with the cluster, no new one is taken; the next block does
            // that.
            if (frames > 0) {
                c.cluster = takeCluster();
                if (!c.cluster)
                    return shortageNow();
                c.capacity = c.cluster->bufferSize / b;
            }
        }
    }
}

void Recorder::writeStereo(RecordChannel& c, const uint8_t* left, const uint8_t* right, int32_t frames, int32_t b)
{
    if (!left || !right)
        return shortageNow();
    if (!c.cluster) {
        c.cluster = takeCluster();
        if (!c.cluster) {
            if (c.filePos > c.startOffset)
                shortageNow();
            return;
        }
        // Here a frame is a left and right pair, so 65536 bytes at 3 a sample hold 10922 frames.
        c.capacity = c.cluster->bufferSize / (2 * b);
        c.filled = 0;
    }
    while (frames > 0) {
        const int32_t m = std::min(frames, c.capacity - c.filled);
        interleave(c, c.cluster->buffer + size_t(c.filled) * size_t(2 * b), left, right, m, b);
        c.filled += m;
        // Each input advances by one word a frame, while the destination advances by two.
        left += size_t(m) * size_t(b);
        right += size_t(m) * size_t(b);
        frames -= m;
        if (c.filled >= c.capacity) {
            handOn(c, 2 * b, 4);
            if (c.cluster)
                return; // a shortage kept it
            if (frames > 0) {
                c.cluster = takeCluster();
                if (!c.cluster)
                    return shortageNow();
                c.capacity = c.cluster->bufferSize / (2 * b);
            }
        }
    }
}

// ---------------------------------------------------------------- the other threads

void Recorder::serviceDisk()
{
    // The lock leaves one consumer for the full ring and one producer for the free ring, as both
    // rings require.
    std::lock_guard<std::mutex> guard(serviceLock_);
    postLocked();
    refillLocked();
}

void Recorder::postLocked()
{
    uint32_t head = fullHead_.load(kRelaxed);
    const uint32_t tail = fullTail_.load(kAcquire);
    for (; head != tail; ++head) {
        const Write write = full_[head % kRing];
        // The cluster leaves the recorder's count here, whether it is posted for writing or,
        // without a file, given back to the pool.
        --held_;
        if (write.file) {
            pool_.clusters().postWrite(write.cluster, write.file);
        } else {
            pool_.clusters().give(write.cluster);
        }
    }
    // The slots are released together at the end; until then handOn() still counts them as taken.
    fullHead_.store(head, kRelease);
}

void Recorder::refillLocked()
{
    // At most 502 * 3 = 1506 clusters are wanted, so the 2048 slots of the free ring cannot
    // overflow.
    const int32_t wanted = wantedClusters();
    uint32_t tail = freeTail_.load(kRelaxed);
    while (int32_t(tail - freeHead_.load(kAcquire)) < wanted) {
        // An empty pool ends the refill early, and the next service tries again. With 6 wanted and
        // 3 in the ring, 3 are taken, each published at once for the audio thread.
        Cluster* cluster = pool_.clusters().takeForRecording();
        if (!cluster)
            break;
        free_[tail % kRing] = cluster;
        ++tail;
        ++held_;
        freeTail_.store(tail, kRelease);
    }
}

void Recorder::returnSurplusLocked()
{
    // Only with the block processing held away may this side take from the free ring.
    holdBlocks();
    const int32_t wanted = wantedClusters();
    uint32_t head = freeHead_.load(kAcquire);
    // With one mono channel still armed and 6 clusters in the ring, 3 go back and 3 stay.
    while (int32_t(freeTail_.load(kAcquire) - head) > wanted) {
        Cluster* cluster = free_[head % kRing];
        ++head;
        freeHead_.store(head, kRelease);
        --held_;
        pool_.clusters().give(cluster);
    }
    releaseBlocks();
}

} // namespace lumetra
