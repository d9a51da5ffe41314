// The MP3 codec module: decoding and stream analysis over libmpg123's feed interface (16-bit
// output swapped to big-endian), encoding over libmp3lame. Each decoder, analysis and encoder
// is a handle of its own. Every entry point catches everything, since an exception may not
// cross the C interface.
#include "platform/codecs/include/mp3lib_abi.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

// Callers pump data through opaque handles, and each direction buffers in its own way. On the
// decoding side bytes are fed in, held inside the library and read out as PCM until the end of
// input has been signalled and a read comes back empty; a separate analysis handle parses the
// first frame without decoding it. On the encoding side the order is fixed: open, choose an output
// format, hand over the configuration (which starts the library encoder), encode, flush, and then
// fetch the finished index frame. Encoded bytes pass through a pending queue, so a small output
// buffer only delays them. Once the encoder has started, its format and configuration can no
// longer change.
#define MP3_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// --- Decoding
// --------------------------------------------------------------------------------

// Input a decoder holds at most before it must produce something first.
constexpr int32_t kInputWindow = 65536;

// State of one feed decoder. The flags move one way, from input ended to drained, until openFeed
// clears them for a new stream.
struct Decoder {
    mpg123_handle* handle = nullptr;
    bool inputEnded = false;
    // Set by mp3decDecode when a read yields no bytes and no more can come; this is what
    // mp3decIsEof answers.
    bool drained = false;
    // True while the stream record describes the current stream; mp3decGetStreamInfo hides the
    // record otherwise.
    bool decoded = false;
    // Bytes fed since the library last asked for more input. It is an upper estimate of what is
    // buffered, since it does not fall as frames are decoded and only returns to 0 when the
    // library runs dry.
    int64_t held = 0;
    std::array<int32_t, kMp3StreamWords> stream{};
};

// Initialises the library once per process, even when several threads open their first decoder
// together. The outcome is kept, so after a failed start every later open fails as well.
bool startLibrary()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

// Puts the handle into feed mode at the start of a stream, both for a new handle and for one that
// mp3decReset has just closed. The stream record is not wiped, because clearing the decoded flag
// already hides it.
bool openFeed(Decoder& decoder)
{
    mpg123_handle* handle = decoder.handle;
    // All formats are cleared first and then only signed 16-bit is allowed at each rate the
    // library knows. The output therefore keeps the stream's own rate and channel count, and
    // mp3decDecode can rely on two-byte samples.
    if (mpg123_format_none(handle) != MPG123_OK || mpg123_open_feed(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    decoder.inputEnded = decoder.drained = decoder.decoded = false;
    decoder.held = 0;
    return true;
}

// Swaps each pair of bytes in place, so a sample stored as 34 12 becomes 12 34. A last odd byte
// would stay as it is; mp3decDecode asks for even sizes so that none arises.
void swapToBigEndian(unsigned char* data, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

// Fills the stream record from the library's view of the current frame. If either query fails, the
// earlier record and the decoded flag stay untouched.
void describeStream(Decoder& decoder)
{
    mpg123_frameinfo info{};
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_info(decoder.handle, &info) != MPG123_OK ||
        mpg123_getformat(decoder.handle, &rate, &channels, &encoding) != MPG123_OK)
        return;
    decoder.stream.fill(0);
    decoder.stream[kMp3StreamLayer] = info.layer;
    // The library's version values count 0, 1, 2 for MPEG-1, 2 and 2.5, which is the numbering
    // this word uses.
    decoder.stream[kMp3StreamVersionMinusOne] = int32_t(info.version);
    decoder.stream[kMp3StreamChannels] = channels;
    decoder.stream[kMp3StreamRate] = int32_t(rate);
    decoder.stream[kMp3StreamPro] = 0;
    decoder.decoded = true;
}

// --- Analysis
// --------------------------------------------------------------------------------

struct Analysis {
    std::array<int32_t, kMp3InfoWords> info{};
};

// Bit rates in kbit/s, indexed by version group (0 MPEG-1, 1 for both MPEG-2 and 2.5), layer minus
// one, and the header's four-bit index. Index 15 has no column, so parseHeader must refuse it
// before the lookup.
constexpr int32_t kBitRates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                          {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                          {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                         {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                          {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
// Sample rates in Hz by version (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5) and the header's two-bit
// frequency field, whose value 3 is reserved and refused beforehand.
constexpr int32_t kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// The fields of one parsed frame header. They are meaningful only after parseHeader has answered
// true.
struct Header {
    int32_t version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int32_t layer = 0;
    int32_t bitRate = 0; // kbit/s
    int32_t rate = 0;
    int32_t channels = 0;
    // Samples per channel in the frame.
    int32_t samples = 0;
    // Whole frame in bytes, header included, so the next header is expected this far on.
    int32_t length = 0;
    bool crc = false;
};

// Decodes the four header bytes at b, all of which must be readable. For example FF FB 90 00 gives
// version bits 3 (MPEG-1), layer bits 1 (layer 3), rate index 9 (128 kbit/s) and frequency 0
// (44100 Hz), hence two channels and a length of 144 x 128000 / 44100 = 417 bytes.
bool parseHeader(const uint8_t* b, Header& h)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    const int32_t versionBits = (b[1] >> 3) & 3, layerBits = (b[1] >> 1) & 3;
    const int32_t rateIndex = b[2] >> 4, frequency = (b[2] >> 2) & 3, padding = (b[2] >> 1) & 1;
    // Reserved values are refused here, which also keeps the table lookups below in range. Rate
    // index 0 means a free-format stream, whose frame length cannot be worked out from the header,
    // so it is refused too.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || frequency == 3)
        return false;
    h.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
    h.layer = 4 - layerBits;
    h.bitRate = kBitRates[h.version == 0 ? 0 : 1][h.layer - 1][rateIndex];
    h.rate = kRates[h.version][frequency];
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    // The protection bit is inverted: 0 means that a two-byte checksum follows the header.
    h.crc = (b[1] & 1) == 0;
    if (h.layer == 1) {
        h.samples = 384;
        // Layer 1 counts its length in slots of four bytes, and padding adds a whole slot. The
        // division therefore comes before the multiplication by 4: 384 kbit/s at 48000 Hz gives 96
        // slots, or 384 bytes.
        h.length = (12 * h.bitRate * 1000 / h.rate + padding) * 4;
    } else {
        // Layer 3 frames of MPEG-2 and 2.5 carry half the samples, so the length factor below is
        // 72 instead of 144.
        h.samples = h.layer == 3 && h.version != 0 ? 576 : 1152;
        h.length = h.samples / 8 * h.bitRate * 1000 / h.rate + padding;
    }
    return h.length > 4;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Finds the first believable frame and fills the record from its header and, where present, from
// its Xing, Info or VBRI data. The record is cleared first, so after a false answer it holds only
// zeros.
bool analyse(Analysis& analysis, const uint8_t* data, int64_t size)
{
    analysis.info.fill(0);
    int64_t at = 0;
    // The tag size is stored with seven bits per byte: 00 00 02 01 is 2 x 128 + 1 = 257. It leaves
    // out the ten-byte tag header, and the ten-byte footer announced by flag 0x10, so the search
    // would start at 267 without a footer. A tag that reaches past the data makes the search fail
    // at its first check.
    if (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
        int64_t tag = 0;
        for (int i = 6; i < 10; ++i)
            tag = tag << 7 | (data[i] & 0x7f);
        at = tag + 10 + ((data[5] & 0x10) ? 10 : 0);
    }
    Header h;
    // The first header whose frame is followed by another, or ends the data.
    for (;; ++at) {
        if (at + 4 > size)
            return false;
        if (!parseHeader(data + at, h))
            continue;
        Header next;
        // A sync pattern can occur by chance inside other data, so a valid header must also stand
        // where this frame ends. When that place lies beyond the data the test is impossible and
        // the candidate is accepted.
        if (at + h.length + 4 > size || parseHeader(data + at + h.length, next))
            break;
    }
    // The accepted frame may be cut off by the end of the data, so every read of index data below
    // is checked against this limit.
    const int64_t frameEnd = std::min<int64_t>(at + h.length, size);
    auto& info = analysis.info;
    info[kMp3InfoBitRate] = h.bitRate * 1000;
    info[kMp3InfoChannels] = h.channels;
    info[kMp3InfoRate] = h.rate;
    int64_t frames = -1, bytes = -1;
    // The Xing or Info mark follows the layer 3 side information, whose size depends on version
    // and channel count. For MPEG-1 stereo without a checksum it lies 4 + 32 = 36 bytes into the
    // frame. The VBRI mark sits at 36 whatever the version or channels.
    const int32_t side = h.version == 0 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    const int64_t xing = at + 4 + (h.crc ? 2 : 0) + side;
    const int64_t vbri = at + 4 + 32;
    if (h.layer == 3 && xing + 8 <= frameEnd &&
        (std::memcmp(data + xing, "Xing", 4) == 0 || std::memcmp(data + xing, "Info", 4) == 0)) {
        // The flag bits say which fields exist: bit 0 the frame count, bit 1 the byte count.
        // Absent fields take no room, so the position advances only past a frame count that was
        // read.
        const uint32_t flags = bigEndian32(data + xing + 4);
        int64_t p = xing + 8;
        if ((flags & 1) && p + 4 <= frameEnd) {
            frames = bigEndian32(data + p);
            p += 4;
        }
        if ((flags & 2) && p + 4 <= frameEnd)
            bytes = bigEndian32(data + p);
        // Both marks share one layout; the word Info denotes a constant bit rate.
        info[kMp3InfoVariable] = std::memcmp(data + xing, "Xing", 4) == 0;
    } else if (vbri + 18 <= frameEnd && std::memcmp(data + vbri, "VBRI", 4) == 0) {
        bytes = bigEndian32(data + vbri + 10);
        frames = bigEndian32(data + vbri + 14);
        info[kMp3InfoVariable] = 1;
    }
    info[kMp3InfoHasFrames] = frames >= 0;
    info[kMp3InfoHasBytes] = bytes >= 0;
    // A frame count of 0 still sets the has-frames word but cannot give a duration, so it takes
    // the size-based branch. With 1000 frames of 1152 samples at 44100 Hz the duration is 26122
    // ms, and 500000 bytes then make a mean of about 153125 bits per second. The limits keep the
    // conversion to 32 bits defined.
    if (frames > 0) {
        const double seconds = double(frames) * h.samples / h.rate;
        info[kMp3InfoDurationMs] = int32_t(std::min(seconds * 1000.0, 2147483647.0));
        if (bytes > 0)
            info[kMp3InfoBitRate] = int32_t(std::min(double(bytes) * 8.0 / seconds, 2147483647.0));
    } else {
        // Bits divided by kbit/s give milliseconds directly: 160000 bytes at 128 kbit/s last 10000
        // ms. Everything from the first frame to the end of the data given counts as audio.
        const int64_t audio = size - at;
        info[kMp3InfoDurationMs] = int32_t(std::min(double(audio) * 8.0 / h.bitRate, 2147483647.0));
    }
    return true;
}

// --- Encoding
// --------------------------------------------------------------------------------

constexpr int32_t kMpeg1Rates[3] = {48000, 44100, 32000};
// These tables run from highest to lowest, and the format list takes its order from them.
constexpr int32_t kMpeg2Rates[6] = {24000, 22050, 16000, 12000, 11025, 8000};
constexpr int32_t kMpeg1BitRates[14] = {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32};
constexpr int32_t kMpeg2BitRates[14] = {160, 144, 128, 112, 96, 80, 64, 56, 48, 40, 32, 24, 16, 8};

// State of one encoder. Format and configuration are collected first; startEncoder then applies
// them to the library and sets ready, after which both setters refuse.
struct Encoder {
    lame_global_flags* flags = nullptr;
    int32_t rate = 0;
    int32_t channels = 0;
    bool isFloat = false;
    bool ready = false;
    bool flushed = false;
    bool variable = false;
    // 0 until an output format has been accepted; mp3PROencSetConfiguration and
    // mp3PROencGetOutputFormat rely on that.
    int32_t outputRate = 0;
    int32_t outputChannels = 0;
    int32_t bitRate = 0;
    int32_t quality = 0;
    std::array<int32_t, kMp3FormatWords> format{};
    std::array<int32_t, kMp3ConfigWords> config{};
    // The last format list, with its entry count in element 0. Callers get a pointer into it, so
    // rebuilding the list ends the life of the earlier one.
    std::vector<int32_t> list;
    // Encoded bytes that did not fit the caller's buffer.
    std::vector<uint8_t> pending;
    // Start of the undelivered bytes in pending. Delivered bytes stay in front of it until the
    // queue is empty.
    size_t pendingStart = 0;
    // The library puts a frame of zeros first in place of the index frame; the caller writes
    // that frame itself.
    int64_t dropBytes = 0;
    // Size of the index frame, 0 when the configuration asks for none.
    int32_t tagBytes = 0;
    std::vector<uint8_t> scratch;
    // Bytes of an incomplete frame from the last call.
    std::vector<uint8_t> partial;
};

// Bytes of one sample for all channels together, such as 4 for 16-bit stereo. It is not the size
// of an MPEG frame.
int32_t frameBytes(const Encoder& e) { return e.channels * (e.isFloat ? 4 : 2); }

bool isMpegRate(int32_t rate)
{
    return std::find(std::begin(kMpeg1Rates), std::end(kMpeg1Rates), rate) != std::end(kMpeg1Rates) ||
           std::find(std::begin(kMpeg2Rates), std::end(kMpeg2Rates), rate) != std::end(kMpeg2Rates);
}

// Appends the entries of one rate and keeps the count in element 0 in step, so the list must
// already hold that element. Rates above the input's are left out.
void addEntries(Encoder& e, int32_t rate, const int32_t* bitRates, int32_t channels, int32_t bitRate)
{
    if (rate > e.rate)
        return;
    for (int32_t i = 0; i < 14; ++i) {
        if (bitRate > 0 && bitRates[i] * 1000 != bitRate)
            continue;
        e.list.insert(e.list.end(), {rate, channels, 0, bitRates[i] * 1000, 0});
        ++e.list[0];
    }
}

// Applies the stored format and configuration to the library and works out the index frame's size.
// When the library refuses the settings, ready stays false and the caller may hand over others.
bool startEncoder(Encoder& e)
{
    lame_global_flags* f = e.flags;
    const auto& c = e.config;
    lame_set_in_samplerate(f, e.rate);
    lame_set_num_channels(f, e.channels);
    lame_set_out_samplerate(f, e.outputRate);
    lame_set_quality(f, std::clamp(c[kMp3ConfigQuality], 0, 9));
    // With joint stereo on and two output channels no mode is set, which leaves the choice to the
    // library.
    if (e.outputChannels == 1)
        lame_set_mode(f, MONO);
    else if (!c[kMp3ConfigJointStereo])
        lame_set_mode(f, STEREO);
    if (e.variable) {
        lame_set_VBR(f, vbr_default);
        lame_set_VBR_q(f, e.quality);
    } else {
        lame_set_VBR(f, vbr_off);
        lame_set_brate(f, e.bitRate / 1000);
    }
    const bool tag = c[kMp3ConfigInfoTag] != 0;
    lame_set_bWriteVbrTag(f, tag ? 1 : 0);
    // The radio gain in the Info frame, as the reference encoder's own front end finds it.
    lame_set_findReplayGain(f, tag ? 1 : 0);
    lame_set_disable_reservoir(f, c[kMp3ConfigReservoir] ? 0 : 1);
    lame_set_original(f, c[kMp3ConfigOriginal] ? 1 : 0);
    // For the library -1 switches the filter off. With the switch on and a frequency of 0 nothing
    // is set, so the library picks its own.
    if (!c[kMp3ConfigLowpass])
        lame_set_lowpassfreq(f, -1);
    else if (c[kMp3ConfigLowpassHz] > 0)
        lame_set_lowpassfreq(f, c[kMp3ConfigLowpassHz]);
    lame_set_no_short_blocks(f, c[kMp3ConfigShortBlocks] ? 0 : 1);
    if (lame_init_params(f) < 0)
        return false;
    e.tagBytes = 0;
    if (tag) {
        // The size of the frame the library reserves: its header's bit rate at the output.
        const int32_t version = lame_get_version(f); // 0 MPEG-2 or 2.5, 1 MPEG-1
        const int32_t out = lame_get_out_samplerate(f);
        const int32_t kbps = !e.variable ? e.bitRate / 1000 : version == 1 ? 128 : out < 16000 ? 32 : 64;
        e.tagBytes = ((version == 1 ? 2 : 1) * 72000 * kbps) / out;
    }
    e.dropBytes = e.tagBytes;
    e.ready = true;
    return true;
}

// Moves pending output into the caller's buffer.
int32_t deliver(Encoder& e, uint8_t* out, int32_t capacity)
{
    const size_t available = e.pending.size() - e.pendingStart;
    const size_t n = std::min(available, size_t(std::max(capacity, 0)));
    if (n > 0)
        std::memcpy(out, e.pending.data() + e.pendingStart, n);
    e.pendingStart += n;
    // Emptying the queue as soon as the last byte has gone lets mp3PROencEncode take a non-empty
    // vector as the sign that output is still owed.
    if (e.pendingStart == e.pending.size()) {
        e.pending.clear();
        e.pendingStart = 0;
    }
    return int32_t(n);
}

// Adds encoder output to pending after cutting off the reserved index frame, which may be spread
// over several calls. With 417 bytes to drop, an output of 300 vanishes whole and the next loses
// its first 117.
void queue(Encoder& e, const uint8_t* data, int32_t bytes)
{
    const int64_t drop = std::min<int64_t>(e.dropBytes, bytes);
    e.dropBytes -= drop;
    e.pending.insert(e.pending.end(), data + drop, data + bytes);
}

// Encodes whole sample frames (one sample per channel each) into scratch and returns the byte
// count, or a negative library error. The caller must queue the bytes before scratch is used
// again.
int32_t encodeFrames(Encoder& e, const uint8_t* input, int32_t frames)
{
    // The library's stated worst case is 1.25 bytes per sample plus 7200, so the output buffer
    // cannot turn out too small.
    e.scratch.resize(size_t(frames) * 5 / 4 + 7200);
    unsigned char* out = e.scratch.data();
    const int size = int(e.scratch.size());
    if (e.isFloat) {
        const auto* samples = reinterpret_cast<const float*>(input);
        if (e.channels == 2)
            return lame_encode_buffer_interleaved_ieee_float(e.flags, samples, frames, out, size);
        // Mono input is passed as both the left and the right plane.
        return lame_encode_buffer_ieee_float(e.flags, samples, samples, frames, out, size);
    }
    // Samples are host order; copied, since the library wants writable interleaved data.
    std::vector<short> pcm(size_t(frames) * size_t(e.channels));
    std::memcpy(pcm.data(), input, pcm.size() * sizeof(short));
    if (e.channels == 2)
        return lame_encode_buffer_interleaved(e.flags, pcm.data(), frames, out, size);
    return lame_encode_buffer(e.flags, pcm.data(), pcm.data(), frames, out, size);
}

} // namespace

// --- Decoder group
// ---------------------------------------------------------------------------

MP3_EXPORT uint32_t mp3decOpen(void** handle, int32_t, int32_t, int32_t, int32_t)
{
    try {
        if (!handle)
            return kMp3Failed;
        *handle = nullptr;
        if (!startLibrary())
            return kMp3Failed;
        auto* decoder = new Decoder();
        int error = 0;
        decoder->handle = mpg123_new(nullptr, &error);
        if (!decoder->handle) {
            delete decoder;
            return kMp3Failed;
        }
        mpg123_param(decoder->handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        if (!openFeed(*decoder)) {
            mpg123_delete(decoder->handle);
            delete decoder;
            return kMp3Failed;
        }
        *handle = decoder;
        return kMp3Ok;
    } catch (...) {
        return kMp3Failed;
    }
}

MP3_EXPORT uint32_t mp3decClose(void* handle)
{
    auto* decoder = static_cast<Decoder*>(handle);
    if (!decoder)
        return kMp3Failed;
    mpg123_delete(decoder->handle);
    delete decoder;
    return kMp3Ok;
}

MP3_EXPORT uint32_t mp3decGetInputFree(void* handle, int32_t* freeBytes)
{
    auto* decoder = static_cast<Decoder*>(handle);
    if (!decoder || !freeBytes)
        return kMp3Failed;
    *freeBytes = decoder->inputEnded || decoder->held >= kInputWindow ? 0 : int32_t(kInputWindow - decoder->held);
    return kMp3Ok;
}

MP3_EXPORT uint32_t mp3decFill(void* handle, const void* data, int32_t count, int32_t* used)
{
    try {
        auto* decoder = static_cast<Decoder*>(handle);
        if (used)
            *used = 0;
        if (!decoder || !data || count < 0)
            return kMp3Failed;
        if (count > 0 &&
            mpg123_feed(decoder->handle, static_cast<const unsigned char*>(data), size_t(count)) != MPG123_OK)
            return kMp3Failed;
        // The library takes the whole count or the call fails. The window is not applied here, so
        // callers keep to it by asking mp3decGetInputFree first.
        decoder->held += count;
        if (used)
            *used = count;
        return kMp3Ok;
    } catch (...) {
        return kMp3Failed;
    }
}

MP3_EXPORT uint32_t _mp3decSetInputEof(void* handle)
{
    auto* decoder = static_cast<Decoder*>(handle);
    if (!decoder)
        return kMp3Failed;
    decoder->inputEnded = true;
    return kMp3Ok;
}

MP3_EXPORT int32_t mp3decIsEof(void* handle)
{
    auto* decoder = static_cast<Decoder*>(handle);
    return decoder && decoder->drained ? 1 : 0;
}

// Reads until the buffer is full or the library stops, then swaps everything read in one go. Fewer
// bytes than asked, even none, is still success; mp3decIsEof tells a lack of input from the end.
MP3_EXPORT uint32_t mp3decDecode(void* handle, void* buffer, int32_t size, int32_t* produced, void*, void*)
{
    try {
        auto* decoder = static_cast<Decoder*>(handle);
        if (produced)
            *produced = 0;
        if (!decoder || !buffer || !produced || size < 0)
            return kMp3Failed;
        // Whole samples only, so the byte swap never splits one.
        const size_t wanted = size_t(size) & ~size_t(1);
        auto* out = static_cast<unsigned char*>(buffer);
        size_t done = 0;
        int result = MPG123_OK;
        while (done < wanted) {
            size_t got = 0;
            result = mpg123_read(decoder->handle, out + done, wanted - done, &got);
            // Counted before the result is examined, since a read may deliver bytes together with
            // a status other than success.
            done += got;
            // A format notice is not an end: the record is refreshed and reading goes on into the
            // same buffer.
            if (result == MPG123_NEW_FORMAT) {
                describeStream(*decoder);
                continue;
            }
            if (result != MPG123_OK)
                break;
        }
        if (done > 0 && !decoder->decoded)
            describeStream(*decoder);
        swapToBigEndian(out, done);
        *produced = int32_t(done);
        // The library has used up what it can, so the input window opens again. The stream counts
        // as drained only when this read gave nothing; the last samples go out first and a further
        // call finds the end.
        if (result == MPG123_NEED_MORE) {
            decoder->held = 0;
            if (decoder->inputEnded && done == 0)
                decoder->drained = true;
        }
        if (result == MPG123_DONE && done == 0)
            decoder->drained = true;
        // An error after some samples does not spoil them: they are returned as success. The extra
        // low bit leaves the two highest bits, and so the error class, unchanged.
        if (result == MPG123_ERR && done == 0)
            return kMp3Failed | 1;
        return kMp3Ok;
    } catch (...) {
        return kMp3Failed;
    }
}

MP3_EXPORT uint32_t mp3decReset(void* handle)
{
    try {
        auto* decoder = static_cast<Decoder*>(handle);
        if (!decoder)
            return kMp3Failed;
        // Closing the track drops the buffered input and the decoding state but keeps the handle,
        // which openFeed then prepares again.
        mpg123_close(decoder->handle);
        return openFeed(*decoder) ? kMp3Ok : kMp3Failed;
    } catch (...) {
        return kMp3Failed;
    }
}

MP3_EXPORT uint32_t mp3decInfoOpen(void** handle, int32_t)
{
    try {
        if (!handle)
            return kMp3Failed;
        *handle = new Analysis();
        return kMp3Ok;
    } catch (...) {
        return kMp3Failed;
    }
}

MP3_EXPORT uint32_t mp3decInfoClose(void* handle)
{
    delete static_cast<Analysis*>(handle);
    return handle ? kMp3Ok : kMp3Failed;
}

// Answers 1 or 0 and not a status word. Bad arguments leave the previous record in place, while
// data without a usable frame leaves it zeroed.
MP3_EXPORT uint32_t mp3decInfoInit(void* handle, const void* data, int32_t size)
{
    try {
        auto* analysis = static_cast<Analysis*>(handle);
        if (!analysis || !data || size <= 0)
            return 0;
        return analyse(*analysis, static_cast<const uint8_t*>(data), size) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

MP3_EXPORT const int32_t* mp3decInfoGetInfo(void* handle)
{
    auto* analysis = static_cast<Analysis*>(handle);
    return analysis ? analysis->info.data() : nullptr;
}

MP3_EXPORT const int32_t* mp3decGetStreamInfo(void* handle)
{
    auto* decoder = static_cast<Decoder*>(handle);
    return decoder && decoder->decoded ? decoder->stream.data() : nullptr;
}

// --- Encoder group
// ---------------------------------------------------------------------------

MP3_EXPORT void* mp3PROencOpen(int32_t rate, int32_t channels, int32_t isFloat)
{
    try {
        if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2)
            return nullptr;
        auto* encoder = new Encoder();
        encoder->flags = lame_init();
        if (!encoder->flags) {
            delete encoder;
            return nullptr;
        }
        encoder->rate = rate;
        encoder->channels = channels;
        encoder->isFloat = isFloat != 0;
        // Every switch starts on, and the words that are not switches are then set one by one.
        encoder->config.fill(1);
        encoder->config[kMp3ConfigQuality] = 3;
        encoder->config[kMp3ConfigReserved] = 0;
        encoder->config[4] = 0;
        encoder->config[kMp3ConfigLowpassHz] = 0;
        return encoder;
    } catch (...) {
        return nullptr;
    }
}

MP3_EXPORT int32_t mp3PROencClose(void* handle)
{
    auto* encoder = static_cast<Encoder*>(handle);
    if (!encoder)
        return 0;
    lame_close(encoder->flags);
    delete encoder;
    return 1;
}

MP3_EXPORT const int32_t* mp3PROencGetFormatList(void* handle, int32_t, int32_t channelMode, int32_t proMode,
                                                 int32_t bitRate, int32_t, int32_t allRates, int32_t)
{
    try {
        auto* e = static_cast<Encoder*>(handle);
        if (!e || (channelMode != 1 && channelMode != 2))
            return nullptr;
        // The list always begins with its count, so an empty answer is the single word 0 and not
        // null. For 44100 Hz input and a bit rate of 128000 without allRates it holds two entries,
        // at 44100 and 32000 Hz.
        e->list.assign(1, 0);
        if (proMode == 1)
            return e->list.data(); // no extension coding here
        for (int32_t rate : kMpeg1Rates)
            addEntries(*e, rate, kMpeg1BitRates, channelMode, bitRate);
        for (int32_t rate : kMpeg2Rates)
            if (allRates || rate == e->rate)
                addEntries(*e, rate, kMpeg2BitRates, channelMode, bitRate);
        return e->list.data();
    } catch (...) {
        return nullptr;
    }
}

// Checks ranges only and does not require the entry to come from the list. A bit rate of 0 selects
// a variable bit rate, and only then is the quality word checked. Fewer output channels than input
// channels are allowed, more are not.
MP3_EXPORT int32_t mp3PROencSetOutputFormat(void* handle, const int32_t* format)
{
    auto* e = static_cast<Encoder*>(handle);
    if (!e || !format || e->ready)
        return 0;
    const int32_t rate = format[0], channels = format[1], bitRate = format[3], quality = format[4];
    if (!isMpegRate(rate) || channels < 1 || channels > e->channels)
        return 0;
    if (bitRate == 0 && (quality < 0 || quality > 9))
        return 0;
    if (bitRate != 0 && (bitRate < 8000 || bitRate > 320000))
        return 0;
    std::copy(format, format + kMp3FormatWords, e->format.begin());
    e->outputRate = rate;
    e->outputChannels = channels;
    e->variable = bitRate == 0;
    e->bitRate = bitRate;
    e->quality = quality;
    return 1;
}

MP3_EXPORT const int32_t* mp3PROencGetOutputFormat(void* handle)
{
    auto* e = static_cast<Encoder*>(handle);
    return e && e->outputRate ? e->format.data() : nullptr;
}

// Hands out the encoder's own record, which the caller may edit in place. The values are read only
// when startEncoder runs, so edits after that have no effect.
MP3_EXPORT int32_t* mp3PROencGetCurrentConfiguration(void* handle)
{
    auto* e = static_cast<Encoder*>(handle);
    return e ? e->config.data() : nullptr;
}

MP3_EXPORT int32_t mp3PROencSetConfiguration(void* handle, const int32_t* configuration)
{
    try {
        auto* e = static_cast<Encoder*>(handle);
        if (!e || !configuration || e->ready || !e->outputRate)
            return 0;
        std::copy(configuration, configuration + kMp3ConfigWords, e->config.begin());
        return startEncoder(*e) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Owed output comes first, then the flush, then new input. A return of 0 with consumed set only
// means that the library has produced nothing yet; the end is a 0 from a call without input.
MP3_EXPORT int32_t mp3PROencEncode(void* handle, const void* input, int32_t bytes, int32_t* consumed, void* output,
                                   int32_t capacity, void*, void*)
{
    try {
        auto* e = static_cast<Encoder*>(handle);
        if (consumed)
            *consumed = 0;
        if (!e || !e->ready || !consumed || !output || capacity <= 0 || bytes < 0 || (bytes > 0 && !input))
            return -1;
        auto* out = static_cast<uint8_t*>(output);
        // While bytes are owed, new input is not looked at and consumed stays 0, so the caller
        // must offer the same input again.
        if (!e->pending.empty())
            return deliver(*e, out, capacity);
        if (bytes == 0) {
            // The library is flushed once; after that, calls without input only empty the queue.
            if (e->flushed)
                return 0;
            e->scratch.resize(7200);
            const int n = lame_encode_flush(e->flags, e->scratch.data(), int(e->scratch.size()));
            if (n < 0)
                return -1;
            e->flushed = true;
            queue(*e, e->scratch.data(), n);
            return deliver(*e, out, capacity);
        }
        if (e->flushed)
            return -1;
        // Whole frames: a partial one waits for the next call.
        const int32_t frameSize = frameBytes(*e);
        const auto* in = static_cast<const uint8_t*>(input);
        std::vector<uint8_t> joined;
        int32_t available = bytes;
        // For 16-bit stereo a call with 10 bytes encodes two sample frames and keeps 2 bytes; 6
        // more bytes then make another two.
        if (!e->partial.empty()) {
            joined = e->partial;
            joined.insert(joined.end(), in, in + bytes);
            in = joined.data();
            available = int32_t(joined.size());
        }
        const int32_t frames = available / frameSize;
        const int32_t used = frames * frameSize;
        int n = 0;
        if (frames > 0) {
            n = encodeFrames(*e, in, frames);
            if (n < 0)
                return -1;
        }
        // The remainder is copied before partial is replaced, and all input counts as consumed
        // because the leftover bytes are now held here.
        std::vector<uint8_t> rest(in + used, in + available);
        e->partial.swap(rest);
        *consumed = bytes;
        queue(*e, e->scratch.data(), n);
        return deliver(*e, out, capacity);
    } catch (...) {
        return -1;
    }
}

// Meant to be called twice: before encoding for a placeholder at the start of the output, and
// after the flush for the real frame that goes over it. The real one depends on totals known only
// once the flush is done.
MP3_EXPORT int32_t mp3PROencGetVBRIndexTable(void* handle, void* data, int32_t capacity)
{
    try {
        auto* e = static_cast<Encoder*>(handle);
        if (!e || !e->ready || e->tagBytes == 0 || !data || capacity < e->tagBytes)
            return 0;
        if (!e->flushed) {
            std::memset(data, 0, size_t(e->tagBytes));
            return e->tagBytes;
        }
        return int32_t(lame_get_lametag_frame(e->flags, static_cast<unsigned char*>(data), size_t(capacity)));
    } catch (...) {
        return 0;
    }
}

MP3_EXPORT const char* mp3PROencGetLibraryVersion() { return get_lame_version(); }

// One layer 3 MPEG-1 frame's worth of input, for instance 4608 bytes for 16-bit stereo.
MP3_EXPORT int32_t mp3PROencGetOptimumBufferFeed(void* handle)
{
    auto* e = static_cast<Encoder*>(handle);
    return e ? 1152 * frameBytes(*e) : 0;
}
