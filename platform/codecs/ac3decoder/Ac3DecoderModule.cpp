// The AC-3 decoder module over liba52: the stream's own channel mode out (no
// downmix, no level adjustment), dynamic range compression off, floats in +-1.
// Zero-bit mantissas decode as the stream's dither flags ask, with liba52's own
// generator. That generator runs on through a stream and its state is not offered,
// so each frame is decoded by a fresh decoder that first decodes the frame before
// it: the generator then starts alike for a frame wherever a read began, and the
// overlap carried into the frame is the one the frame before makes.
// Every entry point catches everything, since an exception may not cross the C
// interface.
#include "platform/codecs/include/ac3decoder_abi.h"

#include <cinttypes>
#include <cstring>
#include <new>

extern "C" {
#include <a52dec/a52.h>
}

namespace {

// The largest frame: 640 kbit/s at 32 kHz.
constexpr int32_t kMaxFrameBytes = 3840;
constexpr int32_t kBlockSamples = 256;
constexpr int32_t kBlocks = 6;

struct Decoder {
    a52_state_t* state = nullptr;
    // liba52 reads the frame in place and wants it writable.
    uint8_t frame[kMaxFrameBytes + 8];
    // The frame before, as it came; none after a reset.
    uint8_t previous[kMaxFrameBytes + 8];
    int32_t previousBytes = 0;
};

// Channels in the order liba52 gives them, by coding mode (LFE comes first
// there).
int32_t modeChannels(int flags)
{
    static const int32_t counts[11] = {2, 1, 2, 3, 3, 4, 4, 5, 1, 1, 2};
    return counts[flags & A52_CHANNEL_MASK];
}

bool restart(Decoder& d)
{
    if (d.state)
        a52_free(d.state);
    d.state = a52_init(0);
    if (!d.state)
        return false;
    a52_dynrng(d.state, nullptr, nullptr);
    return true;
}

// Decodes the frame before into the fresh state, its samples unused; a frame that
// does not decode leaves what it decoded so far, as a straight read would have.
void prime(Decoder& d)
{
    if (d.previousBytes <= 0)
        return;
    int flags = 0, rate = 0, bitRate = 0;
    sample_t level = 1.0f;
    const int size = a52_syncinfo(d.previous, &flags, &rate, &bitRate);
    if (size <= 0 || size > d.previousBytes || a52_frame(d.state, d.previous, &flags, &level, 0.0f) != 0)
        return;
    for (int32_t block = 0; block < kBlocks; ++block)
        if (a52_block(d.state) != 0)
            return;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* Ac3DecoderOpen()
{
    try {
        auto* d = new (std::nothrow) Decoder();
        if (d && !restart(*d)) {
            delete d;
            return nullptr;
        }
        return d;
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) int32_t Ac3DecoderDecode(void* decoder, const uint8_t* frame, int32_t bytes,
                                                                float* const* outputs, int32_t capacity,
                                                                int32_t* produced)
{
    try {
        if (produced)
            *produced = 0;
        auto* d = static_cast<Decoder*>(decoder);
        if (!d || !d->state || !frame || !outputs || !produced || bytes < 7 || bytes > kMaxFrameBytes)
            return 0;
        int flags = 0, rate = 0, bitRate = 0;
        std::memcpy(d->frame, frame, size_t(bytes));
        const int size = a52_syncinfo(d->frame, &flags, &rate, &bitRate);
        if (size <= 0 || size > bytes)
            return 0;
        if (!restart(*d))
            return 0;
        // The frame before primes the overlap and the generator; its samples go.
        prime(*d);
        // Kept as it came: liba52 may have changed its copy in place.
        std::memcpy(d->previous, frame, size_t(bytes));
        d->previousBytes = bytes;
        // The stream's own mode asked back: liba52 then mixes nothing.
        sample_t level = 1.0f;
        std::memcpy(d->frame, frame, size_t(bytes));
        if (a52_frame(d->state, d->frame, &flags, &level, 0.0f) != 0)
            return 0;
        const bool lfe = (flags & A52_LFE) != 0;
        const int32_t main = modeChannels(flags);
        const int32_t channels = main + (lfe ? 1 : 0);
        int32_t done = 0;
        for (int32_t block = 0; block < kBlocks; ++block) {
            if (a52_block(d->state) != 0)
                return 0;
            const sample_t* samples = a52_samples(d->state);
            const int32_t take = capacity - done < kBlockSamples ? capacity - done : kBlockSamples;
            if (take <= 0)
                continue;
            for (int32_t c = 0; c < channels; ++c) {
                // LFE moves from liba52's first place to the last.
                const int32_t from = lfe ? (c == main ? 0 : c + 1) : c;
                std::memcpy(outputs[c] + done, samples + from * kBlockSamples, size_t(take) * sizeof(float));
            }
            done += take;
        }
        *produced = done;
        return channels;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void Ac3DecoderReset(void* decoder)
{
    try {
        if (auto* d = static_cast<Decoder*>(decoder)) {
            d->previousBytes = 0;
            restart(*d);
        }
    } catch (...) {
    }
}

__attribute__((visibility("default"))) void Ac3DecoderClose(void* decoder)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (!d)
        return;
    if (d->state)
        a52_free(d->state);
    delete d;
}

} // extern "C"
