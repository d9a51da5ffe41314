// The AC-3 export's encoder over the plug-in made by name through the host: the same samples
// give the same stream, byte for byte, as the encoder module the export uses directly, and a
// program the plug-in refuses fails switching on with its reason.
#include "audio/files/codecs/AC3Encoder.h"
#include "audio/files/codecs/tests/AC3TestTones.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/streams/FMemoryStream.h"
#include "audio/files/codecs/AC3FrameInfo.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AOperatorContainer.h"
#include "project/export/AC3PlugInDecoder.h"
#include "project/export/AC3PlugInEncoderUnit.h"
#include "project/export/DolbyDigitalEngine.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Works on the real encoder and decoder bundles, copied to a temporary folder that is handed to
// build. Both are needed because some tests make an encoder and a decoder.
class AC3PlugInEncoderUnitTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        const std::string folder = makeTemporaryFolder("plugins");
        copyBundle(realBundle("SorvaneDolbyDigitalEncoder"), folder);
        copyBundle(realBundle("SorvaneDolbyDigitalDecoder"), folder);
        build(folder);
    }
};

// With an operator graph the plug-ins are made as any plug-in operator: instances the
// graph's container holds while they are in use, and takes out when they are given back.
TEST_F(AC3PlugInEncoderUnitTest, WithAGraphThePlugInsAreOperatorsOfItsContainer)
{
    createOperatorGraph();
    AOperatorContainer* container = rootContainer();
    ASSERT_NE(container, nullptr);
    // The count is compared relative to this value, so operators the container already holds do
    // not matter.
    const int32_t before = container->getOperatorCount();
    {
        // The inner scope destroys both units before the container is counted again.
        std::unique_ptr<AC3PlugInEncoderUnit> encoder(AC3PlugInEncoderUnit::create());
        ASSERT_TRUE(encoder);
        std::unique_ptr<AC3Decoder> decoder = AC3PlugInDecoder::create();
        ASSERT_TRUE(decoder);
        EXPECT_EQ(container->getOperatorCount(), before + 2);
        AOperator* made = container->findOperator(AC3PlugInEncoderUnit::kPlugInName);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isPlugIn());
        // The same effect pointer shows that the operator found by name is the encoder's own
        // instance and not a second one.
        EXPECT_EQ(made->getEffect(), encoder->getEffect());
        EXPECT_NE(container->findOperator(AC3PlugInDecoder::kPlugInName), nullptr);
        encoder->setChannels(2);
        encoder->setSampleRate(48000.0);
        encoder->setBlockSize(1536);
        // The encoder is left switched on, so the checks after the scope also cover giving back an
        // active plug-in.
        EXPECT_TRUE(encoder->setActive(true)) << encoder->getLastError();
    }
    EXPECT_EQ(container->getOperatorCount(), before);
    EXPECT_EQ(container->findOperator(AC3PlugInEncoderUnit::kPlugInName), nullptr);
    EXPECT_EQ(container->findOperator(AC3PlugInDecoder::kPlugInName), nullptr);
    // The graph goes last, after both units have given their operators back to its container.
    destroyOperatorGraph();
}

// Feeds identical blocks to the plug-in unit and to the module's encoder, flushes both and
// compares the collected bytes. Only the totals are compared, so it does not matter at which call
// either side hands out a frame.
TEST_F(AC3PlugInEncoderUnitTest, TheSameSamplesGiveTheModulesStreamByteForByte)
{
    struct Case {
        int32_t rate, channels, bitRate, serviceType, dialnorm;
        int64_t frames;
    };
    // The lengths straddle the 1536-sample block: 6221 samples make four full blocks and one of
    // 77, 1535 make a single short block, and 1537 make a full block and one sample.
    const Case cases[] = {
        {48000, 6, 448000, 0, -31, 4 * 1536 + 77}, // 5.1 at the default rate
        {44100, 2, 192000, 1, -20, 1535},
        {32000, 1, 32000, 7, -1, 1537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        std::unique_ptr<AC3PlugInEncoderUnit> unit(AC3PlugInEncoderUnit::create());
        ASSERT_TRUE(unit) << "the plug-in is not listed";
        unit->setChannels(c.channels);
        unit->setSampleRate(double(c.rate));
        unit->setBlockSize(1536);
        unit->setProgram({c.bitRate, c.serviceType, c.dialnorm});
        // Any value but zero would do; it is read back after the flush to show that processing
        // leaves it alone.
        unit->setOriginTime(3.5);
        ASSERT_TRUE(unit->setActive(true)) << unit->getLastError();
        auto direct = AC3Encoder::create({c.rate, c.channels, c.bitRate, c.serviceType, c.dialnorm});
        ASSERT_TRUE(direct) << "no ac3encoder module beside the test";

        const auto planes = ac3Tones(c.channels, c.rate, c.frames);
        std::vector<uint8_t> ours, theirs, room(AC3EncoderUnit::kOutputCapacity);
        for (int64_t done = 0; done < c.frames;) {
            const int32_t n = int32_t(std::min<int64_t>(1536, c.frames - done));
            std::vector<const float*> at;
            // Each channel's pointer moves on by the samples already consumed, as both encoders
            // take planar input.
            for (const auto& p : planes)
                at.push_back(p.data() + done);
            int32_t produced = -1;
            ASSERT_EQ(unit->process(at.data(), n, room.data(), int32_t(room.size()), produced), 1);
            ours.insert(ours.end(), room.begin(), room.begin() + produced);
            ASSERT_TRUE(direct->encode(at.data(), n, theirs));
            done += n;
        }
        // No samples and a count of 0 ask for the flush. It is asked three times, and whichever
        // calls yield bytes, their sum must equal the module's single flush, so a repeated flush
        // may not add a frame.
        for (int32_t i = 0; i < 3; ++i) {
            int32_t produced = -1;
            ASSERT_EQ(unit->process(nullptr, 0, room.data(), int32_t(room.size()), produced), 1);
            ours.insert(ours.end(), room.begin(), room.begin() + produced);
        }
        ASSERT_TRUE(direct->flush(theirs));
        // Two empty streams would compare equal, so output is required first.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);
        EXPECT_DOUBLE_EQ(unit->getOriginTime(), 3.5);
        EXPECT_TRUE(unit->setActive(false));
        // Once switched off, the unit answers 0 instead of 1.
        int32_t produced = -1;
        EXPECT_EQ(unit->process(nullptr, 0, room.data(), int32_t(room.size()), produced), 0);
    }
}

// The setters report nothing; a bad value shows when the unit is switched on, which then returns
// false and leaves a reason.
TEST_F(AC3PlugInEncoderUnitTest, ARefusedProgramFailsSwitchingOnWithItsReason)
{
    struct Case {
        int32_t channels, bitRate, serviceType, dialnorm;
        bool on;
    };
    // Refused values stand beside accepted neighbours: 7 channels against 6, a dialogue level of 0
    // against -1. Service 6 passes with one channel and fails with two, so that rule depends on
    // the pair.
    const Case cases[] = {
        {2, 448000, 6, -31, false}, // the emergency service with more than one channel
        {1, 448000, 6, -31, true},  {0, 448000, 0, -31, false}, {7, 448000, 0, -31, false},
        {6, 448000, 0, -31, true},  {2, 641000, 0, -31, false}, {2, 448000, 0, 0, false},
        {2, 448000, 0, -1, true},   {2, 448000, 8, -31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bitRate) + ", "
                     + std::to_string(c.serviceType) + ", " + std::to_string(c.dialnorm));
        std::unique_ptr<AC3PlugInEncoderUnit> unit(AC3PlugInEncoderUnit::create());
        ASSERT_TRUE(unit);
        unit->setChannels(c.channels);
        unit->setSampleRate(48000.0);
        unit->setProgram({c.bitRate, c.serviceType, c.dialnorm});
        EXPECT_EQ(unit->setActive(true), c.on);
        // The reason is empty exactly when switching on succeeded.
        EXPECT_EQ(unit->getLastError().empty(), c.on) << unit->getLastError();
    }
}

// Saves a program through one engine, inspects the stored record, then loads it into new engines,
// first with conflicting keys and then with an unreadable record.
TEST_F(AC3PlugInEncoderUnitTest, TheEnginesProgramIsStoredAsThePlugInsAndRestoredFromIt)
{
    // Values left by an earlier run would otherwise decide what the engine starts with.
    FDefaultPool::removeSection(DolbyDigitalEngine::kSection, 0);
    {
        DolbyDigitalEngine engine;
        ASSERT_TRUE(engine.initDefaults());
        // The engine must be working through the plug-in, since it is the plug-in's record that is
        // examined below.
        ASSERT_NE(dynamic_cast<AC3PlugInEncoderUnit*>(engine.getEncoder()), nullptr);
        engine.setBitRate(192000);
        engine.setServiceType(2);
        engine.setDialogNormalization(-20);
        engine.saveSettings();
    }
    FDefaults* section = FDefaultPool::getSection(DolbyDigitalEngine::kSection, 0, true);
    ASSERT_NE(section, nullptr);
    int32_t index = -1;
    EXPECT_TRUE(section->lookupInt(DolbyDigitalEngine::kProgramIndexKey, index));
    EXPECT_EQ(index, 0);
    auto* stored = static_cast<FMemoryStream*>(section->getObject(DolbyDigitalEngine::kProgramKey, "FMemoryStream"));
    ASSERT_NE(stored, nullptr);
    // The plug-in's record ends with its three values.
    ASSERT_GE(stored->getSize(), 12);
    const std::vector<uint8_t> tail(stored->getBuffer() + stored->getSize() - 12,
                                    stored->getBuffer() + stored->getSize());
    // Each value is a big-endian 32-bit integer: 192 is the bit rate in thousands, 2 the service
    // type, and FF FF FF EC is -20 in two's complement.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 192, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xEC}));

    // The engine's own keys say otherwise; the plug-in's program wins.
    section->setInt(DolbyDigitalEngine::kBitRateKey, 640000);
    // Each key differs from the stored program, so every getter below shows which source was used.
    section->setInt(DolbyDigitalEngine::kServiceTypeKey, 0);
    section->setInt(DolbyDigitalEngine::kDialogNormKey, -31);
    {
        DolbyDigitalEngine engine;
        ASSERT_TRUE(engine.initDefaults());
        engine.loadSettings();
        EXPECT_EQ(engine.getBitRate(), 192000);
        EXPECT_EQ(engine.getServiceType(), 2);
        EXPECT_EQ(engine.getDialogNormalization(), -20);
    }
    // A stored program the host cannot read leaves the engine's keys.
    auto* broken = new FMemoryStream();
    // Four bytes cannot even hold the three values, which take 12. The keys set above are still in
    // the section and supply the expected 640000, 0 and -31.
    broken->writeInt32(0x12345678);
    section->setObject(DolbyDigitalEngine::kProgramKey, broken);
    {
        DolbyDigitalEngine engine;
        ASSERT_TRUE(engine.initDefaults());
        engine.loadSettings();
        EXPECT_EQ(engine.getBitRate(), 640000);
        EXPECT_EQ(engine.getServiceType(), 0);
        EXPECT_EQ(engine.getDialogNormalization(), -31);
    }
    FDefaultPool::removeSection(DolbyDigitalEngine::kSection, 0);
}

// Decodes the same frames with a plug-in decoder and a module decoder and compares channel counts,
// sample counts and samples.
TEST_F(AC3PlugInEncoderUnitTest, ReadingDecodesThroughThePlugInAsThroughTheModule)
{
    AC3PlugInDecoder::installAsSource();
    std::unique_ptr<AC3Decoder> made = AC3Decoder::create();
    ASSERT_NE(dynamic_cast<AC3PlugInDecoder*>(made.get()), nullptr);
    // Another thread (a waveform worker, a disk reader) never touches the plug-in manager: it
    // decodes through the module.
    std::unique_ptr<AC3Decoder> elsewhere;
    // The join comes before the pointer is read, so the two threads never use it at once.
    std::thread([&] { elsewhere = AC3Decoder::create(); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(dynamic_cast<AC3PlugInDecoder*>(elsewhere.get()), nullptr);
    // Removing the source makes the next create return the module's decoder. The plug-in decoder
    // made earlier stays in use, and later tests do not inherit the source.
    AC3Decoder::setPlugInSource(nullptr);
    std::unique_ptr<AC3Decoder> module = AC3Decoder::create();
    ASSERT_TRUE(module) << "no ac3decoder module beside the test";
    ASSERT_EQ(dynamic_cast<AC3PlugInDecoder*>(module.get()), nullptr);
    for (const char* name : {"five1_48.ac3", "c3032.ac3", "stereo441.ac3", "two1_441.ac3"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::filesystem::path(LUMETRA_AC3_FIXTURES) / name, std::ios::binary);
        const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
        // Both decoders serve all the streams, so each starts a new one without state from the
        // last.
        made->reset();
        module->reset();
        int32_t offset = 0, frames = 0;
        while (offset < int32_t(stream.size())) {
            AC3FrameInfo info;
            const int32_t size = info.parseFrame(stream.data() + offset, int32_t(stream.size()) - offset);
            // Stops at data that is no frame and at a last frame cut short, so neither decoder
            // reads past the end.
            if (size <= 0 || offset + size > int32_t(stream.size()))
                break;
            // The buffers start as zeros and are compared whole, so a sample written beyond the
            // reported count by one decoder alone also shows.
            std::vector<std::vector<float>> a(6, std::vector<float>(4096)), b(6, std::vector<float>(4096));
            std::vector<float*> pa, pb;
            for (size_t c = 0; c < 6; ++c) {
                pa.push_back(a[c].data());
                pb.push_back(b[c].data());
            }
            int32_t producedA = -1, producedB = -1;
            const int32_t channelsA = made->decode(stream.data() + offset, size, pa.data(), 4096, producedA);
            const int32_t channelsB = module->decode(stream.data() + offset, size, pb.data(), 4096, producedB);
            // Without this, two decoders that both failed would count as agreeing.
            ASSERT_GT(channelsB, 0);
            EXPECT_EQ(channelsA, channelsB);
            EXPECT_EQ(producedA, producedB);
            EXPECT_EQ(a, b) << "frame " << frames;
            offset += size;
            ++frames;
        }
        // A missing fixture reads as an empty stream, which leaves the count at 0 and fails here.
        EXPECT_GE(frames, 2);
    }
}

}} // namespace
} // namespace lumetra::testing
