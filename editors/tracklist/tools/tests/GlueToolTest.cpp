// The glue tool on the project window's track view list, clicked with the mouse of the
// headless window server: what it sends, what the list then joins, and what it describes.

#include "editors/tracklist/tools/PGlueTool.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/editors/GManipulator.h"
#include "model/MAccessor.h"
#include "ui/windows/UCursor.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class GlueToolTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        addRowsAndSelection(2);
        editor->getSnapValue()->setValue(0);
        run();
    }
    // The x (from the visible corner) of a time.
    int32_t xOf(double t) const
    {
        URect visible;
        view->getVisibleRect(visible);
        return pixelOf(t) - visible.left;
    }
};

TEST_F(GlueToolTest, AClickOnAnObjectSendsOneGlueAndTheListJoinsItWithTheNextEvent)
{
    MEvent* object = addEvent<GlueEvent>(tracks[0], 2.0, 2.0);
    addEvent(tracks[0], 6.0, 1.0);
    addEvent(tracks[1], 5.0, 1.0); // another row: not a partner
    rebuild();
    run();
    useTool<PGlueTool>();
    gesture(0, inRow(0, xOf(3.0)));
    EXPECT_EQ(tools->offered, std::vector<std::string>{"Glue"});
    EXPECT_EQ(spansOf(tracks[0]), (Spans{{2.0, 7.0}}));
    EXPECT_EQ(spansOf(tracks[1]), (Spans{{5.0, 6.0}}));
    (void)object;
}

TEST_F(GlueToolTest, APressOnEmptySpaceSendsNothingAndStartsNoManipulation)
{
    addEvent<GlueEvent>(tracks[0], 2.0, 2.0);
    addEvent(tracks[0], 6.0, 1.0);
    rebuild();
    run();
    auto* tool = useTool<PGlueTool>();
    const UPoint empty = shown(xOf(10.0), rowTop(0) + 5);
    EXPECT_EQ(tool->mouseDown(view, empty), nullptr);
    gesture(0, inRow(0, xOf(10.0)));
    EXPECT_TRUE(tools->offered.empty());
    EXPECT_EQ(spansOf(tracks[0]).size(), 2u);
    // On an object the press is consumed: a null manipulator that applies.
    GManipulator* manipulator = tool->mouseDown(view, shown(xOf(3.0), rowTop(0) + 5));
    ASSERT_NE(manipulator, nullptr);
    EXPECT_TRUE(manipulator->isA("GNullManipulator"));
    EXPECT_TRUE(manipulator->apply());
    manipulator->release();
    EXPECT_EQ(tools->offered, std::vector<std::string>{"Glue"});
}

TEST_F(GlueToolTest, TheToolIsMadeByNameAndDescribesItself)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PGlueTool");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("GTool"));
    auto* tool = static_cast<GTool*>(made);
    EXPECT_STREQ(tool->getIdentifier(), "Glue Tool");
    EXPECT_STREQ(tool->getTitle(), "Glue");
    EXPECT_EQ(tool->getSelectionKinds(), 0);
    EXPECT_EQ(tool->getIcon(), nullptr); // no skin description here
    UCursor* cursor = tool->getCursor(UPoint());
    UCursor* expected = UCursor::getCursor(PGlueTool::kCursorResource, nullptr);
    EXPECT_EQ(cursor, expected);
    if (cursor)
        cursor->release();
    if (expected)
        expected->release();
    made->release();
}

}} // namespace
} // namespace lumetra::testing
