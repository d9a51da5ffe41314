/*
 * Delays audio by whole samples through one ring buffer per channel, taken from the buffer cache.
 * setDelay sizes the rings and places the read position behind the write position, resume builds
 * nodes and connection flags when the channel count has changed and then goes through setDelay,
 * and process moves the running channels through their rings. A ring is as long as the larger of
 * the engine block and the delay, so a change of either can replace the lines.
 */
#include "devices/audio/ADelayOp.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"
#include "project/tracks/common/buffercache/BufferCache.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {
constexpr int32_t kShortDelay = 16;
} // namespace

// lineCount_ still is 0 here, so setDelay allocates the lines even when the wanted length equals
// the block size set above.
ADelayOp::ADelayOp(int32_t channelCount, int32_t delay)
    : AOperator("ADelayOp", nullptr), channelCount_(std::max(channelCount, 0)),
      lineLength_(AudioGraph::instance().blockSize()) {
    setDelay(delay);
}

// The lines and positions are not taken over from the source: the copy allocates lines of its own
// and starts writing at 0. With builtCount_ at 0, resume also builds new nodes and flags.
ADelayOp::ADelayOp(const ADelayOp& other)
    : AOperator(other), channelCount_(other.channelCount_), delay_(other.delay_),
      lineLength_(AudioGraph::instance().blockSize()) {
    if (isInitialised()) {
        removeNodes();
        resume();
    } else {
        setDelay(delay_);
    }
}

ADelayOp::~ADelayOp() { freeLines(); }

void ADelayOp::freeLines() {
    for (int32_t c = 0; c < lineCount_; ++c)
        bufferCacheRelease(lines_[c]);
    delete[] lines_;
    lines_ = nullptr;
    lineCount_ = 0;
}

AOperator* ADelayOp::createInstance() {
    if (isInitialised())
        return nullptr;
    auto* instance = new ADelayOp(channelCount_, 0);
    instance->initialise();
    instance->setTemplate(this);
    return instance;
}

bool ADelayOp::initialise() {
    if (isInitialised())
        return false;
    setInitialised(true);
    resume();
    return true;
}

void ADelayOp::setDelay(int32_t samples) {
    // The audio thread reads the lines and positions: they change only with processing held.
    AProcessingHold hold;
    delay_ = std::max(samples, int32_t{0});
    const int32_t length = std::max(AudioGraph::instance().blockSize(), delay_);
    if (length != lineLength_ || lineCount_ != channelCount_) {
        writePosition_ = 0;
        lineLength_ = length;
        // This has to come before lineCount_ takes the new count, because freeLines releases as
        // many lines as lineCount_ says.
        freeLines();
        lines_ = new float*[static_cast<size_t>(std::max(channelCount_, 1))]();
        lineCount_ = channelCount_;
        for (int32_t c = 0; c < channelCount_; ++c)
            lines_[c] = bufferCacheAllocate(static_cast<size_t>(std::max(length, 1)));
    }
    // With a block of 512, a delay of 100 and the write position at 0, this gives -100, which
    // wraps to 412. A delay equal to the line length puts both positions on the same sample.
    readPosition_ = writePosition_ - delay_;
    if (readPosition_ < 0)
        readPosition_ += lineLength_;
}

void ADelayOp::resume() {
    AOperator::resume();
    if (!isInitialised())
        return;
    if (builtCount_ != channelCount_) {
        AProcessingHold hold;
        connected_ = std::make_unique<std::atomic<uint16_t>[]>(static_cast<size_t>(std::max(channelCount_, 1)));
        // updateBufferTables loops up to builtCount_, so at 0 it touches no flag while the nodes
        // go away. The count is raised again before the new nodes are made.
        builtCount_ = 0;
        removeNodes();
        freeLines();
        // A length of 0 differs from a real block size, so the setDelay below allocates new lines
        // and restarts the write position.
        lineLength_ = 0;
        builtCount_ = channelCount_;
        createInputNodes(channelCount_, ANode::kOwned);
        createOutputNodes(channelCount_);
    }
    setDelay(delay_);
    // The connections the nodes still have decide which channels run.
    updateBufferTables();
}

void ADelayOp::updateBufferTables() {
    AOperator::updateBufferTables();
    for (int32_t c = 0; c < builtCount_; ++c)
        connected_[c].store(isInputConnected(c) && isOutputConnected(c) ? 1 : 0, std::memory_order_release);
}

// Ignored before initialise, for a negative count and for the present count.
void ADelayOp::setChannelCount(int32_t n) {
    if (isInitialised() && n != channelCount_ && n >= 0) {
        channelCount_ = n;
        resume();
    }
}

bool ADelayOp::process(int32_t) {
    float** in = getCurrentInputRow();
    float** out = getCurrentOutputRow();
    if (in == nullptr || out == nullptr)
        return false;
    const int32_t block = AudioGraph::instance().blockSize();
    // The smallest count wins, so that no flag, line or row entry beyond those present is read.
    const int32_t channels = std::min({builtCount_, lineCount_, getNumInputs(), getNumOutputs()});
    if (delay_ == 0) {
        for (int32_t c = 0; c < channels; ++c) {
            const float* source = rowEntry(in, c);
            float* target = rowEntry(out, c);
            if (connected_[c].load(std::memory_order_acquire) != 0 && source != nullptr && target != nullptr)
                std::memcpy(target, source, sizeof(float) * static_cast<size_t>(block));
        }
        return true;
    }
    const int32_t length = lineLength_;
    int32_t w = writePosition_;
    int32_t r = readPosition_;
    for (int32_t c = 0; c < channels; ++c) {
        const float* source = rowEntry(in, c);
        float* target = rowEntry(out, c);
        float* line = lines_[c];
        if (connected_[c].load(std::memory_order_acquire) == 0 || source == nullptr || target == nullptr ||
            line == nullptr)
            continue;
        // The positions are shared, so each channel starts again from the block's first position,
        // not from where the channel before it stopped.
        w = writePosition_;
        r = readPosition_;
        if (delay_ < kShortDelay) {
            // Sample by sample: the line holds too few samples ahead of the reader for a copy.
            for (int32_t k = 0; k < block; ++k) {
                target[k] = line[r];
                line[w] = source[k];
                r = r + 1 == length ? 0 : r + 1;
                w = w + 1 == length ? 0 : w + 1;
            }
            continue;
        }
        int32_t remaining = block;
        // With a block of 512, a delay and length of 600 and both positions at 300, the first run
        // takes 300 samples to the end of the line and the second takes 212 from its start.
        while (remaining > 0) {
            // At most `delay` samples at a time: the reader then never reaches samples that
            // this pass has still to write.
            const int32_t n = std::min({remaining, length - w, length - r, delay_});
            // Reading before writing lets a delay equal to the line length work.
            std::memcpy(target, line + r, sizeof(float) * static_cast<size_t>(n));
            std::memcpy(line + w, source, sizeof(float) * static_cast<size_t>(n));
            source += n;
            target += n;
            r = r + n == length ? 0 : r + n;
            w = w + n == length ? 0 : w + n;
            remaining -= n;
        }
    }
    // Every channel advances alike, whether it ran or not.
    writePosition_ = static_cast<int32_t>((static_cast<int64_t>(writePosition_) + block) % length);
    readPosition_ = static_cast<int32_t>((static_cast<int64_t>(readPosition_) + block) % length);
    return true;
}

} // namespace lumetra
