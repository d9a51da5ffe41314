// Rendering one channel strip for one block: the segments of its channel (or a bus strip's
// own input) are converted to float, run through the inserts and mixed by the strip's
// kernel into the output pair and the sends. Runs on the audio thread: no allocation, no
// lock; the segment chain is shared with the streaming side, which refills what rendering
// marks consumed.

#include <algorithm>
#include <cstring>

#include "engine/EngineStatus.h"
#include "engine/driver/IntFloatConverter.h"
#include "engine/driver/OptionalLibraryRegistry.h"
#include "engine/mixing/BufferSet.h"
#include "engine/mixing/BusChannels.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/StripGroup.h"
#include "engine/streaming/Cluster.h"
#include "include/zov2/zov2.h"

namespace lumetra {

namespace {

constexpr int32_t kStopFade = 512;

void zero(float* p, int32_t n)
{
    if (n > 0)
        std::memset(p, 0, size_t(n) * sizeof(float));
}

bool dataReady(const Cluster* s) { return s->state.load(std::memory_order_acquire) == CLUSTER_LOADED; }

// Frames of a segment's data still covered by its bytes left.
int32_t framesAvailable(const Cluster* s)
{
    const int64_t frame = int64_t(s->bytesPerSample) * s->channels;
    return frame > 0 && s->bytesLeft > 0 ? int32_t(std::min<int64_t>(s->bytesLeft / frame, INT32_MAX)) : 0;
}

// Moves a segment's data on by `frames` frames without reading it, at most to its end.
void skipData(Cluster* s, int32_t frames)
{
    if (!s->readPtr)
        return;
    const int64_t bytes = std::min<int64_t>(int64_t(frames) * s->bytesPerSample * s->channels, std::max(0, s->bytesLeft));
    s->readPtr += bytes;
    s->bytesLeft -= int32_t(bytes);
}

// Converts `n` frames of `s` into float, mono into `left` or interleaved stereo into both.
// False when no conversion handles the segment's format.
bool convert(const Cluster* s, float* left, float* right, int32_t n, float gainL, float gainR)
{
    IntFloatConverter& c = engineIntFloatConverter();
    const uint8_t* src = s->readPtr;
    const bool lsb = s->swapBytes != 0;
    if (s->channels == 1) {
        switch (s->bytesPerSample) {
        case 1: s->sampleType == 0 ? c.readU8(src, left, n, gainL) : c.readS8(src, left, n, gainL); return true;
        case 2: lsb ? c.readS16Lsb(src, left, n, gainL) : c.readS16Msb(src, left, n, gainL); return true;
        case 3: lsb ? c.readS24Lsb(src, left, n, gainL) : c.readS24Msb(src, left, n, gainL); return true;
        case 4:
            if (s->sampleType == 2)
                lsb ? c.readF32Lsb(src, left, n, gainL) : c.readF32Msb(src, left, n, gainL);
            else
                lsb ? c.readS32Lsb(src, left, n, gainL, 0) : c.readS32Msb(src, left, n, gainL, 0);
            return true;
        default: return false;
        }
    }
    if (s->channels != 2)
        return false;
    switch (s->bytesPerSample) {
    case 1:
        s->sampleType == 0 ? c.readU8Stereo(src, left, right, n, gainL, gainR)
                           : c.readS8Stereo(src, left, right, n, gainL, gainR);
        return true;
    case 2:
        lsb ? c.readS16LsbStereo(src, left, right, n, gainL, gainR)
            : c.readS16MsbStereo(src, left, right, n, gainL, gainR);
        return true;
    case 3:
        lsb ? c.readS24LsbStereo(src, left, right, n, gainL, gainR)
            : c.readS24MsbStereo(src, left, right, n, gainL, gainR);
        return true;
    case 4:
        if (s->sampleType == 2)
            lsb ? c.readF32LsbStereo(src, left, right, n, gainL, gainR)
                : c.readF32MsbStereo(src, left, right, n, gainL, gainR);
        else
            lsb ? c.readS32LsbStereo(src, left, right, n, gainL, gainR, 0)
                : c.readS32MsbStereo(src, left, right, n, gainL, gainR, 0);
        return true;
    default: return false;
    }
}

// The segment ends: it is given back to the streaming side and the cursor moves on.
void endSegment(std::atomic<Cluster*>& cursor, Cluster* s)
{
    // The memory source goes first: once the flag is up the housekeeping side may take the
    // cluster back. The successor is read after the flag, which the linking side checks.
    s->releaseMemorySource();
    s->markConsumed();
    cursor.store(s->next.load(std::memory_order_seq_cst), std::memory_order_release);
}

// `frames` of the current segment are used up (the silence segment never ends).
void consume(std::atomic<Cluster*>& cursor, Cluster* s, int32_t frames)
{
    if (s->endless)
        return;
    s->framesLeft -= frames;
    s->startPos += frames;
    if (s->framesLeft <= 0)
        endSegment(cursor, s);
}

int32_t chunkOf(const Cluster* s, int32_t left) { return s->endless ? left : std::min(left, std::max(0, s->framesLeft)); }

} // namespace

ChannelStrip* ChannelStrip::partner() const { return owner_ ? owner_->stripAt(index + 1) : nullptr; }

void ChannelStrip::setSendBlocks(int32_t position)
{
    for (int32_t k = 0; k < sendCount; ++k)
        activeSendBlock[k] = activeSendBuffer[k] ? activeSendBuffer[k] + position : nullptr;
}

void ChannelStrip::moveSendBlocks(int32_t frames)
{
    for (int32_t k = 0; k < sendCount; ++k)
        if (activeSendBlock[k])
            activeSendBlock[k] += frames;
}

bool ChannelStrip::needsRender() const { return hasInserts || (ownInput && ownInput->written); }

bool ChannelStrip::rampsInNextMix() const
{
    if (targetGainL != currentGainL || targetGainR != currentGainR || (bandCount > 0 && eqChanged))
        return true;
    for (int32_t k = 0; k < sendCount; ++k)
        if (activeSendTarget[k] != activeSendCurrent[k])
            return true;
    return false;
}

void ChannelStrip::markOutputsWritten()
{
    if (outputL)
        outputL->markWritten();
    if (outputR)
        outputR->markWritten();
    for (int32_t k = 0; k < sendCount; ++k) {
        const int32_t d = activeSendDestination[k];
        if (d < 0)
            continue;
        if (ChannelBuffer* b = bus_.busBuffer(d & ~1))
            b->markWritten();
        if (ChannelBuffer* b = bus_.busBuffer(d | 1))
            b->markWritten();
    }
}

void ChannelStrip::mixVia(ChannelStrip& strip, float* left, const float* source, int32_t count, float* right)
{
    if (group_)
        group_->mix(strip, left, source, count, right);
    else
        strip.mix(left, source, count, right);
}

void ChannelStrip::render(int32_t count, StripGroup* group)
{
    if (group) {
        // Only a block that one segment covers whole mixes once, straight from the chain:
        // a strip that would mix twice, snap its gains between or run inserts mixes once
        // the group's blocks are mixed.
        std::atomic<Cluster*>* cursor = owner_ ? owner_->segmentCursor(index) : nullptr;
        const Cluster* s = cursor ? cursor->load(std::memory_order_acquire) : nullptr;
        const bool whole = s && s->readPtr && (s->endless || s->framesLeft >= count) && dataReady(s);
        if (hasInserts || ownInput || !whole)
            group->flush();
        else
            group_ = group;
    }
    renderAlone(count);
    group_ = nullptr;
}

void ChannelStrip::renderAlone(int32_t count)
{
    lastOutL = lastOutR = 0;
    blockLength = count;
    if (hasInserts) {
        renderThroughInserts(count);
        return;
    }
    renderedSamples = 0;
    if (monitoring.load(std::memory_order_relaxed))
        linked.store(0, std::memory_order_relaxed);
    const bool isLinked = linked.load(std::memory_order_relaxed) != 0;

    if (ownInput && index >= kFirstBusStrip) {
        if (!isLinked) {
            setSendBlocks(blockOffset);
            mix(outputL->data + blockOffset, ownInput->data + blockOffset, blockLength, outputR->data + blockOffset);
            markOutputsWritten();
            return;
        }
        if (index & 1)
            return;
        ChannelStrip* p = partner();
        if (!p || !p->ownInput)
            return;
        setSendBlocks(blockOffset);
        p->setSendBlocks(blockOffset);
        mix(outputL->data + blockOffset, ownInput->data + blockOffset, blockLength, outputR->data + blockOffset);
        p->mix(p->outputL->data + blockOffset, p->ownInput->data + blockOffset, blockLength,
               p->outputR->data + blockOffset);
        markOutputsWritten();
        p->markOutputsWritten();
        return;
    }

    if (isLinked && (index & 1))
        return;
    std::atomic<Cluster*>* cursor = owner_ ? owner_->segmentCursor(index) : nullptr;
    if (!cursor || !cursor->load(std::memory_order_acquire))
        return;
    renderChain(*cursor, count, false);
}

// Plays `count` frames of the chain at `cursor`: mixed at once (render), or converted into
// the inputs at `renderedSamples` for the inserts.
void ChannelStrip::renderChain(std::atomic<Cluster*>& cursor, int32_t count, bool throughInserts)
{
    const bool isLinked = linked.load(std::memory_order_relaxed) != 0;
    int32_t left = count;
    Cluster* s = cursor.load(std::memory_order_acquire);

    if (!throughInserts) {
        // Leading gaps write nothing; the data after them starts at their end.
        int32_t gapped = 0;
        while (!s->readPtr) {
            snapGains();
            const int32_t n = chunkOf(s, left);
            consume(cursor, s, n);
            left -= n;
            gapped += n;
            if (left == 0)
                return;
            s = cursor.load(std::memory_order_acquire);
        }
        audible.store(1, std::memory_order_relaxed);
        float* outL = outputL->data + blockOffset + gapped;
        float* outR = outputR->data + blockOffset + gapped;
        // The next strip mixes the right half of a stereo segment (the partner's side of a
        // pair): its send positions follow this strip's from the first such segment on. Any
        // other strip is left alone, for the other side of a split block may be rendering it.
        int32_t at = blockOffset + gapped;
        ChannelStrip* p = isLinked ? partner() : nullptr;
        setSendBlocks(at);
        if (p)
            p->setSendBlocks(at);
        while (left > 0) {
            s = cursor.load(std::memory_order_acquire);
            const int32_t n = chunkOf(s, left);
            if (!p && s->readPtr && s->channels == 2 && (p = partner()) != nullptr)
                p->setSendBlocks(at);
            if (s->readPtr) {
                if (dataReady(s)) {
                    renderSegmentChunk(s, outL, outR, n);
                } else {
                    engineRaiseDiskShortage();
                    skipData(s, n);
                }
            }
            consume(cursor, s, n);
            outL += n;
            outR += n;
            at += n;
            moveSendBlocks(n);
            if (p)
                p->moveSendBlocks(n);
            left -= n;
        }
        return;
    }

    while (left > 0) {
        s = cursor.load(std::memory_order_acquire);
        const int32_t n = chunkOf(s, left);
        float* inL = inputL + blockOffset + renderedSamples;
        float* inR = inputR + blockOffset + renderedSamples;
        auto writeSilence = [&] {
            zero(inL, n);
            if (isLinked)
                zero(inR, n);
        };
        if (!s->readPtr) {
            if (!silent) {
                snapGains();
                writeSilence();
            }
        } else {
            audible.store(1, std::memory_order_relaxed);
            if (dataReady(s)) {
                if (!silent)
                    renderSegmentChunk(s, nullptr, nullptr, n);
                else
                    skipData(s, n);
            } else {
                skipData(s, n);
                engineRaiseDiskShortage();
                if (!silent)
                    writeSilence();
            }
        }
        renderedSamples += n;
        consume(cursor, s, n);
        left -= n;
    }
}

int32_t ChannelStrip::renderSegmentChunk(Cluster* segment, float* left, float* right, int32_t count)
{
    sourceGainL = segment->gainLeft;
    sourceGainR = segment->gainRight;
    float* inL = inputL + blockOffset + renderedSamples;
    float* inR = inputR + blockOffset + renderedSamples;
    // Never read past the data the segment holds: a short tail is completed with silence.
    const int32_t n = std::min(count, framesAvailable(segment));
    if (!convert(segment, inL, inR, n, sourceGainL, sourceGainR)) {
        segment->bytesLeft = 0;
        return count;
    }
    zero(inL + n, count - n);
    if (segment->channels == 2)
        zero(inR + n, count - n);
    if (!hasInserts) {
        mixedInto = nullptr;
        mixVia(*this, left, inL, count, right);
        if (segment->channels == 2)
            if (ChannelStrip* p = partner()) {
                p->mixedInto = this;
                mixVia(*p, left, inR, count, right);
            }
        markOutputsWritten();
    }
    skipData(segment, n);
    return count;
}

void ChannelStrip::renderThroughInserts(int32_t count)
{
    if (linked.load(std::memory_order_relaxed) && (index & 1) && !monitoring.load(std::memory_order_relaxed))
        return;
    renderedSamples = 0;

    if (ownInput) {
        if (monitoring.load(std::memory_order_relaxed))
            linked.store(0, std::memory_order_relaxed);
        const bool pair = linked.load(std::memory_order_relaxed) && index >= kFirstBusStrip;
        ChannelStrip* p = pair ? partner() : nullptr;
        if (pair && (!p || !p->ownInput))
            return;
        float* savedL = inputL;
        float* savedR = inputR;
        if (!ownInput->written)
            ownInput->clear();
        inputL = ownInput->data;
        if (!pair) {
            inputR = inputL;
        } else {
            if (!p->ownInput->written)
                p->ownInput->clear();
            inputR = p->ownInput->data;
        }
        runInsertsAndKernel();
        inputL = savedL;
        inputR = savedR;
        return;
    }

    std::atomic<Cluster*>* cursor = owner_ ? owner_->segmentCursor(index) : nullptr;
    if (cursor && cursor->load(std::memory_order_acquire)) {
        renderChain(*cursor, count, true);
    } else {
        // Nothing to play: the inserts run on silence.
        zero(inputL + blockOffset, count);
        if (linked.load(std::memory_order_relaxed))
            zero(inputR + blockOffset, count);
        renderedSamples = count;
    }

    const bool mon = monitoring.load(std::memory_order_relaxed) != 0;
    const bool lk = linked.load(std::memory_order_relaxed) != 0;
    if (!silent && !(mon && lk)) {
        runInsertsAndKernel();
    } else if (mon && lk && !(index & 1)) {
        // The partner renders its own chain into this strip's right input.
        if (ChannelStrip* p = partner()) {
            float* savedInput = p->inputL;
            const uint8_t savedInserts = p->hasInserts;
            p->inputL = inputR;
            p->linked.store(1, std::memory_order_relaxed);
            p->monitoring.store(1, std::memory_order_relaxed);
            p->hasInserts = 1;
            p->blockOffset = blockOffset;
            p->blockLength = blockLength;
            p->renderThroughInserts(count);
            p->inputL = savedInput;
            p->hasInserts = savedInserts;
        }
        runInsertsAndKernel();
    }
}

void ChannelStrip::runInsertsAndKernel()
{
    if (!hasInserts)
        return;
    const bool lk = linked.load(std::memory_order_relaxed) != 0;
    float* inL = inputL + blockOffset;
    float* inR = inputR + blockOffset;
    insertInputs[0] = inL;
    insertInputs[1] = lk ? inR : inL;
    insertOutputs[0] = inL;
    insertOutputs[1] = inR;
    for (ZovEffectRecord* effect : inserts)
        if (effect)
            callInsert(effect, insertInputs, insertOutputs);

    float* outL = outputL->data + blockOffset;
    float* outR = outputR->data + blockOffset;
    setSendBlocks(blockOffset);
    mixedInto = nullptr;
    if (!lk) {
        mix(outL, inL, blockLength, outR);
        markOutputsWritten();
        return;
    }
    ChannelStrip* p = partner();
    if (p)
        p->setSendBlocks(blockOffset);
    mix(outL, inL, blockLength, outR);
    if (p) {
        p->mixedInto = nullptr;
        p->mix(p->outputL->data + blockOffset, inR, blockLength, p->outputR->data + blockOffset);
        p->markOutputsWritten();
    }
    markOutputsWritten();
}

void ChannelStrip::callInsert(ZovEffectRecord* effect, float** inputs, float** outputs)
{
    const int32_t n = blockLength;
    if ((effect->flags & effFlagsCanReplacing) && effect->processReplacing) {
        effect->processReplacing(effect, inputs, outputs, n);
        return;
    }
    if (!effect->process)
        return;
    // The accumulating process adds into its outputs: clear them, and first move inputs
    // that share their storage out of the way.
    float* in0 = inputs[0];
    float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    const bool sameInputs = in0 == in1;
    if (in0 == out0) {
        std::memcpy(scratchA + blockOffset, in0, size_t(n) * sizeof(float));
        in0 = scratchA + blockOffset;
    }
    if (effect->numInputs > 1) {
        if (sameInputs) {
            in1 = in0;
        } else if (in1 == out0 || in1 == out1) {
            // Copied before either output is cleared.
            std::memcpy(scratchB + blockOffset, in1, size_t(n) * sizeof(float));
            in1 = scratchB + blockOffset;
        }
    }
    zero(out0, n);
    if (effect->numOutputs > 1)
        zero(out1, n);
    float* ins[2] = {in0, in1};
    float* outs[2] = {out0, out1};
    effect->process(effect, ins, outs, n);
}

void ChannelStrip::renderStopped(bool fade, int32_t count)
{
    blockLength = count;
    const bool lk = linked.load(std::memory_order_relaxed) != 0;
    if (hasInserts) {
        // Effect tails keep sounding.
        zero(inputL + blockOffset, count);
        if (lk)
            zero(inputR + blockOffset, count);
        runInsertsAndKernel();
        return;
    }
    if (!fade || (lastOutL == 0 && lastOutR == 0))
        return;
    // The strip's own last contribution to each output ramps to zero, added to what the
    // strips before it mixed there in this block. Into an output pair that is one channel,
    // that contribution holds both halves: it ramps there once. A partner that mixed the
    // right half of a stereo segment did so into the left strip's outputs: it fades there.
    const int32_t n = std::min(kStopFade, count);
    const ChannelStrip& into = mixedInto ? *mixedInto : *this;
    ChannelBuffer* const toL = into.outputL;
    ChannelBuffer* const toR = into.outputR;
    float* outL = toL->data + blockOffset;
    float* outR = toR->data + blockOffset;
    const float stepL = lastOutL / float(n);
    const float stepR = lastOutR / float(n);
    if (outL == outR) {
        for (int32_t i = 0; i < n; ++i)
            outL[i] += lastOutL - float(i) * stepL;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            outL[i] += lastOutL - float(i) * stepL;
            outR[i] += lastOutR - float(i) * stepR;
        }
    }
    lastOutL = lastOutR = 0;
    if (lk && !(index & 1))
        if (ChannelStrip* p = partner()) {
            p->blockOffset = blockOffset;
            p->renderStopped(true, count);
        }
    toL->markWritten();
    toR->markWritten();
}

} // namespace lumetra
