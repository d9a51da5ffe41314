/*
 * Makes test audio, stores it and reads it back for the codec tests. Interleaved float samples
 * from testSignal become stored bytes in encodeSamples, and writeOgg feeds those to an AudioFile
 * block by block; decodeAll takes the opposite path and returns int16 samples. writeRawOgg uses
 * the same signal but drives libvorbis and libogg itself, so the comment fields go in just as the
 * test gives them. AudioFile objects come from oggFileAt with a reference that the caller must
 * release, which Held does at the end of a scope.
 */
#pragma once
// Ogg Vorbis files for the tests: made through AudioFile, or with the library directly
// when a test needs comments our writer never makes.
#include "audio/files/codecs/OggCoderStreams.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FShared.h"
#include "persistence/files/FPath.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::testing {

// A reference the test holds.
template <class T>
struct Held {
    // Takes over the reference the caller already has and adds none, so the object must not be
    // released again elsewhere.
    explicit Held(T* object) : p(object) {}
    ~Held()
    {
        // Null is allowed, so the result of a create function that may fail can be held before it
        // is checked.
        if (p)
            p->release();
    }
    // A copy would release the same reference a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* p;
};

inline AudioFile* oggFileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    // The local reference to the path is dropped once the file has been built from it. The file is
    // returned with its reference from new, which now belongs to the caller.
    p->release();
    return file;
}

// A chord of sines per channel (each channel its own pitch), amplitude 0.5.
inline std::vector<float> testSignal(int32_t channels, int64_t frames, double rate)
{
    std::vector<float> samples(size_t(frames * channels));
    // Frames are interleaved: frame 3 of channel 1 in a stereo signal is at index 7. Channel 0
    // sounds at 220 Hz and channel 5 at 770 Hz, so swapped channels would not compare equal.
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] =
                float(0.5 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * double(i) / rate));
    return samples;
}

// The samples in the file's stored form: int16 in either byte order, or float32.
inline std::vector<uint8_t> encodeSamples(const std::vector<float>& samples, int32_t bits, bool bigEndian)
{
    std::vector<uint8_t> bytes;
    for (const float s : samples) {
        // Floats are copied in the host's byte order; bigEndian has no effect on them.
        if (bits == 32) {
            uint8_t b[4];
            std::memcpy(b, &s, 4);
            bytes.insert(bytes.end(), b, b + 4);
        } else {
            // Samples must lie within -1 to 1 to fit. 0.5 scales to 16383.5 and rounds to 16384,
            // or 0x4000, stored as 00 40 with the low byte first. Going through uint16_t keeps the
            // bit pattern of negative values for the shifts.
            const auto v = uint16_t(int16_t(std::lround(s * 32767.0)));
            if (bigEndian) {
                bytes.push_back(uint8_t(v >> 8));
                bytes.push_back(uint8_t(v));
            } else {
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(v >> 8));
            }
        }
    }
    return bytes;
}

// Writes an Ogg file through AudioFile; false when any step fails.
inline bool writeOgg(const std::string& path, const std::vector<float>& samples, int32_t channels, double rate,
                     int32_t bits = 16, bool bigEndian = false, OggEncoderAttribute* settings = nullptr,
                     CmObject* tag = nullptr)
{
    Held<AudioFile> file(oggFileAt(path));
    file->setNumChannels(channels);
    file->setSampleRate(rate);
    file->setBitsPerSample(bits);
    file->setSampleType(bits == 32 ? kSampleFloat : kSampleSigned);
    file->setBigEndian(bigEndian ? 1 : 0);
    // Without settings from the caller, a default attribute is attached, so the encoder attribute
    // is present on each file written here.
    file->setObjectAttribute(OggEncoderAttribute::kName, settings ? settings : new OggEncoderAttribute());
    if (tag)
        file->setObjectAttribute("ID3v1Tag", tag);
    if (!file->create())
        return false;
    const std::vector<uint8_t> bytes = encodeSamples(samples, bits, bigEndian);
    const int64_t frames = int64_t(samples.size()) / channels;
    const int64_t frameBytes = int64_t(bits / 8) * channels;
    bool ok = true;
    // Blocks of a render's size.
    for (int64_t at = 0; at < frames && ok; at += 4096) {
        // The last block holds what is left: 88277 frames make 21 full blocks and one of 2261.
        const int64_t n = std::min<int64_t>(4096, frames - at);
        // A short write counts as a failure and ends the loop.
        ok = file->writeFrames(n, bytes.data() + at * frameBytes) == n;
    }
    // close comes first in the condition so that it runs even after a failed write.
    return file->close() && ok;
}

// Every frame of the file as int16, as our reader decodes it; empty when it cannot open.
inline std::vector<int16_t> decodeAll(const std::string& path, int32_t* channelsOut = nullptr,
                                      double* rateOut = nullptr)
{
    Held<AudioFile> file(oggFileAt(path));
    std::vector<int16_t> out;
    // When the file does not open, channelsOut and rateOut keep the values the caller gave them.
    if (!file->openInMode(kAudioOpenRead))
        return out;
    const int32_t channels = file->getNumChannels();
    if (channelsOut)
        *channelsOut = channels;
    if (rateOut)
        *rateOut = file->getSampleRate();
    std::vector<uint8_t> block(size_t(1000 * channels * 2));
    for (;;) {
        const int64_t got = file->readFrames(1000, block.data());
        // A read error ends the loop like the end of the file, so it shows only as a shorter
        // result.
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got * channels; ++i)
            out.push_back(int16_t(block[size_t(2 * i)] | block[size_t(2 * i + 1)] << 8));
    }
    file->close();
    return out;
}

// A file made with the library alone, with the given comment fields, 1 s of a sine.
inline bool writeRawOgg(const std::string& path, const std::vector<std::string>& comments)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, 44100, 0.3f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : comments)
        vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    // The encoder state is built on vi, and the block on that state, so the set-up order matters
    // and the clean-up at the end runs the other way.
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h, hc, hs;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hs);
    // A Vorbis stream must begin with these three packets in this order: identification, comments,
    // set-up.
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hs);
    ogg_page og;
    // Flushing forces the headers out even though their pages are not full. Vorbis needs the first
    // audio packet to start on a new page.
    while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, size_t(og.header_len), out);
        std::fwrite(og.body, 1, size_t(og.body_len), out);
    }
    const std::vector<float> signal = testSignal(1, 44100, 44100.0);
    float** buffer = vorbis_analysis_buffer(&vd, 44100);
    std::copy(signal.begin(), signal.end(), buffer[0]);
    vorbis_analysis_wrote(&vd, 44100);
    // A count of zero marks the end of the input. Without it the encoder would hold back its last
    // blocks and the final packet would not carry the end-of-stream mark.
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            // This gives out pages only as they fill. The last, partly filled page comes out
            // because its packet ends the stream.
            while (ogg_stream_pageout(&os, &og)) {
                std::fwrite(og.header, 1, size_t(og.header_len), out);
                std::fwrite(og.body, 1, size_t(og.body_len), out);
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(out) == 0;
}

} // namespace lumetra::testing
