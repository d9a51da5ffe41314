// Program and bank records: the exact bytes, reading back, refusing foreign data.

#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Compares written records with bytes put together by hand, and feeds hand-made records to the
// reader. Most tests keep their effect in effect_, which TearDown() hands back to the manager.
class ProgramFilesTest : public PlugInTest {
protected:
    // Registers the fixture before building the list and opens the effect, since newEffect()
    // returns it unopened. The caller stores the result in effect_ to have it deleted.
    ANEffect* make(int32_t kind)
    {
        builtIn("Fake", kind);
        build("");
        ANEffect* effect = manager().newEffect(indexOf("Fake"));
        effect->open();
        return effect;
    }
    static std::vector<uint8_t> bytes(FMemoryStream& stream)
    {
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    // Most significant byte first, whatever the machine: 3 becomes 00 00 00 03, and a
    // four-character code appears in reading order.
    static void putWord(std::vector<uint8_t>& out, uint32_t w)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(w >> s));
    }
    // Seven words (28 bytes), a name field of 28 bytes and four bytes for each value, so three
    // values make 28 + 28 + 12 = 68. The count is separate from the values, so a test can build a
    // record that claims more than it holds.
    static std::vector<uint8_t> programRecord(uint32_t uniqueId, int32_t count, const char* name,
                                              std::initializer_list<float> values)
    {
        std::vector<uint8_t> out;
        for (uint32_t w : {fourcc("CcnK"), 0u, fourcc("FxCk"), 1u, uniqueId, 3u, uint32_t(count)})
            putWord(out, w);
        char field[28] = {};
        // Shorter names are padded with zeros. A name of 28 characters or more fills the field and
        // leaves no terminator.
        std::memcpy(field, name, std::min<size_t>(std::strlen(name), sizeof field));
        out.insert(out.end(), field, field + 28);
        for (float v : values)
            putWord(out, std::bit_cast<uint32_t>(v));
        return out;
    }
    void TearDown() override
    {
        // The effect has to go before the base class destroys the manager. Either pointer is null
        // if the test stopped early or never used effect_.
        if (AFxManager* m = AFxManager::get(); m != nullptr && effect_ != nullptr)
            m->deleteEffect(effect_);
        PlugInTest::TearDown();
    }
    ANEffect* effect_ = nullptr;
};

TEST_F(ProgramFilesTest, AProgramIsWrittenInItsExactLayout)
{
    effect_ = make(fixture::kPlain);
    effect_->setProgramName("A name of thirty characters..");
    FMemoryStream stream;
    EXPECT_EQ(manager().writeProgram(stream, effect_), 1);
    const uint32_t id = fourcc("Fx00");
    // The two dots are cut off: 27 characters remain and the last byte of the field stays zero.
    EXPECT_EQ(bytes(stream), programRecord(id, 3, "A name of thirty characters", {0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(stream.getSize(), 56 + 12);
    // It reads back into the current program.
    effect_->setParameter(0, 0.0f);
    // Writing left the position at the end, and reading starts at the current one.
    stream.rewind();
    EXPECT_TRUE(manager().readProgram(stream, effect_));
    EXPECT_FLOAT_EQ(effect_->getParameter(0), 0.25f);
}

TEST_F(ProgramFilesTest, TheNameFieldHoldsTwentySevenCharacters)
{
    effect_ = make(fixture::kPlain);
    const std::string base(30, 'n');
    // One below the limit, the limit itself and one above it.
    for (const size_t length : {26u, 27u, 28u}) {
        effect_->setProgramName(base.substr(0, length).c_str());
        FMemoryStream stream;
        manager().writeProgram(stream, effect_);
        const std::vector<uint8_t> written = bytes(stream);
        const std::string field(written.begin() + 28, written.begin() + 56);
        // Length 26 leaves two zero bytes and 27 leaves one. Length 28 is cut to 27, so again one
        // zero ends the field.
        EXPECT_EQ(field, base.substr(0, std::min<size_t>(length, 27)) + std::string(28 - std::min<size_t>(length, 27), '\0'))
            << length;
    }
    // A stored name of 28 characters reads as its first 27.
    std::vector<uint8_t> record = programRecord(fourcc("Fx00"), 3, "", {0.1f, 0.2f, 0.3f});
    // All 28 bytes are filled, so no zero ends the name and the reader has to stop by itself.
    std::fill(record.begin() + 28, record.begin() + 56, 'x');
    FMemoryStream stream(record.data(), int64_t(record.size()));
    ASSERT_TRUE(manager().readProgram(stream, effect_));
    std::string name;
    effect_->getProgramName(name);
    EXPECT_EQ(name, std::string(27, 'x'));
}

TEST_F(ProgramFilesTest, MoreOrFewerValuesThanParametersAndForeignRecords)
{
    effect_ = make(fixture::kPlain);
    const uint32_t id = fourcc("Fx00");
    // Returns the result together with the position reached, which shows how much of the record
    // was consumed. The stream works on the vector's own bytes; the const_cast is only for
    // reading.
    auto read = [&](const std::vector<uint8_t>& record) {
        FMemoryStream stream(const_cast<uint8_t*>(record.data()), int64_t(record.size()));
        const bool ok = manager().readProgram(stream, effect_);
        return std::pair{ok, stream.tell()};
    };
    // Four values for three parameters: the fourth is read past.
    auto more = programRecord(id, 4, "More", {0.1f, 0.2f, 0.3f, 0.4f});
    // The position must be at the end, 56 + 16 = 72, or whatever follows in a stream would be read
    // from the wrong place.
    EXPECT_EQ(read(more), (std::pair{true, int64_t(more.size())}));
    EXPECT_FLOAT_EQ(effect_->getParameter(2), 0.3f);
    // Two values: the third parameter keeps its value.
    EXPECT_TRUE(read(programRecord(id, 2, "Fewer", {0.6f, 0.7f})).first);
    EXPECT_FLOAT_EQ(effect_->getParameter(1), 0.7f);
    EXPECT_FLOAT_EQ(effect_->getParameter(2), 0.3f);
    // Another plug-in's record, a count beyond the bytes, a wrong magic: refused, nothing set.
    EXPECT_FALSE(read(programRecord(id + 1, 3, "Other", {0.9f, 0.9f, 0.9f})).first);
    // Claims four values where the bytes for three follow.
    EXPECT_FALSE(read(programRecord(id, 4, "Short", {0.9f, 0.9f, 0.9f})).first);
    auto wrong = programRecord(id, 3, "Wrong", {0.9f, 0.9f, 0.9f});
    wrong[0] = 'X';
    EXPECT_FALSE(read(wrong).first);
    // Still the 0.6 from the record with two values, so none of the refused 0.9 values arrived.
    EXPECT_FLOAT_EQ(effect_->getParameter(0), 0.6f);
}

// Stored values reach the plug-in only as numbers within 0...1: what is not a number keeps
// the parameter as it was, the rest is clamped. Control characters leave the name.
TEST_F(ProgramFilesTest, StoredValuesReachThePlugInInRangeAndNamesLoseControlCharacters)
{
    effect_ = make(fixture::kPlain);
    const uint32_t id = fourcc("Fx00");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float below0 = -std::numeric_limits<float>::denorm_min(), above0 = std::numeric_limits<float>::denorm_min();
    const float below1 = std::nextafter(1.0f, 0.0f), above1 = std::nextafter(1.0f, 2.0f);
    // Each row is one record with three values. Where the stored value is not finite, the expected
    // one is the value set beforehand: NaN in the first place leaves 0.25, while 1e30 there gives
    // 1.
    const struct {
        std::array<float, 3> stored;
        std::array<float, 3> reaching; // with 0.25, 0.5, 0.75 before
    } cases[] = {
        {{nan, inf, -inf}, {0.25f, 0.5f, 0.75f}},
        {{1e30f, -1e30f, -0.5f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, below0, above0}, {0.0f, 0.0f, above0}},
        {{1.0f, below1, above1}, {1.0f, below1, 1.0f}},
        {{-nan, 0.5f, std::numeric_limits<float>::max()}, {0.25f, 0.5f, 1.0f}},
    };
    for (const auto& c : cases) {
        // Sets 0.25, 0.5 and 0.75 before each record. Without this, a value left by the previous
        // row could pass for one that was kept.
        for (int32_t i = 0; i < 3; ++i)
            effect_->setParameter(i, 0.25f * float(i + 1));
        const auto record = programRecord(id, 3, "Ranged", {c.stored[0], c.stored[1], c.stored[2]});
        FMemoryStream stream(const_cast<uint8_t*>(record.data()), int64_t(record.size()));
        ASSERT_TRUE(manager().readProgram(stream, effect_));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(effect_->getParameter(i), c.reaching[size_t(i)]) << c.stored[size_t(i)];
    }

    // A bank of such programs: each program's values go through the same rule.
    std::vector<uint8_t> bank;
    // The bank's header: seven words, the last being the number of programs, and then 128 zero
    // bytes, 156 bytes in all. Complete program records follow.
    for (uint32_t w : {fourcc("CcnK"), 0u, fourcc("FxBk"), 1u, id, 3u, 2u})
        putWord(bank, w);
    bank.resize(bank.size() + 128, 0);
    for (const auto& values : {std::initializer_list<float>{nan, 2.0f, 0.5f}, {-3.0f, inf, 0.125f}}) {
        // The literal is split after \x01 because the following "a" would otherwise be read as
        // another hex digit.
        const auto program = programRecord(id, 3, "In\x01" "a\tbank\x7f", values);
        bank.insert(bank.end(), program.begin(), program.end());
    }
    for (int32_t i = 0; i < 3; ++i)
        effect_->setParameter(i, 0.25f * float(i + 1));
    FMemoryStream stream(bank.data(), int64_t(bank.size()));
    ASSERT_TRUE(manager().readBank(stream, effect_));
    // The fixture keeps one set of values: the second program's came last.
    EXPECT_EQ(effect_->getParameter(0), 0.0f);
    // The first program's 2.0 was clamped to 1. The second one's infinity was refused and left
    // that 1 in place.
    EXPECT_EQ(effect_->getParameter(1), 1.0f);
    EXPECT_EQ(effect_->getParameter(2), 0.125f);
    // The characters 01, tab and 7F are gone, and the letters around them have closed up.
    EXPECT_EQ(effect_->getProgramNames(), (std::vector<std::string>{"Inabank", "Inabank"}));

    // The name as the plug-in and the program list get it.
    const auto named = programRecord(id, 3, "\x1b[31mRed\x1b[0m\r\n", {0.5f, 0.5f, 0.5f});
    FMemoryStream namedStream(const_cast<uint8_t*>(named.data()), int64_t(named.size()));
    ASSERT_TRUE(manager().readProgram(namedStream, effect_));
    std::string name;
    effect_->getProgramName(name);
    // Just the control characters themselves are dropped. The printable rest of the escape
    // sequences, "[31m" and "[0m", stays in the name.
    EXPECT_EQ(name, "[31mRed[0m");
    EXPECT_EQ(effect_->getProgramNames()[size_t(effect_->getProgram())], "[31mRed[0m");
}

TEST_F(ProgramFilesTest, ABankHoldsEveryProgramAndReadFileIdPeeks)
{
    effect_ = make(fixture::kPlain);
    // Not the first program, so the check after writing shows that the bank's pass over all
    // programs put the selection back.
    effect_->setProgram(1);
    FMemoryStream stream;
    EXPECT_EQ(manager().writeBank(stream, effect_), 1);
    // 156 bytes of header and two program records of 68 bytes each: 292.
    ASSERT_EQ(stream.getSize(), 156 + 2 * (56 + 12));
    const std::vector<uint8_t> written = bytes(stream);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 8, written.begin() + 12),
              (std::vector<uint8_t>{'F', 'x', 'B', 'k'}));
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 28, written.begin() + 156), std::vector<uint8_t>(128, 0));
    EXPECT_EQ(effect_->getProgram(), 1); // restored
    stream.rewind();
    EXPECT_EQ(AFxManager::readFileId(stream), int32_t(fourcc("Fx00")));
    // Looking at the id leaves the position alone, so the same stream can go straight to
    // readBank().
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_TRUE(manager().readBank(stream, effect_));
    EXPECT_EQ(stream.tell(), stream.getSize());
    EXPECT_EQ(effect_->getProgramNames(), (std::vector<std::string>{"First", "Second"}));
    // A program record is no bank.
    FMemoryStream program;
    manager().writeProgram(program, effect_);
    program.seek(0, kSeekFromStart);
    // 0 stands for no bank, and here too the position stays where it was.
    EXPECT_EQ(AFxManager::readFileId(program), 0);
    EXPECT_EQ(program.tell(), 0);
}

TEST_F(ProgramFilesTest, AForeignChunkBankIsPassedOverAndRefused)
{
    // This fixture hands over its state as one block of its own, so the bank holds that block in
    // place of program records.
    effect_ = make(fixture::kChunks);
    FMemoryStream stream;
    manager().writeBank(stream, effect_);
    std::vector<uint8_t> record = bytes(stream);
    // The chunk starts at byte 160, four bytes later than the programs of an ordinary bank, and
    // has six bytes.
    ASSERT_EQ(record.size(), 160u + 6u);
    EXPECT_EQ(std::string(record.end() - 6, record.end()), "chunk0");
    // The same bank reads back; with another id it is skipped to its end and refused.
    record[record.size() - 1] = '7';
    FMemoryStream same(record.data(), int64_t(record.size()));
    EXPECT_TRUE(manager().readBank(same, effect_));
    // The id is the word at bytes 16 to 19 with its lowest byte last, so flipping this bit makes
    // it another plug-in's id.
    record[19] ^= 1; // the unique id
    record[record.size() - 1] = '9';
    FMemoryStream foreign(record.data(), int64_t(record.size()));
    EXPECT_FALSE(manager().readBank(foreign, effect_));
    // Even a refused bank is consumed, so a caller can carry on with the data behind it.
    EXPECT_EQ(foreign.tell(), int64_t(record.size()));
    FMemoryStream check;
    manager().writeBank(check, effect_);
    const std::vector<uint8_t> kept = bytes(check);
    ASSERT_EQ(kept.size(), record.size());
    // The plug-in still has the chunk read before; the '9' of the foreign bank never reached it.
    EXPECT_EQ(kept[kept.size() - 1], uint8_t('7'));
}

TEST_F(ProgramFilesTest, ARealChunkBankRoundTrips)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(realBundle("Overdrive"), folder);
    build(folder);
    ANEffect* effect = manager().newEffect(indexOf("Overdrive"));
    ASSERT_NE(effect, nullptr);
    effect->open();
    // Makes sure that this plug-in really takes the chunk path; the round trip would otherwise
    // test something else.
    ASSERT_NE(effect->getFlags() & effFlagsProgramChunks, 0);
    effect->setParameter(0, 0.125f);
    const float stored = effect->getParameter(0); // the plug-in rounds to its steps
    FMemoryStream stream;
    manager().writeBank(stream, effect);
    // Moves the parameter away from the saved value, so finding it again proves that the bank
    // restored it.
    effect->setParameter(0, 0.875f);
    stream.rewind();
    EXPECT_TRUE(manager().readBank(stream, effect));
    EXPECT_FLOAT_EQ(effect->getParameter(0), stored);
    EXPECT_NE(stored, effect->getParameter(1) == stored ? -1.0f : 0.875f);
    // Held in a local and not in effect_, so TearDown() would not delete it.
    manager().deleteEffect(effect);
}

}} // namespace
} // namespace lumetra::testing
