// Files of other tools read sample-exact, and files of ours accepted by other tools.
// Each case skips when its tool is not installed.
#include "audio/files/streams/AudioFile.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

bool haveTool(const char* name)
{
    // The shell's command -v succeeds only for a name it can find. Its output is thrown away,
    // since the exit status alone answers the question.
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The command's standard output (its error output with withErrors), and its exit code.
std::string run(const std::string& command, int& status, bool withErrors = false)
{
    // The output may be raw audio with zero bytes in it, so it is gathered in counted blocks and
    // not as text. The status is -1 if the pipe could not be opened and otherwise what pclose
    // reports; callers only compare it with 0.
    std::string output;
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 65536> buffer;
    size_t got = 0;
    // The pipe is read to its end before pclose. Closing it early would cut off a command that is
    // still writing and could turn its status into a failure.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    status = pclose(pipe);
    return output;
}

// Single quotes keep the shell from splitting or expanding the path, which must contain no single
// quote itself.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Every frame of the file, each sample little-endian, as sox writes raw data with -L.
std::vector<uint8_t> readLittleEndian(const std::string& path, int32_t& channels, int32_t& bits, int32_t& type)
{
    // If the file does not open, the result is empty and the three output values keep what the
    // caller put in.
    AudioFile* file = audioFileAt(path);
    std::vector<uint8_t> bytes;
    if (file->openInMode(kAudioOpenRead)) {
        channels = file->getNumChannels();
        bits = file->getBitsPerSample();
        type = file->getSampleType();
        const int64_t frames = file->getLength();
        const int32_t frameSize = file->getBytesPerFrame();
        bytes.resize(size_t(frames * frameSize));
        file->setPosition(0);
        // A short read empties the result, so no caller compares a partly filled buffer.
        if (frames > 0 && file->readFrames(frames, bytes.data()) != frames)
            bytes.clear();
        // A big-endian 24-bit sample 12 34 56 becomes 56 34 12. For 8-bit samples the reversal
        // changes nothing.
        const int32_t sampleSize = bits / 8;
        if (file->isBigEndian())
            for (size_t i = 0; i + size_t(sampleSize) <= bytes.size(); i += size_t(sampleSize))
                std::reverse(bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i) + sampleSize);
        file->close();
    }
    file->release();
    return bytes;
}

// One conversion by another tool and the format the result must be read as. The command in make
// has two placeholders: SRC or SRC6 for the source file and %s for the target in the temporary
// folder.
struct Fixture {
    const char* what;
    const char* tool;
    const char* name;
    const char* make; // %s: the path
    int32_t channels;
    int32_t bits;
    int32_t type;
};

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    TempFolder folder;
};

TEST_F(InteropTest, FilesOfOtherToolsReadSampleExact)
{
    if (!haveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    // Both sources must exist before the table is worked through, because its commands only
    // convert them. The stereo one lasts 0.2 seconds at 48000 Hz, which is 9600 frames, and its
    // gain of -2 dB keeps the sines below full scale.
    const std::string source = folder / "source.wav";
    int status = 0;
    run("sox -n -r 48000 -c 2 -b 16 " + quoted(source) + " synth 0.2 sine 440 sine 660 gain -2", status);
    ASSERT_EQ(status, 0);
    const std::string source6 = folder / "source6.wav";
    run("sox -n -r 48000 -c 6 -b 16 -e signed " + quoted(source6) + " synth 0.1 sine 300", status);
    ASSERT_EQ(status, 0);
    const Fixture fixtures[] = {
        {"8-bit unsigned Wave", "sox", "u8.wav", "sox SRC -e unsigned -b 8 %s", 2, 8, kSampleUnsigned},
        {"24-bit Wave", "sox", "s24.wav", "sox SRC -b 24 %s", 2, 24, kSampleSigned},
        {"int32 Wave", "sox", "s32.wav", "sox SRC -e signed -b 32 %s", 2, 32, kSampleSigned},
        {"float Wave", "sox", "f32.wav", "sox SRC -e floating-point -b 32 %s", 2, 32, kSampleFloat},
        {"AIFF 16-bit", "sox", "s16.aiff", "sox SRC %s", 2, 16, kSampleSigned},
        {"AIFC fl32", "sox", "f32.aifc", "sox SRC -e floating-point -b 32 %s", 2, 32, kSampleFloat},
        {"6-channel extensible", "sox", "six.wav", "sox SRC6 %s", 6, 16, kSampleSigned},
        {"8-bit unsigned Wave (sndfile)", "sndfile-convert", "su8.wav", "sndfile-convert -pcmu8 SRC %s", 2, 8,
         kSampleUnsigned},
        {"24-bit Wave (sndfile)", "sndfile-convert", "s24s.wav", "sndfile-convert -pcm24 SRC %s", 2, 24, kSampleSigned},
        {"int32 Wave (sndfile)", "sndfile-convert", "s32s.wav", "sndfile-convert -pcm32 SRC %s", 2, 32, kSampleSigned},
        {"float Wave (sndfile)", "sndfile-convert", "f32s.wav", "sndfile-convert -float32 SRC %s", 2, 32,
         kSampleFloat},
        {"AIFC fl32 (sndfile)", "sndfile-convert", "f32s.aifc", "sndfile-convert -float32 SRC %s", 2, 32,
         kSampleFloat},
        {"AIFC sowt (sndfile)", "sndfile-convert", "sowt.aifc", "sndfile-convert -pcm16 -endian=little SRC %s", 2, 16,
         kSampleSigned},
        {"6-channel extensible (sndfile)", "sndfile-convert", "six-s.wav", "sndfile-convert -pcm24 SRC6 %s", 6, 24,
         kSampleSigned},
    };
    for (const Fixture& fixture : fixtures) {
        // A missing tool leaves out only its own rows. GTEST_SKIP would end the whole test here.
        if (!haveTool(fixture.tool)) {
            std::printf("skipped: %s (%s is not installed)\n", fixture.what, fixture.tool);
            continue;
        }
        const std::string target = folder / fixture.name;
        std::string command = fixture.make;
        command.replace(command.find("%s"), 2, quoted(target));
        // SRC6 is looked for first, because SRC is its beginning: replacing only three characters
        // would leave a stray 6 behind the file name. In the table the source stands in front of
        // %s, so the search for it meets the placeholder before the inserted target path.
        const bool six = command.find("SRC6") != std::string::npos;
        command.replace(command.find(six ? "SRC6" : "SRC"), six ? 4 : 3, quoted(six ? source6 : source));
        run(command, status);
        ASSERT_EQ(status, 0) << fixture.what << ": " << command;
        // sox decodes the same file to headerless little-endian samples. That is the form
        // readLittleEndian returns, so the two can be compared byte by byte.
        const std::string raw = run("sox " + quoted(target) + " -t raw -L -", status);
        const std::vector<uint8_t> expected(raw.begin(), raw.end());
        ASSERT_EQ(status, 0) << fixture.what;
        int32_t channels = 0, bits = 0, type = -1;
        const std::vector<uint8_t> ours = readLittleEndian(target, channels, bits, type);
        EXPECT_EQ(channels, fixture.channels) << fixture.what;
        EXPECT_EQ(bits, fixture.bits) << fixture.what;
        EXPECT_EQ(type, fixture.type) << fixture.what;
        // An empty result means that opening or reading failed, and comparing samples would then
        // say nothing useful.
        ASSERT_FALSE(ours.empty()) << fixture.what;
        EXPECT_EQ(ours.size(), expected.size()) << fixture.what;
        // Integer samples must match bit for bit. Float files of unequal size take this branch
        // too: the comparison fails, the loop goes on, and the code below can rely on equal
        // lengths.
        if (type != kSampleFloat || ours.size() != expected.size()) {
            EXPECT_TRUE(ours == expected) << fixture.what;
            continue;
        }
        // sox passes floating-point samples through 32-bit integers, clipping at full
        // scale: equal within that rounding.
        std::vector<float> a(ours.size() / 4), b(expected.size() / 4);
        // Both buffers are little-endian, so copying them into floats gives the right values on a
        // little-endian machine.
        std::memcpy(a.data(), ours.data(), ours.size());
        std::memcpy(b.data(), expected.data(), expected.size());
        // The differing samples are counted, so a bad file gives one message and not one for each
        // sample.
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(std::clamp(a[i], -1.0f, 1.0f) - b[i]) > 1e-6f)
                ++differing;
        EXPECT_EQ(differing, 0u) << fixture.what;
    }
}

// One file to be written through AudioFile. With loop set, its header gets a loop from 10 to 400,
// inside the 1000 frames written.
struct OwnFile {
    const char* name;
    int32_t channels;
    int32_t bits;
    int32_t type;
    bool loop;
};

TEST_F(InteropTest, FilesOfOursPassOtherTools)
{
    // Either tool is enough to run the test; only the checks of the missing one are left out.
    const bool sox = haveTool("soxi");
    const bool sndfile = haveTool("sndfile-info");
    if (!sox && !sndfile)
        GTEST_SKIP() << "neither soxi nor sndfile-info is installed";
    const OwnFile files[] = {
        {"s16.wav", 2, 16, kSampleSigned, false}, {"s24.wav", 2, 24, kSampleSigned, true},
        {"f32.wav", 1, 32, kSampleFloat, false},  {"u8.wav", 1, 8, kSampleUnsigned, false},
        {"s16.aif", 2, 16, kSampleSigned, true},  {"s24.aif", 1, 24, kSampleSigned, false},
        {"f32.aif", 2, 32, kSampleFloat, false},
    };
    for (const OwnFile& own : files) {
        const std::string path = folder / own.name;
        AudioFile* file = audioFileAt(path);
        // Format and loop are set before create, so that the header is laid out for them from the
        // start.
        file->setSampleRate(48000);
        file->setNumChannels(own.channels);
        file->setBitsPerSample(own.bits);
        file->setSampleType(own.type);
        if (own.loop)
            file->addLoop(10, 400);
        ASSERT_TRUE(file->create()) << own.name;
        // 1000 frames of s24.wav take 1000 * 2 * 24 / 8 = 6000 bytes.
        std::vector<uint8_t> frames(size_t(1000 * own.channels * own.bits / 8), 0);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = uint8_t(i * 7);
        // Read as floats, the byte pattern would give arbitrary values, some perhaps NaN or far
        // beyond full scale, so float files hold silence.
        if (own.type == kSampleFloat)
            std::fill(frames.begin(), frames.end(), 0);
        ASSERT_EQ(file->writeFrames(1000, frames.data()), 1000) << own.name;
        // Closed and released before the tools look at it, so that they see the finished header
        // and the samples on disk.
        ASSERT_TRUE(file->close());
        file->release();
        int status = 0;
        if (sox) {
            // A tool may remark on a file and still exit with 0, so its text is searched as well,
            // error output included.
            const std::string said = run("soxi " + quoted(path), status, true);
            EXPECT_EQ(status, 0) << own.name << "\n" << said;
            EXPECT_EQ(said.find("WARN"), std::string::npos) << own.name << "\n" << said;
            EXPECT_EQ(said.find("FAIL"), std::string::npos) << own.name << "\n" << said;
        }
        if (sndfile) {
            const std::string said = run("sndfile-info " + quoted(path), status, true);
            EXPECT_EQ(status, 0) << own.name << "\n" << said;
            // The tool remarks on what the layout of our headers keeps on purpose: the
            // cue chunk's room for one loop in a file without loops, the chunk that
            // aligns the data of float files, and two optional chunks we do not write.
            // Nothing else may draw a remark.
            std::string remarks = said;
            // The 52 bytes are a 4-byte count and two cue points of 24 bytes, one for each end of
            // a loop; the 4 is the size of a list without points.
            const char* const expected[] = {
                "**** Chunk size weirdness (52 != 4)", "*** Fake : 2 (unknown marker)",
                "**** All non-PCM format files should have a 'fact' chunk.",
                "*** Valid AIFC files should have an FVER chunk.",
            };
            // Only the first occurrence of a remark is taken out. The four remarks contain ***, so
            // one that turns up twice still fails in the search below. The full text in said stays
            // whole for the messages.
            for (const char* note : expected)
                if (remarks.find(note) != std::string::npos)
                    remarks.erase(remarks.find(note), std::strlen(note));
            for (const char* bad : {"Warning", "Error", "***", "Unknown", "unknown"})
                EXPECT_EQ(remarks.find(bad), std::string::npos) << own.name << ": " << bad << "\n" << said;
            // A well-formed header is not enough: it must also state the number of frames written.
            EXPECT_NE(said.find("Frames      : 1000"), std::string::npos) << own.name << "\n" << said;
        }
    }
}

// A 16-bit mono file of sox's with a chunk of `extra` bytes after its audio, the container
// size covering it. AIFF: the COMM frame count set to `commFrames` as well.
std::string withChunkAfterTheAudio(const TempFolder& folder, const std::string& name, int64_t frames,
                                   const char* id, size_t extra, int64_t commFrames = -1)
{
    const std::string path = folder / name;
    int status = 0;
    // The s behind the number makes sox count samples and not seconds.
    run("sox -n -r 48000 -c 1 -b 16 " + quoted(path) + " synth " + std::to_string(frames) + "s sine 440 gain -3",
        status);
    EXPECT_EQ(status, 0);
    std::vector<uint8_t> bytes = readFileBytes(path);
    // The container is recognised by its contents, and put32 follows its byte order: 2000 = 0x7D0
    // is written as 00 00 07 D0 for AIFF and as D0 07 00 00 for Wave.
    const bool aiff = idAt(bytes, 0) == "FORM";
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(aiff ? value >> (24 - 8 * i) : value >> (8 * i));
    };
    if (aiff && commFrames >= 0) {
        // The first chunk starts at 12, behind the id, size and type of the container, and a step
        // is the 8-byte chunk header plus the size it states. The frame count of COMM lies 10
        // bytes in: 8 of header and 2 for the channels.
        for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + be32(bytes, at + 4)) {
            if (idAt(bytes, at) == "COMM") {
                put32(at + 10, uint32_t(commFrames));
                break;
            }
        }
    }
    bytes.insert(bytes.end(), id, id + 4);
    // Makes room for the chunk size, which put32 then writes into these last four bytes before the
    // contents are appended.
    bytes.resize(bytes.size() + 4);
    put32(bytes.size() - 4, uint32_t(extra));
    for (size_t i = 0; i < extra; ++i)
        bytes.push_back(uint8_t(0x5A ^ i));
    // The length is final only now. The container size has to cover the added chunk, or it would
    // lie outside the container.
    put32(4, uint32_t(bytes.size() - 8));
    writeFileBytes(path, bytes);
    return path;
}

int64_t soxiFrames(const std::string& path)
{
    // With -s soxi prints only the length in samples. A failed run gives -1, which no test expects
    // as a length, so it cannot pass for one.
    int status = 0;
    const std::string said = run("soxi -s " + quoted(path), status);
    return status == 0 ? std::atoll(said.c_str()) : -1;
}

TEST_F(InteropTest, ChunksAfterTheAudioAreNoAudio)
{
    if (!haveTool("soxi"))
        GTEST_SKIP() << "sox is not installed";
    // The audio ends at whichever limit comes first, the sound chunk or the count in COMM: 25000
    // claimed over 24000 stored gives 24000, and 23999 claimed gives 23999.
    struct Case {
        const char* what;
        const char* name;
        const char* id;
        int64_t commFrames; // -1: as sox wrote it
        int64_t frames;     // what must be read
        bool asSoxi;        // sox reports the same length
    };
    // 24,000 frames of audio, then 2,000 bytes (1,000 frames' worth) of another chunk.
    const Case cases[] = {
        {"AIFF whose COMM claims the chunk after the audio too", "more.aiff", "ANNO", 25000, 24000, true},
        {"AIFF whose COMM claims one frame more", "one-more.aiff", "ANNO", 24001, 24000, true},
        {"AIFF whose COMM tells the truth", "exact.aiff", "ANNO", 24000, 24000, true},
        // sox goes by the sound chunk alone; the frame count says where the audio ends.
        {"AIFF whose COMM claims one frame less", "one-less.aiff", "ANNO", 23999, 23999, false},
        {"Wave with a cue chunk after the data", "cue.wav", "cue ", -1, 24000, true},
        {"Wave with a LIST chunk after the data", "list.wav", "LIST", -1, 24000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = withChunkAfterTheAudio(folder, c.name, 24000, c.id, 2000, c.commFrames);
        if (c.asSoxi) {
            EXPECT_EQ(soxiFrames(path), c.frames);
        }
        AudioFile* file = audioFileAt(path);
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        EXPECT_EQ(file->getLength(), c.frames);
        // No read hands out the bytes behind the last frame.
        std::vector<int16_t> frames(size_t(c.frames + 1000));
        // Buffer and request reach 1000 mono frames of 2 bytes past the end, just as far as the
        // 2000 bytes of the added chunk, so handing them out would show in the returned count.
        ASSERT_EQ(file->setPosition(0), 0);
        EXPECT_EQ(file->readFrames(c.frames + 1000, frames.data()), c.frames);
        // From the last frame a request for 32 yields one. The position right behind it is
        // accepted as well and yields none.
        ASSERT_EQ(file->setPosition(c.frames - 1), c.frames - 1);
        EXPECT_EQ(file->readFrames(32, frames.data()), 1);
        ASSERT_EQ(file->setPosition(c.frames), c.frames);
        EXPECT_EQ(file->readFrames(32, frames.data()), 0);
        file->close();
        file->release();
    }
}

TEST_F(InteropTest, AHeaderUpdateKeepsTheChunksAfterTheAudio)
{
    if (!haveTool("soxi"))
        GTEST_SKIP() << "sox is not installed";
    for (const char* name : {"tagged.wav", "tagged.aiff"}) {
        SCOPED_TRACE(name);
        const bool aiff = std::string(name).find(".aiff") != std::string::npos;
        // Wave's chunk has an odd size and no pad byte, as some writers leave it.
        const size_t extra = aiff ? 2000 : 2001;
        const std::string path = withChunkAfterTheAudio(folder, name, 24000, aiff ? "ANNO" : "LIST", extra);
        // Kept for comparison: the update may touch the header and the overwritten frames, but not
        // the end of the file.
        const std::vector<uint8_t> before = readFileBytes(path);
        AudioFile* file = audioFileAt(path);
        ASSERT_TRUE(file->openInMode(kAudioOpenReadWrite));
        // Frames written over the start of the audio leave the length and the chunks be.
        std::vector<int16_t> silence(100, 0);
        ASSERT_EQ(file->setPosition(0), 0);
        ASSERT_EQ(file->writeFrames(100, silence.data()), 100);
        ASSERT_TRUE(file->flushHeader(true));
        ASSERT_TRUE(file->close());
        file->release();
        const std::vector<uint8_t> after = readFileBytes(path);
        // An unchanged size shows that no pad byte was added behind the odd Wave chunk and that
        // nothing was cut off.
        ASSERT_EQ(after.size(), before.size());
        const uint32_t container = aiff ? be32(after, 4) : le32(after, 4);
        EXPECT_EQ(container, after.size() - 8);
        // The contents plus 8 bytes of id and size: the last 2008 bytes of the AIFF file and the
        // last 2009 of the Wave file.
        const ptrdiff_t chunk = ptrdiff_t(extra + 8);
        EXPECT_TRUE(std::equal(before.end() - chunk, before.end(), after.end() - chunk)) << "the chunk is kept";
        // Another reader still finds the full audio, so the update did not take the 100 frames
        // just written for the new length.
        EXPECT_EQ(soxiFrames(path), 24000);
    }
}

}} // namespace
} // namespace lumetra
