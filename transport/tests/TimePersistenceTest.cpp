#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/misc/UniqueID.h"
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
namespace {

std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// A stored linear time: the value, the id, the period, big-endian.
std::vector<uint8_t> storedLinear(double value, int32_t id, double period)
{
    std::vector<uint8_t> bytes;
    auto put64 = [&](uint64_t word) {
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    };
    put64(std::bit_cast<uint64_t>(value));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> shift));
    put64(std::bit_cast<uint64_t>(period));
    return bytes;
}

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
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(time.write(out));
    }
    EXPECT_EQ(bytesOf(stream), storedLinear(96000.5, kDomainSamples, 1.0 / 48000.0));

    TTime back;
    ASSERT_TRUE(readTime(bytesOf(stream), back));
    EXPECT_EQ(back.getValue(), 96000.5);
    EXPECT_TRUE(back.getDomain().isSameDomain(time.getDomain()));
}

TEST(TimeArchive, MusicalFormGoesThroughTheMapStreamers)
{
    auto* tempo = new TTempoMap(90.0);
    tempo->setTempoChange(960.0, 180.0);
    auto* signature = new TSignatureMap(3, 4);
    TTime first(tempo, signature, 1921.0);
    TTime second(tempo, signature, 480.0);
    tempo->release();
    signature->release();

    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(first.write(out));
        ASSERT_TRUE(second.write(out));
    }
    stream.rewind();
    TTime a, b;
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(a.read(in));
        ASSERT_TRUE(b.read(in));
    }
    ASSERT_TRUE(a.getDomain().isMusical());
    EXPECT_EQ(a.getValue(), 1921.0);
    // Times over one map share it again after reading.
    EXPECT_TRUE(a.getDomain().isSameDomain(b.getDomain()));
    EXPECT_EQ(a.getDomain().getTempoMap()->getRetainCount(), 2);
    EXPECT_DOUBLE_EQ(a.convertInto(gSecondsDomain), first.convertInto(gSecondsDomain));
    EXPECT_EQ(a.getDomain().getSignatureMap()->getNumerator(), 3);
}

TEST(TimeArchive, DamagedFormsFail)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortPeriod = storedLinear(1.0, kDomainSeconds, 1.0);
    shortPeriod.pop_back();
    std::vector<uint8_t> noId = storedLinear(1.0, kDomainSeconds, 1.0);
    noId.resize(10);
    std::vector<uint8_t> missingMaps = storedLinear(1.0, kDomainMusical, 0.0);
    missingMaps.resize(12);
    const Case cases[] = {
        {"id 11", storedLinear(1.0, 11, 1.0)},
        {"id -1", storedLinear(1.0, -1, 1.0)},
        {"period 0", storedLinear(1.0, kDomainSamples, 0.0)},
        {"negative period", storedLinear(1.0, kDomainSamples, -0.5)},
        {"period NaN", storedLinear(1.0, kDomainSamples, std::nan(""))},
        {"infinite period", storedLinear(1.0, kDomainSeconds, std::numeric_limits<double>::infinity())},
        {"short period", shortPeriod},
        {"short id", noId},
        {"musical without maps", missingMaps},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTime time(kDomain25fps, 1.0, 5.0);
        EXPECT_FALSE(readTime(c.bytes, time));
        EXPECT_EQ(time.getDomain().getId() == kDomain25fps || time.getDomain().getId() == kDomainSeconds, true);
        EXPECT_FALSE(time.getDomain().isMusical());
    }
    // The last id of the table reads.
    TTime samples;
    EXPECT_TRUE(readTime(storedLinear(1.0, kDomainSamples, 1.0 / 8000), samples));
    EXPECT_EQ(samples.getDomain().getId(), kDomainSamples);
}

TEST(TimeAttributes, RoundTripBothForms)
{
    TTime linear(kDomain2997dfps, 1.0, 1800.25);
    auto* attributes = new FAttributes;
    ASSERT_TRUE(linear.saveAttributes(*attributes));
    double value = 0.0;
    EXPECT_TRUE(attributes->getDouble("Time", value));
    EXPECT_EQ(value, 1800.25);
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

    auto* tempo = new TTempoMap(150.0);
    auto* signature = new TSignatureMap(7, 8);
    TTime musical(tempo, signature, 3000.0);
    attributes = new FAttributes;
    ASSERT_TRUE(musical.saveAttributes(*attributes));
    domain = attributes->getAttributes("Domain");
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->getInt("Type"), kDomainMusical);
    EXPECT_EQ(domain->getObject("Tempo Track", "TTempoMap"), tempo);
    EXPECT_EQ(domain->getObject("Signature Track", "TSignatureMap"), signature);
    TTime loaded;
    ASSERT_TRUE(loaded.loadAttributes(*attributes));
    EXPECT_TRUE(loaded.getDomain().isSameDomain(musical.getDomain()));
    EXPECT_EQ(tempo->getRetainCount(), 3);
    attributes->release();
    tempo->release();
    signature->release();
}

TEST(TimeAttributes, DamagedRecordsFail)
{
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
    // A map of the wrong class under "Tempo Track".
    auto* wrong = new TSignatureMap;
    EXPECT_FALSE(attempt([&](FAttributes&, FAttributes& d) {
        d.setInt("Type", kDomainMusical);
        d.setObject("Tempo Track", wrong);
        d.setObject("Signature Track", wrong);
    }));
    wrong->release();
    EXPECT_TRUE(attempt([](FAttributes&, FAttributes& d) { d.setInt("Type", kDomainSamples); d.setFloat("Period", 0.5); }));
    // No "Domain" at all.
    auto* bare = new FAttributes;
    bare->setFloat("Time", 1.0);
    TTime time;
    EXPECT_FALSE(time.loadAttributes(*bare));
    bare->release();
}

TEST(TimeMaps, OwnFormsRoundTripAndRefuseNonsense)
{
    TTempoMap tempo(133.0);
    tempo.setTempoChange(4000.0, 66.5);
    tempo.setFixedTempo(101.0);
    tempo.setFixedMode(true);
    auto* attributes = new FAttributes;
    ASSERT_TRUE(tempo.saveAttributes(*attributes));
    TTempoMap back;
    ASSERT_TRUE(back.loadAttributes(*attributes));
    EXPECT_EQ(back.getTempo(), 133.0);
    EXPECT_EQ(back.getChangeTicks(), 4000.0);
    EXPECT_EQ(back.getChangeTempo(), 66.5);
    EXPECT_EQ(back.getFixedTempo(), 101.0);
    EXPECT_TRUE(back.isFixedMode());
    attributes->setFloat("Tempo", 0.0);
    EXPECT_FALSE(back.loadAttributes(*attributes));
    EXPECT_EQ(back.getTempo(), 133.0);
    attributes->release();

    // Tempo limits: 1 and 9999 bpm are the last accepted values.
    EXPECT_TRUE(back.setTempo(1.0));
    EXPECT_FALSE(back.setTempo(0.999));
    EXPECT_TRUE(back.setTempo(9999.0));
    EXPECT_FALSE(back.setTempo(9999.01));
    EXPECT_FALSE(back.setTempo(std::nan("")));
    EXPECT_FALSE(back.setTempoChange(-1.0, 120.0));

    // Signatures: numerators 1 .. 99, denominators powers of two up to 64.
    TSignatureMap signature;
    EXPECT_TRUE(signature.setSignature(0, 99, 64));
    EXPECT_FALSE(signature.setSignature(0, 100, 4));
    EXPECT_FALSE(signature.setSignature(0, 0, 4));
    EXPECT_FALSE(signature.setSignature(0, 4, 128));
    EXPECT_FALSE(signature.setSignature(0, 4, 6));
    EXPECT_TRUE(signature.setSignature(0, 1, 1));
    TBarPosition position;
    ASSERT_TRUE(signature.getBarPosition(-1, position));
    EXPECT_EQ(position.bar, -1); // bars before the signature count negative
    EXPECT_EQ(position.barStart, -1920);
    EXPECT_EQ(position.nextChange, INT32_MAX);
    EXPECT_EQ(signature.barPositionToTicks(INT32_MAX, 0, 0), INT32_MAX);
    EXPECT_EQ(signature.barPositionToTicks(INT32_MIN, 0, 0), INT32_MIN);
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

TEST(TimeMaps, DefaultMapsAndStreamersComeFromTheHostClasses)
{
    TTempoMap* tempo = createDefaultTempoMap();
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->getRetainCount(), 1);
    EXPECT_EQ(tempo->getTempo(), 120.0);
    tempo->release();
    TSignatureMap* signature = createDefaultSignatureMap();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
    signature->release();
    EXPECT_TRUE(createMapStreamer(tempoMapClassId()));
    EXPECT_TRUE(createMapStreamer(signatureMapClassId()));
    UniqueID unknown;
    unknown.fromWords(1, 2, 3, 4);
    EXPECT_FALSE(createMapStreamer(unknown));
    // A map's face answers its own identifier and no other.
    void* face = nullptr;
    auto* map = new TTempoMap;
    EXPECT_EQ(map->getFace()->queryInterface(TSignatureMap::iidBytes, &face), kCmResultNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(map->getFace()->queryInterface(TTempoMap::iidBytes, &face), kCmResultOk);
    EXPECT_EQ(TTempoMap::fromFace<TTempoMap>(face), map);
    EXPECT_EQ(map->getRetainCount(), 2);
    map->getFace()->release();
    map->release();
}

} // namespace
} // namespace lumetra
