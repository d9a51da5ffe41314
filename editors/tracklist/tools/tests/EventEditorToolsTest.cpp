// The erase tool in an event editor, whose viewer deletes one named event for real: a drag
// over three events is one undo step that brings all three back, and Option clears the
// clicked event and every later one on its lane.

#include <gtest/gtest.h>

#include "editors/eventframework/tests/EventViewerFixture.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GEditModifiers.h"
#include "platform/ui/Events.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EventEditorEraseTest : public EventViewerTest {
protected:
    void SetUp() override
    {
        EventViewerTest::SetUp();
        GEditModifierPool::resetForTesting();
        startEraseTool();
        GActionProcessorBase* processor = root->getActionProcessor();
        processor->retain();
        editor->setActionProcessor(processor); // the editor's steps are the project's
        a = add(contextA, "a", 1.0, 1.0, 5);
        b = add(contextA, "b", 4.0, 1.0, 5);
        c = add(contextA, "c", 7.0, 1.0, 5);
        d = add(contextA, "d", 4.0, 1.0, 6);
        view->setTool(new PEraseTool());
        run();
        // The harness's viewer is not sized to the time range: give it the visible width.
        view->setFrame(URect(0, 0, kClientWidth, 100), true);
        run();
    }
    void TearDown() override
    {
        view->setTool(nullptr);
        root->getActionProcessor()->clear();
        EventViewerTest::TearDown();
        GEditModifierPool::resetForTesting();
    }
    UPoint centreOf(MEvent* event)
    {
        URect rect;
        EXPECT_TRUE(view->getObjectRect(event, rect));
        return UPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    raster::Point global(const UPoint& local) const
    {
        UPoint p = local;
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    std::vector<bool> present(std::initializer_list<MEvent*> events) const
    {
        std::vector<bool> out;
        auto* node = static_cast<MListNode*>(contextA->getNode());
        for (MEvent* event : events) {
            bool found = false;
            for (int32_t i = 0; i < node->getEventCount(); ++i)
                found = found || node->getEvent(i) == event;
            out.push_back(found);
        }
        return out;
    }

    KeyEvent *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(EventEditorEraseTest, ADragOverThreeEventsIsOneUndoStep)
{
    const int32_t before = undoCount();
    host.press(global(centreOf(a))).moveTo(global(centreOf(b)), 40).moveTo(global(centreOf(c)), 80).hold(20).release();
    run();
    EXPECT_EQ(present({a, b, c, d}), (std::vector<bool>{false, false, false, true}));
    ASSERT_EQ(undoCount(), before + 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Delete");
    root->getActionProcessor()->undo();
    EXPECT_EQ(present({a, b, c, d}), (std::vector<bool>{true, true, true, true}));
}

TEST_F(EventEditorEraseTest, OptionClearsTheLaneFromTheClickedEventOn)
{
    host.keyDown(ui::kKeyOption).click(global(centreOf(b))).hold(40).keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(present({a, b, c, d}), (std::vector<bool>{true, false, false, true}));
    ASSERT_EQ(undoCount(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(present({b, c}), (std::vector<bool>{true, true}));
}

}} // namespace
} // namespace lumetra::testing
