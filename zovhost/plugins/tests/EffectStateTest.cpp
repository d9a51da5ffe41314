// The effect instance's state record: its exact bytes, a round trip through the plug-in
// manager with a real bundle, skipping, and damaged records.

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/plugins/tests/ScriptedEffect.h"

#include <algorithm>
#include <memory>
#include <cstring>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EffectStateTest : public PlugInTest {
protected:
    static std::vector<uint8_t> bytes(FMemoryStream& stream)
    {
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    static void putWord(std::vector<uint8_t>& out, uint32_t w, int32_t width = 4)
    {
        for (int s = (width - 1) * 8; s >= 0; s -= 8)
            out.push_back(uint8_t(w >> s));
    }
    static std::vector<uint8_t> archiveString(const std::string& text)
    {
        FMemoryStream stream;
        FBinaryArchive archive(&stream, true);
        archive.writeString(CmStr(text.c_str()));
        return bytes(stream);
    }
    std::vector<uint8_t> record(ANEffect* effect)
    {
        FMemoryStream stream;
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(effect->write(archive));
        return bytes(stream);
    }
    static bool read(const std::vector<uint8_t>& data, int32_t override, int64_t* position = nullptr)
    {
        FMemoryStream stream;
        stream.write(data.data(), int64_t(data.size()));
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        const bool ok = ANEffect::readState(archive, override);
        if (position != nullptr)
            *position = stream.tell();
        return ok;
    }
};

TEST_F(EffectStateTest, TheRecordsExactBytes)
{
    builtIn("Fake", fixture::kPlain);
    AFxManager& m = build("");
    ASSERT_EQ(m.setInsertEffect(12, 1, indexOf("Fake")), 1);
    ANEffect* effect = m.getInsertEffect(12, 1);
    effect->setProgram(1);
    effect->setActive(true);
    std::string key;
    ASSERT_TRUE(m.getReference(effect, key, nullptr));
    FMemoryStream bank;
    m.writeBank(bank, effect);
    ASSERT_EQ(bank.getSize(), 156 + 2 * (56 + 4 * 3));

    std::vector<uint8_t> expected;
    putWord(expected, 0x414E4566);
    putWord(expected, 2);
    putWord(expected, uint32_t(effect->instanceNumber));
    const std::vector<uint8_t> keyBytes = archiveString(key);
    expected.insert(expected.end(), keyBytes.begin(), keyBytes.end());
    for (uint32_t w : {uint32_t(kInsertEffectKind), 12u, 1u})
        putWord(expected, w);
    putWord(expected, 1, 2); // program
    putWord(expected, 0, 2);
    putWord(expected, 1, 2); // on
    putWord(expected, uint32_t(bank.getSize()));
    const std::vector<uint8_t> bankBytes = bytes(bank);
    expected.insert(expected.end(), bankBytes.begin(), bankBytes.end());
    EXPECT_EQ(record(effect), expected);

    ANEffect none("None");
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    EXPECT_FALSE(none.write(archive));
    EXPECT_EQ(stream.getSize(), 0);
}

TEST_F(EffectStateTest, SkippingLeavesTheStreamAfterTheBankAndShortRecordsFail)
{
    builtIn("Fake", fixture::kPlain);
    AFxManager& m = build("");
    ASSERT_EQ(m.setSendEffect(0, indexOf("Fake")), 1);
    std::vector<uint8_t> data = record(m.getSendEffect(0));
    const size_t size = data.size();
    data.push_back(0xEE); // whatever follows the record
    int64_t position = 0;
    EXPECT_TRUE(read(data, ANEffect::kSkipRecord, &position));
    EXPECT_EQ(position, int64_t(size));
    EXPECT_EQ(m.getSendEffect(1), nullptr);
    // Cut anywhere inside, the record is refused, whatever its bank size claims.
    for (size_t cut : {size_t(0), size_t(3), size_t(12), size - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(read(std::vector<uint8_t>(data.begin(), data.begin() + cut), ANEffect::kSkipRecord));
    }
    std::vector<uint8_t> huge(data.begin(), data.begin() + ptrdiff_t(size));
    const size_t bankSizeAt = size - size_t(m.getSendEffect(0)->getBankSize()) - 4;
    huge[bankSizeAt] = 0x7F; // about 2 GB claimed
    EXPECT_FALSE(read(huge, ANEffect::kSkipRecord));
    huge[bankSizeAt] = 0xFF; // negative
    EXPECT_FALSE(read(huge, ANEffect::kSkipRecord));
}

TEST_F(EffectStateTest, AChannelOverrideLoadsIntoAnotherChannel)
{
    builtIn("Fake", fixture::kPlain);
    AFxManager& m = build("");
    ASSERT_EQ(m.setInsertEffect(3, 0, indexOf("Fake")), 1);
    m.getInsertEffect(3, 0)->setProgram(1);
    const std::vector<uint8_t> data = record(m.getInsertEffect(3, 0));
    EXPECT_TRUE(read(data, 40));
    ASSERT_NE(m.getInsertEffect(40, 0), nullptr);
    EXPECT_EQ(m.getInsertEffect(40, 0)->getProgram(), 1);
    EXPECT_FALSE(m.getInsertEffect(40, 0)->isActive());
    // A key the plug-in list does not know loads nothing and still reads the record.
    std::vector<uint8_t> unknown = data;
    const std::string name = "Fake";
    const auto at = std::search(unknown.begin(), unknown.end(), name.begin(), name.end());
    ASSERT_NE(at, unknown.end());
    *(at + 3) = 'x';
    EXPECT_TRUE(read(unknown, 41));
    EXPECT_EQ(m.getInsertEffect(41, 0), nullptr);
}

TEST_F(EffectStateTest, ARealChunkPlugInRoundTrips)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(realBundle("Overdrive"), folder);
    AFxManager& m = build(folder);
    ASSERT_EQ(m.setSendEffect(2, indexOf("Overdrive")), 1);
    ANEffect* effect = m.getSendEffect(2);
    ASSERT_NE(effect->getFlags() & effFlagsProgramChunks, 0);
    void* chunk = nullptr;
    const intptr_t chunkSize = effect->dispatch(effGetChunk, 0, 0, &chunk, 0.0f);
    ASSERT_GT(chunkSize, 0);
    EXPECT_EQ(effect->getBankSize(), 160 + chunkSize);

    effect->setParameter(1, 0.25f);
    const float stored = effect->getParameter(1);
    const int32_t programs = effect->getNumPrograms();
    const int32_t program = programs > 1 ? 1 : 0;
    effect->setProgram(program);
    effect->setParameter(1, 0.25f);
    effect->setActive(true);
    const std::vector<uint8_t> data = record(effect);
    ASSERT_EQ(m.setSendEffect(2, -1), 1);
    EXPECT_EQ(m.getSendEffect(2), nullptr);
    EXPECT_TRUE(read(data, ANEffect::kKeepChannel));
    ANEffect* restored = m.getSendEffect(2);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getProgram(), program);
    EXPECT_FLOAT_EQ(restored->getParameter(1), stored);
    EXPECT_TRUE(restored->isActive());
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::vector<std::unique_ptr<ScriptedEffect>>& madeEffects()
{
    static std::vector<std::unique_ptr<ScriptedEffect>> made;
    return made;
}

ZovEffectRecord* scriptedMain(audioMasterCallback)
{
    madeEffects().push_back(std::make_unique<ScriptedEffect>(2, 2));
    return &madeEffects().back()->record;
}

TEST_F(EffectStateTest, ASlotEffectGetsRateAndBlockSizeBeforeItOpens)
{
    AFxManager::registerBuiltIn("Scripted", &scriptedMain);
    AFxManager& m = build("");
    ASSERT_EQ(m.setInsertEffect(100, 0, indexOf("Scripted")), 1);
    ANEffect* effect = m.getInsertEffect(100, 0);
    ScriptedEffect& plugIn = *madeEffects().back();
    bool engineHadItAtResume = true;
    plugIn.onCall = [&](int32_t opcode) {
        if (opcode == effMainsChanged)
            engineHadItAtResume = engine.inserts[std::pair(100, 0)] != nullptr;
    };
    effect->setActive(true);
    EXPECT_FALSE(engineHadItAtResume); // resumed before the engine sees it
    std::vector<int32_t> order;
    for (const ScriptedEffect::Call& call : plugIn.calls)
        if (call.opcode == effSetSampleRate || call.opcode == effSetBlockSize || call.opcode == effOpen ||
            call.opcode == effMainsChanged)
            order.push_back(call.opcode);
    EXPECT_EQ(order, (std::vector<int32_t>{effSetSampleRate, effSetBlockSize, effOpen, effMainsChanged}));
    EXPECT_EQ(engine.inserts[std::pair(100, 0)], &plugIn.record);
    // Off: the engine lets it go before it is suspended.
    bool engineHadItAtSuspend = false;
    plugIn.onCall = [&](int32_t opcode) {
        if (opcode == effMainsChanged)
            engineHadItAtSuspend = engine.inserts[std::pair(100, 0)] != nullptr;
    };
    effect->setActive(false);
    EXPECT_FALSE(engineHadItAtSuspend);
    plugIn.onCall = nullptr;
    m.setInsertEffect(100, 0, -1);
    AFxManager::destroy();
    madeEffects().clear();
}

}} // namespace
} // namespace lumetra::testing
