// The layout's marker tree: its lines over the score's bars, its edits, and its stored form.

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace lumetra::test {
namespace {

class LayoutTree : public BuiltScore {
protected:
    // A score of `bars` empty 4/4 bars on one track, and a tree of lines of `perLine` bars.
    LayoutMarkerTree& treeOf(int32_t bars, int32_t perLine)
    {
        build(std::vector<std::vector<Played>>(1), 4, bars);
        tree = new LayoutMarkerTree;
        tree->buildSystems(*score, score->rangeStart, score->rangeEnd, perLine, 1, 65.0f);
        return *tree;
    }
    void TearDown() override
    {
        if (tree)
            tree->release();
        BuiltScore::TearDown();
    }
    static std::vector<int32_t> countsOf(const LayoutMarkerTree& t)
    {
        std::vector<int32_t> counts;
        for (GrandStaff* s = t.firstSystem(); s; s = s->following())
            counts.push_back(s->barCount);
        return counts;
    }
    // The bytes of an object's stored body.
    static std::vector<uint8_t> bodyOf(CmObject& object)
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            EXPECT_TRUE(archive.writeContents(&object));
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    static std::vector<uint8_t> recordOf(CmObject& object)
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            EXPECT_TRUE(archive.writeObject(&object, true));
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    static LayoutMarkerTree* readTree(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy = bytes;
        FMemoryStream in(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(&in, false);
        return dynamic_cast<LayoutMarkerTree*>(archive.readObject("LayoutMarkerTree", true));
    }

    LayoutMarkerTree* tree = nullptr;
};

TEST_F(LayoutTree, LinesPartitionTheBarsAndFollowTheScoresBarMap)
{
    LayoutMarkerTree& t = treeOf(10, 4);
    EXPECT_EQ(countsOf(t), (std::vector<int32_t>{4, 4, 2}));
    EXPECT_EQ(t.barCount(), 10);
    int32_t expectedStart = 0;
    for (GrandStaff* s = t.firstSystem(); s; s = s->following()) {
        EXPECT_EQ(s->start, expectedStart);
        EXPECT_EQ(s->length, s->barCount * 1920);
        EXPECT_EQ(s->staffCount(), 1);
        EXPECT_EQ(s->firstBar->start, s->start);
        EXPECT_EQ(s->lastBar->start + s->lastBar->length, s->start + s->length);
        expectedStart += s->length;
    }
    EXPECT_EQ(t.endMarker->start, 10 * 1920);
    // Bar numbers from the bar map, from 1.
    EXPECT_EQ(t.firstBarMarker()->barNumber, score->barMap.getBarNumber(0));
    EXPECT_EQ(t.lastSystem()->lastBar->barNumber, score->barMap.getBarNumber(9 * 1920));
}

TEST_F(LayoutTree, BarAtAndNextBarEndAtTheEndMarker)
{
    LayoutMarkerTree& t = treeOf(3, 4);
    struct Case {
        int32_t tick;
        int32_t start; // -1: the end marker
    } cases[] = {{0, 0}, {1, 1920}, {1919, 1920}, {1920, 1920}, {3840, 3840}, {3841, -1}, {5760, -1}, {99999, -1}};
    for (const Case& c : cases) {
        Xmarker* bar = t.barAt(c.tick);
        if (c.start < 0)
            EXPECT_EQ(bar, t.endMarker) << c.tick;
        else
            EXPECT_EQ(bar->start, c.start) << c.tick;
    }
    Xmarker* last = t.lastSystem()->lastBar;
    EXPECT_EQ(t.nextBar(last), t.endMarker);
    EXPECT_EQ(t.nextBar(t.endMarker), nullptr);
    EXPECT_EQ(t.nextBar(t.firstBarMarker()), t.firstBarMarker()->following());
    EXPECT_EQ(t.systemAt(0), t.firstSystem());
    EXPECT_EQ(t.systemAt(99999), t.lastSystem());
}

TEST_F(LayoutTree, SpreadingScalingAndThePageWidth)
{
    LayoutMarkerTree& t = treeOf(4, 4);
    GrandStaff& line = *t.firstSystem();
    t.pageWidth = 1000.0f;
    line.indent = 40.0f;
    t.spreadEvenly(line);
    std::vector<float> xs, widths;
    LayoutMarkerTree::forEachBar(line, [&](const Xmarker& b) {
        xs.push_back(b.x);
        widths.push_back(b.width);
    });
    EXPECT_EQ(xs, (std::vector<float>{0, 240, 480, 720}));
    EXPECT_EQ(widths, (std::vector<float>{240, 240, 240, 240}));

    // Uneven widths scaled from 1000 to 500 stay contiguous.
    t.setBarWidths(line, {333.3f, 111.1f, 222.2f, 333.4f}, 0.0f);
    t.scaleSystem(line, nullptr, 1000.0f, false, 500.0f);
    float right = 0.0f;
    LayoutMarkerTree::forEachBar(line, [&](const Xmarker& b) {
        EXPECT_EQ(b.x, right);
        right = b.x + b.width;
    });
    EXPECT_NEAR(right, 500.0f, 0.01f);
    EXPECT_EQ(line.indent, 40.0f);

    // A width of 0, below 0 or the same changes nothing; another scales lines and indents.
    const float before = line.lastBar->width;
    for (const float ignored : {0.0f, -1.0f, 1000.0f}) {
        t.setPageWidth(ignored);
        EXPECT_EQ(t.pageWidth, 1000.0f) << ignored;
        EXPECT_EQ(line.lastBar->width, before) << ignored;
    }
    t.setPageWidth(2000.0f);
    EXPECT_EQ(t.pageWidth, 2000.0f);
    EXPECT_EQ(line.indent, 80.0f);
    EXPECT_NEAR(line.lastBar->width, 2 * before, 0.01f);
}

TEST_F(LayoutTree, MarkingAndBarCountsRelinkTheLines)
{
    LayoutMarkerTree& t = treeOf(8, 4);
    // Marks from the bar at the first tick up to, not including, the bar at the second.
    Xmarker* after = t.markRange(1920, 3 * 1920);
    EXPECT_EQ(after->start, 3 * 1920);
    std::vector<bool> marked;
    for (Xmarker* b = t.firstBarMarker(); b; b = b->following())
        marked.push_back((b->flags & Xmarker::kMeasured) != 0);
    EXPECT_EQ(marked, (std::vector<bool>{false, true, true, false, false, false, false, false}));
    EXPECT_EQ(t.unmarkRange(0, 99999), t.endMarker);
    EXPECT_EQ(t.firstBarMarker()->following()->flags & Xmarker::kMeasured, 0);

    // Three bars on the first line: the second starts one bar earlier and keeps its count.
    EXPECT_EQ(t.setBarCount(*t.firstSystem(), 3), 3);
    GrandStaff& second = *t.firstSystem()->following();
    EXPECT_EQ(second.start, 3 * 1920);
    EXPECT_EQ(second.barCount, 4);
    EXPECT_EQ(second.lastBar->start, 6 * 1920);
}

// The score loses bars at its end: the line holding the new end is cut there and the lines
// after it go; at a line's start the line goes too. The end marker moves to the new end.
TEST_F(LayoutTree, TruncatingCutsTheLineAtTheNewEndAndDropsTheRest)
{
    struct Case {
        int32_t bars;
        std::vector<int32_t> counts;
    } cases[] = {{5, {4, 1}}, {4, {4}}, {7, {4, 3}}, {8, {4, 4}}, {1, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        if (tree)
            tree->release();
        tree = nullptr;
        if (score)
            score->release();
        score = nullptr;
        LayoutMarkerTree& t = treeOf(10, 4);
        score->rangeEnd = c.bars * 1920;
        t.truncateAt(*score, score->rangeEnd);
        EXPECT_EQ(countsOf(t), c.counts);
        EXPECT_EQ(t.barCount(), c.bars);
        EXPECT_EQ(t.endMarker->start, c.bars * 1920);
    }
}

TEST_F(LayoutTree, ATreeWithoutLinesIgnoresTheBarsAndExtendingAddsLines)
{
    build(std::vector<std::vector<Played>>(1), 4, 6);
    tree = new LayoutMarkerTree;
    tree->syncWithBars(*score);
    EXPECT_EQ(tree->barCount(), 0);
    EXPECT_EQ(tree->endMarker->start, 0);
    score->pageContentWidth = 1000;
    tree->pageWidth = 2000.0f;
    tree->extendTo(*score, score->rangeEnd, 4, 65.0f);
    EXPECT_EQ(countsOf(*tree), (std::vector<int32_t>{4, 2}));
    // New lines go from the tree's width to the score's line.
    float right = 0.0f;
    LayoutMarkerTree::forEachBar(*tree->firstSystem(), [&](const Xmarker& b) { right = b.x + b.width; });
    EXPECT_NEAR(right, 1000.0f, 0.01f);
}

// The bodies as they are stored, big-endian: a bar's x before its width, a line's y before
// its indent, then flags, the one-byte count and the staff list.
TEST_F(LayoutTree, TheMarkersStoreTheirFieldsInTheirOrder)
{
    Xmarker bar;
    bar.start = 0x01020304;
    bar.length = 1920;
    bar.barNumber = 7;
    bar.x = 1.0f;     // 3F800000
    bar.width = 2.0f; // 40000000
    bar.flags = 1;
    bar.naturalWidth = 99.0f; // not stored
    EXPECT_EQ(bodyOf(bar), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0x07, 0x80, 0, 7, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0,
                                                 0, 1}));
    Ymarker staff;
    staff.y = -2.0f; // C0000000
    staff.flags = Ymarker::kHidden;
    staff.staffIndex = 5; // not stored
    EXPECT_EQ(bodyOf(staff), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 4}));

    GrandStaff line;
    line.start = 1920;
    line.length = 3840;
    line.y = 1.0f;
    line.indent = 2.0f;
    line.flags = GrandStaff::kPageStart;
    line.barCount = 300; // stored as 127
    const std::vector<uint8_t> body = bodyOf(line);
    const std::vector<uint8_t> head{0, 0, 0x07, 0x80, 0, 0, 0x0F, 0, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 1, 127,
                                    0, 1, 0, 0, 0, 0};
    ASSERT_GE(body.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + std::ptrdiff_t(head.size())), head);
}

// A stored bar's x and width lie on a page (0 to 32767 units) and are finite: a value beyond
// fails the read (the spacing's 16-bit widths would overflow on it) and leaves the bar as it was.
TEST_F(LayoutTree, AStoredBarsXAndWidthAreReadOnlyWithinThePagesReach)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, width;
        bool read;
    } cases[] = {
        {0.0f, 0.0f, true},         {32767.0f, 32767.0f, true}, {32766.0f, 32766.5f, true},
        {32767.5f, 100.0f, false},  {100.0f, 32768.0f, false},  {-1.0f, 100.0f, false},
        {100.0f, -0.5f, false},     {1e9f, 100.0f, false},      {100.0f, inf, false},
        {std::nanf(""), 1.0f, false},
    };
    for (const Case& c : cases) {
        Xmarker stored;
        stored.start = 1920;
        stored.length = 1920;
        stored.x = c.x;
        stored.width = c.width;
        std::vector<uint8_t> bytes = bodyOf(stored);
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        Xmarker back;
        back.width = 7.0f;
        EXPECT_EQ(archive.readContents(&back), c.read) << c.x << " " << c.width;
        EXPECT_EQ(back.width, c.read ? c.width : 7.0f) << c.x << " " << c.width;
    }
}

TEST_F(LayoutTree, AStoredTreeReadsBackWithItsLinesRelinkedEvenPastOneBytesCount)
{
    // Lines of 200, 3 and 1 bars.
    LayoutMarkerTree& t = treeOf(204, 300);
    GrandStaff* line = t.firstSystem();
    t.setBarCount(*line, 200);
    GrandStaff* second = t.newSystemAfter(line);
    second->barCount = 3;
    t.newSystemAfter(second)->barCount = 1;
    t.relink();
    t.pageWidth = 1234.5f;
    line->following()->firstStaffMarker()->flags = Ymarker::kHidden;
    line->firstBar->following()->x = 77.0f;
    ASSERT_EQ(countsOf(t), (std::vector<int32_t>{200, 3, 1}));

    LayoutMarkerTree* back = readTree(recordOf(t));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(countsOf(*back), (std::vector<int32_t>{200, 3, 1}));
    EXPECT_EQ(back->pageWidth, 1234.5f);
    EXPECT_EQ(back->barCount(), 204);
    EXPECT_EQ(back->endMarker->start, t.endMarker->start);
    EXPECT_EQ(back->firstSystem()->firstBar->following()->x, 77.0f);
    EXPECT_EQ(back->firstSystem()->following()->firstBar->start, 200 * 1920);
    // Each line's first and last bar are members of the read bar list.
    for (GrandStaff* s = back->firstSystem(); s; s = s->following()) {
        bool found = false;
        for (Xmarker* b = back->firstBarMarker(); b && !found; b = b->following())
            found = b == s->firstBar;
        EXPECT_TRUE(found) << s->start;
        EXPECT_EQ(s->firstStaffMarker()->owner, s);
    }
    EXPECT_TRUE(back->firstSystem()->following()->firstStaffMarker()->isHidden());
    back->release();
}

// A stored tree cut anywhere fails to read and leaves the tree it was read into as it was.
TEST_F(LayoutTree, EveryCutOfAStoredTreeFailsAndChangesNothing)
{
    LayoutMarkerTree& t = treeOf(3, 2);
    const std::vector<uint8_t> body = bodyOf(t);
    for (size_t cut = 0; cut < body.size(); ++cut) {
        std::vector<uint8_t> part(body.begin(), body.begin() + std::ptrdiff_t(cut));
        FMemoryStream in(part.data(), int64_t(part.size()));
        FBinaryArchive archive(&in, false);
        LayoutMarkerTree target;
        target.pageWidth = 5.0f;
        EXPECT_FALSE(target.read(archive)) << cut;
        EXPECT_EQ(target.pageWidth, 5.0f) << cut;
        EXPECT_EQ(target.systemCount(), 0) << cut;
        EXPECT_EQ(target.barCount(), 0) << cut;
    }
    // Whole, it reads.
    std::vector<uint8_t> whole = body;
    FMemoryStream in(whole.data(), int64_t(whole.size()));
    FBinaryArchive archive(&in, false);
    LayoutMarkerTree target;
    EXPECT_TRUE(target.read(archive));
    EXPECT_EQ(countsOf(target), (std::vector<int32_t>{2, 1}));
}

} // namespace
} // namespace lumetra::test
