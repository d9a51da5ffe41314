/*
 * Feeds a stream player's queued samples into the audio graph and registers the player classes. An
 * operator holds only a pointer to its player, and instances and copies share it, so process works
 * straight on that player's rings, flags and played count. Output nodes must exist first, which is
 * why createInstance runs initialise before it hands an instance out.
 */
#include "zovhost/player/AOpProcess.h"
#include "zovhost/player/PAudioFilePreviewer.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"
#include "zovhost/player/SampleRing.h"
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <algorithm>

namespace lumetra {

AOpProcess::AOpProcess() : AOperator("Previewer", nullptr) {}

AOpProcess::AOpProcess(const char* name, ZOVAudioStreamPlayer* player, int32_t sliceLength, int32_t outputs, int32_t inputs)
    : AOperator(name, nullptr), player_(player), sliceLength_(sliceLength), outputCount_(outputs), inputCount_(inputs)
{
}

AOpProcess::AOpProcess(const AOpProcess& other)
    : AOperator(other), player_(other.player_), sliceLength_(other.sliceLength_), outputCount_(other.outputCount_),
      inputCount_(other.inputCount_)
{
}

void AOpProcess::resume()
{
    AOperator::resume();
    sliceLength_ = AudioGraph::instance().blockSize();
}

AOperator* AOpProcess::createInstance()
{
    if (isInitialised() && !isInstancing())
        return nullptr;
    // The instance takes the graph's current block size, not this operator's sliceLength_, and has
    // no inputs whatever inputCount_ is here.
    auto* instance = new AOpProcess("Previewer", player_, AudioGraph::instance().blockSize(), outputCount_, 0);
    instance->setFedExternally(true);
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    instance->setTemplate(this);
    return instance;
}

bool AOpProcess::initialise()
{
    // A repeated call reports false and creates no second set of nodes.
    if (isInitialised())
        return false;
    if (inputCount_ != 0 && !createInputNodes(inputCount_, ANode::kOwned))
        return false;
    if (!createOutputNodes(outputCount_))
        return false;
    setInitialised(true);
    return true;
}

bool AOpProcess::process(int32_t)
{
    float* const* row = getCurrentOutputRow();
    ZOVAudioStreamPlayer* player = player_;
    if (!row || !player || !player->rings_)
        return false;
    if (player->stopped_.load(std::memory_order_acquire))
        return false; // silence: nothing is added
    // The buffers hold one graph slice; a slice length captured before a smaller format must
    // not write past them.
    const int32_t slice = std::min(sliceLength_, AudioGraph::instance().blockSize());
    if (slice <= 0)
        return false;
    const int32_t channels = player->channels_;
    SampleRing* rings = player->rings_.get();
    const int32_t available = player->queuedFrames();
    const bool draining = player->draining_.load(std::memory_order_acquire);
    // With a slice of 512 and 300 frames queued, this gives 0 normally, leaving the partial slice
    // to fill up, but 300 during a drain, so the tail is played.
    const int32_t frames = available >= slice ? slice : (draining ? available : 0);
    if (frames > 0) {
        const int32_t outputs = getNumOutputs();
        // Peeking leaves the frames queued: with 2 channels and 4 outputs, outputs 0 and 2 both
        // read ring 0. The rings therefore advance together only after the last output.
        for (int32_t i = 0; i < outputs; ++i)
            if (float* out = rowEntry(row, i))
                rings[i % channels].peekAdd(out, frames);
        for (int32_t c = 0; c < channels; ++c)
            rings[c].skip(frames);
    }
    // A drain counts whole slices even when little or nothing was queued, so 300 remaining frames
    // still move the count by 512.
    if (available >= slice || draining)
        player->played_.fetch_add(slice, std::memory_order_acq_rel);
    return frames > 0;
}

namespace {
CmObject* createStreamPlayerObject() { return new ZOVAudioStreamPlayer(44100, 2); }
} // namespace

void registerStreamPlayerClasses()
{
    registerClass<AudioStreamPlayer>(AudioStream::classRecord(), nullptr);
    registerClass<ZOVAudioStreamPlayer>(AudioStreamPlayer::classRecord(), &createStreamPlayerObject);
    registerClass<AOpProcess>(AOperator::classRecord(), &createDefaultInstance<AOpProcess>);
    registerFilePreviewerClasses();
}

} // namespace lumetra
