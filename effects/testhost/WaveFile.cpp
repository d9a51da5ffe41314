/*
 * Turns Wave bytes into one float vector per channel and writes such vectors back as a file of
 * 32-bit floats. parseWave works in memory: it walks the chunks, noting the format fields and
 * where the samples lie, then checks them, and only then fills the result. readWave loads a file
 * and hands its bytes on; writeWave builds the whole file in memory before it touches the disk.
 */
#include "effects/testhost/WaveFile.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lumetra {

namespace {

constexpr int32_t kMaxChannels = 64;
constexpr int64_t kMaxFrames = int64_t(1) << 28;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

bool fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

} // namespace

bool parseWave(const uint8_t* bytes, size_t size, WaveData& wave, std::string& error)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF WAVE file");
    int32_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // The condition keeps a chunk's 8 header bytes in reach, so size - at - 8 cannot wrap. Format
    // and data may come in either order, other chunks are stepped over, and of two alike the last
    // counts.
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = bytes + at;
        const size_t length = le32(chunk + 4);
        if (length > size - at - 8)
            return fail(error, "a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return fail(error, "the format chunk is too short");
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            // The extensible format names its sample format in its sub-format's first word.
            if (format == 0xFFFE && length >= 40)
                format = le16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = length;
        }
        // To the next chunk, past its pad byte.
        at += 8 + length + (length & 1);
    }
    if (format == 0)
        return fail(error, "no format chunk");
    // Tests the pointer, not the size: an empty data chunk is accepted and gives channels of no
    // frames.
    if (!data)
        return fail(error, "no data chunk");
    const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floats = format == 3 && bits == 32;
    if (!pcm && !floats)
        return fail(error, "only 16-, 24- and 32-bit PCM and 32-bit float samples are read");
    if (channels < 1 || channels > kMaxChannels)
        return fail(error, "the channel count is not 1 to 64");
    if (rate < 1000 || rate > 1024000)
        return fail(error, "the sample rate is not 1000 to 1024000 Hz");
    // At least 2 after the checks above, so the division is defined. It drops an incomplete last
    // frame: 20 bytes of 24-bit stereo, 6 bytes a frame, give 3 frames.
    const size_t frameBytes = size_t(channels) * size_t(bits / 8);
    const int64_t frames = int64_t(dataSize / frameBytes);
    if (frames > kMaxFrames)
        return fail(error, "the file has more than 2^28 frames");
    // Every refusal has returned by now, so a failed parse leaves wave as it was passed in.
    wave.rate = int32_t(rate);
    wave.channels.assign(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            const uint8_t* p = data + size_t(f) * frameBytes + size_t(c) * size_t(bits / 8);
            // 24-bit samples are placed in the top three bytes of a word and shifted down again to
            // carry the sign along: 00 00 80 becomes 0x80000000, then -8388608, then -1.0.
            float v = 0.0f;
            if (floats)
                v = std::bit_cast<float>(le32(p));
            else if (bits == 16)
                v = float(int16_t(le16(p))) / 32768.0f;
            else if (bits == 24)
                v = float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388608.0f;
            else
                v = float(double(int32_t(le32(p))) / 2147483648.0);
            wave.channels[size_t(c)][size_t(f)] = v;
        }
    return true;
}

bool readWave(const std::string& path, WaveData& wave, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, "cannot open the file");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseWave(bytes.data(), bytes.size(), wave, error);
}

bool writeWave(const std::string& path, const WaveData& wave, std::string& error)
{
    const uint16_t channels = uint16_t(wave.channels.size());
    // The first channel sets the count, and the loop below indexes every channel by it, so all
    // must be equally long.
    const uint32_t frames = uint32_t(wave.frames());
    const uint32_t dataSize = frames * channels * 4u;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Everything after this field: the WAVE tag, then the format, fact and data chunks with their
    // 8-byte headers. 100 stereo frames have 800 data bytes, so 850 goes here and the file is 858
    // bytes long.
    put32(out, 4 + (8 + 18) + (8 + 4) + (8 + dataSize));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 18);
    put16(out, 3);
    put16(out, channels);
    put32(out, uint32_t(wave.rate));
    put32(out, uint32_t(wave.rate) * channels * 4u);
    put16(out, uint16_t(channels * 4));
    put16(out, 32);
    put16(out, 0);
    // Files of float samples name their frame count.
    out.insert(out.end(), {'f', 'a', 'c', 't'});
    put32(out, 4);
    put32(out, frames);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataSize);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
            put32(out, std::bit_cast<uint32_t>(wave.channels[c][f]));
    // Written beside the target and renamed over it once complete, so a failed write leaves an
    // existing file at path untouched. The inner block closes the stream before the rename.
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!file.flush()) {
            std::remove(temporary.c_str());
            return fail(error, "cannot write the file");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail(error, "cannot write the file");
    }
    return true;
}

} // namespace lumetra
