#include "zovhost/player/AFileRenderer.h"

#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"
#include "zovhost/player/SampleRing.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

namespace lumetra {

AFileRenderer::AFileRenderer() : AOperator("AFileRenderer", nullptr) {}

AFileRenderer::AFileRenderer(AudioFile* file, float gain) : AOperator("AFileRenderer", nullptr), file_(file)
{
    if (file_)
        file_->retain();
    gain_.store(gain, std::memory_order_relaxed);
}

AFileRenderer::~AFileRenderer()
{
    stopReader();
    if (reader_)
        reader_->release();
    if (file_)
        file_->release();
}

void AFileRenderer::stopReader()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(wakeLock_);
        quit_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    thread_.join();
}

bool AFileRenderer::prepare()
{
    if (triedPrepare_)
        return false;
    triedPrepare_ = true;
    if (!file_)
        return false;
    const double rate = AudioGraph::instance().sampleRate();
    const double fileRate = file_->getSampleRate();
    auto* reader = new AudioAccessor(file_, 0, 0);
    if (!reader->isOpen() || fileRate <= 0.0) {
        reader->release();
        file_->release();
        file_ = nullptr;
        return false;
    }
    reader->setBitsPerSample(32);
    reader->setSampleType(kSampleFloat);
    reader->setFormatTag(0);
    reader->setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
    reader->setSampleRate(rate);
    reader_ = reader;
    channels_ = std::max(1, reader->getNumChannels());
    loopFrames_ = int64_t(float(int32_t(file_->getLength())) * float(rate / fileRate));
    rings_.reset(new SampleRing[size_t(channels_)]);
    for (int32_t c = 0; c < channels_; ++c)
        if (!rings_[c].setCapacity(kRingFrames + 1))
            return false;
    if (!createOutputNodes(std::max(2, channels_)))
        return false;
    // Nothing feeds it inside the graph: it runs first in each pass.
    setFedExternally(true);
    setInitialised(true);
    prepared_ = true;
    thread_ = std::thread([this] { readerLoop(); });
    return true;
}

int32_t AFileRenderer::queuedFrames() const
{
    int32_t least = kRingFrames;
    for (int32_t c = 0; c < channels_; ++c)
        least = std::min(least, rings_[c].used());
    return least;
}

bool AFileRenderer::fillOnce(float* interleaved, float* plane, int32_t blockFrames)
{
    int64_t seekTo = pendingSeek_.load(std::memory_order_acquire);
    if (seekTo >= 0) {
        // What is queued now is from before the seek: the audio thread drops it. The seek
        // counts as taken only then; a newer one that came meanwhile is taken next time.
        discardUpTo_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
        reader_->setPosition(seekTo);
        pendingSeek_.compare_exchange_strong(seekTo, -1, std::memory_order_acq_rel);
    }
    int32_t space = kRingFrames;
    for (int32_t c = 0; c < channels_; ++c)
        space = std::min(space, rings_[c].freeSpace() - 1);
    if (space < blockFrames)
        return false;
    int64_t got = reader_->readFrames(blockFrames, interleaved);
    if (got <= 0) {
        // The end of the file or a read error: the file starts over.
        reader_->setPosition(0);
        got = reader_->readFrames(blockFrames, interleaved);
        if (got <= 0) {
            failed_.store(true, std::memory_order_release);
            return false;
        }
    }
    const int32_t n = int32_t(got);
    for (int32_t c = 0; c < channels_; ++c) {
        for (int32_t k = 0; k < n; ++k)
            plane[k] = interleaved[size_t(k) * size_t(channels_) + size_t(c)];
        rings_[c].write(plane, n);
    }
    written_.fetch_add(n, std::memory_order_acq_rel);
    {
        std::lock_guard<std::mutex> hold(wakeLock_);
    }
    filled_.notify_all();
    return true;
}

void AFileRenderer::readerLoop()
{
    const int32_t blockFrames = std::max(1, AudioGraph::instance().blockSize());
    std::vector<float> interleaved(size_t(blockFrames) * size_t(channels_));
    std::vector<float> plane(static_cast<size_t>(blockFrames));
    while (!quit_.load(std::memory_order_acquire) && !failed_.load(std::memory_order_acquire)) {
        if (fillOnce(interleaved.data(), plane.data(), blockFrames))
            continue;
        // Full: the audio thread frees room without telling anyone (it takes no lock), so
        // the reader looks again after a short while, or at once for a seek or the end.
        std::unique_lock<std::mutex> hold(wakeLock_);
        wake_.wait_for(hold, std::chrono::milliseconds(2), [this] {
            return quit_.load(std::memory_order_acquire) || pendingSeek_.load(std::memory_order_acquire) >= 0;
        });
    }
    {
        std::lock_guard<std::mutex> hold(wakeLock_);
    }
    filled_.notify_all();
}

bool AFileRenderer::waitForQueued(int32_t frames)
{
    std::unique_lock<std::mutex> hold(wakeLock_);
    filled_.wait(hold, [&] {
        const int64_t pending = discardUpTo_.load(std::memory_order_acquire) - readTotal_.load(std::memory_order_acquire);
        return failed_.load(std::memory_order_acquire) ||
               (pendingSeek_.load(std::memory_order_acquire) < 0 &&
                int64_t(queuedFrames()) - std::max<int64_t>(0, pending) >= frames);
    });
    return !failed_.load(std::memory_order_acquire);
}

void AFileRenderer::seek(int64_t frame)
{
    if (!reader_)
        return;
    frame = std::max<int64_t>(0, frame);
    {
        std::lock_guard<std::mutex> hold(wakeLock_);
        pendingSeek_.store(frame, std::memory_order_release);
    }
    position_.store(frame, std::memory_order_release);
    wake_.notify_all();
}

bool AFileRenderer::process(int32_t)
{
    float* const* row = getCurrentOutputRow();
    if (!row || !prepared_)
        return false;
    // One graph block; the reader thread queues blocks of the same size.
    const int32_t n = AudioGraph::instance().blockSize();
    if (n <= 0)
        return false;
    const int32_t outputs = getNumOutputs();
    if (paused_.load(std::memory_order_acquire)) {
        // Silence rather than the last block again, which would buzz until the pause ends.
        for (int32_t i = 0; i < outputs; ++i)
            if (float* out = rowEntry(row, i))
                std::fill(out, out + n, 0.0f);
        return true;
    }
    // Drop what was queued before a seek.
    const int64_t discardTo = discardUpTo_.load(std::memory_order_acquire);
    int64_t readTotal = readTotal_.load(std::memory_order_relaxed);
    if (readTotal < discardTo) {
        const int32_t drop = int32_t(std::min<int64_t>(discardTo - readTotal, queuedFrames()));
        for (int32_t c = 0; c < channels_; ++c)
            rings_[c].skip(drop);
        readTotal += drop;
        readTotal_.store(readTotal, std::memory_order_release);
    }
    const bool ready = readTotal >= discardTo && queuedFrames() >= n;
    if (!ready) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        for (int32_t i = 0; i < outputs; ++i)
            if (float* out = rowEntry(row, i))
                std::fill(out, out + n, 0.0f);
        return true;
    }
    const float gain = gain_.load(std::memory_order_acquire);
    for (int32_t i = 0; i < outputs; ++i) {
        float* out = rowEntry(row, i);
        if (!out)
            continue;
        // A mono file sounds on both sides; further outputs of a mono file stay silent.
        const int32_t c = channels_ == 1 ? (i < 2 ? 0 : -1) : i;
        if (c < 0 || c >= channels_) {
            std::fill(out, out + n, 0.0f);
            continue;
        }
        if (channels_ == 1 && i == 1) {
            std::copy(rowEntry(row, 0), rowEntry(row, 0) + n, out);
            continue;
        }
        rings_[c].read(out, n);
        if (gain != 1.0f)
            for (int32_t k = 0; k < n; ++k)
                out[k] *= gain;
    }
    // A mono ring was read once, by output 0; a mono file with an absent output 0 still moves on.
    if (channels_ == 1 && !rowEntry(row, 0))
        rings_[0].skip(n);
    readTotal_.store(readTotal + n, std::memory_order_release);
    int64_t position = position_.load(std::memory_order_acquire) + n;
    if (loopFrames_ > 0)
        while (position >= loopFrames_)
            position -= loopFrames_;
    position_.store(position, std::memory_order_release);
    return true;
}

void registerFileRendererClasses()
{
    registerClass<AFileRenderer>(AOperator::classRecord(), &createDefaultInstance<AFileRenderer>);
}

} // namespace lumetra
