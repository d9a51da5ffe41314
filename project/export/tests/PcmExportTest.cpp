// Whole exports through the render in every PCM format, sample size and channel layout:
// each file read back through the format handlers against the rendered signal, and by
// other programs (sox for Wave and AIFF, sndfile-info without a complaint).

#include "ExportTestSupport.h"

#include "foundation/misc/FComponentManager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// f counts frames of the project, not of the file; for frame 0 of an export that starts at 500 the
// caller passes 500.
float source(int32_t c, int64_t f) { return sourceValue(c, f); }

// The defaults describe a file that did not open. After a short read opened stays true but
// littleEndian is empty, so callers have to check the size as well.
struct Read {
    bool opened = false;
    int32_t channels = 0, bits = 0, type = -1;
    int64_t frames = 0;
    std::vector<uint8_t> littleEndian; // every sample little-endian, as sox -L writes raw data
};

// Copies format and samples out and closes the file again, so the result stays valid on its own.
// Big-endian samples are turned round here, which leaves the comparisons below with one byte
// order.
Read readBack(const std::string& name)
{
    Read r;
    auto* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    // An assignment on purpose: the answer is stored for the caller and decides whether the file
    // is read.
    if ((r.opened = file->openInMode(kAudioOpenRead))) {
        r.channels = file->getNumChannels();
        r.bits = file->getBitsPerSample();
        r.type = file->getSampleType();
        r.frames = file->getLength();
        r.littleEndian.resize(size_t(r.frames * file->getBytesPerFrame()));
        file->setPosition(0);
        // A partial read is thrown away whole, so that it fails the caller's size check and zeros
        // left in the buffer are not compared as samples.
        if (r.frames > 0 && file->readFrames(r.frames, r.littleEndian.data()) != r.frames)
            r.littleEndian.clear();
        const size_t size = size_t(r.bits / 8);
        if (file->isBigEndian())
            for (size_t i = 0; i + size <= r.littleEndian.size(); i += size)
                std::reverse(r.littleEndian.begin() + ptrdiff_t(i), r.littleEndian.begin() + ptrdiff_t(i + size));
        file->close();
    }
    file->release();
    return r;
}

// Whether the stored sample is what the converter makes of v.
bool sampleMatches(const Read& r, size_t at, float v, bool unsigned8)
{
    const uint8_t* b = r.littleEndian.data() + at;
    switch (r.bits) {
    // Unsigned bytes are centred on 128: the byte 200 means 72 in Wave, while as a signed byte it
    // would mean -56.
    case 8: return (unsigned8 ? int32_t(b[0]) - 128 : int32_t(int8_t(b[0]))) == integerOf(v, 8);
    case 16: return int16_t(uint16_t(b[0] | b[1] << 8)) == integerOf(v, 16);
    case 24: {
        // The three bytes go to the top of the word so that the shift back by 8 carries the sign
        // down: FF FF FF becomes 0xFFFFFF00, or -256, and then -1.
        const int32_t top = int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24);
        return (top >> 8) == integerOf(v, 24);
    }
    default: {
        // Four-byte samples must be floats equal to v exactly, as no conversion lies between
        // render and file; 32-bit integers count as a mismatch.
        uint32_t bits = 0;
        std::memcpy(&bits, b, 4);
        return r.type == kSampleFloat && std::bit_cast<float>(bits) == v;
    }
    }
}

// Integers must be the same bytes; sox takes floats through its own 32-bit integers, which
// may move the last bit or two.
bool sameSamples(const std::string& sox, const Read& r)
{
    if (sox.size() != r.littleEndian.size())
        return false;
    if (r.type != kSampleFloat)
        return std::memcmp(sox.data(), r.littleEndian.data(), sox.size()) == 0;
    for (size_t at = 0; at + 4 <= sox.size(); at += 4) {
        float a = 0.0f, b = 0.0f;
        std::memcpy(&a, sox.data() + at, 4);
        std::memcpy(&b, r.littleEndian.data() + at, 4);
        // The limit is absolute. Between 0.5 and 1 neighbouring floats are about 6e-8 apart, so
        // one step passes and two do not; smaller values may differ by more steps.
        if (std::abs(a - b) > 1e-7f)
            return false;
    }
    return true;
}

class PcmExportTest : public ExportFixture {};

TEST_F(PcmExportTest, EveryFormatSizeAndLayoutReadsBackSampleExact)
{
    // A null soxType skips the sox comparison for that format; its files are still read back
    // through AudioFile.
    struct Format {
        const char* name;
        const char* extension;
        const char* soxType; // none: no other reader
    } formats[] = {{"WaveEngine", "wav", "wav"}, {"AiffEngine", "aif", "aiff"}, {"SDIIEngine", "sd2", nullptr}};
    struct Layout {
        const char* what;
        int32_t channels;
        bool split;
    } layouts[] = {{"mono", 1, false}, {"split", 2, true}, {"interleaved", 2, false}, {"six", 6, false}};
    // The tools are optional: where one is not installed only its own checks drop out.
    const bool sox = haveTool("sox"), sndfileInfo = haveTool("sndfile-info");
    // The range starts away from 0, so a render that ignores its start delivers other samples and
    // fails.
    const int64_t start = 500, end = 500 + 3000;
    // The master needs six channels for the last layout; the narrower ones take their channels
    // from the same master.
    deck.speakers = 6;
    deck.masterChannels = 6;
    for (const Format& format : formats)
        for (const int32_t bytes : {1, 2, 3, 4})
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(std::string(format.name) + " " + std::to_string(8 * bytes) + " " + layout.what);
                // The same names return for each size and layout; with old files in place a split
                // export would move on to names like "MixL-01.wav".
                std::filesystem::remove_all(folder);
                std::filesystem::create_directories(folder);
                auto* engine = dynamic_cast<CommonEngine*>(FComponentManager::createComponent(
                    nullptr, CoderEngine::kCategory, format.name));
                ASSERT_NE(engine, nullptr);
                engine->setMaxChannels(6);
                formatEngine(*engine, layout.channels, bytes, 0, layout.split);
                // Must follow the maximum and the channel count, because it sets counts above two
                // to the maximum: 6 of 6 stays 6.
                ASSERT_TRUE(engine->initDefaults());
                auto* job = new PAudioExport();
                job->setPath(FNPath(file(std::string("Mix.") + format.extension).c_str(), kPathFile));
                job->setSelectedEngine(job->addEngine(engine));
                // A reference of the test's own, since the engine is still asked for its sample
                // form after the job is released; the release further down balances it.
                engine->retain();
                ASSERT_TRUE(job->renderRange(samples(start), samples(end)));
                // Taken as a copy, because the job is released on the next line.
                const MixdownExportResult result = job->getLastResult();
                job->release();
                ASSERT_TRUE(result.ok()) << result.message;
                const bool unsigned8 = engine->isUnsigned8();
                EXPECT_EQ(unsigned8, bytes == 1 && std::string(format.name) == "WaveEngine");
                engine->release();
                const int32_t count = layout.split ? layout.channels : 1;
                ASSERT_EQ(int32_t(result.files.size()), count);
                for (int32_t i = 0; i < count; ++i) {
                    // The files come in channel order, so index i is also the master channel that
                    // a split file must contain.
                    const std::string& name = result.files[size_t(i)];
                    if (layout.split) {
                        EXPECT_EQ(name, file(std::string(i == 0 ? "MixL." : "MixR.") + format.extension));
                    }
                    const Read r = readBack(name);
                    ASSERT_TRUE(r.opened) << name;
                    const int32_t channels = layout.split ? 1 : layout.channels;
                    ASSERT_EQ(r.channels, channels);
                    ASSERT_EQ(r.bits, 8 * bytes);
                    ASSERT_EQ(r.frames, end - start);
                    // This check and the ones before it protect the loop below, which computes
                    // offsets from these numbers without testing them.
                    ASSERT_EQ(r.littleEndian.size(), size_t(r.frames * channels * bytes));
                    // Differences are counted and reported once per file; six channels of 3000
                    // frames could otherwise give 18000 messages.
                    int32_t differences = 0;
                    for (int64_t f = 0; f < r.frames; ++f)
                        for (int32_t ch = 0; ch < channels; ++ch) {
                            const int32_t master = layout.split ? i : ch;
                            // Mono is the mean of the first two master channels, even though the
                            // master has six: 0.2 and 0.4 must give 0.3.
                            const float v = layout.channels == 1
                                                ? (source(0, start + f) + source(1, start + f)) * 0.5f
                                                : source(master, start + f);
                            // The offset is in bytes: frame 2, channel 1 of a 24-bit stereo file
                            // is at (2 * 2 + 1) * 3 = 15.
                            const bool same = sampleMatches(r, size_t((f * channels + ch) * bytes), v, unsigned8);
                            differences += !same;
                        }
                    EXPECT_EQ(differences, 0) << name;
                    if (sox && format.soxType) {
                        // sox is asked for little-endian raw data to match what readBack delivers,
                        // and its error output is dropped so that only samples reach the
                        // comparison.
                        const std::string raw = output("sox -t " + std::string(format.soxType) + " '" + name +
                                                       "' -t raw -L" + (r.type == kSampleFloat ? " -e floating-point" : "") +
                                                           " - 2>/dev/null",
                                                       false);
                        EXPECT_TRUE(sameSamples(raw, r)) << "sox reads other samples from " << name;
                    }
                    // Not tied to soxType, so Sound Designer II files are put through this tool as
                    // well.
                    if (sndfileInfo) {
                        const std::string info = output("sndfile-info '" + name + "'");
                        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
                        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
                        EXPECT_EQ(info.find("Should be"), std::string::npos) << info;
                        // More than two interleaved Wave channels keep their speaker mask,
                        // floats with the float sub-format.
                        if (std::string(format.name) == "WaveEngine" && layout.channels > 2 && !layout.split) {
                            EXPECT_NE(info.find("WAVE_FORMAT_EXTENSIBLE"), std::string::npos) << info;
                            // Only the four-byte size is float; the sizes 1 to 3 must be reported
                            // as pcm.
                            EXPECT_NE(info.find(bytes == 4 ? "format : IEEE float" : "format : pcm"), std::string::npos)
                                << info;
                        }
                    }
                }
            }
}

}} // namespace
} // namespace lumetra::test
