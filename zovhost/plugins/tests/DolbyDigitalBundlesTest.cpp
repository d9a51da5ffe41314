// The AC-3 decoder and encoder plug-ins as the program's own host finds them: listed by name
// from a plug-in folder, made by name, driven through the effect's dispatcher, and the
// encoder's program written and read back through the host's program records.
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DolbyDigitalBundlesTest : public PlugInTest {
protected:
    void TearDown() override
    {
        // The instances go back through the manager before the base class tears down its own
        // state.
        for (ANEffect* e : effects)
            if (AFxManager* m = AFxManager::get(); m != nullptr)
                m->deleteEffect(e);
        PlugInTest::TearDown();
    }
    // Makes and opens a listed plug-in and notes it for TearDown. An unlisted name is reported
    // here and gives null, which the tests then check before using the instance.
    ANEffect* make(const char* name)
    {
        const int32_t index = indexOf(name);
        EXPECT_GE(index, 0) << name << " is not listed";
        if (index < 0)
            return nullptr;
        ANEffect* effect = manager().newEffect(index);
        if (effect) {
            effect->open();
            effects.push_back(effect);
        }
        return effect;
    }
    // The folder holds just the two bundles, and the manager is built from it, so this must run
    // before make.
    void buildWithBoth()
    {
        const std::string folder = makeTemporaryFolder("plugins");
        copyBundle(realBundle("SorvaneDolbyDigitalDecoder"), folder);
        copyBundle(realBundle("SorvaneDolbyDigitalEncoder"), folder);
        build(folder);
    }
    std::vector<ANEffect*> effects;
};

TEST_F(DolbyDigitalBundlesTest, BothAreListedAndMadeByNameAndEncodeAndDecodeThroughTheHost)
{
    buildWithBoth();
    ANEffect* encoder = make("SorvaneDolbyDigitalEncoder");
    ANEffect* decoder = make("SorvaneDolbyDigitalDecoder");
    ASSERT_NE(encoder, nullptr);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(encoder->getRecord()->numInputs, 6);
    EXPECT_EQ(decoder->getRecord()->numOutputs, 6);

    // Two frames of a stereo tone, encoded and decoded again through both instances.
    encoder->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    encoder->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<std::vector<float>> planes(6, std::vector<float>(1536));
    // A 440 Hz tone at quarter scale; every channel starts 7 samples later than the one before, so
    // the six planes are not identical.
    for (size_t c = 0; c < 6; ++c)
        for (size_t i = 0; i < planes[c].size(); ++i)
            planes[c][i] = float(0.25 * std::sin(2.0 * M_PI * 440.0 * double(i + c * 7) / 48000.0));
    std::vector<float*> in;
    for (auto& p : planes)
        in.push_back(p.data());
    std::vector<uint8_t> stream;
    std::vector<uint8_t> room(9216);
    // The output slot is typed as float planes, but the encoder fills it with bytes, hence the
    // cast. The room of 9216 bytes is the same size as the limit passed in the call.
    float* outs[1] = {reinterpret_cast<float*>(room.data())};
    for (int32_t call = 0; call < 4; ++call) {
        int32_t consumed = -1, produced = -1;
        // Two calls bring 1536 samples each, and two more bring none, so that frames the encoder
        // still holds can come out.
        const int32_t count = call < 2 ? 1536 : 0;
        ZovVariableIo io{in.data(), outs, count, 9216, &consumed, &produced};
        ASSERT_EQ(encoder->dispatch(effProcessVarIo, 0, 0, &io, 0.0f), 1);
        EXPECT_EQ(consumed, count);
        // Only the bytes produced by this call are appended; a call that produces none adds
        // nothing.
        stream.insert(stream.end(), room.begin(), room.begin() + produced);
    }
    // A frame covers 1536 samples, or 32 ms at 48 kHz, and 448000 x 0.032 / 8 = 1792 bytes. Two
    // frames make at least 3584.
    ASSERT_GE(stream.size(), 2u * 1792u); // 448 kbit/s at 48 kHz: 1792 bytes a frame
    // The bytes 0x0B 0x77 are the sync word that starts an AC-3 frame.
    ASSERT_EQ(stream[0], 0x0B);
    ASSERT_EQ(stream[1], 0x77);

    decoder->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<std::vector<float>> decoded(6, std::vector<float>(4096));
    std::vector<float*> out;
    for (auto& p : decoded)
        out.push_back(p.data());
    // For the decoder the roles are swapped: bytes go in through the cast pointer, and six float
    // planes come out.
    float* frame[1] = {reinterpret_cast<float*>(stream.data())};
    int32_t consumed = -1, produced = -1;
    ZovVariableIo io{frame, out.data(), 1792, 4096, &consumed, &produced};
    // The answer is the number of channels. One 1792-byte frame is offered and used up whole,
    // giving 1536 samples in each plane with room for 4096.
    EXPECT_EQ(decoder->dispatch(effProcessVarIo, 0, 0, &io, 0.0f), 6); // 5.1
    EXPECT_EQ(consumed, 1792);
    EXPECT_EQ(produced, 1536);
}

TEST_F(DolbyDigitalBundlesTest, TheEncodersProgramIsWrittenAndReadBackThroughTheHost)
{
    buildWithBoth();
    ANEffect* encoder = make("SorvaneDolbyDigitalEncoder");
    ASSERT_NE(encoder, nullptr);
    char name[64] = {};
    const char* names[3] = {"Bit Rate", "Service Type", "Dialog Normalization"};
    for (int32_t i = 0; i < 3; ++i) {
        encoder->dispatch(effGetParamName, i, 0, name, 0.0f);
        EXPECT_STREQ(name, names[i]);
    }
    // 192 kbit/s (step 10 of 18), service type 2 (of 7), -20 dB (step 19 of 30).
    encoder->setParameter(0, 10.0f / 18.0f);
    encoder->setParameter(1, 2.0f / 7.0f);
    encoder->setParameter(2, 19.0f / 30.0f);
    FMemoryStream program;
    // Stored as the plug-in's own record: three big-endian integers at the record's end.
    EXPECT_EQ(manager().writeProgram(program, encoder), 12);
    ASSERT_GE(program.getSize(), 12);
    const std::vector<uint8_t> tail(program.getBuffer() + program.getSize() - 12,
                                    program.getBuffer() + program.getSize());
    // In two's complement, -20 is 0xFFFFFFEC, and 192 fits in the last byte of its integer.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 192, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xEC}));
    // All three parameters are moved away from the stored values first; otherwise a read that did
    // nothing would pass as well.
    encoder->setParameter(0, 1.0f);
    encoder->setParameter(1, 0.0f);
    encoder->setParameter(2, 0.0f);
    // Writing left the position at the end, so reading has to start over.
    program.rewind();
    ASSERT_TRUE(manager().readProgram(program, encoder));
    const char* shown[3] = {"192", "2", "-20"};
    for (int32_t i = 0; i < 3; ++i) {
        // A cleared buffer for every parameter keeps an earlier text from standing in for a
        // missing one.
        char text[64] = {};
        encoder->dispatch(effGetParamDisplay, i, 0, text, 0.0f);
        EXPECT_STREQ(text, shown[i]) << names[i];
    }
}

}} // namespace
} // namespace lumetra::testing
