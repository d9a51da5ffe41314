// Times between the components' records and the project's domains, and the texts handed
// out into their buffers.
#include "project/projectfilter/tests/FilterTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using FilterTimes = FilterFixture;

TEST_F(FilterTimes, FormatsAndRatesMakeTheirDomainsAndAnythingElseSeconds)
{
    const struct {
        int32_t format;
        double rate;
        int32_t domain;
    } cases[] = {{kFilterSeconds, 0.0, kDomainSeconds},  {kFilterFrames, 24.0, kDomain24fps},
                 {kFilterFrames, 25.0, kDomain25fps},     {kFilterFrames, 29.97, kDomain2997fps},
                 {kFilterFrames, 30.0, kDomain30fps},     {kFilterFrames, 23.976, kDomainSeconds},
                 {kFilterFrames, 29.970001, kDomainSeconds}, {kFilterDropFrames, 29.97, kDomain2997dfps},
                 {kFilterDropFrames, 30.0, kDomain30dfps}, {kFilterDropFrames, 25.0, kDomainSeconds},
                 {kFilterSamples, 48000.0, kDomainSamples}, {kFilterSamples, 0.0, kDomainSeconds},
                 {kFilterTicks, 480.0, kDomainMusical},   {-1, 480.0, kDomainSeconds},
                 {5, 480.0, kDomainSeconds}};
    for (const auto& c : cases) {
        TTimeDomain domain;
        domain.setSeconds();
        filtertime::makeDomain(c.format, c.rate, domain, root());
        EXPECT_EQ(domain.getId(), c.domain) << c.format << " " << c.rate;
    }
    TTimeDomain samples;
    filtertime::makeDomain(kFilterSamples, 48000.0, samples, root());
    EXPECT_DOUBLE_EQ(samples.getPeriod(), 1.0 / 48000.0);
}

TEST_F(FilterTimes, MusicalValuesComeInAtTheComponentsRateAndGoOutInTheHosts)
{
    const TTime quarter = filtertime::fromRecord(PFilterTime{960.0, 960.0, kFilterTicks}, root());
    EXPECT_TRUE(quarter.getDomain().isMusical());
    EXPECT_DOUBLE_EQ(quarter.getValue(), 480.0);
    for (const double rate : {960.0, 96.0, 480.0}) {
        PFilterTime out{0.0, rate, kFilterTicks};
        filtertime::toRecord(quarter, out, root());
        EXPECT_DOUBLE_EQ(out.value, 480.0) << rate;
        EXPECT_DOUBLE_EQ(out.rate, rate) << "format and rate stay as the component set them";
    }
    PFilterTime seconds{0.0, 1.0, kFilterSeconds};
    filtertime::toRecord(quarter, seconds, root());
    EXPECT_DOUBLE_EQ(seconds.value, 0.5);
}

TEST_F(FilterTimes, AnOwnDomainGetterWritesFormatAndRate)
{
    const struct {
        TTimeDomain domain;
        int32_t format;
        double rate;
    } cases[] = {{TTimeDomain(kDomain25fps), kFilterFrames, 25.0},
                 {TTimeDomain(kDomainSeconds), kFilterSeconds, 1.0},
                 {TTimeDomain(kDomain30dfps), kFilterDropFrames, 30.0},
                 {TTimeDomain(kDomainSamples, 44100.0), kFilterSamples, 44100.0},
                 {TTimeDomain(root()->getTempoMap(), root()->getSignatureMap()), kFilterTicks, 480.0}};
    for (const auto& c : cases) {
        PFilterTime out{0.0, 0.0, -1};
        filtertime::toRecord(TTime(c.domain, 12.0), out, root());
        EXPECT_EQ(out.format, c.format) << c.domain.getId();
        EXPECT_NEAR(out.rate, c.rate, 1e-9) << c.domain.getId();
        EXPECT_DOUBLE_EQ(out.value, 12.0);
    }
    // The film domains keep the format the component gave.
    PFilterTime film{0.0, 0.0, -7};
    filtertime::toRecord(TTime(TTimeDomain(kDomainFilm35mm), 3.0), film, root());
    EXPECT_EQ(film.format, -7);
    EXPECT_DOUBLE_EQ(film.value, 3.0);
}

TEST_F(FilterTimes, TextsAreCutAtTheBufferAndMissingOnesAreEmpty)
{
    for (const size_t length : {size_t(0), size_t(1022), size_t(1023), size_t(1024), size_t(2000)}) {
        std::string buffer(1100, 'x');
        const std::string text(length, 't');
        copyFilterText(text.c_str(), buffer.data());
        EXPECT_EQ(std::string(buffer.c_str()).size(), std::min(length, size_t(1023))) << length;
        EXPECT_EQ(buffer[1024], 'x') << "nothing past the buffer";
    }
    char buffer[kFilterTextSize] = "old";
    copyFilterText(nullptr, buffer);
    EXPECT_STREQ(buffer, "");
    copyFilterText("kept", nullptr);
}

}} // namespace
} // namespace lumetra::test
