/*
 * Checks how fade curves and single points are stored and loaded, both as binary bodies and as
 * attribute trees. The helpers build a body by hand, capture what an object writes and feed bytes
 * back into an object, so a test can compare the layout byte for byte or hand the reader a damaged
 * body. The two load paths behave differently: a binary read replaces the points and ends in
 * pointsChanged, while an attribute load appends points and leaves that call to the caller.
 */
#include <gtest/gtest.h>

#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Curve;
using test::makeCurve;
using Bytes = std::vector<uint8_t>;

// Stored bodies are built by hand, most significant byte first.
void put32(Bytes& out, uint32_t v)
{
    // The shift starts at the top byte, so 3 is stored as 0, 0, 0, 3.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
void put64(Bytes& out, double d)
{
    // The bit pattern itself is stored, so NaN and the infinities can be placed in a body like any
    // other double.
    const uint64_t v = std::bit_cast<uint64_t>(d);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
// The count is passed apart from the points so that a test can state one that does not match them.
// A body takes 4 bytes for the count, 16 for each point and 32 for the four range values, so three
// points make 84 bytes.
Bytes body(int32_t count, const std::vector<MPoint>& points, double xMin = 0, double xMax = 1, double yMin = 0,
           double yMax = 1)
{
    Bytes out;
    put32(out, uint32_t(count));
    for (const MPoint& p : points) {
        put64(out, p.x);
        put64(out, p.y);
    }
    for (double v : {xMin, xMax, yMin, yMax})
        put64(out, v);
    return out;
}

// Byte order 1 stores the most significant byte first and 0 the least significant.
Bytes written(CmObject& object, int16_t byteOrder = 1)
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = byteOrder;
    bool ok = false;
    {
        // The archive works on the stream, so its block ends before the buffer is copied and the
        // stream released.
        FBinaryArchive archive(stream, true);
        ok = object.write(archive);
    }
    EXPECT_TRUE(ok);
    Bytes out(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return out;
}

// The bytes are taken by value because the stream is given a writable pointer into them; the
// parameter outlives the stream's use of it.
bool readInto(CmObject& object, Bytes bytes, int16_t byteOrder = 1)
{
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    stream->byteOrder = byteOrder;
    bool ok = false;
    {
        FBinaryArchive archive(stream, false);
        ok = object.read(archive);
    }
    stream->release();
    return ok;
}

// Creates the curve by class name, so the tests that use it also depend on the kind being
// registered under that name.
Curve fresh(const char* className)
{
    const FClass* record = FClassRegistry::getRegistry().findClass(className);
    EXPECT_NE(record, nullptr) << className;
    return test::hold(static_cast<MInterpolator*>(record->createInstance()));
}

const char* const kKinds[] = {"MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator", "MPowerInterpolator",
                              "MSpline", "MFramedSpline", "MEqualPowerInterpolator"};

TEST(InterpolatorStorage, TheBodyIsCountPointsAndRangesInTheStreamsOrder)
{
    auto curve = makeCurve<MLinearInterpolator>({{0.5, 0.25}, {2, -1}}, -1, 3, 0, 8);
    EXPECT_EQ(written(*curve), body(2, {{0.5, 0.25}, {2, -1}}, -1, 3, 0, 8));

    // A little-endian stream stores every value the other way round.
    Bytes little = written(*curve, 0);
    Bytes big = written(*curve);
    ASSERT_EQ(little.size(), big.size());
    EXPECT_EQ(little[0], 2);
    EXPECT_EQ(little[3], 0);
    // Skips the 4-byte count and compares one double at a time. The body has 68 bytes here; for i
    // = 4 the reverse iterator is advanced by 56, which puts it on little[11], and it walks down
    // to little[4].
    for (size_t i = 4; i < big.size(); i += 8)
        EXPECT_TRUE(std::equal(big.begin() + i, big.begin() + i + 8, little.rbegin() + (big.size() - i - 8)));
    auto back = fresh("MLinearInterpolator");
    ASSERT_TRUE(readInto(*back, little, 0));
    EXPECT_TRUE(back->isEqual(curve.get()));

    // A point stored on its own has no count and no ranges, just 16 bytes for x and y.
    MPoint point(1.5, -2);
    Bytes pointBytes = written(point);
    Bytes expected;
    put64(expected, 1.5);
    put64(expected, -2);
    EXPECT_EQ(pointBytes, expected);
    MPoint loaded;
    EXPECT_TRUE(readInto(loaded, pointBytes));
    EXPECT_EQ(loaded.x, 1.5);
    EXPECT_EQ(loaded.y, -2.0);
    // With 15 bytes left, y is cut short and the read must report it.
    pointBytes.pop_back();
    EXPECT_FALSE(readInto(loaded, pointBytes));
}

TEST(InterpolatorStorage, EveryKindComesBackEqualThroughArchiveAndAttributes)
{
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        Curve curve = fresh(kind);
        // The ranges are set before the points are added, since a range change rescales points
        // already in the curve.
        curve->setRanges(0, 100, 0, 100);
        for (MPoint p : {MPoint(0, 0), MPoint(40, 30), MPoint(100, 100)})
            curve->addPoint(p);
        // Settles what a kind derives from its points before anything is stored. The equal power
        // kind, for example, lifts the middle y from 30 to about 70.71 here, and the reloaded
        // curve is compared with that.
        curve->pointsChanged();

        Curve fromArchive = fresh(kind);
        test::UpdateCounter counter(fromArchive.get());
        ASSERT_TRUE(readInto(*fromArchive, written(*curve)));
        EXPECT_EQ(counter.hints, std::vector<int32_t>{1}); // reading ends in pointsChanged
        EXPECT_TRUE(fromArchive->isEqual(curve.get()));
        EXPECT_EQ(fromArchive->getXMax(), 100.0);
        // Exact comparison is intended: both curves compute from the same stored bits. The
        // positions include both sides of the frame and the middle point itself.
        for (double x : {-10.0, 20.0, 40.0, 77.0, 130.0})
            EXPECT_EQ(fromArchive->getValueAt(x), curve->getValueAt(x)) << x;

        auto* tree = new FAttributes;
        ASSERT_TRUE(curve->saveAttributes(*tree));
        Curve fromTree = fresh(kind);
        ASSERT_TRUE(fromTree->loadAttributes(*tree));
        tree->release();
        // Without this call the curve from the tree would hold points but no segments or exponent
        // computed from them.
        fromTree->pointsChanged();
        EXPECT_TRUE(fromTree->isEqual(curve.get()));
        EXPECT_EQ(fromTree->getYMax(), 100.0);
        EXPECT_EQ(fromTree->getValueAt(77.0), curve->getValueAt(77.0));
    }
}

TEST(InterpolatorStorage, ReadingReplacesThePointsAndKeepsOnlyFiniteAscendingOnes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto curve = makeCurve<MSpline>({{-5, 5}, {7, 7}});
    // The first point is kept, then (0,1) repeats its x, three entries are not finite, and -1 lies
    // to the left. (1,1) is taken because dropped entries do not move the last accepted x, and
    // (1,2) repeats it.
    const std::vector<MPoint> stored = {{0, 0}, {0, 1}, {nan, 1}, {0.5, inf}, {-1, 2}, {0.25, nan}, {1, 1}, {1, 2}};
    ASSERT_TRUE(readInto(*curve, body(int32_t(stored.size()), stored)));
    EXPECT_EQ(test::pointsOf(*curve), "(0,0)(1,1)");
    // Two points make the spline a straight line, so the middle gives 0.5.
    EXPECT_EQ(curve->getValueAt(0.5), 0.5);
}

TEST(InterpolatorStorage, TheStoredCountMustFitInWhatRemains)
{
    // A count of 4 would need 4 + 64 + 32 = 100 bytes where 84 exist. INT32_MAX points of 16 bytes
    // exceed 32 bits, so the size check must not be done in that width.
    const std::vector<MPoint> three = {{0, 0}, {0.5, 0.5}, {1, 1}};
    struct Case {
        int32_t count;
        bool ok;
    };
    // The body holds exactly three points and the ranges.
    for (Case c : {Case{3, true}, Case{2, false}, Case{4, false}, Case{-1, false}, Case{INT32_MAX, false},
                   Case{INT32_MIN, false}}) {
        auto curve = makeCurve<MLinearInterpolator>({});
        Bytes bytes = body(c.count, three);
        const bool ok = readInto(*curve, bytes);
        // Two points leave 16 bytes unread after the ranges: the read succeeds but the
        // ranges are the third point and the first two range values.
        if (c.count == 2) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(curve->getPointCount(), 2);
            EXPECT_EQ(curve->getXMin(), 1.0);
            continue;
        }
        EXPECT_EQ(ok, c.ok) << c.count;
        // A refused count leaves the curve as empty as it started; no point is taken from the body
        // first.
        EXPECT_EQ(curve->getPointCount(), c.ok ? 3 : 0) << c.count;
    }
    // A count of 0 is valid and clears the point the curve had.
    Bytes empty = body(0, {});
    auto curve = makeCurve<MLinearInterpolator>({{1, 1}});
    EXPECT_TRUE(readInto(*curve, empty));
    EXPECT_EQ(curve->getPointCount(), 0);
    empty.pop_back(); // a range value cut short
    EXPECT_FALSE(readInto(*curve, empty));
    EXPECT_FALSE(readInto(*curve, Bytes{0, 0, 0}));
}

TEST(InterpolatorStorage, AFrameThatIsNotFiniteIsRefusedByEveryKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double largest = std::numeric_limits<double>::max();
    const std::vector<MPoint> points = {{0, 0}, {0.5, 0.25}, {1, 1}};
    for (const char* kind : {"MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator", "MPowerInterpolator",
                             "MSpline", "MFramedSpline", "MEqualPowerInterpolator"}) {
        // The edges are xMin, xMax, yMin and yMax in stored order, and one of them is spoiled at a
        // time.
        for (int edge = 0; edge < 4; ++edge) {
            for (double bad : {nan, inf, -inf, largest, -largest}) {
                SCOPED_TRACE(std::string(kind) + " edge " + std::to_string(edge) + " " + std::to_string(bad));
                double frame[4] = {0, 1, 0, 1};
                frame[edge] = bad;
                auto* curve = static_cast<MInterpolator*>(FClassRegistry::getRegistry().findClass(kind)->createInstance());
                const bool ok = readInto(*curve, body(3, points, frame[0], frame[1], frame[2], frame[3]));
                EXPECT_EQ(ok, std::isfinite(bad)) << "the largest finite value is a frame value like any other";
                if (!ok) {
                    // A curve whose read was refused must still answer with a number at the
                    // positions of the stored points.
                    for (double x : {0.0, 0.5, 1.0}) {
                        EXPECT_FALSE(std::isnan(curve->getValueAt(x))) << x;
                    }
                }
                curve->release();
            }
        }
    }
    // Setters the readers share take the same view.
    auto curve = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}});
    EXPECT_FALSE(curve->setRanges(0, inf, 0, 1));
    EXPECT_FALSE(curve->setRanges(0, 1, nan, 1));
    EXPECT_EQ(curve->getXMax(), 1.0);
    EXPECT_EQ(curve->getYMin(), 0.0);

    // In the attribute form a value that is not finite keeps the frame's own.
    auto* tree = new FAttributes;
    // Each of the four values is judged on its own: XMax becomes 4 although the refused XMin stays
    // at 5, so the result may be a range running backwards.
    tree->setFloat("XMin", -inf);
    tree->setFloat("XMax", 4.0);
    tree->setFloat("YMin", nan);
    tree->setFloat("YMax", inf);
    auto kept = makeCurve<MStepInterpolator>({}, 5, 6, 7, 8);
    EXPECT_TRUE(kept->loadAttributes(*tree));
    EXPECT_EQ(kept->getXMin(), 5.0);
    EXPECT_EQ(kept->getXMax(), 4.0);
    EXPECT_EQ(kept->getYMin(), 7.0);
    EXPECT_EQ(kept->getYMax(), 8.0);
    tree->release();
}

TEST(InterpolatorStorage, AttributesNameEveryValueAndLoadingAppendsWithoutAnnouncing)
{
    auto curve = makeCurve<MLinearInterpolator>({{0.25, 0.5}, {1, 1}}, 0, 2, -1, 1);
    auto* tree = new FAttributes;
    ASSERT_TRUE(curve->saveAttributes(*tree));
    double value = 0;
    for (auto [name, expected] : {std::pair{"XMin", 0.0}, {"XMax", 2.0}, {"YMin", -1.0}, {"YMax", 1.0}}) {
        ASSERT_TRUE(tree->getDouble(name, value)) << name;
        EXPECT_EQ(value, expected) << name;
    }
    // This steps a cursor through the entries named "Points" and hands back a reference the caller
    // releases.
    FAttributes* first = tree->getNextAttributes("Points");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getDouble("X", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_TRUE(first->getDouble("Y", value));
    EXPECT_EQ(value, 0.5);
    first->release();
    // Loading reads through the same cursor, so it is rewound to bring back the point at 0.25,
    // which the load below has to drop.
    tree->rewindAll();

    // Behind the points there are; a loaded point left of the last one is dropped.
    auto spline = makeCurve<MSpline>({{-3, 0}, {-2, 0}, {0.5, 9}});
    // Remembered because the load adds a point but must not rebuild the segments; that is left to
    // pointsChanged.
    const int32_t segments = static_cast<MSpline*>(spline.get())->getSegmentCount();
    test::UpdateCounter counter(spline.get());
    ASSERT_TRUE(spline->loadAttributes(*tree));
    EXPECT_EQ(test::pointsOf(*spline), "(-3,0)(-2,0)(0.5,9)(1,1)");
    EXPECT_EQ(spline->getXMax(), 2.0);
    EXPECT_TRUE(counter.hints.empty());
    EXPECT_EQ(static_cast<MSpline*>(spline.get())->getSegmentCount(), segments);
    tree->release();

    // A tree without ranges keeps the curve's own.
    auto* bare = new FAttributes;
    auto kept = makeCurve<MStepInterpolator>({}, 5, 6, 7, 8);
    EXPECT_TRUE(kept->loadAttributes(*bare));
    EXPECT_EQ(kept->getXMin(), 5.0);
    EXPECT_EQ(kept->getYMax(), 8.0);
    bare->release();
}

}} // namespace
} // namespace lumetra
