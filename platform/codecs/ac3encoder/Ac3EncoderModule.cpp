// The AC-3 encoder module over libavcodec's "ac3" encoder. Samples are
// collected into frames of 1536 per channel, since the encoder takes nothing
// else but a shorter last frame.
#include "platform/codecs/include/ac3enc_abi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#define AC3ENC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// In kbit/s, while the settings give bit/s; validSettings divides by 1000 before searching here.
constexpr int32_t kBitRates[19]
    = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

// The object behind the caller's handle, owning all three libav objects. Samples gather in frame,
// sendHeld passes them to the encoder, drain appends the packets to pending, and ac3encEncode
// hands those bytes out.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int32_t channels = 0;
    // Below kAc3EncFrameSamples between calls, since a full frame is sent as soon as it fills.
    int32_t held = 0; // samples per channel in the frame being filled
    // Set by the first call with no samples; from then on calls just hand out pending bytes, and
    // further samples are not taken in.
    bool flushed = false;
    std::vector<uint8_t> pending; // encoded bytes that did not fit the caller's room

    // The libav free functions accept null objects, so ac3encOpen can delete an encoder that is
    // only partly built.
    ~Encoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

bool validSettings(const Ac3EncSettings& s)
{
    if (s.sampleRate != 32000 && s.sampleRate != 44100 && s.sampleRate != 48000)
        return false;
    if (s.channels < 1 || s.channels > kAc3EncMaxChannels)
        return false;
    // The remainder is checked as well because the division rounds down: 192500 would give 192,
    // which is in the table, but its remainder of 500 refuses it.
    if (std::find(std::begin(kBitRates), std::end(kBitRates), s.bitRate / 1000) == std::end(kBitRates)
        || s.bitRate % 1000 != 0)
        return false;
    if (s.serviceType < 0 || s.serviceType > 7 || (s.serviceType == 6 && s.channels != 1))
        return false;
    return s.dialogNormalization >= -31 && s.dialogNormalization <= -1;
}

// Wave order for each count: mono, stereo, 3.0, quad, 5.0, 5.1.
AVChannelLayout layoutFor(int32_t channels)
{
    switch (channels) {
    case 1: return AV_CHANNEL_LAYOUT_MONO;
    case 2: return AV_CHANNEL_LAYOUT_STEREO;
    case 3: return AV_CHANNEL_LAYOUT_SURROUND;
    case 4: return AV_CHANNEL_LAYOUT_2_2;
    case 5: return AV_CHANNEL_LAYOUT_5POINT0;
    // Takes every count above five, so validSettings must have limited the channels first.
    default: return AV_CHANNEL_LAYOUT_5POINT1;
    }
}

// Moves every packet the encoder has ready into pending.
bool drain(Encoder& e)
{
    for (;;) {
        // EAGAIN means the encoder wants more input, AVERROR_EOF that it has been flushed and is
        // empty; both end the loop as success.
        int r = avcodec_receive_packet(e.context, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        e.pending.insert(e.pending.end(), e.packet->data, e.packet->data + e.packet->size);
        // The bytes are copied by now, and the packet is used again for the next receive.
        av_packet_unref(e.packet);
    }
}

bool sendHeld(Encoder& e)
{
    // A count below a full frame is allowed for the last frame alone. av_frame_make_writable also
    // sizes a replacement buffer by this number, so nothing may be filled in after a short frame.
    e.frame->nb_samples = e.held;
    int r = avcodec_send_frame(e.context, e.frame);
    // Reset before the result is checked, so a frame the encoder refuses is dropped and not sent
    // again.
    e.held = 0;
    if (r < 0)
        return false;
    if (!drain(e))
        return false;
    // The encoder may still reference the frame's buffers; fresh ones for the
    // next frame.
    return av_frame_make_writable(e.frame) >= 0;
}

} // namespace

AC3ENC_EXPORT int32_t ac3encOpen(const Ac3EncSettings* settings, void** handle)
{
    if (!handle)
        return kAc3EncBadSettings;
    *handle = nullptr;
    if (!settings || !validSettings(*settings))
        return kAc3EncBadSettings;
    try {
        const AVCodec* codec = avcodec_find_encoder_by_name("ac3");
        if (!codec)
            return kAc3EncFailed;
        auto* e = new (std::nothrow) Encoder;
        if (!e)
            return kAc3EncFailed;
        e->channels = settings->channels;
        e->context = avcodec_alloc_context3(codec);
        e->frame = av_frame_alloc();
        e->packet = av_packet_alloc();
        if (!e->context || !e->frame || !e->packet) {
            delete e;
            return kAc3EncFailed;
        }
        // Planar floats, one plane per channel, so ac3encEncode can copy the caller's planes
        // without converting them.
        e->context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e->context->sample_rate = settings->sampleRate;
        e->context->bit_rate = settings->bitRate;
        e->context->ch_layout = layoutFor(settings->channels);
        // Type 7 is voice over in a mono stream and karaoke in any other; the
        // encoder names the two apart.
        e->context->audio_service_type = settings->serviceType == 7 && settings->channels > 1
            ? AV_AUDIO_SERVICE_TYPE_KARAOKE
            : static_cast<AVAudioServiceType>(settings->serviceType);
        // An option private to the encoder, which has to be set before avcodec_open2 reads it.
        av_opt_set_int(e->context->priv_data, "dialnorm", settings->dialogNormalization, 0);
        // The frame size is known only after opening. The buffer and the filling loop both count
        // on kAc3EncFrameSamples, so an encoder with another size is refused.
        if (avcodec_open2(e->context, codec, nullptr) < 0 || e->context->frame_size != kAc3EncFrameSamples) {
            delete e;
            return kAc3EncBadSettings;
        }
        // av_frame_get_buffer works out the buffer size from the format, sample count and channel
        // layout, so all of them are set before it.
        e->frame->format = AV_SAMPLE_FMT_FLTP;
        e->frame->sample_rate = settings->sampleRate;
        e->frame->nb_samples = kAc3EncFrameSamples;
        if (av_channel_layout_copy(&e->frame->ch_layout, &e->context->ch_layout) < 0
            || av_frame_get_buffer(e->frame, 0) < 0) {
            delete e;
            return kAc3EncFailed;
        }
        *handle = e;
        return kAc3EncOk;
    } catch (...) {
        return kAc3EncFailed;
    }
}

// Takes up to one frame of samples per channel and returns whatever encoded bytes fit. A first
// call with samples at 0 flushes the encoder; the caller repeats such calls until *produced is 0
// to collect the rest.
AC3ENC_EXPORT int32_t ac3encEncode(
    void* handle, const float* const* planes, int32_t samples, uint8_t* out, int32_t capacity, int32_t* produced)
{
    if (produced)
        *produced = 0;
    auto* e = static_cast<Encoder*>(handle);
    if (!e || !produced || !out || capacity < 0 || samples < 0 || samples > kAc3EncFrameSamples
        || (samples > 0 && !planes))
        return kAc3EncBadSettings;
    try {
        if (samples > 0 && !e->flushed) {
            int32_t done = 0;
            // With 1000 samples held and 1000 given, the first pass copies 536, which fills and
            // sends the frame, and the second copies 464, which stay held.
            while (done < samples) {
                int32_t n = std::min(samples - done, kAc3EncFrameSamples - e->held);
                for (int32_t c = 0; c < e->channels; ++c) {
                    // Looked up anew on each pass, since sendHeld may have given the frame other
                    // buffers.
                    auto* plane = reinterpret_cast<float*>(e->frame->extended_data[c]);
                    std::memcpy(plane + e->held, planes[c] + done, sizeof(float) * static_cast<size_t>(n));
                }
                e->held += n;
                done += n;
                // sendHeld sets held back to 0; with a full frame left in place, n would be 0 and
                // the loop would not end.
                if (e->held == kAc3EncFrameSamples && !sendHeld(*e))
                    return kAc3EncFailed;
            }
        } else if (samples == 0 && !e->flushed) {
            // Set before the work, so a flush that fails is not tried again by the next call.
            e->flushed = true;
            if (e->held > 0 && !sendHeld(*e))
                return kAc3EncFailed;
            // A null frame tells the encoder that the input is over, and drain then collects the
            // packets it was still keeping back.
            if (avcodec_send_frame(e->context, nullptr) < 0 || !drain(*e))
                return kAc3EncFailed;
        }
        // With 2000 bytes pending and room for 1500, this call gives 1500 and the erase below
        // leaves 500 at the front for the next. A capacity of 0 loses nothing.
        int32_t n = static_cast<int32_t>(std::min<size_t>(e->pending.size(), static_cast<size_t>(capacity)));
        if (n > 0)
            std::memcpy(out, e->pending.data(), static_cast<size_t>(n));
        e->pending.erase(e->pending.begin(), e->pending.begin() + n);
        *produced = n;
        return kAc3EncOk;
    } catch (...) {
        return kAc3EncFailed;
    }
}

// A null handle is accepted, as delete ignores it. Samples not yet flushed and bytes still pending
// are discarded.
AC3ENC_EXPORT void ac3encClose(void* handle) { delete static_cast<Encoder*>(handle); }
