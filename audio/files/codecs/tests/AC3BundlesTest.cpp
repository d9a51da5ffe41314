// The AC-3 decoder and encoder plug-ins as a host loads them (dlopen of the bundle, the entry,
// the dispatcher): decoding equals the direct decoder sample for sample on every fixture, and
// encoding equals the other encoder byte for byte on the same samples.
#include "audio/files/codecs/AC3Decoder.h"
#include "audio/files/codecs/AC3FrameInfo.h"
#include "audio/files/codecs/tests/AC3TestTones.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "effects/testhost/ZovTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;
namespace fs = std::filesystem;

// Compressed streams are cut into whole frames by framesOf, and frames or sample planes then pass
// through a ZovTestHost one effProcessVarIo call at a time. The compressed side of such a call
// travels behind a float pointer and is counted in bytes, the sound side in samples per plane. The
// load helpers set the rate and the encoder's parameters before effMainsChanged switches
// processing on, and the decoder tests send that opcode off and on again to clear what earlier
// frames left. References come from a direct AC3Decoder and from the ffmpeg program, so the
// comparisons are exact, with no tolerance.
const std::string kDecoderBundle = std::string(LUMETRA_ZOV_BUNDLES) + "/SorvaneDolbyDigitalDecoder.zov";
const std::string kEncoderBundle = std::string(LUMETRA_ZOV_BUNDLES) + "/SorvaneDolbyDigitalEncoder.zov";

// Libraries under libavcodec allocate in their initialisers and lose it when unloaded, which
// the leak checker reports: the encoder's code stays loaded for the process, as the program's
// own modules do. Each host still opens the bundle and calls its entry.
[[maybe_unused]] const void* kKeptEncoder
    = dlopen(ZovTestHost::executablePath(kEncoderBundle).c_str(), RTLD_NOW | RTLD_NODELETE);

// A file that can't be opened gives an empty vector, not an error, so a wrong fixture path shows
// up later as too few frames in the callers' ASSERT_GE.
std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The frames of a stream in standard order.
std::vector<std::vector<uint8_t>> framesOf(const std::vector<uint8_t>& stream)
{
    // Offsets and sizes are int32_t, as parseFrame takes them, so a stream must stay below 2 GiB.
    std::vector<std::vector<uint8_t>> frames;
    int32_t offset = 0;
    while (offset < int32_t(stream.size())) {
        AC3FrameInfo info;
        const int32_t size = info.parseFrame(stream.data() + offset, int32_t(stream.size()) - offset);
        // The walk ends at the first refused header or at a last frame that is cut short, and the
        // bytes from there on are dropped without a failure. Refusing sizes of zero or less also
        // keeps the offset moving, so the loop ends.
        if (size <= 0 || offset + size > int32_t(stream.size()))
            break;
        frames.emplace_back(stream.begin() + offset, stream.begin() + offset + size);
        offset += size;
    }
    return frames;
}

// Six planes start filled with -9.0f, a marker that shows which samples a decoder left untouched.
// The pointers refer to this object's own vectors, so a Planes is filled in place and not copied:
// a copy's pointers would still lead to the first object's samples.
struct Planes {
    std::vector<std::vector<float>> data = std::vector<std::vector<float>>(6, std::vector<float>(8192, -9.0f));
    std::vector<float*> at;
    Planes()
    {
        for (auto& p : data)
            at.push_back(p.data());
    }
};

// One frame through the plug-in: the answer (its channel count) and the samples in and out.
struct VarIoCall {
    intptr_t answer = 0;
    // Both counts start at -1, so a plug-in that returns without writing them is told apart from
    // one that reports 0.
    int32_t consumed = -1, produced = -1;
};

// Passes one frame to the plug-in and returns its answer with both counts. The capacity is in
// samples per plane, while the input count is in bytes: a frame of 1792 bytes is announced as
// 1792, not as 448 floats.
VarIoCall decodeThrough(ZovTestHost& host, const std::vector<uint8_t>& frame, Planes& out, int32_t capacity)
{
    VarIoCall call;
    // The interface takes pointers to non-const data, so the plug-in gets a copy and the caller's
    // frame can be used again for the direct decoder.
    std::vector<uint8_t> bytes = frame;
    float* in[1] = {reinterpret_cast<float*>(bytes.data())};
    ZovVariableIo io{in, out.at.data(), int32_t(bytes.size()), capacity, &call.consumed, &call.produced};
    call.answer = host.dispatch(effProcessVarIo, 0, 0, &io);
    return call;
}

// Reports a failed load by returning false, since a fatal gtest assertion can't be used in a
// function that returns a value; the callers wrap it in ASSERT_TRUE. The rate travels in the last,
// float argument and is set before processing is switched on.
bool loadDecoder(ZovTestHost& host)
{
    std::string error;
    EXPECT_TRUE(host.load(kDecoderBundle, &error)) << error;
    if (!host.effect())
        return false;
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(effMainsChanged, 0, 1);
    return true;
}

// Runs the plug-in and the direct decoder side by side over the same frames. Both keep overlap
// from one frame to the next, so they must be reset together and see the same frames in the same
// order.
TEST(AC3DecoderBundle, EveryFixtureDecodesAsTheDirectDecoder)
{
    ZovTestHost host;
    ASSERT_TRUE(loadDecoder(host));
    auto direct = AC3Decoder::create();
    ASSERT_TRUE(direct) << "no ac3decoder module beside the test";
    EXPECT_EQ(host.effect()->numInputs, 1);
    EXPECT_EQ(host.effect()->numOutputs, 6);
    int32_t fixtures = 0;
    for (const auto& entry : fs::directory_iterator(LUMETRA_AC3_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        // The pair-swapped fixture reaches a decoder in standard order only through the handler.
        if (entry.path().extension() != ".ac3" || name.find("swab") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        ++fixtures;
        // Off and on again clears the plug-in as reset() clears the direct decoder. Without both,
        // the last frame of one fixture would sound in the first of the next.
        host.dispatch(effMainsChanged, 0, 0);
        host.dispatch(effMainsChanged, 0, 1);
        direct->reset();
        const auto frames = framesOf(readFile(entry.path()));
        ASSERT_GE(frames.size(), 2u);
        for (size_t f = 0; f < frames.size(); ++f) {
            // Fresh planes for each frame bring the -9.0f marker back, so samples left from the
            // frame before can't hide a missing write.
            Planes ours, theirs;
            const VarIoCall call = decodeThrough(host, frames[f], ours, 4096);
            int32_t produced = 0;
            const int32_t channels = direct->decode(frames[f].data(), int32_t(frames[f].size()), theirs.at.data(),
                                                    4096, produced);
            ASSERT_GT(channels, 0) << "frame " << f;
            EXPECT_EQ(call.answer, channels) << "frame " << f;
            EXPECT_EQ(call.consumed, int32_t(frames[f].size()));
            EXPECT_EQ(call.produced, produced);
            for (int32_t c = 0; c < channels; ++c) {
                // The whole 8192-sample planes are compared, including the part past the produced
                // samples, so both decoders must also leave the same tail untouched.
                EXPECT_EQ(ours.data[size_t(c)], theirs.data[size_t(c)]) << "frame " << f << " channel " << c;
            }
        }
    }
    // Without this count, a fixture directory with no matching files would pass with nothing
    // decoded.
    EXPECT_GE(fixtures, 5);
}

// Each room is tried on the same first frame after a reset. A room of 1535 cuts the output to 1535
// samples while the answer stays at six channels; from 1536 up, the whole frame comes out.
TEST(AC3DecoderBundle, OutputRoomIsClampedAndBadFramesAnswerNothing)
{
    ZovTestHost host;
    ASSERT_TRUE(loadDecoder(host));
    const auto frames = framesOf(readFile(fs::path(LUMETRA_AC3_FIXTURES) / "five1_48.ac3"));
    ASSERT_GE(frames.size(), 4u);
    struct Case {
        int32_t capacity, produced;
    };
    // A frame is 1536 samples; room above 4096 is taken as 4096 (the room the plug-in fills at most).
    const Case cases[] = {{1535, 1535}, {1536, 1536}, {1537, 1536}, {4095, 1536}, {4096, 1536}, {4097, 1536},
                          {16384, 1536}};
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.capacity));
        host.dispatch(effMainsChanged, 0, 0);
        host.dispatch(effMainsChanged, 0, 1);
        Planes out;
        const VarIoCall call = decodeThrough(host, frames[0], out, c.capacity);
        EXPECT_EQ(call.answer, 6);
        EXPECT_EQ(call.produced, c.produced);
        // Nothing is written past the samples reported.
        if (c.produced < 8192) {
            // With a room of 1535, index 1535 must still hold the marker; with a larger room,
            // index 1536 must.
            EXPECT_EQ(out.data[0][size_t(c.produced)], -9.0f);
        }
    }

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t capacity;
    };
    std::vector<uint8_t> broken = frames[1];
    broken[0] = 0x00; // no sync word
    // The header of this frame is intact and still announces the full size, so the frame must be
    // refused for its length alone.
    std::vector<uint8_t> cut(frames[1].begin(), frames[1].begin() + int32_t(frames[1].size()) - 1);
    const Bad bad[] = {{"no sync", broken, 4096}, {"one byte short", cut, 4096}, {"empty", {}, 4096},
                       {"no room", frames[1], 0}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        Planes out;
        const VarIoCall call = decodeThrough(host, b.bytes, out, b.capacity);
        // A refusal writes 0 into both counts, which differs from the -1 they start with, so the
        // plug-in must set them even when it decodes nothing.
        EXPECT_EQ(call.answer, 0);
        EXPECT_EQ(call.consumed, 0);
        EXPECT_EQ(call.produced, 0);
    }
}

// One host decodes frame 3 with no past, the other after frames 0 and 1 and a switch off and on.
// Equal planes show that the switch cleared the overlap.
TEST(AC3DecoderBundle, SwitchingOffAndOnForgetsTheLastFrame)
{
    const auto frames = framesOf(readFile(fs::path(LUMETRA_AC3_FIXTURES) / "five48.ac3"));
    ASSERT_GE(frames.size(), 4u);
    ZovTestHost fresh, reused;
    ASSERT_TRUE(loadDecoder(fresh));
    ASSERT_TRUE(loadDecoder(reused));
    Planes ignored;
    decodeThrough(reused, frames[0], ignored, 4096);
    decodeThrough(reused, frames[1], ignored, 4096);
    reused.dispatch(effMainsChanged, 0, 0);
    reused.dispatch(effMainsChanged, 0, 1);
    Planes a, b;
    decodeThrough(fresh, frames[3], a, 4096);
    decodeThrough(reused, frames[3], b, 4096);
    EXPECT_EQ(a.data, b.data);
    // Without the reset the overlap of frame 2 is heard in frame 3.
    Planes c, d;
    // The second half shows that the equality above means something. Frame 3 is decoded again with
    // no switch between, after frame 2 in one host and after frame 1 in the other, and must now
    // differ. Plane set c is filled twice, so what is compared is its frame 3.
    decodeThrough(fresh, frames[2], c, 4096);
    decodeThrough(reused, frames[1], ignored, 4096);
    decodeThrough(fresh, frames[3], c, 4096);
    decodeThrough(reused, frames[3], d, 4096);
    EXPECT_NE(c.data, d.data);
}

// ---- the encoder ----

bool setByText(ZovTestHost& host, int32_t index, const std::string& text)
{
    // The dispatcher takes a pointer to non-const data, so the text is passed as a copy.
    std::string copy = text;
    return host.dispatch(effString2Parameter, index, 0, copy.data()) != 0;
}

std::string display(ZovTestHost& host, int32_t index)
{
    // The buffer starts zeroed, so a plug-in that writes nothing gives an empty string.
    char text[64] = {};
    host.dispatch(effGetParamDisplay, index, 0, text);
    return text;
}

struct Encoding {
    int32_t rate = 48000, channels = 6, bitRate = 448, serviceType = 0, dialnorm = -31;
};

// Sets the three parameters as text and then switches processing on. The input mask has a bit for
// each unused input: two channels give 0x3F & ~0x03 = 0x3C, six give 0. True means the bundle
// loaded, not that the settings go together: a refused combination shows itself later through
// effGetErrorText and the encoding answer.
bool loadEncoder(ZovTestHost& host, const Encoding& e)
{
    std::string error;
    EXPECT_TRUE(host.load(kEncoderBundle, &error)) << error;
    if (!host.effect())
        return false;
    host.dispatch(effOpen);
    // The inputs beyond the layout's channels are not connected.
    host.disconnectedInputs = 0x3Fu & ~((1u << e.channels) - 1u);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, float(e.rate));
    EXPECT_TRUE(setByText(host, 0, std::to_string(e.bitRate)));
    EXPECT_TRUE(setByText(host, 1, std::to_string(e.serviceType)));
    EXPECT_TRUE(setByText(host, 2, std::to_string(e.dialnorm)));
    host.dispatch(effMainsChanged, 0, 1);
    return true;
}

// Encodes count samples starting at sample from, and appends the bytes produced to out if the
// plug-in answers 1. A count of zero or less sends a null input; zero is how encodeAll drains the
// encoder. The room is in bytes.
VarIoCall encodeThrough(ZovTestHost& host, const std::vector<std::vector<float>>& planes, int64_t from, int32_t count,
                        std::vector<uint8_t>& out, int32_t room = 9216)
{
    VarIoCall call;
    std::vector<float*> in;
    for (const auto& p : planes)
        in.push_back(const_cast<float*>(p.data()) + from);
    std::vector<uint8_t> bytes(size_t(room) + 16);
    float* outs[1] = {reinterpret_cast<float*>(bytes.data())};
    ZovVariableIo io{count > 0 ? in.data() : nullptr, outs, count, room, &call.consumed, &call.produced};
    call.answer = host.dispatch(effProcessVarIo, 0, 0, &io);
    if (call.answer == 1 && call.produced > 0)
        out.insert(out.end(), bytes.begin(), bytes.begin() + call.produced);
    return call;
}

// Feeds the samples in uneven chunks, so that frame borders fall at the end of a chunk and inside
// one: 1 + 1535 fills a frame, 1536 is a frame by itself, and 700 + 1024 runs over a border. For
// 1537 samples the chunks are 1, 1535 and 1.
std::vector<uint8_t> encodeAll(ZovTestHost& host, const std::vector<std::vector<float>>& planes)
{
    std::vector<uint8_t> out;
    const int32_t chunks[] = {1, 1535, 1536, 700, 1024};
    int64_t done = 0;
    for (size_t k = 0; done < int64_t(planes[0].size()); ++k) {
        const int32_t n = int32_t(std::min<int64_t>(chunks[k % std::size(chunks)], int64_t(planes[0].size()) - done));
        const VarIoCall call = encodeThrough(host, planes, done, n, out);
        EXPECT_EQ(call.answer, 1);
        EXPECT_EQ(call.consumed, n);
        done += n;
    }
    // Empty calls after the last chunk bring out what the encoder still holds, such as the padded
    // last frame.
    for (int32_t i = 0; i < 4; ++i)
        encodeThrough(host, planes, 0, 0, out);
    return out;
}

// Gives ffmpeg's name for a service type, which must lie in 0 to 7 as it indexes the table. Type 7
// has two names: vo for one channel, ka for more.
std::string serviceName(int32_t type, int32_t channels)
{
    const char* names[8] = {"ma", "ef", "vi", "hi", "di", "co", "em", "vo"};
    return type == 7 && channels > 1 ? "ka" : names[type];
}

TEST(AC3EncoderBundle, StreamsEqualTheOtherEncodersOnTheSameSamples)
{
    if (!haveTools({"ffmpeg"}))
        GTEST_SKIP() << "ffmpeg is not installed";
    // Indexed by the channel count, so entry 6 is 5.1(side); entry 0 just shifts the others into
    // place.
    const char* layouts[7] = {"", "mono", "stereo", "3.0", "quad(side)", "5.0(side)", "5.1(side)"};
    struct Case {
        Encoding e;
        int64_t frames;
    };
    // The lengths lie on and around frame borders: 1535 and 1536 samples give one frame, 1537
    // gives two, and 10 * 1536 + 77 gives eleven.
    const Case cases[] = {
        {{48000, 6, 448, 0, -31}, 10 * 1536 + 77}, // 5.1 at the default rate
        {{48000, 1, 32, 7, -1}, 1536},             // the lowest rate, exactly one frame
        {{44100, 2, 192, 1, -20}, 1535},
        {{32000, 3, 640, 2, -27}, 1537},           // the highest rate
        {{48000, 4, 384, 0, -31}, 3000},
        {{44100, 5, 448, 0, -31}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.e.channels) + " channels at " + std::to_string(c.e.rate));
        ZovTestHost host;
        ASSERT_TRUE(loadEncoder(host, c.e));
        const auto planes = ac3Tones(c.e.channels, c.e.rate, c.frames);
        const std::vector<uint8_t> ours = encodeAll(host, planes);

        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        const fs::path dir = fs::temp_directory_path() / ("ac3bundle-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<float> all;
        // ffmpeg reads raw f32le sound interleaved, so the planes are woven together sample by
        // sample.
        for (size_t i = 0; i < planes[0].size(); ++i)
            for (const auto& p : planes)
                all.push_back(p[i]);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ffmpeg opens the file.
        std::ofstream(dir / "in.f32", std::ios::binary)
            .write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size() * sizeof(float)));
        const std::string command = "ffmpeg -v error -y -f f32le -ar " + std::to_string(c.e.rate) + " -ch_layout '"
            + layouts[c.e.channels] + "' -i '" + (dir / "in.f32").string() + "' -c:a ac3 -b:a "
            + std::to_string(c.e.bitRate) + "k -dialnorm " + std::to_string(c.e.dialnorm) + " -audio_service_type "
            + serviceName(c.e.serviceType, c.e.channels) + " -f ac3 '" + (dir / "theirs.ac3").string() + "'";
        bool ok = false;
        output(command, &ok, true);
        const std::vector<uint8_t> theirs = readFile(dir / "theirs.ac3");
        // The directory is removed before the assertions, since a failing ASSERT returns at once
        // and would leave it behind.
        fs::remove_all(dir);
        ASSERT_TRUE(ok) << command;
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);
        // Rounds up to whole frames: for 3000 samples, (3000 + 1535) / 1536 = 2.
        EXPECT_EQ(framesOf(ours).size(), size_t((c.frames + 1535) / 1536));
    }
}

// Tries values at and next to the ends of each range. Bit rates must also be among the listed
// ones, so 33 and 639 are refused although they lie between 32 and 640.
TEST(AC3EncoderBundle, TheProgramsParametersTakeEveryValueInRangeAndNoneBeyond)
{
    ZovTestHost host;
    ASSERT_TRUE(loadEncoder(host, {}));
    // The default program.
    EXPECT_EQ(display(host, 0), "448");
    EXPECT_EQ(display(host, 1), "0");
    EXPECT_EQ(display(host, 2), "-31");
    struct Case {
        int32_t index;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {0, "32", true},  {0, "31", false}, {0, "33", false}, {0, "640", true}, {0, "641", false},
        {0, "639", false}, {0, "448", true}, {0, "kbit", false},
        {1, "0", true},   {1, "-1", false}, {1, "1", true},   {1, "7", true},   {1, "8", false}, {1, "6", true},
        {2, "-1", true},  {2, "0", false},  {2, "-2", true},  {2, "-31", true}, {2, "-32", false}, {2, "-30", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " = " + c.text);
        // The text shown before the attempt is kept, because a refused value must leave the
        // setting as it was.
        const std::string before = display(host, c.index);
        EXPECT_EQ(setByText(host, c.index, c.text), c.taken);
        EXPECT_EQ(display(host, c.index), c.taken ? std::string(c.text) : before);
        // The normalized value gives back the same setting.
        const float value = host.getParameter(c.index);
        const std::string shown = display(host, c.index);
        // Writing back the value just read must not move the setting to a neighbour through
        // rounding of the normalized float.
        host.setParameter(c.index, value);
        EXPECT_EQ(display(host, c.index), shown);
    }
    char name[64] = {};
    const char* names[3] = {"Bit Rate", "Service Type", "Dialog Normalization"};
    for (int32_t i = 0; i < 3; ++i) {
        host.dispatch(effGetParamName, i, 0, name);
        EXPECT_STREQ(name, names[i]);
    }
    // Out-of-range and non-finite values land on the nearest end.
    host.setParameter(0, 2.0f);
    EXPECT_EQ(display(host, 0), "640");
    host.setParameter(0, -1.0f);
    EXPECT_EQ(display(host, 0), "32");
    // NaN fails ordinary range comparisons, so it needs its own check; here it must give -1, one
    // end of the range -31 to -1.
    host.setParameter(2, std::nanf(""));
    EXPECT_EQ(display(host, 2), "-1");
}

// A stored program is 12 bytes: bit rate, service type and dialog normalization as big-endian
// 32-bit integers. It is taken whole or not at all, so one bad field must leave the other two
// settings unchanged as well.
TEST(AC3EncoderBundle, AStoredProgramOutOfRangeChangesNothing)
{
    ZovTestHost host;
    ASSERT_TRUE(loadEncoder(host, {48000, 2, 192, 1, -20}));
    // Writes the highest byte first: 192 becomes 00 00 00 C0 and -20 becomes FF FF FF EC.
    auto record = [](int32_t rate, int32_t type, int32_t dialnorm) {
        std::vector<uint8_t> bytes;
        for (int32_t v : {rate, type, dialnorm})
            for (int32_t b = 0; b < 4; ++b)
                bytes.push_back(uint8_t(uint32_t(v) >> (24 - 8 * b)));
        return bytes;
    };
    // What the plug-in stores reads back.
    void* stored = nullptr;
    const intptr_t size = host.dispatch(effGetChunk, 1, 0, &stored);
    ASSERT_EQ(size, 12);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(stored), static_cast<uint8_t*>(stored) + 12),
              record(192, 1, -20));
    struct Case {
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The fields of both records are within range, so the length alone, 13 or 11 bytes instead of
    // 12, must get them refused.
    std::vector<uint8_t> longer = record(640, 7, -1);
    longer.push_back(0);
    std::vector<uint8_t> shorter = record(448, 0, -31);
    shorter.pop_back();
    EXPECT_EQ(host.dispatch(effSetChunk, 1, 12, nullptr), 0);
    const Case cases[] = {
        {record(640, 7, -1), true},  {record(32, 0, -31), true},  {record(641, 0, -31), false},
        {record(31, 0, -31), false}, {record(448, 8, -31), false}, {record(448, -1, -31), false},
        {record(448, 0, 0), false},  {record(448, 0, -32), false}, {longer, false},
        {shorter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // A valid program is stored before each case, so a refused record can be checked against
        // known settings: 448, 3 and -9.
        std::vector<uint8_t> known = record(448, 3, -9);
        ASSERT_EQ(host.dispatch(effSetChunk, 1, intptr_t(known.size()), known.data()), 1);
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(host.dispatch(effSetChunk, 1, intptr_t(bytes.size()), bytes.data()), c.taken ? 1 : 0);
        const std::vector<uint8_t> expected = c.taken ? c.bytes : known;
        // The low two bytes are enough for the bit rate: 640 is stored as 00 00 02 80, and 2 << 8
        // | 0x80 gives 640 back.
        EXPECT_EQ(display(host, 0), std::to_string(expected[2] << 8 | expected[3]));
        EXPECT_EQ(display(host, 1), std::to_string(int32_t(expected[7])));
        // The last byte is read as signed, so F7 gives -9.
        EXPECT_EQ(display(host, 2), std::to_string(int8_t(expected[11])));
    }
}

// A call takes at most one frame of 1536 samples and needs room for at least 9216 bytes, however
// few samples come in. The cases share one running encoder, so samples from an accepted call
// remain in it for the next.
TEST(AC3EncoderBundle, ChunksAndRoomAreCheckedAtTheirBounds)
{
    ZovTestHost host;
    ASSERT_TRUE(loadEncoder(host, {48000, 2, 192, 0, -31}));
    const auto planes = ac3Tones(2, 48000, 4000);
    struct Case {
        int32_t count, room;
        intptr_t answer;
    };
    const Case cases[] = {{1535, 9216, 1}, {1536, 9216, 1}, {1537, 9216, 0}, {-1, 9216, 0},
                          {100, 9215, 0},  {100, 9217, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " into " + std::to_string(c.room));
        std::vector<uint8_t> out;
        const VarIoCall call = encodeThrough(host, planes, 0, c.count, out, c.room);
        EXPECT_EQ(call.answer, c.answer);
        // A refused call must report 0 consumed, so that a host knows its samples were not taken.
        EXPECT_EQ(call.consumed, c.answer ? c.count : 0);
    }
    // The time of the export's start is taken.
    EXPECT_EQ(host.dispatch(effVendorSpecific, kZovWheelIndex, kZovOriginTimeValue, nullptr, 12.5f), 1);
    // Another value under the same index is not the time.
    EXPECT_EQ(host.dispatch(effVendorSpecific, kZovWheelIndex, kZovOriginTimeValue + 1, nullptr, 12.5f), 0);
}

TEST(AC3EncoderBundle, ARefusedProgramSaysWhyAndEncodesNothing)
{
    // The emergency service is for one channel only; off, nothing encodes either.
    ZovTestHost host;
    // Loading succeeds although service type 6 doesn't fit two channels, because the parameters
    // are accepted one by one and the combination is judged apart from them.
    ASSERT_TRUE(loadEncoder(host, {48000, 2, 192, 6, -31}));
    char text[256] = {};
    EXPECT_EQ(host.dispatch(effGetErrorText, 0, 0, text), 1);
    EXPECT_NE(std::string(text).find("service type 6"), std::string::npos) << text;
    const auto planes = ac3Tones(2, 48000, 1536);
    std::vector<uint8_t> out;
    EXPECT_EQ(encodeThrough(host, planes, 0, 1536, out).answer, 0);

    // The same service type with one channel is the counterpart: no error text, and the samples
    // are taken until processing is switched off.
    ZovTestHost mono;
    ASSERT_TRUE(loadEncoder(mono, {48000, 1, 192, 6, -31}));
    EXPECT_EQ(mono.dispatch(effGetErrorText, 0, 0, text), 0);
    EXPECT_EQ(encodeThrough(mono, ac3Tones(1, 48000, 1536), 0, 1536, out).answer, 1);
    mono.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(encodeThrough(mono, ac3Tones(1, 48000, 1536), 0, 1536, out).answer, 0);
}

}} // namespace
} // namespace lumetra
