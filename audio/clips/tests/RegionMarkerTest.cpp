/*
 * Pins down how a region marker is stored: its binary bytes, its attribute keys and its place
 * inside a stored clip. Most binary tests build the expected bytes by hand, wrap them in a stream
 * and read them through an archive that reports a chosen version, because a bare marker body
 * carries no class header. Two tests write whole object records instead, one of them to patch the
 * version in the header. Reading has to be all or nothing, so the targets often start with values
 * that differ from the stored ones.
 */
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/object/FArchive.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include "audio/clips/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Seeking to the end yields the size, then the stream is rewound and read whole. The position is
// left at the end, so a caller that wants to read again must seek first.
std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    const int64_t size = stream.seek(0, 2);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.seek(0, 0);
    stream.read(bytes.data(), size);
    return bytes;
}

// Shifts the bit pattern out from the highest byte down, so the result does not depend on the
// host's byte order: 1.0 becomes 3F F0 followed by six zero bytes. NaN and infinity pass through
// as well, which the damaged records need.
void appendDouble(std::vector<uint8_t>& bytes, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(bits >> shift));
}

// The marker's own data read from the bytes in an archive that claims the stored version.
class VersionedArchive : public FBinaryArchive {
public:
    VersionedArchive(FMemoryStream* stream, int32_t version) : FBinaryArchive(stream, false), version_(version) {}
    // Only the marker's version is replaced; other class names still get the base class's answer.
    int32_t getStoredClassVersion(const char* name) override
    {
        return std::strcmp(name, "MRegionMarker") == 0 ? version_ : FBinaryArchive::getStoredClassVersion(name);
    }

private:
    int32_t version_;
};

// Returns a new stream that the caller must take into a Ref. It is rewound after writing, since
// reading would otherwise begin at the end. An empty vector may have a null data pointer, so
// nothing is written for it.
FMemoryStream* streamOver(const std::vector<uint8_t>& bytes)
{
    auto* stream = new FMemoryStream;
    if (!bytes.empty())
        stream->write(bytes.data(), int64_t(bytes.size()));
    stream->seek(0, 0);
    return stream;
}

class RegionMarkerTest : public ClipFixture {};

TEST_F(RegionMarkerTest, TheBinaryFormIsNameStartLengthOriginBigEndian)
{
    Ref<MRegionMarker> marker(new MRegionMarker(44100.0, 2000.5, "Strophe \xc3\xa9t\xc3\xa9"));
    marker->setOriginTime(12.25);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(marker->write(out));
    }
    const std::string name = "Strophe \xc3\xa9t\xc3\xa9";
    // The length counts bytes and the terminator, not characters: the name has 11 characters in 13
    // bytes, so 14 is stored. Writing it as a single low byte works only while the name stays
    // below 255 bytes.
    std::vector<uint8_t> golden = {0, 0, 0, uint8_t(name.size() + 1)};
    golden.insert(golden.end(), name.begin(), name.end());
    golden.push_back(0);
    appendDouble(golden, 44100.0);
    appendDouble(golden, 2000.5);
    appendDouble(golden, 12.25);
    EXPECT_EQ(bytesOf(*stream), golden);

    // The same bytes read back under each stored version: version 0 has no origin, so the
    // last double is left unread and the origin stays -1.0.
    struct Case {
        int32_t version;
        double origin;
        int64_t unread;
    };
    // Version 2 is above the registered version and must still read the same four fields.
    for (const Case& c : {Case{1, 12.25, 0}, Case{0, -1.0, 8}, Case{2, 12.25, 0}}) {
        Ref<FMemoryStream> in(streamOver(golden));
        VersionedArchive archive(in.get(), c.version);
        Ref<MRegionMarker> back(new MRegionMarker);
        ASSERT_TRUE(back->read(archive)) << c.version;
        EXPECT_STREQ(back->getName(), name.c_str());
        EXPECT_EQ(back->getStart(), 44100.0);
        EXPECT_EQ(back->getLength(), 2000.5);
        EXPECT_EQ(back->getOriginTime(), c.origin) << c.version;
        EXPECT_EQ(in->getSize() - in->tell(), c.unread) << c.version;
    }
}

TEST_F(RegionMarkerTest, ARecordOfVersionZeroLoadsWithoutOrigin)
{
    // A whole object record whose class header says version 0, as older files have it.
    Ref<MRegionMarker> marker(new MRegionMarker(10.0, 20.0, "Old"));
    marker->setOriginTime(5.0);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        // Unlike a bare write, this puts the class name and version ahead of the marker's data.
        ASSERT_TRUE(out.writeObject(marker.get(), true));
    }
    std::vector<uint8_t> bytes = bytesOf(*stream);
    const char* className = "MRegionMarker";
    auto at = std::search(bytes.begin(), bytes.end(), className, className + std::strlen(className));
    ASSERT_NE(at, bytes.end());
    size_t version = size_t(at - bytes.begin()) + std::strlen(className);
    // The version takes two bytes, high byte first. If the name is stored with a terminator, the
    // bytes after it are 00 00 01 and one has to be skipped; without one they are 00 01 and the
    // index is already right.
    if (bytes[version] == 0 && bytes[version + 1] == 0)
        ++version; // past the name's terminator
    ASSERT_EQ(bytes[version], 0x00);
    ASSERT_EQ(bytes[version + 1], 0x01) << "registered as version 1";
    // Version 0 records end after the length: drop the origin's eight bytes.
    std::vector<uint8_t> old = bytes;
    old[version + 1] = 0x00;
    // The origin is found by its encoded value, so 5.0 must differ from the start and the length,
    // or the wrong eight bytes would be erased.
    const std::vector<uint8_t> originBytes = [] {
        std::vector<uint8_t> b;
        appendDouble(b, 5.0);
        return b;
    }();
    auto origin = std::search(old.begin(), old.end(), originBytes.begin(), originBytes.end());
    ASSERT_NE(origin, old.end());
    old.erase(origin, origin + 8);

    // The unpatched record runs first as a control, so a failure of version 0 alone points to the
    // version handling.
    for (const auto& [what, record, expected] :
         {std::tuple{"version 1", bytes, 5.0}, std::tuple{"version 0", old, -1.0}}) {
        Ref<FMemoryStream> in(streamOver(record));
        FBinaryArchive archive(in.get(), false);
        Ref<CmObject> read(archive.readObject("MRegionMarker", true));
        auto* back = dynamic_cast<MRegionMarker*>(read.get());
        ASSERT_NE(back, nullptr) << what;
        EXPECT_STREQ(back->getName(), "Old") << what;
        EXPECT_EQ(back->getStart(), 10.0) << what;
        EXPECT_EQ(back->getLength(), 20.0) << what;
        EXPECT_EQ(back->getOriginTime(), expected) << what;
    }
}

TEST_F(RegionMarkerTest, DamagedRecordsFailAndLeaveTheMarkerAsItWas)
{
    // Four length bytes, "A" and its terminator make 6 bytes; start, length and origin then begin
    // at offsets 6, 14 and 22, and the record is 30 bytes long.
    std::vector<uint8_t> good = {0, 0, 0, 2, 'A', 0};
    appendDouble(good, 1.0);
    appendDouble(good, 2.0);
    appendDouble(good, 3.0);
    // Rebuilds the record with one double exchanged: index 0 is the start, 1 the length, 2 the
    // origin. The others keep 1.0, 2.0 and 3.0.
    auto withDouble = [&](size_t index, double value) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 6);
        for (size_t i = 0; i < 3; ++i)
            appendDouble(bytes, i == index ? value : double(i + 1));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cuts end inside each field in turn: at 5 the name lacks its terminator, at 10 the start
    // has 4 of its 8 bytes, at 20 the length has 6, and the last one leaves the origin 7. The
    // non-finite cases are complete records, refused for their values alone.
    const Case cases[] = {
        {"empty", {}},
        {"cut in the name", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"cut in the start", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"cut in the length", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the origin", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"negative name length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"NaN start", withDouble(0, std::numeric_limits<double>::quiet_NaN())},
        {"infinite length", withDouble(1, std::numeric_limits<double>::infinity())},
        {"NaN origin", withDouble(2, std::numeric_limits<double>::quiet_NaN())},
    };
    for (const Case& c : cases) {
        Ref<FMemoryStream> in(streamOver(c.bytes));
        VersionedArchive archive(in.get(), 1);
        // A read that assigned each field as it came would fail here: with the origin cut, name,
        // start and length are all readable, yet none of them may reach the marker.
        Ref<MRegionMarker> marker(new MRegionMarker(7.0, 8.0, "Kept"));
        EXPECT_FALSE(marker->read(archive)) << c.what;
        EXPECT_STREQ(marker->getName(), "Kept") << c.what;
        EXPECT_EQ(marker->getStart(), 7.0) << c.what;
        EXPECT_EQ(marker->getLength(), 8.0) << c.what;
        EXPECT_EQ(marker->getOriginTime(), -1.0) << c.what;
    }
    // Control case: the record that the damaged ones derive from is accepted, so the refusals come
    // from the damage.
    Ref<FMemoryStream> in(streamOver(good));
    VersionedArchive archive(in.get(), 1);
    Ref<MRegionMarker> marker(new MRegionMarker);
    EXPECT_TRUE(marker->read(archive)) << "the undamaged record";
    EXPECT_EQ(marker->getOriginTime(), 3.0);
}

TEST_F(RegionMarkerTest, NamesUpToTheStoredLimitRoundTrip)
{
    // The stored length counts the terminator and may be at most 10000.
    struct Case {
        size_t characters;
        bool stored;
    };
    // 9999 characters plus the terminator are exactly 10000 and still fit; 10000 characters would
    // need 10001, and the write itself has to refuse them.
    for (const Case& c : {Case{0, true}, Case{9998, true}, Case{9999, true}, Case{10000, false}}) {
        const std::string name(c.characters, 'n');
        Ref<MRegionMarker> marker(new MRegionMarker(1.0, 2.0, name.c_str()));
        Ref<FMemoryStream> stream(new FMemoryStream);
        {
            FBinaryArchive out(stream.get(), true);
            EXPECT_EQ(marker->write(out), c.stored) << c.characters;
        }
        if (!c.stored)
            continue;
        stream->seek(0, 0);
        VersionedArchive archive(stream.get(), 1);
        // Starts with another name, so the empty name of the first case must really replace it.
        Ref<MRegionMarker> back(new MRegionMarker(0.0, 0.0, "before"));
        ASSERT_TRUE(back->read(archive)) << c.characters;
        EXPECT_EQ(std::string(back->getName()), name) << c.characters;
    }
    // A stored length one above the limit is refused before anything is allocated.
    std::vector<uint8_t> over = {0x00, 0x00, 0x27, 0x11}; // 10001
    // Enough bytes follow for the claimed name and three doubles, so the read cannot fail merely
    // because the data runs out.
    over.resize(over.size() + 10001 + 24, 'x');
    Ref<FMemoryStream> in(streamOver(over));
    VersionedArchive archive(in.get(), 1);
    Ref<MRegionMarker> back(new MRegionMarker);
    EXPECT_FALSE(back->read(archive));
    EXPECT_STREQ(back->getName(), "");
}

TEST_F(RegionMarkerTest, TheAttributeFormHoldsTheFourKeys)
{
    Ref<MRegionMarker> marker(new MRegionMarker(300.0, 400.25, "Refrain \xe2\x99\xaa"));
    marker->setOriginTime(2.5);
    FAttributes attributes;
    ASSERT_TRUE(marker->saveAttributes(attributes));
    CmStr name;
    double start = 0.0, length = 0.0, origin = 0.0;
    ASSERT_TRUE(attributes.getString("Name", name));
    EXPECT_STREQ(name.text(), "Refrain \xe2\x99\xaa");
    ASSERT_TRUE(attributes.getDouble("Start", start));
    ASSERT_TRUE(attributes.getDouble("Length", length));
    ASSERT_TRUE(attributes.getDouble("Origin", origin));
    EXPECT_EQ(start, 300.0);
    EXPECT_EQ(length, 400.25);
    EXPECT_EQ(origin, 2.5);

    // Each field starts with a different value, so one that is not loaded shows up.
    Ref<MRegionMarker> loaded(new MRegionMarker(1.0, 1.0, "before"));
    ASSERT_TRUE(loaded->loadAttributes(attributes));
    EXPECT_STREQ(loaded->getName(), "Refrain \xe2\x99\xaa");
    EXPECT_EQ(loaded->getStart(), 300.0);
    EXPECT_EQ(loaded->getLength(), 400.25);
    EXPECT_EQ(loaded->getOriginTime(), 2.5);

    // An empty name stays empty, and a region without origin keeps -1.0.
    Ref<MRegionMarker> unnamed(new MRegionMarker(5.0, 6.0));
    FAttributes empty;
    ASSERT_TRUE(unnamed->saveAttributes(empty));
    // The name must be overwritten by an empty one. The origin is -1.0 from the start, so that
    // check holds whether the key was stored as -1.0 or left out.
    Ref<MRegionMarker> back(new MRegionMarker(0.0, 0.0, "before"));
    ASSERT_TRUE(back->loadAttributes(empty));
    EXPECT_STREQ(back->getName(), "");
    EXPECT_EQ(back->getStart(), 5.0);
    EXPECT_EQ(back->getOriginTime(), -1.0);
}

TEST_F(RegionMarkerTest, AStoredClipBringsItsRegionsBackThroughThePoolsClasses)
{
    Ref<PAudioClip> clip(clipOver(path("regions.wav")));
    auto* verse = new MRegionMarker(10.0, 30.0, "Verse");
    verse->setOriginTime(1.5);
    addEventTo(clip.get(), verse);
    addEventTo(clip.get(), new MRegionMarker(50.0, 20.0, ""));
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    // Set before the read, because the filter decides which classes the archive may create: the
    // clip and its markers both have to be among the pool's classes.
    in.setClassFilter(&PPool::archiveClasses());
    Ref<CmObject> read(in.readObject("PAudioClip", true));
    auto* back = dynamic_cast<PAudioClip*>(read.get());
    ASSERT_NE(back, nullptr);
    std::vector<MRegionMarker*> regions;
    MAccessor* reader = back->createAccessor(MAccessor::kRead);
    // Walks all events of the clip and keeps only the regions, so events of other classes would
    // not disturb the count.
    while (MEvent* event = reader->next())
        if (auto* region = dynamic_cast<MRegionMarker*>(event))
            regions.push_back(region);
    // The collected pointers are used after the reader is gone, so they rely on the clip that read
    // still holds.
    reader->release();
    ASSERT_EQ(regions.size(), 2u);
    // The regions come back in order of their start, 10.0 before 50.0, which is also the order in
    // which they were added.
    EXPECT_STREQ(regions[0]->getName(), "Verse");
    EXPECT_EQ(regions[0]->getStart(), 10.0);
    EXPECT_EQ(regions[0]->getLength(), 30.0);
    EXPECT_EQ(regions[0]->getOriginTime(), 1.5);
    EXPECT_STREQ(regions[1]->getName(), "");
    EXPECT_EQ(regions[1]->getOriginTime(), -1.0);
}

}} // namespace
} // namespace lumetra::test
