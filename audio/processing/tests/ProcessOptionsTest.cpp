// The options of a process: the mix, the settings section, the archive form and copies.
#include "audio/processing/tests/ProcessTestSupport.h"

#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Each row sends its setMix calls to a new process and compares what getMix gives back, so no row
// depends on another.
TEST(ProcessOptionsTest, MixCoefficientsFollowTheOptions)
{
    struct Case {
        const char* name;
        int32_t options;
        std::vector<std::pair<double, double>> sets;
        float wet, dry;
    };
    // Options 26 couple the pair, so dry becomes 1 - wet (0.3 gives 0.7), while options 1 take dry
    // as given. In the negative case the pair goes from (0.3, 0.9) to (0.3, 0.2) and then to (0.6,
    // 0.2). Zero is a value like any other, not a sign to keep the old one.
    const Case cases[] = {
        {"never set", 26, {}, 1.0f, 0.0f},
        {"never set, uncoupled", 1, {}, 1.0f, 0.0f},
        {"coupled ignores the dry argument", 26, {{0.3, 0.9}}, 0.3f, 0.7f},
        {"uncoupled takes both", 1, {{0.3, 0.9}}, 0.3f, 0.9f},
        {"a negative value keeps the coefficient", 1, {{0.3, 0.9}, {-1.0, 0.2}, {0.6, -0.5}}, 0.6f, 0.2f},
        {"zero is taken", 1, {{0.0, 0.0}}, 0.0f, 0.0f},
        {"above one is limited", 1, {{1.5, 2.0}}, 1.0f, 1.0f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Ref<PAudioProcess> process(new PAudioProcess);
        process->setOptions(each.options);
        for (const auto& [wet, dry] : each.sets)
            process->setMix(wet, dry);
        // No row expects -1, so a coefficient that getMix left unwritten would show.
        float wet = -1.0f, dry = -1.0f;
        process->getMix(wet, dry);
        EXPECT_FLOAT_EQ(wet, each.wet);
        EXPECT_FLOAT_EQ(dry, each.dry);
    }
}

TEST(ProcessOptionsTest, ReadOptionsEnablesOnlyForStoredValuesAboveZero)
{
    Ref<PAudioProcess> process(new PAudioProcess);
    // Uncoupled, or the stored dry value of 0.5 would come back as 1 - 0.25 = 0.75.
    process->setOptions(1);
    for (const int32_t stored : {-1, 0, 1, 2}) {
        SCOPED_TRACE(stored);
        Ref<FDefaults> section(new FDefaults("Table Process", 0));
        // The defaults lay down the eight shared entries; each is then replaced, so no result
        // below rests on a default.
        PAudioProcess::writeDefaultOptions(section.get());
        section->setDouble("Wet Coefficient", 0.25);
        section->setDouble("Dry Coefficient", 0.5);
        section->setInt("Tail Enable", stored);
        section->setInt("Pre Crossfade Enable", stored);
        section->setInt("Post Crossfade Enable", stored);
        section->setInt("Tail Length", 700);
        section->setInt("Pre Crossfade Length", 30);
        section->setInt("Post Crossfade Length", 40);
        process->readOptions(section.get());
        // The rule is greater than zero, not non-zero: 2 switches on and -1 stays off. The lengths
        // are read either way, since a disabled option keeps its length.
        EXPECT_EQ(process->isTailEnabled(), stored > 0);
        EXPECT_EQ(process->isPreCrossfadeEnabled(), stored > 0);
        EXPECT_EQ(process->isPostCrossfadeEnabled(), stored > 0);
        EXPECT_EQ(process->getTailLength(), 700);
        EXPECT_EQ(process->getPreCrossfadeLength(), 30);
        EXPECT_EQ(process->getPostCrossfadeLength(), 40);
        float wet, dry;
        process->getMix(wet, dry);
        EXPECT_FLOAT_EQ(wet, 0.25f);
        EXPECT_FLOAT_EQ(dry, 0.5f);
    }
    // No section, or one without "Wet Coefficient": the neutral mix and every option off.
    Ref<FDefaults> empty(new FDefaults("Table Process", 0));
    // An enabled tail without a wet coefficient: the missing entry makes the reader pass over this
    // one too.
    empty->setInt("Tail Enable", 1);
    // The casts give both list elements one type; with a bare nullptr the list's type could not be
    // deduced.
    for (const FDefaults* section : {static_cast<const FDefaults*>(nullptr), static_cast<const FDefaults*>(empty.get())}) {
        // Values other than the neutral ones are set before each read, or a read that did nothing
        // would pass.
        process->setMix(0.1, 0.1);
        process->setTailEnabled(true);
        process->setPostCrossfadeLength(9);
        process->readOptions(section);
        float wet, dry;
        process->getMix(wet, dry);
        EXPECT_EQ(wet, 1.0f);
        EXPECT_EQ(dry, 0.0f);
        EXPECT_FALSE(process->isTailEnabled());
        EXPECT_EQ(process->getPostCrossfadeLength(), 0);
    }
}

TEST(ProcessOptionsTest, WriteOptionsStoresTheSharedEntries)
{
    Ref<PAudioProcess> process(new PAudioProcess);
    process->setOptions(1);
    // Both coefficients are exact in binary, so they go through float and back to double unchanged
    // and can be compared with EXPECT_EQ.
    process->setMix(0.75, 0.125);
    process->setTailEnabled(true);
    process->setTailLength(500);
    process->setPostCrossfadeLength(12);
    Ref<FDefaults> section(new FDefaults("Table Process", 0));
    process->writeOptions(section.get());
    EXPECT_EQ(section->getDouble("Wet Coefficient"), 0.75);
    EXPECT_EQ(section->getDouble("Dry Coefficient"), 0.125);
    EXPECT_EQ(section->getInt("Tail Enable"), 1);
    EXPECT_EQ(section->getInt("Tail Length"), 500);
    EXPECT_EQ(section->getInt("Pre Crossfade Enable"), 0);
    EXPECT_EQ(section->getInt("Post Crossfade Length"), 12);
    // Two coefficients plus an enable and a length for the tail, pre and post crossfade make
    // eight. Options that are off are written as well, as the zero for the pre crossfade shows.
    EXPECT_EQ(section->getEntryCount(), 8);

    Ref<FDefaults> defaults(new FDefaults("Defaults", 0));
    PAudioProcess::writeDefaultOptions(defaults.get());
    EXPECT_EQ(defaults->getEntryCount(), 8);
    EXPECT_EQ(defaults->getDouble("Wet Coefficient"), 1.0);
    EXPECT_EQ(defaults->getInt("Post Crossfade Length"), 0);
}

// Returns a copy of the bytes, since the stream that holds them is released on return.
std::vector<uint8_t> archived(CmObject* object)
{
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        // The inner scope ends the archive before the buffer is read, so nothing it does on
        // closing is missed.
        FBinaryArchive archive(stream.get(), true);
        EXPECT_TRUE(archive.writeObject(object, true));
    }
    const auto* data = static_cast<const uint8_t*>(stream->getBuffer());
    return std::vector<uint8_t>(data, data + stream->getSize());
}

// Callers take the returned object into a Ref. It is null when the bytes stop short of a whole
// record.
CmObject* unarchived(const std::vector<uint8_t>& bytes, const char* expected)
{
    Ref<FMemoryStream> in(new FMemoryStream);
    in->write(bytes.data(), int64_t(bytes.size()));
    // Writing left the position at the end; reading has to begin at the front.
    in->seek(0, 0);
    FBinaryArchive archive(in.get(), false);
    return archive.readObject(expected, true);
}

TEST(ProcessOptionsTest, TheArchiveFormKeepsEveryFieldInItsOrderAndWidth)
{
    test::startFormats();
    testing::TempFolder folder;
    Ref<PAudioClip> clip(floatClip(folder / "a.wav", 1, 44100.0, ramp(100)));
    Ref<PAudioProcess> process(new PAudioProcess);
    process->setName("Gain");
    process->setOptions(1);
    process->setStart(5);
    // 70000 needs more than 16 bits (0x00011170), so a length stored too narrow would show in the
    // range bytes.
    process->setLength(70000);
    process->setMix(0.5, 0.25);
    process->setTailEnabled(true);
    process->setTailLength(500);
    process->setPreCrossfadeLength(10);
    process->setPostCrossfadeEnabled(true);
    process->setPostCrossfadeLength(20);
    process->setSource(clip.get());

    const std::vector<uint8_t> bytes = archived(process.get());
    // The process's own fields close the record: options, wet, dry, then three
    // (16-bit enable, int32 length) pairs, all big-endian.
    const std::vector<uint8_t> tail = {0, 0, 0, 1,          0x3F, 0, 0, 0,    0x3E, 0x80, 0, 0,
                                       0, 1, 0, 0, 1, 0xF4, 0, 0, 0, 0, 0, 10, 0, 1, 0, 0, 0, 20};
    // Start and length, eight bytes, lie right before the 30-byte tail. Without this check the
    // iterators below could step in front of the beginning.
    ASSERT_GE(bytes.size(), tail.size() + 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - long(tail.size()), bytes.end()), tail);
    const std::vector<uint8_t> range = {0, 0, 0, 5, 0, 1, 0x11, 0x70};
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - long(tail.size() + 8), bytes.end() - long(tail.size())), range);

    Ref<CmObject> read(unarchived(bytes, "PAudioProcess"));
    auto* back = dynamic_cast<PAudioProcess*>(read.get());
    ASSERT_NE(back, nullptr);
    // The source is not part of the record: one was set before writing, yet the object read back
    // has none.
    EXPECT_EQ(back->getSource(), nullptr);
    EXPECT_STREQ(back->getName().text(), "Gain");
    EXPECT_EQ(back->getStart(), 5);
    EXPECT_EQ(back->getLength(), 70000);
    EXPECT_EQ(back->getOptions(), 1);
    float wet, dry;
    back->getMix(wet, dry);
    EXPECT_EQ(wet, 0.5f);
    EXPECT_EQ(dry, 0.25f);
    EXPECT_TRUE(back->isTailEnabled());
    EXPECT_EQ(back->getTailLength(), 500);
    EXPECT_FALSE(back->isPreCrossfadeEnabled());
    EXPECT_EQ(back->getPreCrossfadeLength(), 10);
    EXPECT_TRUE(back->isPostCrossfadeEnabled());
    EXPECT_EQ(back->getPostCrossfadeLength(), 20);
    EXPECT_EQ(archived(back), bytes);

    // Every cut short of the whole record reads nothing.
    for (size_t cut = bytes.size() - tail.size() - 8; cut < bytes.size(); ++cut) {
        // The cuts go from 38 bytes short, where start, length and the process's own fields are
        // all gone, to one byte short. Each gives null, not a half-filled object.
        Ref<CmObject> partial(unarchived(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)), "PAudioProcess"));
        EXPECT_EQ(partial.get(), nullptr) << cut;
    }
}

TEST(ProcessOptionsTest, ACopyHasEveryValueAndAMixOfItsOwn)
{
    Ref<PAudioProcess> process(new PAudioProcess);
    process->setOptions(1);
    process->setMix(0.4, 0.6);
    process->setTailEnabled(true);
    process->setTailLength(300);
    process->setStart(10);
    process->setLength(20);
    Ref<PAudioProcess> copy(static_cast<PAudioProcess*>(process->clone()));
    // The original changes after the clone; if the two shared one mix, the copy would now give 0.9
    // and 0.1.
    process->setMix(0.9, 0.1);
    float wet, dry;
    copy->getMix(wet, dry);
    EXPECT_FLOAT_EQ(wet, 0.4f);
    EXPECT_FLOAT_EQ(dry, 0.6f);
    EXPECT_TRUE(copy->isTailEnabled());
    EXPECT_EQ(copy->getTailLength(), 300);
    EXPECT_EQ(copy->getStart(), 10);
    EXPECT_EQ(copy->getLength(), 20);
    EXPECT_EQ(copy->getPrepare(), nullptr);
}

TEST(ProcessOptionsTest, TheWorkClassesAreRegisteredByName)
{
    for (const char* name : {"PAudioWork", "PAudioAnalyze", "PAudioProcess"}) {
        Ref<CmObject> made(FClassRegistry::getRegistry().createObject(name));
        ASSERT_NE(made.get(), nullptr) << name;
        // isA answers for base classes too, so one name fits all three.
        EXPECT_TRUE(made->isA("PAudioWork"));
    }
}

}} // namespace
} // namespace lumetra::test
