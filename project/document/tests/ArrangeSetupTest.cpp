/*
 * Checks how a PArrangeSetup is filled from three sources, the settings section, a binary record
 * and a set of named attributes, and which stored values each of them replaces. The setup tests
 * share a fixture that empties the settings section around each test, so a setup made with true
 * sees only what that test stored. Records are made by writing a real object to a memory stream,
 * copying the bytes out, changing them where a test needs it and reading them through a new
 * stream. The later tests treat the texts of PAppVersion and the map list of PDrumMapPool in the
 * same byte-for-byte way.
 */
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PAppVersion.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PDrumMapPool.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <limits>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ArrangeSetupTest : public ::testing::Test {
protected:
    // The settings live in a pool shared by the whole program, so the section goes both before a
    // test, against leftovers, and after it, so that later tests see none of its values.
    void SetUp() override { FDefaultPool::removeSection(PArrangeSetup::kSettingsSection, 0); }
    void TearDown() override { FDefaultPool::removeSection(PArrangeSetup::kSettingsSection, 0); }
    FDefaults& section() { return *FDefaultPool::getSection(PArrangeSetup::kSettingsSection, 0, true); }

    // The object record of a setup, as an archive writes it.
    static std::vector<uint8_t> record(PArrangeSetup& setup)
    {
        // The stream is reference counted and given up with release(). The archive sits in an
        // inner scope so that it is gone before the size is taken and before the stream is
        // released.
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeObject(&setup, false));
        }
        std::vector<uint8_t> bytes(size_t(stream->getSize()));
        // Writing leaves the position at the end; without going back to the start the read would
        // find nothing.
        stream->rewind();
        stream->read(bytes.data(), int64_t(bytes.size()));
        stream->release();
        return bytes;
    }
    // The counterpart of record(): the caller owns the returned object and must release it. The
    // result is null when the read gives no PArrangeSetup, so tests assert on it before use.
    static PArrangeSetup* readRecord(const std::vector<uint8_t>& bytes)
    {
        auto* stream = new FMemoryStream;
        stream->write(bytes.data(), int64_t(bytes.size()));
        stream->rewind();
        CmObject* object;
        {
            FBinaryArchive archive(stream, false);
            object = archive.readObject("PArrangeSetup", false);
        }
        stream->release();
        return dynamic_cast<PArrangeSetup*>(object);
    }
    // Sets the stored class version of the record's class definition.
    static void setStoredVersion(std::vector<uint8_t>& bytes, int16_t version)
    {
        // The search includes the terminating zero, 14 bytes in all, so a longer class name that
        // merely begins the same way cannot match. The version follows directly after that zero.
        const char name[] = "PArrangeSetup";
        auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_NE(at, bytes.end());
        const size_t offset = size_t(at - bytes.begin()) + sizeof name;
        // The high byte comes first: version 1 is stored as 0, 1 and version 0 as 0, 0.
        bytes[offset] = uint8_t(version >> 8);
        bytes[offset + 1] = uint8_t(version);
    }
};

// Converts to seconds first, so a comparison does not depend on the domain the time was kept in.
double seconds(const TTime& time) { return TTime(gSecondsDomain, time).getValue(); }

TEST_F(ArrangeSetupTest, DefaultsWithoutSettings)
{
    // These are the values the other tests expect wherever a stored value is absent or, for the
    // sample rate, refused.
    PArrangeSetup setup(true);
    EXPECT_EQ(seconds(setup.start), 0.0);
    EXPECT_EQ(seconds(setup.length), 600.0);
    EXPECT_EQ(setup.frameType, 5);
    EXPECT_EQ(setup.timeFormat, 5);
    EXPECT_EQ(seconds(setup.displayOffset), 0.0);
    EXPECT_EQ(setup.sampleRate, 44100.0f);
    EXPECT_EQ(setup.sampleSize, 16);
    EXPECT_EQ(setup.panLaw, 2);
    EXPECT_EQ(setup.recordFile, 0);
}

// "Sample Rate" decides whether the section counts at all. Here three other entries are stored,
// yet the frame type stays 5 instead of 3 and the length 600 instead of 120.
TEST_F(ArrangeSetupTest, ASectionWithoutSampleRateGivesAllDefaults)
{
    section().setInt("Frame Type", 3);
    section().setDouble("Length", 120.0);
    section().setInt("Sample Size", 24);
    PArrangeSetup setup(true);
    EXPECT_EQ(setup.frameType, 5);
    EXPECT_EQ(seconds(setup.length), 600.0);
    EXPECT_EQ(setup.sampleSize, 16);
}

TEST_F(ArrangeSetupTest, SettingsReplaceTheirFields)
{
    // Needed for the rest to take effect: without a sample rate the other entries would be
    // ignored.
    section().setDouble("Sample Rate", 48000.0);
    section().setInt("Frame Type", 3);
    section().setDouble("Start Time", 1.5);
    section().setDouble("Length", 120.0);
    section().setDouble("Display Offset", 3600.0);
    section().setInt("Sample Size", 24);
    section().setInt("Panlaw", 4);
    section().setInt("Record Filetype", 1);
    PArrangeSetup setup(true);
    EXPECT_EQ(setup.sampleRate, 48000.0f);
    EXPECT_EQ(setup.frameType, 3);
    EXPECT_EQ(seconds(setup.start), 1.5);
    EXPECT_EQ(seconds(setup.length), 120.0);
    EXPECT_EQ(seconds(setup.displayOffset), 3600.0);
    EXPECT_EQ(setup.sampleSize, 24);
    EXPECT_EQ(setup.panLaw, 4);
    EXPECT_EQ(setup.recordFile, 1);
    EXPECT_EQ(setup.timeFormat, 5); // never read from the settings
    // The factory reads no settings.
    PArrangeSetup plain(false);
    // The section still holds 48000 at this point, so 44100 shows that a setup made with false did
    // not look at it.
    EXPECT_EQ(plain.sampleRate, 44100.0f);
}

TEST_F(ArrangeSetupTest, SampleRateBoundsAreComparedAsFloats)
{
    // Just below 10000 as a double but 10000 once converted: kept.
    const double belowAsDouble = 9999.9999999;
    // Floats just below 10000 lie about 0.001 apart, so 9999.9999999 rounds up to 10000. A check
    // made on the double would refuse it and give 44100.
    ASSERT_EQ(float(belowAsDouble), 10000.0f);
    const struct {
        double stored;
        float expected;
    } cases[] = {
        {8000.0, 44100.0f},       {9999.0, 44100.0f},       {belowAsDouble, 10000.0f}, {10000.0, 10000.0f},
        {10001.0, 10001.0f},      {1023999.0, 1023999.0f},  {1024000.0, 1024000.0f},   {1024001.0, 44100.0f},
        {-1.0, 44100.0f},
    };
    // Both limits are inclusive, and a rate outside them is replaced by the default, not moved to
    // the nearest limit: 1024000 stays, while 1024001 becomes 44100. The settings are read in the
    // constructor, hence a new setup for each case.
    for (const auto& c : cases) {
        section().setDouble("Sample Rate", c.stored);
        PArrangeSetup setup(true);
        EXPECT_EQ(setup.sampleRate, c.expected) << c.stored;
    }
}

TEST_F(ArrangeSetupTest, SettingsSampleSizeOtherThan16Or24Becomes24)
{
    // A usable rate has to be stored, or the section would be ignored and each case would show the
    // default size of 16.
    section().setDouble("Sample Rate", 44100.0);
    // The replacement is 24 even for sizes below 16, and differs from the default used when no
    // settings exist: 15 and 0 both become 24.
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{16, 16}, {24, 24}, {32, 24}, {15, 24}, {0, 24}}) {
        section().setInt("Sample Size", stored);
        PArrangeSetup setup(true);
        EXPECT_EQ(setup.sampleSize, expected) << stored;
    }
}

TEST_F(ArrangeSetupTest, BinaryRecordRoundTripAndRepairs)
{
    PArrangeSetup setup;
    // Each field gets a value other than its default, so a field that was not written or not read
    // shows up as a difference.
    setup.start = TTime(gSecondsDomain, 2.0);
    setup.length = TTime(gSecondsDomain, 300.0);
    setup.frameType = 3;
    setup.timeFormat = 1;
    setup.displayOffset = TTime(gSecondsDomain, 10.0);
    setup.sampleRate = 96000.0f;
    setup.sampleSize = 24;
    setup.panLaw = 4;
    setup.recordFile = 1;
    PArrangeSetup* back = readRecord(record(setup));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(seconds(back->start), 2.0);
    EXPECT_EQ(seconds(back->length), 300.0);
    EXPECT_EQ(back->frameType, 3);
    EXPECT_EQ(back->timeFormat, 1);
    EXPECT_EQ(seconds(back->displayOffset), 10.0);
    EXPECT_EQ(back->sampleRate, 96000.0f);
    EXPECT_EQ(back->sampleSize, 24);
    EXPECT_EQ(back->panLaw, 4);
    EXPECT_EQ(back->recordFile, 1);
    back->release();

    // Rate and size are repaired independently: 9999 with 32 bits gives 44100 and 24, but 1024000
    // with 24 bits is left alone. NaN compares false with both limits, so it is caught only by a
    // check that asks whether the rate lies inside the range, not by one that asks whether it lies
    // outside.
    const struct {
        float rate;
        int32_t size;
        float expectedRate;
        int32_t expectedSize;
    } cases[] = {
        {9999.0f, 32, 44100.0f, 24},    {10000.0f, 16, 10000.0f, 16},  {1024000.0f, 24, 1024000.0f, 24},
        {1024001.0f, 8, 44100.0f, 24},  {std::numeric_limits<float>::quiet_NaN(), 16, 44100.0f, 16},
    };
    for (const auto& c : cases) {
        setup.sampleRate = c.rate;
        setup.sampleSize = c.size;
        PArrangeSetup* read = readRecord(record(setup));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->sampleRate, c.expectedRate) << c.rate;
        EXPECT_EQ(read->sampleSize, c.expectedSize) << c.size;
        read->release();
    }
}

TEST_F(ArrangeSetupTest, AVersion0RecordKeepsDefaultsAfterTheSampleSize)
{
    PArrangeSetup setup;
    setup.displayOffset = TTime(gSecondsDomain, 10.0);
    setup.panLaw = 4;
    setup.recordFile = 1;
    setup.sampleSize = 24;
    std::vector<uint8_t> bytes = record(setup);
    // Only the version number changes; the bytes of the later fields are still in the record. The
    // reader must go by the version and leave the display offset at 0, the pan law at 2 and the
    // file type at 0, although 10, 4 and 1 were written.
    setStoredVersion(bytes, 0);
    PArrangeSetup* back = readRecord(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sampleSize, 24);
    EXPECT_EQ(seconds(back->displayOffset), 0.0);
    EXPECT_EQ(back->panLaw, 2);
    EXPECT_EQ(back->recordFile, 0);
    back->release();
}

TEST_F(ArrangeSetupTest, NamedFormIsTakenAsStoredShortOfUnusableValues)
{
    PArrangeSetup setup;
    setup.sampleSize = 32;
    setup.sampleRate = 8000.0f;
    setup.length = TTime(gSecondsDomain, 42.0);
    setup.panLaw = 1;
    auto* attributes = new FAttributes;
    ASSERT_TRUE(setup.saveAttributes(*attributes));
    PArrangeSetup back;
    ASSERT_TRUE(back.loadAttributes(*attributes));
    // The binary record turns 32 into 24, so the two forms differ here on purpose: 32 bits and
    // 8000 Hz both survive the named form.
    EXPECT_EQ(back.sampleSize, 32);      // kept: the named form is not range checked
    EXPECT_EQ(back.sampleRate, 8000.0f); // likewise
    EXPECT_EQ(seconds(back.length), 42.0);
    EXPECT_EQ(back.panLaw, 1);

    // Values no device could run with are repaired.
    const struct {
        double rate;
        int64_t size;
        float expectedRate;
        int32_t expectedSize;
    } cases[] = {
        {std::numeric_limits<double>::infinity(), 16, 44100.0f, 16}, {0.0, 24, 44100.0f, 24},
        {-48000.0, 32, 44100.0f, 32}, {48000.0, 8, 48000.0f, 24}, {48000.0, 33, 48000.0f, 24},
    };
    // Only the rate and size entries are overwritten; the rest stays as saved above. A rate must
    // be finite and positive, and of the sizes tried 8 and 33 become 24 while 16, 24 and 32 stay.
    // The names have no space here, unlike "Sample Rate" in the settings.
    for (const auto& c : cases) {
        attributes->setFloat("SampleRate", c.rate);
        attributes->setInt("SampleSize", c.size);
        // A new setup for each case, so that a value left from the case before cannot pass for a
        // repair.
        PArrangeSetup repaired;
        repaired.loadAttributes(*attributes);
        EXPECT_EQ(repaired.sampleRate, c.expectedRate) << c.rate;
        EXPECT_EQ(repaired.sampleSize, c.expectedSize) << c.size;
    }
    attributes->release();
}

// The record's own bytes (after the archive's class header and size).
std::vector<uint8_t> versionBody(PAppVersion& version)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeContents(&version));
    }
    std::vector<uint8_t> bytes(size_t(stream->getSize()));
    stream->rewind();
    stream->read(bytes.data(), int64_t(bytes.size()));
    stream->release();
    return bytes;
}

TEST(AppVersionTest, TheProgramsRecordHasExactBytes)
{
    PAppVersion version = PAppVersion::current();
    const std::vector<uint8_t> bytes = versionBody(version);
    // Each text is stored as a 32-bit length, high byte first, followed by its characters and a
    // zero. The length includes the zero: "Lumetra Kiv" has 11 characters and is stored as 0x0C.
    std::vector<uint8_t> expected = {0, 0, 0, 0x0C};
    // The explicit length keeps the zero at the end, which a view made from the pointer alone
    // would drop.
    for (char c : std::string_view("Lumetra Kiv\0", 12))
        expected.push_back(uint8_t(c));
    expected.insert(expected.end(), {0, 0, 0, 0x0F});
    for (char c : std::string_view("Version 1.0.10\0", 15))
        expected.push_back(uint8_t(c));
    expected.insert(expected.end(), {0, 0, 0, 0x0C});
    for (char c : std::string_view("Feb 20 2006\0", 12))
        expected.push_back(uint8_t(c));
    // The file version, 101, closes the record as a plain 32-bit number.
    expected.insert(expected.end(), {0, 0, 0, 0x65});
    EXPECT_EQ(bytes, expected);
}

TEST(AppVersionTest, TextsUpTo10000BytesAreRead)
{
    auto put32 = [](std::vector<uint8_t>& bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (24 - 8 * i)));
    };
    // The limit applies to the stored length: 10000 means 9999 characters and the zero and is
    // accepted, while 10001 makes the whole read fail.
    for (const auto& [length, readable] : std::vector<std::pair<uint32_t, bool>>{{9999, true}, {10000, true}, {10001, false}}) {
        // The stored length counts the zero.
        std::vector<uint8_t> bytes;
        put32(bytes, length);
        bytes.insert(bytes.end(), length - 1, 'v');
        bytes.push_back(0);
        put32(bytes, 2);
        bytes.insert(bytes.end(), {'x', 0});
        // The third text has length 0 and no bytes at all, not even a zero, and must still be
        // accepted.
        put32(bytes, 0);
        put32(bytes, 101);
        auto* stream = new FMemoryStream;
        stream->write(bytes.data(), int64_t(bytes.size()));
        stream->rewind();
        PAppVersion back;
        {
            FBinaryArchive archive(stream, false);
            EXPECT_EQ(archive.readContents(&back), readable) << length;
        }
        stream->release();
        if (readable) {
            EXPECT_EQ(std::strlen(back.getApplication().text()), length - 1);
            EXPECT_STREQ(back.getVersion().text(), "x");
            EXPECT_EQ(back.getFileVersion(), 101);
        }
    }
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A class this program does not know, written as a stored map would be.
class ForeignMap : public CmObject {
public:
    // The record is kept in a function-local static, so each instance reports the same class
    // record for as long as the program runs.
    const FClass* getClassInfo() const override { return &record(); }
    const char* getClassName() const override { return "ForeignDrumMap"; }
    static const FClass& record()
    {
        static const FClass made("ForeignDrumMap", CmObject::classRecord(), nullptr, 0, 1);
        return made;
    }
    bool write(FArchive& archive) override { return archive.getStream()->writeInt32(1234); }
};

TEST(DrumMapPoolTest, AnOldListOfMapsIsPassedOverByTheRecordsSizes)
{
    // Builds the list as stored: the announced count, then the records really written, then a
    // marker. Count and records are separate so that they can disagree.
    auto bytes = [](int32_t count, int32_t maps, bool damage) {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            stream->writeInt32(count);
            for (int32_t i = 0; i < maps; ++i) {
                ForeignMap foreign;
                PAppVersion known = PAppVersion::current();
                // Even places hold the unknown class and odd ones a class the program does know,
                // so passing over must work for both.
                EXPECT_TRUE(archive.writeObject(i % 2 ? static_cast<CmObject*>(&known) : &foreign, false));
            }
            stream->writeInt32(0x7777); // what follows the pool
        }
        std::vector<uint8_t> out(size_t(stream->getSize()));
        stream->rewind();
        stream->read(out.data(), int64_t(out.size()));
        stream->release();
        // Cut inside the first record's class header.
        if (damage)
            out.resize(4 + 3);
        return out;
    };
    // With a count of 3 but two records, the marker stands where the third record should begin,
    // and the read must fail. A negative count fails as well. The damaged case keeps 7 bytes: the
    // 4 of the count and 3 of the first record.
    const struct {
        int32_t count;
        int32_t maps;
        bool damage;
        bool ok;
    } cases[] = {{0, 0, false, true}, {2, 2, false, true}, {3, 3, false, true}, {3, 2, false, false},
                 {-1, 0, false, false}, {2, 2, true, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> data = bytes(c.count, c.maps, c.damage);
        auto* stream = new FMemoryStream;
        stream->write(data.data(), int64_t(data.size()));
        stream->rewind();
        PDrumMapPool pool;
        {
            FBinaryArchive archive(stream, false);
            EXPECT_EQ(pool.read(archive), c.ok) << c.count << " " << c.maps;
            if (c.ok) {
                EXPECT_EQ(pool.getSkippedCount(), c.count);
                // Finding the marker proves that the pool used up exactly its own bytes; one byte
                // too many or too few would give another number.
                int32_t after = 0;
                EXPECT_TRUE(stream->readInt32(after));
                EXPECT_EQ(after, 0x7777);
            }
        }
        // Holds after failed reads too: records passed over are counted as skipped and never
        // become maps.
        EXPECT_EQ(pool.countMaps(), 0);
        stream->release();
    }
}

}} // namespace
} // namespace lumetra
