// The info line's controller of a score event in a MIDI part (a text at 1 s, voice 1): its
// fields, the voice typed at and around its bounds, and the moves, each one undo step.
#include <gtest/gtest.h>

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "project/trackpanels/MScoreEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "score/data/MScoreEvent.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ScoreEventControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        openRoot();
        part = new MMidiPartEvent("Keys", TTimeDomain());
        event = new MScoreEvent();
        event->setKind(MScoreEvent::kText);
        event->setStart(1.0);
        ASSERT_TRUE(part->getNode()->addEvent(event));
        MContext onRoot(root);
        context = new MContext(onRoot, part);
        controller = controllerFor(event);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        closeRoot();
        part->release();
    }
    UIntValue* voice() const { return static_cast<UIntValue*>(value("voice")); }

    MMidiPartEvent* part = nullptr;
    MScoreEvent* event = nullptr;
};

TEST_F(ScoreEventControllerTest, ThreeFieldsTheTypeShownOnly)
{
    EXPECT_TRUE(controller->isA("MScoreEventController"));
    ASSERT_EQ(controller->getInfoCount(), 3);
    const char* titles[] = {"Start Position", "Type", "Voice"};
    const char* controls[] = {"TTimeControl", "UTextDisplay", "UTextEdit"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]);
        UView* control = controller->createInfoControl(i);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isA(controls[i])) << i;
        EXPECT_EQ(control->getFrame().right, 20);
        control->release();
    }
    EXPECT_EQ(controller->getInfoTitle(3), nullptr);
    EXPECT_EQ(controller->createInfoControl(3), nullptr);
    EXPECT_EQ(controller->getInfoTitle(-1), nullptr);
    EXPECT_STREQ(text("type")->getText().text(), "Text");
    EXPECT_EQ(voice()->getValue(), 1);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 1.0);
    EXPECT_EQ(value("tempo"), nullptr);
    // Only score events have this controller.
    auto* note = new MMidiNote(60, 100);
    EXPECT_EQ(MScoreEventController::createForEvent(note), nullptr);
    note->release();
}

TEST_F(ScoreEventControllerTest, AVoiceEnteredIsStoredLessOneAsOneStep)
{
    voice()->changeValue(3);
    EXPECT_EQ(event->getVoice(), 2);
    EXPECT_EQ(undoText(), "Move Score Event");
    EXPECT_EQ(undoDepth(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(event->getVoice(), 0);
    root->getActionProcessor()->redo();
    EXPECT_EQ(event->getVoice(), 2);
    // The same voice again changes nothing and leaves no step.
    voice()->changeValue(3);
    EXPECT_EQ(undoDepth(), 1);
}

TEST_F(ScoreEventControllerTest, TheVoiceStaysWithinOneToEight)
{
    // In: 1 and 8 (the bounds), 2 and 7 (one inside); out: 0 and 9 (one beyond) take the bound.
    const std::pair<int32_t, int32_t> cases[] = {{8, 7}, {7, 6}, {9, 7}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& [entered, stored] : cases) {
        voice()->changeValue(entered);
        EXPECT_EQ(event->getVoice(), stored) << entered;
    }
}

TEST_F(ScoreEventControllerTest, AStartEnteredMovesTheEventAsOneStep)
{
    typeTime("start", 2.5);
    EXPECT_DOUBLE_EQ(event->getStart(), 2.5);
    EXPECT_EQ(undoText(), "Move Score Event");
    EXPECT_EQ(undoDepth(), 1);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(event->getStart(), 1.0);
    // The part's change tells the controller, which shows the start again.
    controller->update(part->getNode(), 0);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 1.0);
}

}} // namespace
} // namespace lumetra
