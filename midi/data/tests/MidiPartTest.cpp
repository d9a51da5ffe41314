// MIDI parts: copies with content of their own, gluing that leaves both parts alone, and
// the cycle-wrap chase taken from the MIDI setup.
#include "midi/data/MMidiPartEvent.h"

#include "midi/setup/PMidiSetup.h"

#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

class MidiPartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        content = new MListNode("Track");
        root = new MRoot(nullptr, "Song");
        root->setNode(content);
        content->setRoot(root);
        content->release();
    }
    void TearDown() override
    {
        content->setRoot(nullptr);
        root->release();
        PMidiSetup::resetForTesting();
    }
    MMidiPartEvent* part(const char* name, double start, double length, std::initializer_list<double> notes)
    {
        auto* event = new MMidiPartEvent;
        auto* node = new MPartNode(name);
        event->setNode(node);
        node->release();
        event->setStart(start);
        event->setLength(length);
        for (double at : notes)
            node->addEvent(new test::TestEvent(at, 1.0));
        content->addEvent(event);
        return event;
    }

    MListNode* content = nullptr;
    MRoot* root = nullptr;
};

TEST_F(MidiPartTest, CopyHasContentOfItsOwn)
{
    MMidiPartEvent* original = part("Riff", 0.0, 4.0, {0.0, 1.0});
    MEvent* copy = original->copy(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getNode(), original->getNode());
    EXPECT_EQ(copy->getNode()->getEventCount(), 2);
    EXPECT_EQ(original->getNode()->getUserEvents().size(), 1u);
    copy->release();
}

TEST_F(MidiPartTest, GlueLeavesBothPartsAsTheyWere)
{
    MMidiPartEvent* first = part("A", 0.0, 4.0, {1.0, 3.5});
    MMidiPartEvent* second = part("B", 6.0, 2.0, {0.5});
    MContext frame(root);
    MEvent* glued = first->glue(frame, second);
    ASSERT_NE(glued, nullptr);
    EXPECT_EQ(std::string(glued->getClassName()), "MMidiPartEvent");
    EXPECT_EQ(glued->getNode()->getEventCount(), 3);
    EXPECT_DOUBLE_EQ(glued->getNode()->getEvent(1)->getLength(), 0.5) << "cut at the first end";
    EXPECT_DOUBLE_EQ(first->getNode()->getEvent(1)->getLength(), 1.0);
    EXPECT_EQ(second->getNode()->getEventCount(), 1);
    glued->release();
}

TEST_F(MidiPartTest, CycleWrapChaseFollowsTheSetup)
{
    MMidiPartEvent* riff = part("Riff", 0.0, 4.0, {});
    PMidiSetup& setup = PMidiSetup::get();
    setup.setState(PMidiSetup::kChaseInCycle, false);
    EXPECT_FALSE(riff->chasesAtCycleWrap());
    setup.setState(PMidiSetup::kChaseInCycle, true);
    EXPECT_TRUE(riff->chasesAtCycleWrap());
    setup.setState(PMidiSetup::kChaseInCycle, false);
    setup.setState(PMidiSetup::kSplitEvents | PMidiSetup::kThruActive, true);
    EXPECT_FALSE(riff->chasesAtCycleWrap()) << "only its own bit counts";
}

} // namespace
} // namespace lumetra
