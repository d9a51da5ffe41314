// Sample formats come from file headers: any pair of them, with any bytes, must convert
// or be refused without touching memory outside the buffers sized by the contract.
#include "audio/files/streams/AudioConverter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

lumetra::AudioSampleFormat formatFrom(const uint8_t* b)
{
    static const int16_t widths[] = {8, 16, 24, 32, 12, 0, 8, 16};
    static const float rates[] = {44100, 48000, 22050, 96000, 8000, 0, 44100, 1};
    lumetra::AudioSampleFormat f;
    f.bitsPerSample = widths[b[0] & 7];
    f.sampleType = b[1] % 4;
    f.numChannels = int16_t(b[2] % 9);
    f.byteOrder = int16_t(b[3] & 1);
    f.layout = b[3] >> 7;
    f.sampleRate = rates[b[4] & 7];
    // Mostly packed frames, sometimes any size.
    f.bytesPerFrame = (b[5] & 0x80) ? int16_t(b[5] & 0x1F) : int16_t(f.bitsPerSample / 8 * f.numChannels);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    lumetra::AudioConverter converter(data[12] & 1);
    const lumetra::AudioSampleFormat source = formatFrom(data);
    const lumetra::AudioSampleFormat target = formatFrom(data + 6);
    converter.setSourceFormat(source);
    converter.setTargetFormat(target);
    if (source.bytesPerFrame < 1 || target.bytesPerFrame < 1)
        return 0;
    std::vector<uint8_t> in(data + 13, data + size);
    const int64_t frames = int64_t(in.size()) / source.bytesPerFrame;
    // Two blocks of the stream, the second the last.
    for (int pass = 0; pass < 2; ++pass) {
        int64_t count = frames;
        std::vector<uint8_t> out(size_t(converter.outputFrameBound(count)) * size_t(target.bytesPerFrame));
        std::vector<uint8_t> work = in;
        if (!converter.convert(out.data(), work.data(), count, pass == 1))
            return 0;
    }
    return 0;
}
