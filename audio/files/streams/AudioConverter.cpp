/*
 * Converts blocks of audio frames from one sample format to another: rate, sample width and type,
 * channel count, split or interleaved layout, and byte order. The source and target formats are
 * set first; convert then lists the steps that the difference between them needs and runs the
 * frames through that list. A step reads what the one before it wrote, works in a scratch buffer
 * unless it is the last, and leaves the width, channel count, frame count and byte order up to
 * date for the next. The rate converter is made on first use and kept between calls. The typed
 * interleave and convertChannels routines near the end use neither the formats nor the object's
 * buffers.
 */
#include "audio/files/streams/AudioConverter.h"

#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/Samples24.h"
#include "engine/driver/IntFloatConverter.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <cstring>

namespace lumetra {

namespace {

// None stands for a pair of width and type that the steps refuse, so a new kind needs a branch in
// each switch below as well as in kindOf.
enum class Kind { U8, S8, S16, S24, S32, F32, None };

Kind kindOf(int32_t bits, int32_t type)
{
    // The type decides only where a width has two kinds; elsewhere it must be signed. Unsigned
    // 16-bit, for example, gives None rather than being read as S16.
    switch (bits) {
    case 8: return type == kSampleUnsigned ? Kind::U8 : type == kSampleSigned ? Kind::S8 : Kind::None;
    case 16: return type == kSampleSigned ? Kind::S16 : Kind::None;
    case 24: return type == kSampleSigned ? Kind::S24 : Kind::None;
    case 32: return type == kSampleSigned ? Kind::S32 : type == kSampleFloat ? Kind::F32 : Kind::None;
    default: return Kind::None;
    }
}

bool knownWidth(int32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Big-endian sample access.
inline int32_t read16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
// Only the low 16 bits of v are kept, so a value outside the 16-bit range wraps instead of
// clipping; callers pass values already in range.
inline void write16(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
// The three bytes as the top of a 32-bit value.
inline int32_t read24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8); }
// The inverse of read24: the sample sits in the upper three bytes of top, and the lowest byte is
// dropped without rounding.
inline void write24(uint8_t* p, int32_t top)
{
    p[0] = uint8_t(uint32_t(top) >> 24);
    p[1] = uint8_t(uint32_t(top) >> 16);
    p[2] = uint8_t(uint32_t(top) >> 8);
}
inline int32_t read32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}
inline void write32(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(uint32_t(v) >> 24);
    p[1] = uint8_t(uint32_t(v) >> 16);
    p[2] = uint8_t(uint32_t(v) >> 8);
    p[3] = uint8_t(v);
}
inline float readFloat(const uint8_t* p) { return std::bit_cast<float>(uint32_t(read32(p))); }
inline void writeFloat(uint8_t* p, float v) { write32(p, int32_t(std::bit_cast<uint32_t>(v))); }

// Floats to stored samples go through the engine's writers (unit gain, no ramp), so a file
// and the hardware get the same words: the value times 2^(bits - 1), rounded half away from
// zero and clipped to the integer range, NaN as silence; every integer sample read as float
// (divided by the same power) comes back exactly. The writers keep no state.
IntFloatConverter& writers()
{
    static ScalarIntFloatConverter converter;
    return converter;
}

// Host-order floats to samples of the kind in either byte order (8-bit kinds have none).
void storeFloats(float* in, uint8_t* out, int64_t samples, Kind to, bool big)
{
    IntFloatConverter& w = writers();
    // The writers count in 32 bits.
    constexpr int64_t kRun = int64_t(1) << 24;
    // The output offset of each run is counted in these bytes, so they must match the width the
    // writer for the kind stores.
    const int32_t bytes = to == Kind::U8 || to == Kind::S8 ? 1 : to == Kind::S16 ? 2 : to == Kind::S24 ? 3 : 4;
    for (int64_t done = 0; done < samples; done += kRun) {
        const auto n = int32_t(std::min(kRun, samples - done));
        float* from = in + done;
        uint8_t* o = out + done * bytes;
        switch (to) {
        case Kind::S8: w.writeS8(from, o, n, 1.0f, 0.0f, 0.0f, false); break;
        case Kind::U8: w.writeU8(from, o, n, 1.0f, 0.0f, 0.0f, false); break;
        case Kind::S16:
            big ? w.writeS16Msb(from, o, n, 1.0f, 0.0f, 0.0f, false) : w.writeS16Lsb(from, o, n, 1.0f, 0.0f, 0.0f, false);
            break;
        case Kind::S24:
            big ? w.writeS24Msb(from, o, n, 1.0f, 0.0f, 0.0f, false) : w.writeS24Lsb(from, o, n, 1.0f, 0.0f, 0.0f, false);
            break;
        case Kind::S32:
            big ? w.writeS32Msb(from, o, n, 1.0f, 0.0f, 0.0f, false, 0)
                : w.writeS32Lsb(from, o, n, 1.0f, 0.0f, 0.0f, false, 0);
            break;
        // F32 ends here with nothing written. The width step runs on a float source only when the
        // target is another kind, so it does not ask for that.
        default: break;
        }
    }
}

// The sample is at the top of the word, so dividing by 2^31 gives -1 up to just below 1: the bytes
// 80 00 00 become -1.0 and 40 00 00 become 0.5. The low byte is zero, which leaves at most 24
// significant bits, and a float holds those exactly.
inline float from24(int32_t top) { return float(top) * (1.0f / 2147483648.0f); }

// Reverses the bytes of each sample in place, so a second call restores the first state. With
// three bytes the middle one stays where it is; a width of one byte needs no work.
void swapSamples(uint8_t* p, int64_t samples, int32_t bytes)
{
    switch (bytes) {
    case 2:
        for (int64_t i = 0; i < samples; ++i, p += 2)
            std::swap(p[0], p[1]);
        break;
    case 3:
        for (int64_t i = 0; i < samples; ++i, p += 3)
            std::swap(p[0], p[2]);
        break;
    case 4:
        for (int64_t i = 0; i < samples; ++i, p += 4) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
        break;
    default: break;
    }
}

template <class F>
void mapSamples(const uint8_t* in, int32_t inBytes, uint8_t* out, int32_t outBytes, int64_t samples, F f)
{
    for (int64_t i = 0; i < samples; ++i, in += inBytes, out += outBytes)
        f(in, out);
}

// One sample of each kind through the width table, big-endian; false for a pair outside it.
bool convertWidth(const uint8_t* in, Kind from, uint8_t* out, Kind to, int64_t samples)
{
    const int32_t inBytes = from == Kind::U8 || from == Kind::S8 ? 1 : from == Kind::S16 ? 2 : from == Kind::S24 ? 3 : 4;
    const int32_t outBytes = to == Kind::U8 || to == Kind::S8 ? 1 : to == Kind::S16 ? 2 : to == Kind::S24 ? 3 : 4;
    // Each case below hands over only the rule for one sample; the strides come from the two
    // kinds, and the answer true marks the pair as supported.
    auto run = [&](auto f) {
        mapSamples(in, inBytes, out, outBytes, samples, f);
        return true;
    };
    switch (from) {
    case Kind::U8:
    case Kind::S8: {
        const bool u = from == Kind::U8;
        switch (to) {
        case Kind::U8:
        // Flipping the top bit turns either 8-bit kind into the other: unsigned 0x80 and signed 0
        // are both silence. It suits only a change of kind, which holds because convert asks for a
        // width step at equal 8-bit widths only when the types differ.
        case Kind::S8: return run([](const uint8_t* i, uint8_t* o) { o[0] = uint8_t(i[0] ^ 0x80); });
        case Kind::S16:
            // Unsigned bytes are moved to a centre of zero while widening: 0 gives -32768, 128
            // gives 0 and 255 gives 255 * 256 - 32768 = 32512.
            return run([u](const uint8_t* i, uint8_t* o) { write16(o, u ? i[0] * 256 - 0x8000 : int8_t(i[0]) * 256); });
        case Kind::S24:
            return run([u](const uint8_t* i, uint8_t* o) {
                o[0] = u ? uint8_t(i[0] ^ 0x80) : i[0];
                o[1] = o[2] = 0;
            });
        case Kind::F32:
            return run([u](const uint8_t* i, uint8_t* o) {
                // Both forms scale by 128, so unsigned 0 and signed -128 become -1.0, and unsigned
                // 255 becomes 255 / 128 - 1 = 0.9921875.
                writeFloat(o, u ? float(i[0]) * (1.0f / 128.0f) - 1.0f : float(int8_t(i[0])) * (1.0f / 128.0f));
            });
        default: return false;
        }
    }
    case Kind::S16:
        switch (to) {
        // Narrowing between integer kinds keeps the leading bytes and drops the rest, with no
        // rounding. This rounds down: 255 (00 FF) becomes 0, while -1 (FF FF) stays -1.
        case Kind::S8: return run([](const uint8_t* i, uint8_t* o) { o[0] = i[0]; });
        // The leading byte is signed, so its top bit is flipped to centre it on 0x80 for the
        // unsigned kind.
        case Kind::U8: return run([](const uint8_t* i, uint8_t* o) { o[0] = uint8_t(i[0] ^ 0x80); });
        case Kind::S24:
            return run([](const uint8_t* i, uint8_t* o) {
                o[0] = i[0];
                o[1] = i[1];
                o[2] = 0;
            });
        case Kind::F32:
            return run([](const uint8_t* i, uint8_t* o) { writeFloat(o, float(read16(i)) * (1.0f / 32768.0f)); });
        default: return false;
        }
    case Kind::S24:
        switch (to) {
        case Kind::S8: return run([](const uint8_t* i, uint8_t* o) { o[0] = i[0]; });
        case Kind::U8: return run([](const uint8_t* i, uint8_t* o) { o[0] = uint8_t(i[0] ^ 0x80); });
        case Kind::S16:
            return run([](const uint8_t* i, uint8_t* o) {
                o[0] = i[0];
                o[1] = i[1];
            });
        case Kind::F32: return run([](const uint8_t* i, uint8_t* o) { writeFloat(o, from24(read24(i))); });
        default: return false;
        }
    case Kind::S32:
        switch (to) {
        case Kind::S8: return run([](const uint8_t* i, uint8_t* o) { o[0] = i[0]; });
        case Kind::U8: return run([](const uint8_t* i, uint8_t* o) { o[0] = uint8_t(i[0] ^ 0x80); });
        case Kind::S16:
            return run([](const uint8_t* i, uint8_t* o) {
                o[0] = i[0];
                o[1] = i[1];
            });
        case Kind::S24:
            return run([](const uint8_t* i, uint8_t* o) {
                o[0] = i[0];
                o[1] = i[1];
                o[2] = i[2];
            });
        case Kind::F32:
            // A float has 24 significant bits, so large 32-bit samples are rounded here:
            // 2147483647 becomes 2147483648 and is written as 1.0.
            return run([](const uint8_t* i, uint8_t* o) { writeFloat(o, float(read32(i)) * (1.0f / 2147483648.0f)); });
        default: return false;
        }
    // (floats go through storeFloats)
    default: return false;
    }
}

// Split blocks (one per channel, frames long) to interleaved frames, or back.
void interleave(const uint8_t* in, uint8_t* out, int64_t frames, int32_t channels, int32_t bytes, bool gather)
{
    // Both addresses are worked out for each sample, and gather picks which is read and which is
    // written. With 2 channels, 3 frames and 2 bytes, channel 1 of frame 0 is at byte (1 * 3 + 0)
    // * 2 = 6 in the blocks and at (0 * 2 + 1) * 2 = 2 in the frames. The buffers must not
    // overlap, since samples not yet moved would be overwritten.
    for (int32_t c = 0; c < channels; ++c)
        for (int64_t f = 0; f < frames; ++f) {
            const uint8_t* block = in + (int64_t(c) * frames + f) * bytes;
            const uint8_t* frame = in + (f * channels + c) * bytes;
            uint8_t* blockOut = out + (int64_t(c) * frames + f) * bytes;
            uint8_t* frameOut = out + (f * channels + c) * bytes;
            if (gather)
                std::memcpy(frameOut, block, size_t(bytes));
            else
                std::memcpy(blockOut, frame, size_t(bytes));
        }
}

// The mean of count samples of the kind, as the width table's rules ask.
void averageSamples(const uint8_t* in, uint8_t* out, int32_t count, Kind kind)
{
    // Input and output are big-endian, and count must be at least 1 because it is the divisor. The
    // integer divisions truncate toward zero, so S16 samples -1 and -2 average to -1.
    switch (kind) {
    case Kind::U8: {
        // The raw bytes are averaged with their offset of 128 still in them, so silence stays 128,
        // and the truncation always goes down: 127 and 128 give 127.
        int32_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += in[i];
        out[0] = uint8_t(sum / count);
        break;
    }
    case Kind::S8: {
        int32_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += int8_t(in[i]);
        out[0] = uint8_t(int8_t(sum / count));
        break;
    }
    case Kind::S16: {
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += read16(in + 2 * i);
        write16(out, int32_t(sum / count));
        break;
    }
    case Kind::S24: {
        // The 24-bit mean is taken on scaled floats and stored through the writers, so unlike the
        // other integer kinds it is rounded rather than truncated.
        double sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += from24(read24(in + 3 * i));
        float mean = float(sum / count);
        storeFloats(&mean, out, 1, Kind::S24, true);
        break;
    }
    case Kind::S32: {
        // 64 bits are needed here, as two full-scale 32-bit samples already overflow a 32-bit sum.
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += read32(in + 4 * i);
        write32(out, int32_t(sum / count));
        break;
    }
    case Kind::F32: {
        double sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += readFloat(in + 4 * i);
        writeFloat(out, float(sum / count));
        break;
    }
    default: break;
    }
}

bool mapChannels(const uint8_t* in, uint8_t* out, int64_t frames, int32_t from, int32_t to, int32_t bits, Kind kind)
{
    const int32_t bytes = bits / 8;
    const int32_t inFrame = from * bytes;
    const int32_t outFrame = to * bytes;
    // Going up by a whole factor repeats each source channel side by side: from 2 to 4 channels, c
    // / repeat gives the sources 0, 0, 1, 1.
    if (to >= from && to % from == 0) {
        const int32_t repeat = to / from;
        for (int64_t f = 0; f < frames; ++f, in += inFrame, out += outFrame)
            for (int32_t c = 0; c < to; ++c)
                std::memcpy(out + c * bytes, in + (c / repeat) * bytes, size_t(bytes));
        return true;
    }
    // Going down by a whole factor averages neighbouring channels: from 4 to 2, output 0 is the
    // mean of channels 0 and 1, and output 1 that of channels 2 and 3.
    if (from > to && from % to == 0) {
        const int32_t group = from / to;
        for (int64_t f = 0; f < frames; ++f, in += inFrame, out += outFrame)
            for (int32_t c = 0; c < to; ++c)
                averageSamples(in + c * group * bytes, out + c * bytes, group, kind);
        return true;
    }
    // 24-bit samples change only by whole factors.
    if (bits == 24)
        return false;
    // Without a whole factor no samples are mixed. From 3 to 2 channels the third is dropped; from
    // 2 to 3 the last source channel is repeated, giving 0, 1, 1.
    for (int64_t f = 0; f < frames; ++f, in += inFrame, out += outFrame)
        for (int32_t c = 0; c < to; ++c)
            std::memcpy(out + c * bytes, in + std::min(c, from - 1) * bytes, size_t(bytes));
    return true;
}

} // namespace

AudioConverter::AudioConverter(uint8_t quality) : quality_(quality) {}

AudioConverter::~AudioConverter() { delete rateConverter_; }

namespace {
// A stream and an accessor's target answer the same queries.
template <class Source>
AudioSampleFormat formatOf(Source& source)
{
    // The rate is narrowed to float, which is exact for whole rates up to 2^24. The rate
    // comparisons in convert and outputFrameBound rely on both formats having gone through the
    // same narrowing.
    AudioSampleFormat f;
    f.sampleRate = float(source.getSampleRate());
    f.bytesPerFrame = int16_t(source.getBytesPerFrame());
    f.bitsPerSample = int16_t(source.getBitsPerSample());
    f.sampleType = source.getSampleType();
    f.byteOrder = int16_t(source.isBigEndian());
    f.numChannels = int16_t(source.getNumChannels());
    f.layout = source.getFormatTag();
    return f;
}
} // namespace

// The four setters take a snapshot: if the stream or accessor changes its format afterwards, the
// setter must be called again before convert.
void AudioConverter::setSourceFormat(AudioStream& stream) { source_ = formatOf(stream); }
void AudioConverter::setTargetFormat(AudioStream& stream) { target_ = formatOf(stream); }
void AudioConverter::setSourceFormat(const AudioAccessor& accessor) { source_ = formatOf(accessor); }
void AudioConverter::setTargetFormat(const AudioAccessor& accessor) { target_ = formatOf(accessor); }

uint8_t* AudioConverter::scratch(int32_t index, int64_t bytes)
{
    // Buffers only grow, so repeated calls with blocks of one size do not allocate again. A larger
    // request for the same index may move the buffer and make its earlier pointer invalid, so data
    // still being read must sit under another index. The steps use their position in the list, and
    // 6 and 7 are set apart for convertRate and the aligned float copy.
    std::vector<uint8_t>& buffer = scratch_[index];
    if (buffer.size() < size_t(bytes))
        buffer.resize(size_t(bytes));
    return buffer.data();
}

int64_t AudioConverter::outputFrameBound(int64_t frames) const
{
    // The same test decides in convert whether there is a rate step at all, so equal rates yield
    // exactly the frames put in. Otherwise this is an upper limit for sizing buffers, not the
    // count that will be made.
    if (source_.sampleRate == target_.sampleRate)
        return frames;
    return ALSampleRateConverter::maxOutputFrames(frames, source_.sampleRate, target_.sampleRate, quality_);
}

bool AudioConverter::hasPendingOutput() const { return rateConverter_ && rateConverter_->hasPendingOutput(); }

void AudioConverter::restart()
{
    // convertRate calls setChannels only when the count differs, so the call with the unchanged
    // count has to be made here. Without a rate converter there is nothing to restart.
    if (rateConverter_)
        rateConverter_->setChannels(rateConverter_->getChannels());
}

bool AudioConverter::convertRate(const uint8_t* in, uint8_t* out, int64_t& frames, const Stage& stage, bool endOfData)
{
    // The channel count and rates given here are only starting values; the checks that follow
    // replace them with those of the current stage and formats.
    if (!rateConverter_)
        rateConverter_ = new ALSampleRateConverter(1, 44100.0, 48000.0, quality_);
    ALSampleRateConverter& rate = *rateConverter_;
    if (rate.getChannels() != stage.channels)
        rate.setChannels(stage.channels);
    // The ratio is derived from both rates, so it is updated after both are set, and also when it
    // is still 0. With nothing changed the converter is left alone between blocks.
    if (rate.getSourceRate() != double(source_.sampleRate) || rate.getTargetRate() != double(target_.sampleRate) ||
        rate.getRatio() == 0) {
        rate.setSourceRate(source_.sampleRate);
        rate.setTargetRate(target_.sampleRate);
        rate.updateRatio();
    }
    const int32_t channels = stage.channels;
    const Kind kind = kindOf(stage.bits, stage.type);
    // The kinds of 8 and 16 bits take the converter's integer path; the wider ones and floats take
    // its float path. None falls to the float test and is refused by the switch at the latest.
    const bool integer = kind == Kind::U8 || kind == Kind::S8 || kind == Kind::S16;
    if (integer ? !rate.canProcessInteger(channels) : !rate.canProcessFloat(channels))
        return false;
    // Both sizes count single samples, not frames: 512 stereo frames need 1024 input samples. The
    // output size follows the converter's own limit, since the number of frames made is known only
    // afterwards.
    const size_t samples = size_t(frames) * channels;
    const size_t bound = size_t(rate.maxOutputFrames(frames, rate.getSourceRate(), rate.getTargetRate(), quality_)) *
                         channels;
    int64_t made = 0;
    switch (kind) {
    case Kind::U8: made = rate.process8(in, out, frames, channels, endOfData); break;
    case Kind::S8: {
        // Signed bytes ride the unsigned path offset by 0x80.
        uint8_t* offset = scratch(6, int64_t(samples));
        for (size_t i = 0; i < samples; ++i)
            offset[i] = uint8_t(in[i] ^ 0x80);
        made = rate.process8(offset, out, frames, channels, endOfData);
        for (size_t i = 0; i < size_t(made) * channels; ++i)
            out[i] ^= 0x80;
        break;
    }
    case Kind::S16: {
        // The maximum keeps the vectors from shrinking after a small block. The samples are copied
        // because the converter works on host-order 16-bit values, while the stage is big-endian
        // bytes.
        rateIn16_.resize(std::max(rateIn16_.size(), samples));
        rateOut16_.resize(std::max(rateOut16_.size(), bound));
        for (size_t i = 0; i < samples; ++i)
            rateIn16_[i] = int16_t(read16(in + 2 * i));
        made = rate.process16(rateIn16_.data(), rateOut16_.data(), frames, channels, endOfData);
        for (size_t i = 0; i < size_t(made) * channels; ++i)
            write16(out + 2 * i, rateOut16_[i]);
        break;
    }
    case Kind::S24:
    case Kind::S32:
    case Kind::F32: {
        rateIn_.resize(std::max(rateIn_.size(), samples));
        rateOut_.resize(std::max(rateOut_.size(), bound));
        // One loop for each kind, so that none decides the kind again at every sample.
        float* to = rateIn_.data();
        if (kind == Kind::S24)
            samples24::toFloats(in, to, samples);
        else if (kind == Kind::S32)
            for (size_t i = 0; i < samples; ++i)
                to[i] = float(read32(in + 4 * i)) * (1.0f / 2147483648.0f);
        else
            for (size_t i = 0; i < samples; ++i)
                to[i] = readFloat(in + 4 * i);
        made = rate.processFloat(rateIn_.data(), rateOut_.data(), frames, channels, endOfData);
        const float* from = rateOut_.data();
        const size_t written = size_t(made) * channels;
        if (kind == Kind::S24)
            samples24::fromFloats(from, out, written);
        else if (kind == Kind::S32)
            storeFloats(rateOut_.data(), out, int64_t(written), Kind::S32, true);
        else
            for (size_t i = 0; i < written; ++i)
                writeFloat(out + 4 * i, from[i]);
        break;
    }
    default: return false;
    }
    // The frame count is input and output at once: it held the frames read until here and holds
    // the frames made from now on, which may be none.
    frames = made;
    return true;
}

bool AudioConverter::convert(void* destination, void* source, int64_t& frames, bool endOfData)
{
    // On entry frames is the number of source frames, on return the number written. The
    // destination needs room for outputFrameBound(frames) frames when the rates differ. The source
    // buffer is working memory too, as its byte order may be turned in place. After a false
    // answer, frames and both buffers may already have changed, because a later step can refuse
    // what an earlier one has done.
    const AudioSampleFormat& s = source_;
    const AudioSampleFormat& t = target_;
    if (frames < 0 || s.numChannels < 1 || t.numChannels < 1 || s.bytesPerFrame < 1 || t.bytesPerFrame < 1)
        return false;
    const bool rate = s.sampleRate != t.sampleRate;
    // The type counts only at 8 and 32 bits, the widths that kindOf maps to two kinds each.
    const bool width = s.bitsPerSample != t.bitsPerSample ||
                       ((s.bitsPerSample == 8 || s.bitsPerSample == 32) && s.sampleType != t.sampleType);
    const bool channels = s.numChannels != t.numChannels;
    bool sourceSplit = s.isSplit();
    bool targetSplit = t.isSplit();
    // With the same channel count and split layout on both sides and no rate change, each sample
    // keeps its position, so gathering and scattering would cancel out. Width and byte order work
    // sample by sample and do not care about the layout.
    if (s.numChannels == t.numChannels && s.numChannels > 1 && !rate && sourceSplit == targetSplit)
        sourceSplit = targetSplit = false;
    // A falling rate goes first and a rising one last, so the steps between handle the smaller
    // number of frames: from 48000 to 44100 the rate step sees the source's width and channels,
    // from 44100 to 48000 the target's. A 24-bit target reached from another width also puts it
    // first, which lets a 16-bit source use the integer path.
    const bool rateFirst = rate && (t.sampleRate < s.sampleRate || (t.bitsPerSample == 24 && s.bitsPerSample != 24));

    // The order of the tests below is the order of execution. The two rate steps exclude each
    // other, so at most five of the six places are used.
    enum Step { kGather, kRateSource, kWidth, kChannels, kRateTarget, kScatter };
    Step steps[6];
    int32_t count = 0;
    if (sourceSplit)
        steps[count++] = kGather;
    if (rateFirst)
        steps[count++] = kRateSource;
    if (width)
        steps[count++] = kWidth;
    if (channels)
        steps[count++] = kChannels;
    if (rate && !rateFirst)
        steps[count++] = kRateTarget;
    if (targetSplit)
        steps[count++] = kScatter;

    const bool swapSource = !s.isBigEndian() && s.bitsPerSample != 8;
    const bool swapTarget = !t.isBigEndian() && t.bitsPerSample != 8;
    if (count > 0 || swapSource || swapTarget) {
        // Every step works on packed samples of a known width.
        if (!knownWidth(s.bitsPerSample) || !knownWidth(t.bitsPerSample) ||
            s.bytesPerFrame != s.bitsPerSample / 8 * s.numChannels ||
            t.bytesPerFrame != t.bitsPerSample / 8 * t.numChannels)
            return false;
    }
    auto* src = static_cast<uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);

    // Nothing but byte order can differ here. If just one side is little-endian, one swap is
    // enough, before the copy or after it; if both are, the bytes are copied as they stand.
    if (count == 0) {
        if (s.bytesPerFrame != t.bytesPerFrame)
            return false;
        if (swapSource && !swapTarget)
            swapSamples(src, frames * s.numChannels, s.bitsPerSample / 8);
        if (frames > 0)
            std::memcpy(dst, src, size_t(frames) * t.bytesPerFrame);
        if (swapTarget && !swapSource)
            swapSamples(dst, frames * t.numChannels, t.bitsPerSample / 8);
        return true;
    }
    constexpr bool kHostBig = std::endian::native == std::endian::big;
    // The byte order of the samples at hand: every step but the one from floats takes them
    // big-endian, which is turned to in place when a step needs it; the layout steps take
    // either.
    bool big = s.isBigEndian();
    Stage stage{s.bitsPerSample, s.sampleType, s.numChannels};
    uint8_t* current = src;
    // Works on whatever current, frames and stage describe at the moment of the call, so a step
    // must call it before it changes any of them. For 8-bit samples only the flag changes, which
    // matters when the width step then widens them.
    auto orderAs = [&](bool wanted) {
        if (big != wanted && stage.bits != 8)
            swapSamples(current, frames * stage.channels, stage.bits / 8);
        big = wanted;
    };
    for (int32_t i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        int32_t bytes = stage.bits / 8;
        // Only the last step writes to the destination. Earlier ones use the scratch buffer of
        // their own position, so a step never writes over the buffer it is reading.
        auto output = [&](int64_t outFrames, int32_t outBytes, int32_t outChannels) {
            return last ? dst : scratch(i, outFrames * outBytes * outChannels);
        };
        uint8_t* out = nullptr;
        switch (steps[i]) {
        case kGather:
        case kScatter:
            // The width tested is that of the moment: the source's when gathering, the target's
            // when scattering.
            if (bytes == 3)
                return false;
            out = output(frames, bytes, stage.channels);
            lumetra::interleave(current, out, frames, stage.channels, bytes, steps[i] == kGather);
            break;
        case kRateSource:
        case kRateTarget: {
            orderAs(true);
            // The buffer is sized from the frames going in, before convertRate replaces frames
            // with the number made. The steps that follow work with that new number.
            const int64_t bound = outputFrameBound(frames);
            out = output(bound, bytes, stage.channels);
            if (!convertRate(current, out, frames, stage, endOfData))
                return false;
            break;
        }
        case kWidth: {
            const Kind from = kindOf(stage.bits, stage.type);
            const Kind to = kindOf(t.bitsPerSample, t.sampleType);
            // A 32-bit integer target needs a floating-point source.
            if (from == Kind::None || to == Kind::None || (to == Kind::S32 && from != Kind::F32))
                return false;
            out = output(frames, t.bitsPerSample / 8, stage.channels);
            const int64_t samples = frames * stage.channels;
            if (from == Kind::F32) {
                orderAs(kHostBig);
                auto* floats = reinterpret_cast<float*>(current);
                // The bytes may start at any address, but the writers take float pointers, so a
                // misaligned block is first copied to a buffer of its own. The order has been
                // turned before this, so the copy already holds host-order floats.
                if (reinterpret_cast<uintptr_t>(current) % alignof(float) != 0) {
                    floats = reinterpret_cast<float*>(scratch(7, samples * 4));
                    std::memcpy(floats, current, size_t(samples) * 4);
                }
                // The last step writes the target's byte order at once.
                const bool outBig = last ? t.isBigEndian() : true;
                storeFloats(floats, out, samples, to, outBig);
                // Records the order the writers have just produced. When this was the last step,
                // the closing orderAs then finds the target's order and swaps nothing.
                big = outBig;
            } else {
                orderAs(true);
                if (!convertWidth(current, from, out, to, samples))
                    return false;
            }
            // The stage changes only now, because orderAs above still needed the width of the
            // input samples.
            stage.bits = t.bitsPerSample;
            stage.type = t.sampleType;
            break;
        }
        case kChannels: {
            const Kind kind = kindOf(stage.bits, stage.type);
            if (kind == Kind::None)
                return false;
            orderAs(true);
            out = output(frames, bytes, t.numChannels);
            if (!mapChannels(current, out, frames, stage.channels, t.numChannels, stage.bits, kind))
                return false;
            stage.channels = t.numChannels;
            break;
        }
        }
        current = out;
    }
    // By now current is the destination and the stage has the target's format, so this turns
    // big-endian results for a little-endian target in place.
    orderAs(t.isBigEndian());
    return true;
}

// --- Layout and channel-count routines ----------------------------------------------------

namespace {

template <class T>
void interleaveRuns(const T* source, T* target, int64_t frames, int32_t mode, int32_t channels)
{
    if (!source || !target || frames <= 0 || channels <= 0)
        return;
    const int64_t n = int64_t(channels);
    // Mode 1 splits frames into one block per channel; any other mode weaves blocks into frames.
    // For 2 channels and 3 frames, mode 1 reads the samples 0, 2, 4 and then 1, 3, 5. Source and
    // target must be separate arrays.
    if (mode == 1) {
        int64_t out = 0;
        for (int64_t c = 0; c < n; ++c)
            for (int64_t i = c; i < frames * n; i += n)
                target[out++] = source[i];
        return;
    }
    for (int64_t i = 0; i < frames; ++i)
        for (int64_t c = 0; c < n; ++c)
            target[i * n + c] = source[c * frames + i];
}

// The mean of count samples; the integer widths truncate toward zero.
template <class T>
T mean(const T* samples, int32_t count)
{
    // A double holds the sums of the 8-bit and 16-bit types exactly, so an integer mean loses only
    // its fraction: -1 and -2 give -1.5, stored as -1.
    double sum = 0.0;
    for (int32_t k = 0; k < count; ++k)
        sum += double(samples[k]);
    const double average = sum / double(count);
    if constexpr (std::is_floating_point_v<T>)
        return T(average);
    else
        return T(std::trunc(average));
}

template <class T>
void convertChannelRuns(const T* source, T* target, int64_t frames, int32_t from, int32_t to)
{
    if (!source || !target || frames <= 0 || from <= 0 || to <= 0)
        return;
    for (int64_t f = 0; f < frames; ++f) {
        const T* in = source + f * from;
        T* out = target + f * to;
        // The rules match mapChannels, but on host-order values: from 2 to 4 channels gives 0, 0,
        // 1, 1, and from 2 to 3 gives 0, 1, 1.
        if (to >= from) {
            if (to % from == 0) {
                const int32_t r = to / from;
                for (int32_t c = 0; c < from; ++c)
                    for (int32_t k = 0; k < r; ++k)
                        out[c * r + k] = in[c];
            } else {
                for (int32_t c = 0; c < to; ++c)
                    out[c] = in[std::min(c, from - 1)];
            }
        } else if (from % to != 0 && from > 2) {
            for (int32_t c = 0; c < to; ++c)
                out[c] = in[c];
        } else {
            // Only whole factors get here: a remainder when going down means at least three source
            // channels, which the branch before has taken. So r is at least 1 and the groups cover
            // all source channels; from 6 to 2, each output is the mean of three.
            const int32_t r = from / to;
            for (int32_t c = 0; c < to; ++c)
                out[c] = mean(in + c * r, r);
        }
    }
}

} // namespace

bool AudioConverter::interleave(const float* source, float* target, int64_t frames, int32_t mode, int32_t channels)
{
    // A null pointer or a count of zero or less leaves the target untouched, and the answer is
    // still true. The other typed interleave and convertChannels overloads behave the same way.
    interleaveRuns(source, target, frames, mode, channels);
    return true;
}

bool AudioConverter::interleave(const int16_t* source, int16_t* target, int64_t frames, int32_t mode,
                                int32_t channels)
{
    interleaveRuns(source, target, frames, mode, channels);
    return true;
}

bool AudioConverter::interleave(const uint8_t* source, uint8_t* target, int64_t frames, int32_t mode,
                                int32_t channels)
{
    interleaveRuns(source, target, frames, mode, channels);
    return true;
}

bool AudioConverter::convertChannels(const float* source, float* target, int64_t frames, int32_t sourceChannels,
                                     int32_t targetChannels)
{
    convertChannelRuns(source, target, frames, sourceChannels, targetChannels);
    return true;
}

bool AudioConverter::convertChannels(const int16_t* source, int16_t* target, int64_t frames, int32_t sourceChannels,
                                     int32_t targetChannels)
{
    convertChannelRuns(source, target, frames, sourceChannels, targetChannels);
    return true;
}

bool AudioConverter::convertChannels(const uint8_t* source, uint8_t* target, int64_t frames, int32_t sourceChannels,
                                     int32_t targetChannels)
{
    convertChannelRuns(source, target, frames, sourceChannels, targetChannels);
    return true;
}

void registerAudioConverterClasses()
{
    registerClass<AudioConverter>(CmObject::classRecord(), &createDefaultInstance<AudioConverter>);
}

} // namespace lumetra
