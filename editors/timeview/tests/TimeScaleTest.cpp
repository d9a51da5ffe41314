// The time scale: pixels and times in every display format, the resolution and its
// limits, the zoom curve, the grid, snapping to the grid and to the snap choice, and the
// snap choice remembered per format kind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "foundation/settings/FDefaults.h"
#include "transport/TConstantMaps.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class TimeScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        scale = new PTimeScale();
        scale->setSampleRate(44100.0);
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
    }
    void TearDown() override
    {
        scale->release();
        PTimeScale::resetLevelColorsForTesting();
    }

    TTime seconds(double s) const { return TTime(gSecondsDomain, s); }
    int32_t pixelOf(double s) const
    {
        int32_t x = 0;
        scale->timeToPixel(seconds(s), x);
        return x;
    }
    double display(const TTime& t) const { return t.convertInto(scale->getDisplayDomain()); }

    PTimeScale* scale = nullptr;
};

TEST_F(TimeScaleTest, PixelsAndTimesRoundTripInEveryDisplayFormat)
{
    for (int32_t id = 0; id < kTimeDomainCount; ++id) {
        SCOPED_TRACE(id);
        scale->setDisplayFormat(id);
        EXPECT_EQ(scale->getDisplayDomain().getId(), id);
        scale->setResolution(0.01);
        for (int32_t x : {0, 1, 37, 1000, 123456}) {
            TTime t(scale->getDisplayDomain(), 0.0);
            scale->pixelToTime(x, t);
            EXPECT_EQ(t.getDomain().getId(), id);
            int32_t back = -1;
            scale->timeToPixel(t, back);
            EXPECT_EQ(back, x);
        }
    }
}

TEST_F(TimeScaleTest, PixelsRoundHalvesUpAndSaturateBothWays)
{
    scale->setResolution(0.5);
    EXPECT_EQ(pixelOf(0.25), 1);  // exactly half a pixel rounds up
    EXPECT_EQ(pixelOf(0.24), 0);
    EXPECT_EQ(pixelOf(-0.25), 0); // -0.5 + 0.5 = 0
    EXPECT_EQ(pixelOf(-0.26), -1);
    scale->setStart(seconds(10.0));
    EXPECT_EQ(pixelOf(10.0), 0);
    EXPECT_EQ(pixelOf(9.0), -2);
    // Far beyond the range either way stays inside 32 bits.
    scale->setResolution(scale->getLowResolution());
    EXPECT_EQ(pixelOf(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(pixelOf(-1e12), std::numeric_limits<int32_t>::min());
}

TEST_F(TimeScaleTest, ResolutionIsClampedAndOnlyAChangeIsFlagged)
{
    struct Dependent : CmObject {
        int32_t flags = -1;
        void update(CmObject* sender, int32_t) override { flags = static_cast<PTimeScale*>(sender)->getFlags(); }
    } dependent;
    scale->addDependent(&dependent);
    const double limit = 3600.0 / 2147483647.0;
    EXPECT_DOUBLE_EQ(scale->getRangeLimit(), limit);
    const struct {
        double asked, taken;
    } cases[] = {
        {1.0, 1.0},
        {limit, limit},
        {limit / 2, limit},
        {0.0, limit},
        {-5.0, limit},
        {std::nan(""), limit},
        {100000.0, 100000.0},
        {100001.0, 100000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        scale->setResolution(c.taken == 1.0 ? 2.0 : 1.0);
        dependent.flags = -1;
        scale->setResolution(c.asked);
        EXPECT_DOUBLE_EQ(scale->getResolution(), c.taken);
        EXPECT_TRUE(dependent.flags & PTimeScale::kResolutionChanged);
        EXPECT_EQ(scale->getFlags() & PTimeScale::kChangeBits, 0);
    }
    dependent.flags = -1;
    scale->setResolution(scale->getResolution());
    EXPECT_EQ(dependent.flags, -1); // no change, no notification
    scale->removeDependent(&dependent);
}

TEST_F(TimeScaleTest, AnEmptyRangeKeepsAPositiveFloor)
{
    scale->setEnd(seconds(0.0));
    EXPECT_EQ(scale->getRangeLimit(), 0.0);
    scale->setResolution(0.0);
    EXPECT_GT(scale->getResolution(), 0.0);
    EXPECT_EQ(pixelOf(1.0), 1000000000);
}

TEST_F(TimeScaleTest, MinimumResolutionRules)
{
    scale->setEnd(seconds(2147483647.0)); // range limit 1.0
    scale->setResolution(5.0);
    scale->setMinResolution(0.5); // below the range limit, resolution above it: kept
    EXPECT_EQ(scale->getMinResolution(), 0.5);
    EXPECT_EQ(scale->getResolution(), 5.0);
    scale->setMinResolution(2.0); // above the range limit: the resolution stays, even below the minimum
    scale->setResolution(5.0);
    scale->setMinResolution(10.0);
    EXPECT_EQ(scale->getMinResolution(), 10.0);
    EXPECT_EQ(scale->getResolution(), 5.0);
    for (double ignored : {0.0, 100000.0, 200000.0, 10.0}) {
        scale->setMinResolution(ignored);
        EXPECT_EQ(scale->getMinResolution(), 10.0) << ignored;
    }
    scale->setResolution(1.0);
    EXPECT_EQ(scale->getResolution(), 10.0);
}

TEST_F(TimeScaleTest, ZoomValueFollowsTheCurveAndNeedsAController)
{
    PTimeScaleValue* zoom = scale->getZoomValue();
    const double lo = scale->getLowResolution(), hi = scale->getMaxResolution();
    const double k = std::log(1.0 / 35.0) / std::log(0.5);
    scale->setResolution(hi);
    EXPECT_EQ(zoom->getValue(), 0);
    scale->setResolution(lo);
    EXPECT_EQ(zoom->getValue(), 1000);
    const double r = lo + (hi - lo) * std::pow(0.5, k); // the middle of the curve: 1/35 of the range
    scale->setResolution(r);
    EXPECT_EQ(zoom->getValue(), 500);
    // A slider move without a controller leaves the resolution alone.
    zoom->changeValue(900);
    EXPECT_DOUBLE_EQ(scale->getResolution(), r);
}

struct GridCase {
    int32_t domain;
    double resolution; // display-domain units per pixel at pixel 0
    double step;
    int32_t major;
    int32_t medium;
};

TEST_F(TimeScaleTest, GridStepsFromTheSpanOfTenPixels)
{
    const GridCase cases[] = {
        {kDomainSeconds, 0.1, 2, 5, 0},          // span 1.0: the first step above it
        {kDomainSeconds, 0.0001, 0.01, 10, 5},   // span 0.001
        {kDomainSeconds, 0.00009, 0.001, 10, 5}, // span below the first step
        {kDomainSeconds, 360.0, 0, 0, 0},        // span 3600: past the table
        {kDomainSeconds, 359.0, 3600, 6, 3},
        {kDomainSamples, 35.0, 500, 5, 0},       // span 350: n = 2, m = 3.5
        {kDomainSamples, 0.1, 1, 10, 5},         // span 1: the step stays 1
        {kDomainSamples, 1.9, 20, 5, 0},         // span 19: m = 1.9 → 2 × 10
        {kDomainSamples, 0.6, 10, 10, 5},        // span 6: m > 5 → 10
        {kDomainSamples, 0.3, 5, 5, 0},          // span 3: 5
        {kDomain25fps, 0.01, 1, 25, 5},          // span 0.1 frame: the first step above it
        {kDomain25fps, 0.2, 5, 5, 0},            // span 2 frames
        {kDomain24fps, 0.2, 6, 4, 0},
        {kDomain30fps, 0.2, 10, 3, 1},
        {kDomain25fps, 10.0, 125, 12, 6},        // span 100 frames = 4 s: 5 s × 25
        {kDomainFilm16mm, 0.15, 2, 10, 5},
        {kDomainFilm35mm, 0.5, 8, 8, 4},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.domain << " " << c.resolution);
        scale->setDisplayFormat(c.domain);
        scale->setResolution(TTime(scale->getDisplayDomain(), c.resolution).convertInto(gSecondsDomain));
        EXPECT_NEAR(scale->getGridStep(), c.step, c.step * 1e-9);
        if (c.step != 0) {
            EXPECT_EQ(scale->getMajorCount(), c.major);
            EXPECT_EQ(scale->getMediumCount(), c.medium);
        }
    }
}

TEST_F(TimeScaleTest, LabelIntervalsAndLevels)
{
    scale->setDisplayFormat(kDomainSeconds);
    scale->setResolution(0.1); // step 2 s = 20 px, major 5
    EXPECT_EQ(scale->getLabelInterval(), 5); // the first major at 100 px or more
    EXPECT_EQ(scale->getIndexLevel(0), 3);
    EXPECT_EQ(scale->getIndexLevel(5), 3);
    EXPECT_EQ(scale->getIndexLevel(4), 1);
    scale->setResolution(0.02); // step 1 s = 50 px, major 10, medium 5: medium at 250 px divides major
    EXPECT_EQ(scale->getLabelInterval(), 5);
    EXPECT_EQ(scale->getIndexLevel(5), 2);
    scale->setResolution(0.0109); // step 1 s = 91.7 px: above 90 labels every tick
    EXPECT_EQ(scale->getLabelInterval(), 1);
}

TEST_F(TimeScaleTest, MusicalLabelSearchStopsPastAThousandBarsOfDoubling)
{
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setTimeLinear();
    scale->setStart(seconds(1800.0)); // bar 900
    scale->setEnd(seconds(1e7));
    scale->setResolution(1000.0); // a bar is 0.002 px
    EXPECT_EQ(scale->getLabelInterval(), 1024);
    scale->setResolution(0.01); // a bar (2 s) is 200 px
    EXPECT_EQ(scale->getLabelInterval(), 1);
    scale->setResolution(0.1); // 20 px: two bars reach 40
    EXPECT_EQ(scale->getLabelInterval(), 2);
    tempo->release();
    signatures->release();
}

struct SnapCase {
    int32_t domain;
    int32_t choice; // -1: grid snapping
    int32_t direction;
    double in;  // display units
    double out; // display units
};

TEST_F(TimeScaleTest, SnappingByFormatDirectionAndChoice)
{
    const SnapCase cases[] = {
        // Grid snapping, Seconds step 2: on a line up moves on, down stays; halfway goes up.
        {kDomainSeconds, -1, 2, 4.0, 6.0},
        {kDomainSeconds, -1, 1, 4.0, 4.0},
        {kDomainSeconds, -1, 0, 5.0, 6.0},
        {kDomainSeconds, -1, 0, 4.9, 4.0},
        {kDomainSeconds, -1, 1, 5.9, 4.0},
        {kDomainSeconds, -2, 0, 5.9, 5.9}, // no grid (step 0): the time stays
        // The snap choice: offsets 0.5, 0 and 1.0.
        {kDomainSeconds, 0, 0, 1.23449, 1.234},
        {kDomainSeconds, 1, 0, 1.235, 1.24},
        {kDomainSeconds, 2, 1, 1.29, 1.2},
        {kDomainSeconds, 3, 2, 2.0, 3.0}, // on a boundary, up moves one unit
        {kDomainSeconds, 3, 1, 2.7, 2.0},
        {kDomainSeconds, 3, 0, 2.5, 3.0},
        {kDomainSeconds, 3, 7, 2.4, 2.0}, // a mode that is no direction rounds to nearest
        {kDomainSeconds, 3, 1, -2.5, 0.0}, // negative results become 0
        {kDomain25fps, 0, 0, 1.006, 1.0},
        {kDomain25fps, 1, 2, 1.0, 1.25},
        {kDomain25fps, 2, 1, 1.7, 1.5},
        {kDomain25fps, 3, 0, 1.5, 2.0},
        {kDomain25fps, 4, 0, 2.9, 2.0},
        {kDomain25fps, 5, 0, 40.0, 50.0}, // 1.6 s → 2 s
        {kDomain25fps, 5, 0, 37.0, 25.0}, // 1.48 s → 1 s
        {kDomain25fps, 5, 1, 37.0, 25.0},
        {kDomainFilm16mm, 4, 0, 20.0, 16.0},
        {kDomainFilm16mm, 0, 2, 1.0, 1.25},
        {kDomainFilm35mm, 4, 0, 100.0, 128.0},
        {kDomainFilm35mm, 0, 0, 3.4, 3.0},
        {kDomainSamples, 0, 0, 10.5, 11.0},
        {kDomainSamples, 1, 1, 19.0, 10.0},
        {kDomainSamples, 2, 2, 100.0, 200.0},
        {kDomainSamples, 3, 0, 30000.0, 44100.0},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.domain << " choice " << c.choice << " dir " << c.direction << " "
                                        << c.in);
        scale->setDisplayFormat(c.domain);
        scale->setResolution(c.choice == -2 ? 360.0 : 0.1);
        TTime t(scale->getDisplayDomain(), c.in);
        if (c.choice < 0) {
            scale->snapTime(t, c.direction, false);
        } else {
            scale->getSnapValue()->setValue(c.choice);
            scale->snapToSnapValue(t, c.direction);
        }
        EXPECT_NEAR(display(t), c.out, 1e-9);
    }
}

TEST_F(TimeScaleTest, ValueSnappingAddsAndRemovesTheOrigin)
{
    scale->setDisplayFormat(kDomainSeconds);
    ASSERT_TRUE(scale->setOrigin(seconds(0.25)));
    TTime t = seconds(1.6);
    scale->getSnapValue()->setValue(3);
    scale->snapToSnapValue(t, 1); // shown 1.85 → 1.0 shown → 0.75
    EXPECT_NEAR(display(t), 0.75, 1e-12);
    // Grid snapping takes no origin.
    scale->setResolution(0.1);
    t = seconds(4.9);
    scale->snapTime(t, 0, false);
    EXPECT_NEAR(display(t), 4.0, 1e-12);
}

TEST_F(TimeScaleTest, MusicalSnapping)
{
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setTimeLinear();
    scale->setResolution(0.01); // a bar (2 s) is 200 px
    const struct {
        int32_t choice, direction;
        double in, out;
    } cases[] = {
        {0, 0, 900, 0},    {0, 0, 1000, 1920}, {0, 2, 1920, 3840}, {0, 1, 3000, 1920},
        {1, 0, 700, 480},  {1, 2, 480, 960},   {3, 0, 170, 120},   {3, 0, 190, 240},
        {2, 0, 370, 480},  {4, 1, 100, 60},    {5, 2, 30, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.choice << " " << c.direction << " " << c.in);
        scale->getSnapValue()->setValue(c.choice);
        TTime t(scale->getDisplayDomain(), c.in);
        scale->snapToSnapValue(t, c.direction);
        EXPECT_NEAR(t.getValue(), c.out, 1e-6);
    }
    tempo->release();
    signatures->release();
}

TEST_F(TimeScaleTest, SnapUnitLengths)
{
    const struct {
        int32_t domain, choice;
        double length;
    } cases[] = {
        {kDomainSeconds, 0, 0.001}, {kDomainSeconds, 3, 1.0},     {kDomainSeconds, 4, 0.0},
        {kDomain25fps, 0, 0.0125},  {kDomain25fps, 5, 25.0},      {kDomainFilm16mm, 4, 16.0},
        {kDomainFilm35mm, 0, 1.0},  {kDomainFilm35mm, 4, 64.0},   {kDomainSamples, 3, 44100.0},
    };
    for (const auto& c : cases) {
        scale->setDisplayFormat(c.domain);
        scale->getSnapValue()->setValue(c.choice);
        if (scale->getSnapValue()->getValue() != c.choice) // past the list
            continue;
        EXPECT_NEAR(scale->getSnapUnitLength(), c.length, 1e-9) << c.domain << " " << c.choice;
    }
}

struct QuantizeToBeats : PTimeQuantizer {
    double quantize(double ticks, TSignatureMap*, int32_t) override { return std::round(ticks / 480) * 480; }
};

TEST_F(TimeScaleTest, SnapChoiceIsRememberedPerFormatKind)
{
    scale->setDisplayFormat(kDomainSeconds);
    PTimeScaleSnapValue* snap = scale->getSnapValue();
    EXPECT_EQ(snap->countStrings(), 4);
    EXPECT_STREQ(snap->getStringAt(0), "1 ms");
    EXPECT_EQ(snap->getValue(), 3);
    snap->setValue(1);
    scale->setDisplayFormat(kDomain25fps);
    EXPECT_EQ(snap->countStrings(), 6);
    EXPECT_EQ(snap->getValue(), 3);
    scale->setDisplayFormat(kDomain30fps); // the same kind keeps its list and choice
    snap->setValue(5);
    scale->setDisplayFormat(kDomainSeconds);
    EXPECT_EQ(snap->getValue(), 1);
    scale->setDisplayFormat(kDomainSamples);
    EXPECT_STREQ(snap->getStringAt(3), "44100.0 samples");

    // A quantizer offers "Use Quantize"; a remembered 32th becomes the list's last entry.
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    EXPECT_EQ(snap->countStrings(), 6);
    snap->setValue(4);
    scale->setDisplayFormat(kDomainSeconds); // remembers the 32th
    QuantizeToBeats quantizer;
    scale->setQuantizer(&quantizer);
    scale->setDisplayFormat(kDomainMusical);
    EXPECT_EQ(snap->countStrings(), 3);
    EXPECT_EQ(snap->getValue(), 2);
    TTime t(scale->getDisplayDomain(), 700.0);
    scale->snapTime(t, 0, false); // with a quantizer the musical format rounds by the choice
    EXPECT_EQ(t.getValue(), 480.0);
    scale->setQuantizer(nullptr);

    // Saving writes the current index for the current kind; loading rebuilds at the next change.
    FDefaults section("PTimeEditController", 1);
    scale->setDisplayFormat(kDomain25fps);
    snap->setValue(2);
    scale->saveSnapSettings(section);
    EXPECT_EQ(section.getInt("Scale Mode Frames"), 2);
    EXPECT_EQ(section.getInt("Scale Mode Seconds"), 1);
    section.setInt("Scale Mode Frames", 4);
    scale->loadSnapSettings(section);
    EXPECT_EQ(snap->getValue(), 4);
    FDefaults fresh("PTimeEditController", 1);
    scale->resetSnapSettings(fresh);
    for (const char* key : {"Scale Mode Seconds", "Scale Mode Frames", "Scale Mode Film", "Scale Mode Samples"})
        EXPECT_EQ(fresh.getInt(key), 3) << key;
    EXPECT_EQ(fresh.getInt("Scale Mode PPQ"), 0);
    tempo->release();
    signatures->release();
}

TEST_F(TimeScaleTest, LinearModesConvertTheResolutionAndFollowTheMaster)
{
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures); // both maps: the scale becomes linear in bars and beats
    EXPECT_TRUE(scale->isBarsBeatsLinear());
    scale->setTimeLinear();
    scale->setResolution(0.5); // seconds a pixel
    PTimeScale* follower = new PTimeScale();
    follower->setMaps(tempo, signatures);
    follower->setMaster(scale);
    scale->setBarsBeatsLinear(nullptr, nullptr);
    EXPECT_NEAR(scale->getResolution(), 480.0, 1e-9); // half a second is a quarter note at 120
    EXPECT_TRUE(follower->isBarsBeatsLinear());
    scale->setResolution(240.0);
    EXPECT_NEAR(follower->getResolution(), 240.0, 1e-9);
    follower->setTimeLinear();
    scale->setResolution(960.0); // a different linear mode: converted
    EXPECT_NEAR(follower->getResolution(), 1.0, 1e-9);
    follower->setMaster(nullptr);
    follower->release();
    tempo->release();
    signatures->release();
}

// The columns of one canvas row and the colour of each.
std::vector<std::pair<int, uint32_t>> gridColumns(testing::Canvas& canvas, int y)
{
    std::vector<std::pair<int, uint32_t>> out;
    for (int x : canvas.setInRow(y))
        out.emplace_back(x, canvas.at(x, y));
    return out;
}

TEST_F(TimeScaleTest, LinearGridDrawsLevelsInTheirColoursShiftedByTheOrigin)
{
    scale->setDisplayFormat(kDomainSeconds);
    scale->setResolution(0.1); // step 2 s = 20 px, major 5
    const uint32_t minor = UColor::getNamedRGB(5), major = UColor::getNamedRGB(7);
    {
        testing::Canvas canvas(200, 10);
        scale->drawGrid(*canvas.device, URect(0, 0, 200, 10), 1);
        std::vector<std::pair<int, uint32_t>> expected;
        for (int x = 0; x < 200; x += 20)
            expected.emplace_back(x, x % 100 == 0 ? major : minor);
        EXPECT_EQ(gridColumns(canvas, 5), expected);
        EXPECT_EQ(canvas.setInColumn(20).size(), 10u) << "from the area's top to its bottom";
    }
    {
        testing::Canvas canvas(200, 10);
        scale->drawGrid(*canvas.device, URect(0, 0, 200, 10), 2);
        EXPECT_EQ(gridColumns(canvas, 5), (std::vector<std::pair<int, uint32_t>>{{0, major}, {100, major}}));
    }
    {
        // Shown times are 0.5 s later: index i lies at 20 i - 5.
        ASSERT_TRUE(scale->setOrigin(TTime(gSecondsDomain, 0.5)));
        testing::Canvas canvas(200, 10);
        scale->drawGrid(*canvas.device, URect(10, 0, 120, 10), 1);
        EXPECT_EQ(gridColumns(canvas, 5),
                  (std::vector<std::pair<int, uint32_t>>{{15, minor}, {35, minor}, {55, minor}, {75, minor}, {95, major},
                                                         {115, minor}}));
        EXPECT_EQ(scale->getFlags() & PTimeScale::kChangeBits, 0);
    }
}

TEST_F(TimeScaleTest, MusicalGridDrawsEverySixteenthOfAWideBarAndKeepsColourEight)
{
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setTimeLinear();
    scale->setResolution(0.01); // a bar is 200 px, a sixteenth 12.5
    testing::Canvas canvas(220, 10);
    scale->drawGrid(*canvas.device, URect(0, 0, 220, 10), 1);
    const auto columns = gridColumns(canvas, 5);
    ASSERT_EQ(columns.size(), 18u); // 16 sixteenths of bar 1, the start of bar 2 and its first sixteenth
    EXPECT_EQ(columns[0], std::make_pair(0, UColor::getNamedRGB(8)));
    EXPECT_EQ(columns[1], std::make_pair(13, UColor::getNamedRGB(5))); // 12.5 rounds up
    EXPECT_EQ(columns[4], std::make_pair(50, UColor::getNamedRGB(6)));
    EXPECT_EQ(columns[16], std::make_pair(200, UColor::getNamedRGB(8)));
    EXPECT_EQ(PTimeScale::getLevelColor(3), 8) << "level 3 stays colour 8 for every later grid";
    // Bars 8 px wide: labels every 8 bars, only bar lines.
    scale->setResolution(0.25);
    EXPECT_EQ(scale->getLabelInterval(), 8);
    testing::Canvas coarse(220, 10);
    scale->drawGrid(*coarse.device, URect(0, 0, 220, 10), 1);
    EXPECT_EQ(coarse.setInRow(5), (std::vector<int>{0, 64, 128, 192}));
    tempo->release();
    signatures->release();
}

TEST_F(TimeScaleTest, MusicalGridSnappingUsesTheDrawingThresholds)
{
    TConstantTempoMap* tempo = new TConstantTempoMap(120.0f);
    TConstantSignatureMap* signatures = new TConstantSignatureMap(4, 4);
    scale->setMaps(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setTimeLinear();
    const struct {
        double resolution;
        int32_t direction;
        double in, out;
    } cases[] = {
        // 200 px a bar: every sixteenth (12.5 px), by pixels; ties keep the earlier index.
        {0.01, 0, 170, 120},
        {0.01, 0, 180, 120}, // 19 px: 6 from 13 and from 25
        {0.01, 0, 190, 240},
        {0.01, 1, 230, 120},
        {0.01, 1, 239, 240}, // 25 px lies on the line
        {0.01, 2, 121, 120}, // 13 px lies on the line
        {0.01, 2, 130, 240},
        {0.01, 2, 1919, 1920},
        // 40 px a bar (label interval 1, 40 / 16 < 7, 40 / 4 >= 10): beats only.
        {0.05, 0, 200, 0},
        {0.05, 0, 300, 480},
        {0.05, 1, 900, 480},
        // 8 px a bar: label interval above 1, bars only; halfway goes to the next bar.
        {0.25, 0, 960, 1920},
        {0.25, 0, 959, 1920}, // 4 px: halfway
        {0.25, 0, 800, 0},
        {0.25, 1, 1900, 0},
        {0.25, 2, 10, 1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.resolution << " " << c.direction << " " << c.in);
        scale->setResolution(c.resolution);
        TTime t(scale->getDisplayDomain(), c.in);
        scale->snapTime(t, c.direction, false);
        EXPECT_NEAR(t.getValue(), c.out, 1e-6);
    }
    tempo->release();
    signatures->release();
}

}} // namespace
} // namespace lumetra
