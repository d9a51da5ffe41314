// The curve tool's seven modes: what a press makes in each, the titles and identifier,
// and the modes on either side of the range, which have no title or icon.

#include "editors/eventframework/PCurveTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FMessage.h"
#include "framework/editors/GLineTool.h"
#include "framework/editors/GManipulator.h"
#include "transport/TTime.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

void configure(GTool& tool, int32_t mode)
{
    auto* message = new FMessage("ToolConfigure");
    message->setInt("OptionTag", mode);
    EXPECT_TRUE(tool.handleMessage(message));
    message->release();
}

TEST(CurveTool, EachModesPressAndTitle)
{
    auto* scale = new PTimeScale();
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    scale->setResolution(0.01);
    auto* view = new MTimeView(URect(0, 0, 1000, 100), nullptr, nullptr);
    view->setTimeScale(scale);
    struct Case {
        int32_t mode;
        const char* title;      // none outside the range
        const char* made;       // the manipulator's class
        const char* curve;      // the time curve's shape, when there is one
    };
    const std::vector<Case> cases = {
        {-1, nullptr, "GDirectManipulator", nullptr},
        {0, "Draw", "GDirectManipulator", nullptr},
        {1, "Paint", "GDirectManipulator", nullptr},
        {2, "Line", "PTimeCurveManipulator", "MLinearInterpolator"},
        {3, "Parabola", "PTimeCurveManipulator", "MParabolaInterpolator"},
        {4, "Sine", "PTimeCurveManipulator", "MSineInterpolator"},
        {5, "Triangle", "PTimeCurveManipulator", "MTriangleInterpolator"},
        {6, "Square", "PTimeCurveManipulator", "MSquareInterpolator"},
        {7, nullptr, "GDirectManipulator", nullptr},
    };
    PTimeCurveTool tool;
    EXPECT_EQ(tool.getMode(), 0);
    for (const Case& c : cases) {
        configure(tool, c.mode);
        EXPECT_EQ(tool.getMode(), c.mode);
        EXPECT_STREQ(tool.getIdentifier(), "Draw Tool");
        if (c.title)
            EXPECT_STREQ(tool.getTitle(), c.title) << c.mode;
        else
            EXPECT_EQ(tool.getTitle(), nullptr) << c.mode;
        EXPECT_EQ(PCurveTool::getModeTitle(c.mode) != nullptr, c.title != nullptr) << c.mode;
        GManipulator* made = tool.mouseDown(view, UPoint(100, 50));
        ASSERT_NE(made, nullptr) << c.mode;
        EXPECT_STREQ(made->getClassName(), c.made) << c.mode;
        if (c.curve) {
            MInterpolator* curve = static_cast<PTimeCurveManipulator*>(made)->getCurve();
            ASSERT_NE(curve, nullptr);
            EXPECT_STREQ(curve->getClassName(), c.curve);
        }
        made->release();
    }
    // The plain curve tool makes nothing; a press outside a time view gets no curve.
    PCurveTool plain;
    configure(plain, 4);
    EXPECT_EQ(plain.mouseDown(view, UPoint(100, 50)), nullptr);
    configure(tool, 4);
    EXPECT_EQ(tool.mouseDown(nullptr, UPoint(100, 50)), nullptr);
    // Other messages are not the tool's.
    auto* other = new FMessage("Something");
    EXPECT_FALSE(tool.handleMessage(other));
    other->release();

    GLineTool line;
    EXPECT_STREQ(line.getIdentifier(), "Line Tool");
    GManipulator* drag = line.mouseDown(view, UPoint(10, 20));
    ASSERT_NE(drag, nullptr);
    EXPECT_STREQ(drag->getClassName(), "GLineManipulator");
    EXPECT_EQ(static_cast<GLineManipulator*>(drag)->getStartPoint(), UPoint(10, 20));
    drag->release();
    view->release();
    scale->release();
}

}} // namespace
} // namespace lumetra
