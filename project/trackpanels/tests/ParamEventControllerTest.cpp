// The info line's controller of automation points over a lane (no device: a plain 0 .. 1
// value) holding points at 1 s (0.25) and 2 s (0.5): the fields, a typed value, a drag that
// leaves one undo step restoring the value from before it, and a point taken out during a
// drag.
#include <gtest/gtest.h>

#include "model/MDataNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "project/trackpanels/MParamEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ParamEventControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        openRoot();
        lane = new MAutomationTrackEvent(nullptr, 7);
        for (int32_t i = 0; i < 2; ++i) {
            points[i] = new MParamEvent(1.0 + i, 0.25f * float(i + 1), false);
            ASSERT_TRUE(lane->getNode()->addEvent(points[i]));
        }
        MContext onRoot(root);
        context = new MContext(onRoot, lane);
        controller = controllerFor(points[0]);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        closeRoot();
        lane->release();
    }
    UFloatValue* level() const { return static_cast<UFloatValue*>(value("value")); }
    // A drag through the values, bracketed as a value box brackets it.
    void drag(std::initializer_list<float> through) const
    {
        UFloatValue* v = level();
        v->beginEdit();
        v->changeFloatValue(v->getFloatValue());
        for (float f : through)
            v->changeFloatValue(f);
        v->endEdit();
        v->changeFloatValue(v->getFloatValue());
    }

    MAutomationTrackEvent* lane = nullptr;
    MParamEvent* points[2] = {};
};

TEST_F(ParamEventControllerTest, ThreeFieldsTheTypeReadOnly)
{
    EXPECT_TRUE(controller->isA("MParamEventController"));
    ASSERT_EQ(controller->getInfoCount(), 3);
    const char* titles[] = {"Type", "Start Position", "Value"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]);
        UView* control = controller->createInfoControl(i);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getFrame().left, 0);
        EXPECT_EQ(control->getFrame().top, 0);
        control->release();
    }
    EXPECT_EQ(controller->getInfoTitle(3), nullptr);
    EXPECT_EQ(controller->createInfoControl(3), nullptr);
    UView* type = controller->createInfoControl(0);
    EXPECT_FALSE(type->isA("UTextEdit"));
    type->release();
    // Without a device the lane names no parameter.
    EXPECT_STREQ(text("type")->getText().text(), "No Automation Object");
    EXPECT_FLOAT_EQ(value("value")->getNormalized(), 0.25f);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 1.0);
}

TEST_F(ParamEventControllerTest, ATypedValueAndAMoveAreOneStepEach)
{
    level()->changeFloatValue(0.75f);
    EXPECT_FLOAT_EQ(points[0]->getValue(), 0.75f);
    EXPECT_EQ(undoText(), "Set Audiomation Value");
    EXPECT_EQ(undoDepth(), 1);
    typeTime("start", 1.5);
    EXPECT_DOUBLE_EQ(points[0]->getStart(), 1.5);
    EXPECT_EQ(undoText(), "Move Events");
    EXPECT_EQ(undoDepth(), 2);
}

TEST_F(ParamEventControllerTest, ADragIsOneUndoStepThatRestoresTheValueFromBeforeIt)
{
    drag({0.3f, 0.6f, 0.9f, 0.8f});
    EXPECT_FLOAT_EQ(points[0]->getValue(), 0.8f);
    EXPECT_EQ(MParamEventController::getGesturesInProgress(), 0);
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(undoText(), "Set Audiomation Value");
    root->getActionProcessor()->undo();
    EXPECT_FLOAT_EQ(points[0]->getValue(), 0.25f);
    root->getActionProcessor()->redo();
    EXPECT_FLOAT_EQ(points[0]->getValue(), 0.8f);
}

TEST_F(ParamEventControllerTest, APointTakenOutDuringADragLeavesNoStepAndNothingHeld)
{
    UFloatValue* v = level();
    v->beginEdit();
    v->changeFloatValue(0.6f);
    EXPECT_EQ(MParamEventController::getGesturesInProgress(), 1);
    // The lane lets it go and its last other holder too: the drag's record keeps it until
    // the drag ends.
    ASSERT_TRUE(lane->getNode()->removeEvent(points[0]));
    points[0]->release();
    v->endEdit();
    v->changeFloatValue(0.6f);
    EXPECT_EQ(MParamEventController::getGesturesInProgress(), 0);
    EXPECT_EQ(undoDepth(), 0);
}

}} // namespace
} // namespace lumetra
