// The geometry helpers: snapping at and around half a step in every mode, a line's y
// rounded either way, and members kept under "Count".
#include "foundation/containers/CmArray.h"
#include "foundation/text/CmString.h"
#include "persistence/attributes/FAttributes.h"
#include "score/data/ScGeometry.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(ScGeometryTest, SnapToMultipleRoundsHalfDownInModeZero)
{
    struct Case {
        int32_t value, step, mode, snapped;
    };
    const Case cases[] = {
        {14, 5, 0, 15}, {12, 5, 0, 10}, {12, 5, 1, 15}, {14, 5, 2, 10}, {15, 10, 0, 10},
        // Half a step (5 of 10) rounds down; one either side goes to the nearer multiple.
        {16, 10, 0, 20}, {14, 10, 0, 10}, {20, 10, 0, 20}, {20, 10, 1, 20}, {20, 10, 2, 20},
        {0, 5, 1, 0}, {13, 5, 3, 13}, {13, 0, 0, 13}, {-3, 5, 0, -3}};
    for (const Case& c : cases)
        EXPECT_EQ(snapToMultiple(c.value, c.step, c.mode), c.snapped) << c.value << "," << c.step << "," << c.mode;
}

TEST(ScGeometryTest, ALinesYIsRoundedToTheNearest)
{
    const ScLine rising{0, 0, 4, 3};  // 0.75 a step
    const ScLine falling{0, 3, 4, 0};
    const std::pair<int32_t, int32_t> up[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}};
    const std::pair<int32_t, int32_t> down[] = {{0, 3}, {1, 2}, {2, 1}, {3, 1}, {4, 0}};
    for (const auto& [x, y] : up)
        EXPECT_EQ(lineYAt(rising, x), y) << x;
    for (const auto& [x, y] : down)
        EXPECT_EQ(lineYAt(falling, x), y) << x;
    EXPECT_EQ(lineYAt(ScLine{5, 7, 5, 20}, 9), 7);
    ScLine segment;
    lineSpan(rising, segment, 1, 3);
    EXPECT_EQ(segment.x1, 1);
    EXPECT_EQ(segment.y1, 1);
    EXPECT_EQ(segment.x2, 3);
    EXPECT_EQ(segment.y2, 2);
}

// A named member with a tree form.
class Member : public CmString {
public:
    using CmString::CmString;
    bool saveAttributes(FAttributes& attributes) override { return attributes.setCString("name", text()); }
    bool loadAttributes(FAttributes& attributes) override
    {
        const char* name = attributes.getCString("name");
        if (!name)
            return false;
        *static_cast<CmString*>(this) = CmString(name);
        return true;
    }
};

TEST(ScGeometryTest, MembersComeBackByTheirCount)
{
    CmArray saved;
    saved.setOwnershipMode(CmContainer::kModeOwned);
    saved.add(new Member("a"));
    saved.add(new Member("b"));
    auto* tree = new FAttributes();
    saveMembers(*tree, "Members", saved);
    EXPECT_EQ(tree->getInt("Count"), 2);
    auto maker = [] { return static_cast<CmObject*>(new Member()); };

    CmArray restored;
    restored.setOwnershipMode(CmContainer::kModeOwned);
    restored.add(new Member("old"));
    restoreMembers(*tree, "Members", restored, maker);
    ASSERT_EQ(restored.getCount(), 2);
    EXPECT_STREQ(static_cast<Member*>(restored.at(1))->text(), "b");

    // "Count" 0 leaves the container as it is.
    tree->rewindAll();
    tree->setInt("Count", 0);
    restoreMembers(*tree, "Members", restored, maker);
    EXPECT_EQ(restored.getCount(), 2);
    // Without a count: members until the first that cannot be restored, nothing emptied.
    auto* uncounted = new FAttributes();
    for (int32_t i = 0; i < saved.getCount(); ++i)
        uncounted->appendMember("Members", saved.at(i));
    CmArray more;
    more.setOwnershipMode(CmContainer::kModeOwned);
    more.add(new Member("kept"));
    restoreMembers(*uncounted, "Members", more, maker);
    EXPECT_EQ(more.getCount(), 3);
    uncounted->release();
    tree->release();
}

}} // namespace
} // namespace lumetra
