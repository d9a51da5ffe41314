// The fade editor dialog over an event of a project: one dialog of each kind, the apply that
// issues a command only for a changed curve, restore, and closing when the event or its fade
// goes, delivered at idle.
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using lumetra::test::pointsOf;

constexpr double kRate = 44100.0;

class FadeEditorTest : public WindowTest {
protected:
    FadeEditorTest()
    {
        resetAudioEditHooks();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
        clip = test::makeClip("Take", kRate, 441000);
        first = place(test::makeEvent(clip, 0.0, 1000.0, 88200.0));
        second = place(test::makeEvent(clip, 3.0, 2000.0, 88200.0));
        for (MAudioEvent* event : {first, second}) {
            event->setFadeInLength(4410.0);
            event->setFadeOutLength(8820.0);
        }
        context = new MContext(root, node);
    }
    ~FadeEditorTest() override
    {
        for (int32_t kind : {PFadeEditor::kFadeIn, PFadeEditor::kFadeOut})
            while (PFadeEditor* open = PFadeEditor::findOpen(kind))
                open->close();
        root->getActionProcessor()->clear();
        context->release();
        clip->release();
        node->release();
        MProject::resetForTesting();
        root->release();
        resetAudioEditHooks();
    }
    MAudioEvent* place(MAudioEvent* event)
    {
        EXPECT_TRUE(node->addEvent(event));
        return event;
    }
    int32_t undoCount() { return root->getActionProcessor()->countUndoActions(); }
    // A control's report to the dialog, as a click gives it.
    static void press(PFadeEditor* dialog, int32_t tag)
    {
        auto* value = new UIntValue();
        value->setMax(1);
        value->setTag(tag);
        value->setValue(1);
        dialog->update(value, 1);
        value->release();
    }
    // The node tells its dependents of a change over [a, b].
    void announce(double a, double b)
    {
        node->resetChangedRange();
        node->extendChangedRange(a, b, false);
        node->changed(1);
        // The root's updater hands the change on in the controller's update pass.
        UController::getController()->processUpdates();
    }
    // The idle pass delivers what was posted.
    static void dispatch()
    {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
    }

    MRoot* root = nullptr;
    MListNode* node = nullptr;
    PAudioClip* clip = nullptr;
    MAudioEvent* first = nullptr;
    MAudioEvent* second = nullptr;
    MContext* context = nullptr;
};

// The dialog's title, its working copy in the percent frame, and the panel's kind, which is
// the other way round from the dialog's.
TEST_F(FadeEditorTest, TheDialogEditsACopyInThePercentFrame)
{
    first->setDescription("Vocal");
    struct Row {
        int32_t kind;
        const char* title;
        int32_t panelKind;
        MInterpolator* fadeCurve;
        int32_t start, length;
    };
    const Row rows[] = {
        {PFadeEditor::kFadeIn, "Fade In: Vocal (Take)", PFadeEditView::kFadeIn, first->getFadeIn()->getCurve(), 1000, 4410},
        {PFadeEditor::kFadeOut, "Fade Out: Vocal (Take)", PFadeEditView::kFadeOut, first->getFadeOut()->getCurve(),
         1000 + 88200 - 8820, 8820},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        auto* dialog = new PFadeEditor(first, context, row.kind);
        EXPECT_STREQ(dialog->getName().text(), row.title);
        MInterpolator* curve = dialog->getCurve();
        ASSERT_NE(curve, nullptr);
        EXPECT_NE(curve, row.fadeCurve) << "a copy";
        EXPECT_EQ(curve->getXMax(), 100);
        EXPECT_EQ(curve->getYMax(), 100);
        EXPECT_EQ(curve->getPointCount(), row.fadeCurve->getPointCount());
        EXPECT_EQ(pointsOf(*dialog->getRestoreCurve()), pointsOf(*curve));
        ASSERT_NE(dialog->getPanel(), nullptr);
        EXPECT_EQ(dialog->getPanel()->getKind(), row.panelKind);
        EXPECT_EQ(dialog->getPanel()->getCurve(), curve);
        // The panel shows the stretch of the clip the fade covers, in frames.
        PClipInterpolatorView* clipView = dialog->getPanel()->getCurveEditor()->getClipView();
        EXPECT_EQ(clipView->getStartFrame(), row.start);
        EXPECT_EQ(clipView->getFrameCount(), row.length);
        EXPECT_TRUE(clipView->getShowDry());
        EXPECT_EQ(clipView->getClip(), clip);
        EXPECT_EQ(dialog->getPanel()->getCurveEditor()->getMinimumPointCount(), 2);
        dialog->close();
    }
}

// A second fade-out dialog closes the first; a fade-in dialog stays open beside it.
TEST_F(FadeEditorTest, OneDialogOfEachKindStaysOpen)
{
    auto* in = new PFadeEditor(first, context, PFadeEditor::kFadeIn);
    auto* out1 = new PFadeEditor(first, context, PFadeEditor::kFadeOut);
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeOut), out1);
    auto* out2 = new PFadeEditor(second, context, PFadeEditor::kFadeOut);
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeOut), out2) << "the first fade-out dialog closed";
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), in);
    EXPECT_EQ(out2->getEvent(), second);
}

// Apply without an edit issues nothing (the copy equals the fade's curve once rescaled into
// its frame); after a preset one undoable command sets the curve, and undo brings the old
// one back. OK applies and closes.
TEST_F(FadeEditorTest, ApplyIssuesACommandOnlyForAChangedCurve)
{
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeIn);
    const std::string before = pointsOf(*first->getFadeIn()->getCurve());
    const int32_t undo = undoCount();
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo) << "unchanged: no command";

    PFadeEditView::applyPreset(dialog->getCurve(), PFadeEditView::kFadeIn, 3);
    EXPECT_EQ(pointsOf(*first->getFadeIn()->getCurve()), before) << "edits stay in the dialog";
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo + 1);
    MInterpolator* applied = first->getFadeIn()->getCurve();
    ASSERT_EQ(applied->getPointCount(), 3);
    EXPECT_NEAR(applied->getPoint(1)->x, (applied->getXMax() - applied->getXMin()) / 2 + applied->getXMin(), 1e-9);
    EXPECT_NEAR(applied->getPoint(1)->y, (applied->getYMin() + applied->getYMax()) / 2, 1e-9);
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo + 1) << "applied already: nothing new";

    root->getActionProcessor()->undo();
    EXPECT_EQ(pointsOf(*first->getFadeIn()->getCurve()), before);

    press(dialog, PFadeEditor::kOkTag);
    EXPECT_EQ(undoCount(), undo + 1) << "OK applied the curve again";
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), nullptr) << "and closed";
}

// A parent window that handles the "Apply Fade Curve" action takes the apply over: no command;
// one that does not leaves the apply to the dialog.
TEST_F(FadeEditorTest, AParentWindowMayTakeTheApplyAsAnAction)
{
    struct Parent : UDocWindow {
        using UDocWindow::UDocWindow;
        bool handleMessage(FMessage* message) override
        {
            if (!message->isID(PFadeEditor::kActionMessage))
                return UDocWindow::handleMessage(message);
            auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            if (action)
                seen.push_back(std::string(action->getCategory().text()) + "/" + action->getName().text() + "/" +
                               action->getDescription().text() + "/" +
                               std::to_string(action->getIntAttribute("Fade Out")) + "/" +
                               std::to_string(action->getAttribute("Curve") != nullptr) + "/" +
                               std::to_string(action->getAttribute("Event") == event));
            return handles;
        }
        std::vector<std::string> seen;
        bool handles = true;
        MEvent* event = nullptr;
    };
    auto* parent = open<Parent>(URect(10, 10, 400, 300), "arrange");
    parent->event = first;
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeOut);
    parent->attachWindow(dialog);
    ASSERT_EQ(dialog->getParentWindow(), parent);
    PFadeEditView::applyPreset(dialog->getCurve(), PFadeEditView::kFadeOut, 2);
    const int32_t undo = undoCount();
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_EQ(parent->seen, (std::vector<std::string>{"Audio/Apply Fade Curve/Set Fade Curve/1/1/1"}));
    EXPECT_EQ(undoCount(), undo) << "the parent applied it";
    parent->handles = false;
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_EQ(parent->seen.size(), 2u);
    EXPECT_EQ(undoCount(), undo + 1) << "unhandled: the dialog's own command";
    dialog->close();
}

// "As Default" stores the edited curve as the default of new fades of the dialog's kind; the
// event keeps its own until Apply.
TEST_F(FadeEditorTest, AsDefaultStoresTheCurveForNewFadesOnly)
{
    FDefaultPool::resetForTesting();
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeIn);
    const std::string before = pointsOf(*first->getFadeIn()->getCurve());
    PFadeEditView::applyPreset(dialog->getCurve(), PFadeEditView::kFadeIn, 6);
    press(dialog, PFadeEditor::kDefaultTag);
    MInterpolator* stored = MFadeIn::getDefaultCurve();
    EXPECT_EQ(pointsOf(*stored), pointsOf(*dialog->getCurve()));
    stored->release();
    EXPECT_EQ(pointsOf(*first->getFadeIn()->getCurve()), before);
    MInterpolator* outDefault = MFadeOut::getDefaultCurve();
    EXPECT_EQ(outDefault->getPointCount(), 2) << "the other kind's default is untouched";
    outDefault->release();
    FDefaultPool::resetForTesting();
}

// Clicks in the shown dialog: the spline switch replaces the (linear) working curve by a
// framed spline with the same points, preset 3 makes it a straight fade through the middle,
// and the linear switch brings the kind back.
TEST_F(FadeEditorTest, ClicksOnTheKindAndPresetSwitchesShapeTheWorkingCurve)
{
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeIn);
    dialog->show();
    run();
    auto clickOn = [&](UView* view) {
        // The view's middle in the dialog's own coordinates.
        UPoint p(view->getWidth() / 2, view->getHeight() / 2), origin(0, 0);
        view->localToGlobal(p);
        dialog->localToGlobal(origin);
        p.x -= origin.x;
        p.y -= origin.y;
        ASSERT_EQ(dialog->findViewAt(p, true), view);
        host.click(at(dialog, p.x, p.y));
        run();
    };
    PFadeEditView* panel = dialog->getPanel();
    const std::string points = pointsOf(*dialog->getCurve());
    ASSERT_STREQ(dialog->getCurve()->getClassName(), "MLinearInterpolator") << "the default fade";
    EXPECT_EQ(panel->getKindGroup()->getSelected(), 1);
    clickOn(panel->getKindGroup()->getButton(0));
    EXPECT_STREQ(dialog->getCurve()->getClassName(), "MFramedSpline");
    EXPECT_EQ(pointsOf(*dialog->getCurve()), points);
    EXPECT_EQ(panel->getKindGroup()->getSelected(), 0);
    clickOn(panel->getPresetButton(3));
    EXPECT_EQ(pointsOf(*dialog->getCurve()), "(0,0)(50,50)(100,100)");
    EXPECT_STREQ(dialog->getCurve()->getClassName(), "MFramedSpline") << "a preset keeps the kind";
    clickOn(panel->getKindGroup()->getButton(1));
    EXPECT_STREQ(dialog->getCurve()->getClassName(), "MLinearInterpolator");
    EXPECT_EQ(pointsOf(*dialog->getCurve()), "(0,0)(50,50)(100,100)");
}

// Restore brings back the curve of the opening, also after two applies, in every view.
TEST_F(FadeEditorTest, RestoreBringsBackTheOpeningCurveAfterTwoApplies)
{
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeOut);
    const std::string opening = pointsOf(*dialog->getCurve());
    PFadeEditView::applyPreset(dialog->getCurve(), PFadeEditView::kFadeOut, 0);
    press(dialog, PFadeEditor::kApplyTag);
    PFadeEditView::applyPreset(dialog->getCurve(), PFadeEditView::kFadeOut, 7);
    press(dialog, PFadeEditor::kApplyTag);
    EXPECT_NE(pointsOf(*dialog->getCurve()), opening);
    press(dialog, PFadeEditor::kRestoreTag);
    EXPECT_EQ(pointsOf(*dialog->getCurve()), opening);
    EXPECT_EQ(dialog->getPanel()->getCurve(), dialog->getCurve()) << "the panel follows the new object";
    EXPECT_EQ(dialog->getPanel()->getCurveEditor()->getModel(), dialog->getCurve());
    EXPECT_EQ(pointsOf(*dialog->getRestoreCurve()), opening) << "the restore curve itself is kept";
}

// The event removed, or its fade of the dialog's kind shortened to nothing, closes the dialog
// at idle, never while the node notifies; a change beside the event or to the other fade
// leaves it open.
TEST_F(FadeEditorTest, TheDialogClosesAtIdleWhenItsEventOrFadeGoes)
{
    auto* dialog = new PFadeEditor(second, context, PFadeEditor::kFadeIn);
    announce(0.0, 1.0); // before the second event, which starts at 3.0
    dispatch();
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), dialog);
    second->setFadeOutLength(0.0);
    announce(0.0, 10.0);
    dispatch();
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), dialog) << "the other fade";
    second->setFadeInLength(0.0);
    announce(3.0, 3.5);
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), dialog) << "not while notifying";
    dispatch();
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeIn), nullptr);

    auto* out = new PFadeEditor(first, context, PFadeEditor::kFadeOut);
    ASSERT_TRUE(node->removeEvent(first)); // the node's reference comes back to the test
    announce(0.0, 2.0);
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeOut), out);
    dispatch();
    EXPECT_EQ(PFadeEditor::findOpen(PFadeEditor::kFadeOut), nullptr);
    first->release();
}

// Another event shown in the open dialog: its curve, its title and a new restore curve.
TEST_F(FadeEditorTest, SetEventShowsAnotherEventsFade)
{
    second->setDescription("Guitar");
    PFadeEditView::applyPreset(second->getFadeOut()->getCurve(), PFadeEditView::kFadeOut, 5);
    second->getFadeOut()->getCurve()->setRanges(0, 1, 0, 1);
    auto* dialog = new PFadeEditor(first, context, PFadeEditor::kFadeOut);
    MInterpolator* before = dialog->getCurve();
    dialog->setEvent(first, context);
    EXPECT_EQ(dialog->getCurve(), before) << "the same event: nothing";
    dialog->setEvent(second, context);
    EXPECT_EQ(dialog->getEvent(), second);
    EXPECT_STREQ(dialog->getName().text(), "Fade Out: Guitar (Take)");
    EXPECT_EQ(dialog->getCurve()->getPointCount(), 5);
    EXPECT_EQ(dialog->getPanel()->getCurve(), dialog->getCurve());
    EXPECT_EQ(pointsOf(*dialog->getRestoreCurve()), pointsOf(*dialog->getCurve()));
    dialog->setEvent(nullptr, context);
    EXPECT_EQ(dialog->getEvent(), second);
}

}} // namespace
} // namespace lumetra::testing
