/*
 * Checks how times are stored and read back, as archive bytes and as attribute records, and how
 * the constant maps behave when no track supplies any. storedLinear builds the expected bytes
 * independently of the writer, so the same helper serves to compare good output and to forge
 * damaged input for readTime. The attribute tests do the same with records filled by small
 * lambdas. Damaged input must make the read return false and must not leave a musical domain
 * behind.
 */
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/misc/UniqueID.h"
#include "transport/TConstantMaps.h"
#include "transport/TMapStreamers.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    // The bytes are copied, so the result does not depend on the stream's lifetime.
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// A stored linear time: the value, the id, the period, big-endian.
std::vector<uint8_t> storedLinear(double value, int32_t id, double period)
{
    std::vector<uint8_t> bytes;
    // Shifting from the top byte down gives big-endian order whatever the byte order of the
    // machine.
    auto put64 = [&](uint64_t word) {
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    };
    // The bit pattern is stored, not a converted number, so NaN and infinity reach the reader
    // unchanged.
    put64(std::bit_cast<uint64_t>(value));
    // The id is made unsigned before the shift, so -1 is written as four bytes of 0xFF. A whole
    // record is 8 + 4 + 8 = 20 bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> shift));
    put64(std::bit_cast<uint64_t>(period));
    return bytes;
}

// The bytes come by value: the stream is given a writable pointer, and this copy stays alive until
// the read is done.
bool readTime(std::vector<uint8_t> bytes, TTime& time)
{
    FMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    FBinaryArchive in(&stream, false);
    return time.read(in);
}

TEST(TimeArchive, LinearFormIsValueIdPeriod)
{
    TTime time(kDomainSamples, 48000.0, 96000.5);
    FMemoryStream stream;
    {
        // The inner scope ends the archive before the stream's bytes are compared.
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(time.write(out));
    }
    EXPECT_EQ(bytesOf(stream), storedLinear(96000.5, kDomainSamples, 1.0 / 48000.0));

    TTime back;
    ASSERT_TRUE(readTime(bytesOf(stream), back));
    EXPECT_EQ(back.getValue(), 96000.5);
    // The period is stored rather than the rate, and it must come back bit for bit, since Samples
    // domains with different periods count as different.
    EXPECT_TRUE(back.getDomain().isSameDomain(time.getDomain()));
}

TEST(TimeArchive, DamagedFormsFail)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The three cut records end at different places: 19 bytes lack the last byte of the period, 10
    // bytes stop inside the id, and 12 bytes end where a musical time's maps should follow.
    std::vector<uint8_t> shortPeriod = storedLinear(1.0, kDomainSeconds, 1.0);
    shortPeriod.pop_back();
    std::vector<uint8_t> noId = storedLinear(1.0, kDomainSeconds, 1.0);
    noId.resize(10);
    std::vector<uint8_t> missingMaps = storedLinear(1.0, kDomainMusical, 0.0);
    missingMaps.resize(12);
    // A period has to lie between 1/1024000 and 1 s, both included. nextafter gives the
    // neighbouring double, so these cases miss a limit by the smallest possible step. NaN fails
    // every ordered comparison, so a check written as "below or above the limits" would let it
    // through.
    const Case cases[] = {
        {"id 11", storedLinear(1.0, 11, 1.0)},
        {"id -1", storedLinear(1.0, -1, 1.0)},
        {"period 0", storedLinear(1.0, kDomainSamples, 0.0)},
        {"negative period", storedLinear(1.0, kDomainSamples, -0.5)},
        {"period NaN", storedLinear(1.0, kDomainSamples, std::nan(""))},
        {"infinite period", storedLinear(1.0, kDomainSeconds, std::numeric_limits<double>::infinity())},
        {"period above a second", storedLinear(1.0, kDomainSeconds, std::nextafter(1.0, 2.0))},
        {"period far above a second", storedLinear(1.0, kDomainSamples, 1e300)},
        {"period below a sample at 1024000 Hz", storedLinear(1.0, kDomainSamples, std::nextafter(1.0 / 1024000.0, 0.0))},
        {"short period", shortPeriod},
        {"short id", noId},
        {"musical without maps", missingMaps},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTime time(kDomain25fps, 1.0, 5.0);
        EXPECT_FALSE(readTime(c.bytes, time));
        // A failed read may leave the old domain or fall back to Seconds; both are accepted. A
        // musical domain is not, as it would have no maps to work with.
        EXPECT_EQ(time.getDomain().getId() == kDomain25fps || time.getDomain().getId() == kDomainSeconds, true);
        EXPECT_FALSE(time.getDomain().isMusical());
    }
    // The last id of the table reads, and so do the longest and shortest periods.
    for (double period : {1.0 / 8000, 1.0, std::nextafter(1.0, 0.0), 1.0 / 1024000.0,
                          std::nextafter(1.0 / 1024000.0, 1.0)}) {
        SCOPED_TRACE(period);
        TTime samples;
        EXPECT_TRUE(readTime(storedLinear(1.0, kDomainSamples, period), samples));
        EXPECT_EQ(samples.getDomain().getId(), kDomainSamples);
        // Compared exactly, so a reader that rounds the period or rebuilds it from a whole rate
        // would fail at the neighbours of the limits.
        EXPECT_EQ(samples.getDomain().getPeriod(), period);
    }
}

TEST(TimeAttributes, RoundTripBothForms)
{
    TTime linear(kDomain2997dfps, 1.0, 1800.25);
    auto* attributes = new FAttributes;
    ASSERT_TRUE(linear.saveAttributes(*attributes));
    double value = 0.0;
    EXPECT_TRUE(attributes->getDouble("Time", value));
    EXPECT_EQ(value, 1800.25);
    // The domain is a record nested in the time's own record. It is only looked at here; the one
    // release below is for the outer record.
    FAttributes* domain = attributes->getAttributes("Domain");
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->getInt("Type"), kDomain2997dfps);
    double period = 0.0;
    EXPECT_TRUE(domain->getDouble("Period", period));
    EXPECT_EQ(period, 0.033366700033366704);
    TTime back;
    ASSERT_TRUE(back.loadAttributes(*attributes));
    EXPECT_EQ(back.getValue(), 1800.25);
    EXPECT_TRUE(back.getDomain().isSameDomain(linear.getDomain()));
    attributes->release();

}

TEST(TimeAttributes, DamagedRecordsFail)
{
    // Each call starts from a 25 fps time and a valid "Time" value, so a failure can come only
    // from what fill puts in the records. The result is kept before the outer record is released.
    // The nested record gets no release here, so setAttributes must take over that reference.
    auto attempt = [](auto fill) {
        auto* attributes = new FAttributes;
        auto* domain = new FAttributes;
        attributes->setFloat("Time", 2.0);
        fill(*attributes, *domain);
        attributes->setAttributes("Domain", domain, true);
        TTime time(kDomain25fps, 1.0, 7.0);
        bool loaded = time.loadAttributes(*attributes);
        EXPECT_FALSE(time.getDomain().isMusical());
        attributes->release();
        return loaded;
    };
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setFloat("Period", 1.0); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", 11); d.setFloat("Period", 1.0); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", -1); d.setFloat("Period", 1.0); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) {
        d.setInt("Type", int64_t{1} << 32); // would read as 0 in 32 bits
        d.setFloat("Period", 1.0);
    }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainSamples); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainSamples); d.setFloat("Period", 0.0); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainMusical); }));
    // Without a registered archiver a musical record cannot be read.
    EXPECT_FALSE(attempt([&](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainMusical); }));
    // Shows that the helper can succeed: type and period are both valid. The next line differs
    // just in its period of 2.0, which is above the limit of one second.
    EXPECT_TRUE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainSamples); d.setFloat("Period", 0.5); }));
    EXPECT_FALSE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainSamples); d.setFloat("Period", 2.0); }));
    // No "Domain" at all.
    auto* bare = new FAttributes;
    bare->setFloat("Time", 1.0);
    TTime time;
    EXPECT_FALSE(time.loadAttributes(*bare));
    bare->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(TimeMaps, WithoutTracksTheTransportFallsBackOnConstantMaps)
{
    // No tempo or signature track is linked here: the registry makes no maps.
    EXPECT_EQ(createDefaultTempoMap(), nullptr);
    EXPECT_EQ(createDefaultSignatureMap(), nullptr);
    EXPECT_FALSE(createMapStreamer(tempoMapClassId()));
    TConstantTempoMap tempo;
    // The constant map runs at 120 bpm, which makes 960 ticks a second.
    EXPECT_EQ(tempo.ticksToSeconds(960.0), 1.0);
    EXPECT_EQ(tempo.secondsToTicks(-0.5), -480.0);
    tempo.setRehearsalTempo(100.0f);
    tempo.setRehearsalMode(true);
    // The expected value is divided in float and then widened, because the comparison is exact and
    // 0.6 as a double is a different number.
    EXPECT_EQ(tempo.ticksToSeconds(480.0), double(60.0f / 100.0f));
    TConstantSignatureMap signature(3, 4);
    TBarPosition position;
    ASSERT_TRUE(signature.getBarPosition(-1, position));
    // Bars are rounded down, not toward zero: tick -1 lies in bar -1, which in 3/4 starts at
    // -1440. Plain integer division would put it in bar 0.
    EXPECT_EQ(position.bar, -1);
    EXPECT_EQ(position.barStart, -1440);
    EXPECT_EQ(position.nextChange, 0);
    // The bar number times 1440 ticks does not fit in 32 bits, so the result stops at the limit on
    // either side instead of wrapping.
    EXPECT_EQ(signature.barToTicks(INT32_MAX, 0, 0), INT32_MAX);
    EXPECT_EQ(signature.barToTicks(INT32_MIN, 0, 0), INT32_MIN);
    // A map's face answers its own identifier and no other.
    void* face = nullptr;
    auto* map = new TConstantTempoMap;
    EXPECT_EQ(map->queryInterface(TSignatureMap::iidBytes, &face), kCmResultNoInterface);
    EXPECT_EQ(face, nullptr);
    // A successful query adds a reference, as the count of 2 shows; the refused one above left the
    // pointer null and added nothing. Hence two releases at the end, one for the face and one for
    // the map's creation.
    EXPECT_EQ(map->queryInterface(TTempoMap::iidBytes, &face), kCmResultOk);
    EXPECT_EQ(TTempoMap::fromFace<TTempoMap>(face), map);
    EXPECT_EQ(map->getRetainCount(), 2);
    map->TTempoMap::release();
    map->release();
}

}} // namespace
} // namespace lumetra
