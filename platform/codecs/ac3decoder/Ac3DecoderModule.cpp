// The AC-3 decoder module over liba52: the stream's own channel mode out (no
// downmix, no level adjustment), dynamic range compression off, floats in +-1.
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
        std::memcpy(d->frame, frame, size_t(bytes));
        int flags = 0, rate = 0, bitRate = 0;
        const int size = a52_syncinfo(d->frame, &flags, &rate, &bitRate);
        if (size <= 0 || size > bytes)
            return 0;
        // The stream's own mode asked back: liba52 then mixes nothing.
        sample_t level = 1.0f;
        if (a52_frame(d->state, d->frame, &flags, &level, 0.0f) != 0)
            return 0;
        // No dither: zero-bit mantissas decode as silence, not as noise from a
        // generator that runs through the whole stream, so a frame decodes alike
        // wherever decoding started (a seek gives the samples of a straight read).
        d->state->lfsr_state = 0;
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
        if (auto* d = static_cast<Decoder*>(decoder))
            restart(*d);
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
