/*
 * Multiplies each connected channel by the master gain times its own gain, ramping over one block
 * when that product has changed. The setters only store the new product in targetGains_; process
 * moves from currentGains_ to it and then makes it the current gain. resume rebuilds the arrays
 * and nodes for the channel count, and builtCount_ tells the other methods how many entries are
 * usable.
 */
#include "devices/audio/AGainOp.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/VolumeTable.h"

#include <algorithm>
#include <vector>

namespace lumetra {

AGainOp::AGainOp(int32_t channelCount) : AOperator("Master Gain", nullptr), channelCount_(std::max(channelCount, 0)) {
    enableParameterQueue(true);
}

// The master gain is copied. With builtCount_ at 0, resume finds no channel gains to keep and
// starts them at 1.
AGainOp::AGainOp(const AGainOp& other)
    : AOperator(other), channelCount_(other.channelCount_), master_(other.master_.load()) {
    if (isInitialised()) {
        builtCount_ = 0;
        resume();
    }
}

AOperator* AGainOp::createInstance() {
    if (isInitialised())
        return nullptr;
    auto* instance = new AGainOp(channelCount_);
    instance->initialise();
    instance->setTemplate(this);
    return instance;
}

bool AGainOp::initialise() {
    if (isInitialised())
        return false;
    setInitialised(true);
    resume();
    return true;
}

float AGainOp::getChannelGain(int32_t c) const {
    return c >= 0 && c < builtCount_ ? channelGains_[c].load(std::memory_order_relaxed) : 0.0f;
}
float AGainOp::getTargetGain(int32_t c) const {
    return c >= 0 && c < builtCount_ ? targetGains_[c].load(std::memory_order_relaxed) : 0.0f;
}
float AGainOp::getCurrentGain(int32_t c) const { return c >= 0 && c < builtCount_ ? currentGains_[c] : 0.0f; }
void AGainOp::setCurrentGain(int32_t c, float gain) {
    if (c >= 0 && c < builtCount_)
        currentGains_[c] = gain;
}

void AGainOp::resume() {
    AOperator::resume();
    if (!isInitialised())
        return;
    AProcessingHold hold; // the arrays change size
    // Gains survive a change of the channel count: going from 2 to 4 channels keeps the first two
    // and starts the others at 1.
    std::vector<float> kept;
    for (int32_t c = 0; c < builtCount_; ++c)
        kept.push_back(channelGains_[c].load());
    removeNodes();
    const int32_t n = channelCount_;
    channelGains_ = std::make_unique<std::atomic<float>[]>(n);
    targetGains_ = std::make_unique<std::atomic<float>[]>(n);
    currentGains_ = std::make_unique<float[]>(n);
    connected_ = std::make_unique<std::atomic<uint16_t>[]>(std::max(n, 2));
    builtCount_ = 0; // the tables below must not read the arrays half made
    const float master = master_.load();
    for (int32_t c = 0; c < n; ++c) {
        const float gain = c < static_cast<int32_t>(kept.size()) ? kept[c] : 1.0f;
        channelGains_[c].store(gain);
        targetGains_[c].store(master * gain);
        currentGains_[c] = master * gain; // no ramp after a rebuild
        connected_[c].store(0);
    }
    // Raised only after every entry has its value, and before the nodes are made, so that
    // updateBufferTables can fill in the flags.
    builtCount_ = n;
    createInputNodes(std::max(2, n), ANode::kOwned);
    createOutputNodes(std::max(2, n));
}

void AGainOp::updateBufferTables() {
    AOperator::updateBufferTables();
    for (int32_t c = 0; c < builtCount_; ++c)
        connected_[c].store(isInputConnected(c) && isOutputConnected(c) ? 1 : 0, std::memory_order_release);
}

bool AGainOp::process(int32_t slice) {
    float** in = getCurrentInputRow();
    float** out = getCurrentOutputRow();
    if (in == nullptr || out == nullptr)
        return false;
    // Events are applied before the targets are read below, so a master change they make is
    // already ramped in this block.
    if (isPlaying())
        flushParameterEvents(slice);
    const int32_t block = AudioGraph::instance().blockSize();
    const int32_t channels = std::min({builtCount_, getNumInputs(), getNumOutputs()});
    for (int32_t c = 0; c < channels; ++c) {
        if (connected_[c].load(std::memory_order_acquire) == 0)
            continue;
        const float* source = rowEntry(in, c);
        float* target = rowEntry(out, c);
        if (source == nullptr || target == nullptr)
            continue;
        const float g0 = currentGains_[c];
        const float g1 = targetGains_[c].load(std::memory_order_relaxed);
        if (g1 == g0) {
            for (int32_t k = 0; k < block; ++k)
                target[k] = source[k] * g0;
        } else if (block == 1) {
            target[0] = source[0] * g1; // a one-sample ramp has no step: it is its end
        } else {
            // Dividing by block - 1 puts the last sample exactly at the target: from 0 to 1 over 5
            // samples the step is 0.25 and the gains are 0, 0.25, 0.5, 0.75 and 1.
            const double step = (static_cast<double>(g1) - g0) / (block - 1);
            for (int32_t k = 0; k < block; ++k)
                target[k] = static_cast<float>(source[k] * (g0 + k * step));
        }
    }
    // Channels skipped above take their target too, so one that is connected later does not ramp
    // from an old gain.
    for (int32_t c = 0; c < builtCount_; ++c)
        currentGains_[c] = targetGains_[c].load(std::memory_order_relaxed);
    return true;
}

// Only the end value counts. It is scaled to a fader position and truncated, so 0.5 becomes 16383,
// and results outside 0 to 32767 are clamped before the table lookup.
void AGainOp::applyParameterEvent(int32_t, double, double, float, float endValue) {
    const int32_t position = static_cast<int32_t>(endValue * 32767.0f);
    setMasterGain(faderToGain(std::clamp(position, int32_t{0}, int32_t{32767})));
}

// Before resume has built channels this only stores the master gain, which resume then uses for
// the targets. setChannelGain, by contrast, drops a gain for a channel not built yet.
void AGainOp::setMasterGain(float gain) {
    master_.store(gain, std::memory_order_relaxed);
    for (int32_t c = 0; c < builtCount_; ++c)
        targetGains_[c].store(gain * channelGains_[c].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void AGainOp::setChannelGain(int32_t channel, float gain) {
    if (channel < 0 || channel >= builtCount_)
        return;
    channelGains_[channel].store(gain, std::memory_order_relaxed);
    targetGains_[channel].store(master_.load(std::memory_order_relaxed) * gain, std::memory_order_relaxed);
}

} // namespace lumetra
