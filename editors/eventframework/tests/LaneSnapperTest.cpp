// Cutting lanes of a project editor: when an audio part editor's unit remains, the editor
// snaps through a snapper of that unit; otherwise its snapper is cleared.

#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PEditUnitController.h"
#include "foundation/object/FClass.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The least a unit needs to be given a lane: a clone and a plain frame as the lane's content.
class PlainUnit : public PEditUnitController {
    LUMETRA_DECLARE_CLASS(PlainUnit, PEditUnitController)
public:
    CmObject* clone() const override { return new PlainUnit(); }
    UView* createLaneContent(const URect& rect, int32_t, int32_t) override
    {
        return new GEditFrame(rect, this);
    }
};

// The audio part editor's unit, as the cut knows it: by its class name.
class MAudioPartEditController : public PlainUnit {
    // Behaves just like PlainUnit; the class name is the whole difference, so renaming it would
    // make the test lose its subject.
    LUMETRA_DECLARE_CLASS(MAudioPartEditController, PlainUnit)
public:
    CmObject* clone() const override { return new MAudioPartEditController(); }
};

class LaneSnapperTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Registered once for all tests, base before derived, because the second call uses
        // PlainUnit's class record as its parent.
        static const bool registered = [] {
            registerClass<PlainUnit>(PEditUnitController::classRecord(), nullptr);
            registerClass<MAudioPartEditController>(PlainUnit::classRecord(), nullptr);
            return true;
        }();
        (void)registered;
        TGTransport::resetForTesting();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        // One scheme fills all three places. The test drops its own reference right after, and
        // TearDown resets the schemes for later tests.
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
    }
    void TearDown() override
    {
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
};

TEST_F(LaneSnapperTest, ARemainingAudioPartUnitGivesTheSnapperElseItIsCleared)
{
    auto* editor = new MTimeEditController();
    // The audio part unit sits in the middle, so after the first cut it remains beside a plain
    // unit and the editor has to pick it out.
    PEditUnitController* units[3] = {new PlainUnit(), new MAudioPartEditController(), new PlainUnit()};
    for (PEditUnitController* unit : units)
        editor->addUnit(unit);
    // The settings get their defaults before the window is opened from this editor.
    PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
    UWindow* window = editor->openWindow(URect(20, 30, 526, 729), UWindow::kStyleCloseBox);
    run();
    ASSERT_EQ(editor->countLanes(), 3);
    EXPECT_TRUE(editor->cutLane(units[0]));
    // The cast gives null for any other kind of snapper, so the assertion checks the type as well
    // as its presence.
    auto* snapper = dynamic_cast<PSnapper*>(editor->getSnapper());
    ASSERT_NE(snapper, nullptr);
    EXPECT_EQ(snapper->getUnit(), units[1]);
    // This leaves units[2], a plain unit, so the snapper from the first cut must go. With one unit
    // left the editor also returns to its single unit state.
    EXPECT_TRUE(editor->cutLane(units[1]));
    EXPECT_EQ(editor->getSnapper(), nullptr);
    EXPECT_TRUE(editor->getState() & PTimeEditController::kSingleUnit) << "back to one unit";

    // The window is taken from the application, if there is one, before its reference is released.
    if (UController* application = UController::getController())
        application->removeWindow(window);
    window->release();
    editor->setScrollView(nullptr);
    // The test still holds the reference from creating each unit, including the two that were cut.
    for (PEditUnitController* unit : units)
        unit->release();
    editor->release();
}

}} // namespace
} // namespace lumetra::testing
