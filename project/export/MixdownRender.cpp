/*
 * Carries one offline mixdown from the engine's master output to the file. The progress callback
 * turns the master tap on once, moves the transport and asks for a stop by returning false. The
 * tap then takes each block channel by channel, cuts, converts and arranges it and passes the
 * bytes to writeBlock. Both work on one ExportRenderState, which must be filled in and allocated
 * before the first block and must outlive the tap. Its abort flag links them: a failed write in
 * the tap makes the next progress call end the render.
 */
#include "project/export/MixdownRender.h"

#include "audio/files/streams/AudioConverter.h"
#include "platform/dialogs/Progress.h"
#include "project/export/CoderEngine.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

// Not owned. The tap receives its state as a context value instead, so this pointer mainly serves
// the progress callback and the check for a running export.
ExportRenderState* gState = nullptr;
std::atomic<bool> gRenderRunning{false};

// Latches the two outside stop sources into state.abort. Once set, the flag stays set even if its
// source is cleared again, and the tap, which looks only at this flag, stops writing as well.
bool stopRequested(ExportRenderState& state)
{
    if (state.externalAbort && state.externalAbort->load(std::memory_order_relaxed))
        state.abort.store(1, std::memory_order_relaxed);
    if (state.progressDialog && state.progressDialog->aborted())
        state.abort.store(1, std::memory_order_relaxed);
    return state.abort.load(std::memory_order_relaxed) != 0;
}

// Writes one channel's bytes, dropping what the latency compensation still owes.
bool writeBlock(ExportRenderState& s, int32_t channel, uint8_t* data, int64_t byteCount, int64_t skip)
{
    // A block of 1000 bytes with skip 300 writes 700 bytes from offset 300. With skip 1500 the
    // whole block is dropped, and encode is still called with a length of 0.
    int64_t offset = 0;
    if (skip > 0) {
        offset = std::min(skip, byteCount);
        byteCount -= offset;
    }
    // The engine may reorder the block in place. A short write lost samples: an error too.
    const int32_t written = s.engine->encode(int16_t(channel), int32_t(byteCount), data + offset);
    if (written < 0 || written != byteCount) {
        s.error = 1;
        s.abort.store(1, std::memory_order_relaxed);
        return false;
    }
    // Counted after the skip and summed over all channels; render divides this total to get the
    // frames it reports.
    s.bytesWritten += byteCount;
    return true;
}

// The end of the range lets out the frames a rate converter's filter still holds; 0 when
// it holds none.
int64_t drainConverter(AudioConverter* converter, uint8_t* out)
{
    if (!converter || !converter->hasPendingOutput())
        return 0;
    // The frame count works both ways: 0 frames go in, and the number of frames let out comes
    // back. The dummy sample only gives convert an input pointer.
    float none = 0.0f;
    int64_t frames = 0;
    return converter->convert(out, &none, frames, true) ? frames : 0;
}

AudioExportDeck& deckOf(const ExportRenderState* state)
{
    return state && state->deck ? *state->deck : audioExportDeck();
}

} // namespace

ExportRenderState::ExportRenderState() = default;

ExportRenderState::~ExportRenderState()
{
    // The state owns its converters, so every early return of a run releases them here. Entries
    // never filled are null and are passed over.
    for (AudioConverter*& converter : converters) {
        if (converter)
            converter->release();
        converter = nullptr;
    }
}

int64_t estimatedOutputFrames(int64_t frames, uint32_t sourceRate, uint32_t targetRate)
{
    if (sourceRate == 0)
        return 0;
    // 512 frames from 44100 to 48000 give 528 * 48000 / 44100 = 574 after truncation, plus 20 =
    // 594. Multiplying first in 64 bits keeps the fraction until the one division.
    return (frames + 16) * int64_t(targetRate) / int64_t(sourceRate) + 20;
}

// Needs engine, engineChannels, bytesPerSample and both rates set first, as every size derives
// from them. With 512 frames, 44100 to 48000 and 2 bytes, a channel buffer takes 594 * 2 = 1188
// bytes, and the stereo interleaved buffer 2376.
bool ExportRenderState::allocate(int32_t blockFrames)
{
    if (blockFrames <= 0 || engineChannels < 1 || engineChannels > kConverters || bytesPerSample < 1)
        return false;
    const int64_t frames = estimatedOutputFrames(blockFrames, uint32_t(projectRate), engineRate);
    const int64_t bytes = frames * bytesPerSample;
    // A block handed to the engine carries its byte count in 32 bits.
    if (bytes * engineChannels > std::numeric_limits<int32_t>::max())
        return false;
    blockCapacity = blockFrames;
    convertedCapacity = bytes;
    copy.assign(size_t(blockFrames), 0.0f);
    monoBuffer.assign(size_t(blockFrames), 0.0f);
    // Unsigned 8-bit samples have their zero level in the middle of the range, at 0x80; zero bytes
    // there would be full negative deflection.
    const uint8_t quiet = engine && engine->isUnsigned8() && bytesPerSample == 1 ? 0x80 : 0x00;
    silence.assign(size_t(bytes), quiet);
    for (int32_t c = 0; c < engineChannels; ++c)
        channelBuffers[c].assign(size_t(bytes), quiet);
    interleaved.assign(size_t(bytes) * size_t(engineChannels), 0);
    return true;
}

ExportRenderState* currentExportState() { return gState; }
void setCurrentExportState(ExportRenderState* state) { gState = state; }
bool isExportRenderRunning() { return gRenderRunning.load(std::memory_order_acquire); }
void setExportRenderRunning(bool on) { gRenderRunning.store(on, std::memory_order_release); }

namespace {
// A frame at a time, the sample's size known to the compiler: its copies become moves.
template <size_t Size>
void interleaveSized(const uint8_t* const* buffers, int32_t channelCount, uint8_t* target, int64_t frames)
{
    // With 2-byte samples, frame f has its left sample at byte 4f of the target and its right one
    // at 4f + 2.
    if (channelCount == 2) {
        const uint8_t* left = buffers[0];
        const uint8_t* right = buffers[1];
        for (int64_t f = 0; f < frames; ++f, target += 2 * Size) {
            std::memcpy(target, left + size_t(f) * Size, Size);
            std::memcpy(target + Size, right + size_t(f) * Size, Size);
        }
        return;
    }
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channelCount; ++c, target += Size)
            std::memcpy(target, buffers[c] + size_t(f) * Size, Size);
}
} // namespace

// The target must hold frames * channelCount * bytesPerSample bytes, and each source frames *
// bytesPerSample. Sizes 1 to 4 take the fixed-size copies; any other size falls through to the
// general loop with the same result.
void interleaveChannels(const uint8_t* const* buffers, int32_t channelCount, uint8_t* target, int64_t frames,
                        int32_t bytesPerSample)
{
    switch (bytesPerSample) {
    case 1: interleaveSized<1>(buffers, channelCount, target, frames); return;
    case 2: interleaveSized<2>(buffers, channelCount, target, frames); return;
    case 3: interleaveSized<3>(buffers, channelCount, target, frames); return;
    case 4: interleaveSized<4>(buffers, channelCount, target, frames); return;
    default: break;
    }
    const size_t size = size_t(bytesPerSample);
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channelCount; ++c, target += size)
            std::memcpy(target, buffers[c] + size_t(f) * size, size);
}

bool exportRenderProgress(int32_t position, int32_t length)
{
    ExportRenderState* state = currentExportState();
    // A position of -1 is a signal and not a block, so it must be caught before the position is
    // used for the transport or the bar.
    if (position == -1 && (length == -1 || length == 0)) {
        // The render's end comes before the engine turns real-time processing back on.
        if (state && length == 0)
            state->finished.store(true, std::memory_order_relaxed);
        deckOf(state).resetActiveEffects();
        setExportRenderRunning(true);
        return true;
    }
    // Tested before the tap is turned on or the transport moved, so a stop requested before the
    // first block leaves both untouched.
    if (state && stopRequested(*state))
        return false;
    AudioExportDeck& deck = deckOf(state);
    // The tap record is replaced only when it is not on already: one per run, not per block.
    if (state && !state->tapOn)
        state->tapOn = deck.setMasterTap(true, &exportMasterTap, reinterpret_cast<uintptr_t>(state));
    deck.idleEffects();
    // The end of the coming block, summed in 64 bits so that two large 32-bit values cannot
    // overflow.
    const int64_t p = int64_t(position) + length;
    const double rate = state ? state->deckRate : deck.getDeckSampleRate();
    if (rate > 0.0)
        TGTransport::instance().advanceTo(double(p) / rate);
    if (state && state->progressDialog) {
        // Steps of 100 samples: for a range of 0 to 200000, p = 100000 gives 1000 / 2000 = 0.5. A
        // range too short for one step shows a full bar instead of dividing by zero.
        const int64_t from = state->progressStart / 100;
        const int64_t to = state->progressEnd / 100;
        state->progressDialog->setFraction(to > from ? double(p / 100 - from) / double(to - from) : 1.0);
    }
    return true;
}

// Returns 1 when the data was taken, whether written or only held, and 0 when it was dropped or
// failed. The channels of a block must arrive in rising order: channel 0 fixes the cut, mono needs
// 0 before 1, and interleaving waits for the last.
int16_t exportMasterTap(int16_t channel, float* data, int32_t byteCount, uintptr_t context)
{
    auto* s = reinterpret_cast<ExportRenderState*>(context);
    // No data means the tap is ending. Clearing tapOn lets a later progress call turn it on again.
    if (!data || byteCount == 0) {
        AudioExportDeck& deck = deckOf(s);
        deck.setMasterTap(false, nullptr, 0);
        if (s)
            s->tapOn = false;
        deck.resetActiveEffects();
        return 0;
    }
    if (!s || channel < 0 || channel >= s->outputChannels || s->abort.load(std::memory_order_relaxed) ||
        s->finished.load(std::memory_order_relaxed))
        return 0;
    // The range cut, decided on channel 0 for the whole block.
    if (channel == 0) {
        // Counted in frames of 4-byte floats. With 300 frames left and a block of 512, remaining
        // becomes -212 and the cut 2048 - 848 = 1200 bytes, which is 300 frames. Later blocks come
        // out negative and are clamped to 0.
        s->remaining -= byteCount / 4;
        int64_t cut = byteCount;
        if (s->remaining < 0)
            cut = int64_t(byteCount) + s->remaining * 4;
        s->blockBytes = int32_t(std::max<int64_t>(cut, 0));
    }
    byteCount = std::min(byteCount, s->blockBytes);
    if (byteCount <= 0)
        return 0;
    const int32_t frames = byteCount / 4;
    if (frames > s->blockCapacity) {
        // Larger than the engine's block: the buffers made for the run cannot take it.
        s->error = 1;
        s->abort.store(1, std::memory_order_relaxed);
        return 0;
    }
    const bool mono = s->engineChannels == 1;
    const bool interleave = !s->engine->isSplit() && !mono;
    // Master channels the file has no place for are dropped. A mono file still takes channel 1,
    // which it needs for the fold.
    if (channel >= s->engineChannels && !(mono && channel == 1))
        return 0;
    AudioConverter* converter = s->converters[mono ? 0 : channel];
    if (!converter)
        return 0;

    // The fold below overwrites its block, so it works on a copy and the master's own samples stay
    // as they are.
    float* block = s->copy.data();
    std::memcpy(block, data, size_t(frames) * sizeof(float));
    if (mono) {
        if (channel == 0) {
            std::memcpy(s->monoBuffer.data(), block, size_t(frames) * sizeof(float));
            s->monoHeld = true;
            return 1;
        }
        if (!s->monoHeld)
            return 0;
        float* held = s->monoBuffer.data();
        // The mean, not the sum: 1.0 and 1.0 stay at 1.0 instead of doubling, and 0.8 against
        // silence gives 0.4.
        for (int32_t i = 0; i < frames; ++i)
            block[i] = (held[i] + block[i]) * 0.5f;
        s->monoHeld = false;
        channel = 0;
    }

    const int32_t target = mono ? 0 : channel;
    int64_t produced = frames;
    // Also true when a block ends exactly on the range's end. Since remaining changes only on
    // channel 0, all channels of a block agree on it.
    const bool last = s->remaining <= 0;
    if (!converter->convert(s->channelBuffers[target].data(), block, produced, last) || produced < 0 ||
        produced * s->bytesPerSample > s->convertedCapacity) {
        s->error = 1;
        s->abort.store(1, std::memory_order_relaxed);
        return 0;
    }
    int64_t bytes = produced * s->bytesPerSample;

    if (interleave) {
        // Earlier channels wait converted in their own buffers; the last one the master feeds
        // triggers the write for the whole block.
        if (channel < s->outputChannels - 1)
            return 1;
        // Channels the master does not feed stay silent.
        const uint8_t* sources[ExportRenderState::kConverters];
        for (int32_t c = 0; c < s->engineChannels; ++c)
            sources[c] = c < s->outputChannels ? s->channelBuffers[c].data() : s->silence.data();
        interleaveChannels(sources, s->engineChannels, s->interleaved.data(), produced, s->bytesPerSample);
        bytes *= s->engineChannels;
        // The first pass writes the block. On the last block, further passes write converter tails
        // until one converter has none left.
        for (;;) {
            // Here the skip counts interleaved bytes. With 4000 to drop and blocks of 2048, the
            // first block goes entirely, the second loses 1952 and writes 96, and later ones are
            // written whole.
            const int64_t skip = s->skipBytes;
            if (skip > 0)
                s->skipBytes = std::max<int64_t>(0, skip - bytes);
            if (!writeBlock(*s, 0, s->interleaved.data(), bytes, skip))
                return 0;
            if (!last)
                return 1;
            // Every channel's converter holds the same tail.
            int64_t tail = -1;
            for (int32_t c = 0; c < s->outputChannels; ++c) {
                const int64_t n = drainConverter(s->converters[c], s->channelBuffers[c].data());
                tail = tail < 0 ? n : std::min(tail, n);
            }
            if (tail <= 0)
                return 1;
            // The sources still point at the channel buffers, which now hold the tail.
            interleaveChannels(sources, s->engineChannels, s->interleaved.data(), tail, s->bytesPerSample);
            bytes = tail * s->bytesPerSample * s->engineChannels;
        }
    }

    // One file per channel: every channel of a block drops the same amount.
    if (s->skipBytes > 0 && channel == 0) {
        if (s->firstBlock)
            s->firstBlock = 0;
        else
            s->skipBytes = std::max<int64_t>(0, s->skipBytes - s->lastBlockBytes);
        s->lastBlockBytes = bytes;
    }
    int64_t skip = s->skipBytes;
    for (;;) {
        if (!writeBlock(*s, channel, s->channelBuffers[target].data(), bytes, skip))
            return 0;
        // File channels beyond the master's get silence of the same length, tails included, so all
        // files stay equally long.
        if (!mono && channel == s->outputChannels - 1)
            for (int32_t c = s->outputChannels; c < s->engineChannels; ++c)
                if (!writeBlock(*s, c, s->silence.data(), bytes, skip))
                    return 0;
        const int64_t tail = last ? drainConverter(converter, s->channelBuffers[target].data()) : 0;
        if (tail <= 0)
            return 1;
        bytes = tail * s->bytesPerSample;
        skip = 0;
    }
}

} // namespace lumetra
