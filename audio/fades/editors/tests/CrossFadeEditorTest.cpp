// The crossfade dialog over two events of a project: its copies and regions, the apply
// through the parent's action or the dialog's own command, restore, the one notification
// it ignores, retargeting and closing at idle when its events or crossfade go.
#include "audio/editing/MFadeCommands.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "devices/core/PStudio.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TDiffTimeValue.h"
#include "model/PPreviewer.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using lumetra::test::pointsOf;

constexpr double kRate = 44100.0;

class CrossFadeEditorTest : public WindowTest {
protected:
    CrossFadeEditorTest()
    {
        resetAudioEditHooks();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
        clip = test::makeClip("Take", kRate, 441000);
        // The crossfade starts 67150.5 samples into the left audio and lasts 22049.7 samples.
        first = place(test::makeEvent(clip, 0.0, 1000.5, 88200.0));
        second = place(test::makeEvent(clip, 1.5 + 0.3 / kRate, 2000.5, 88200.0));
        third = place(test::makeEvent(clip, 3.5, 500.0, 88200.0));
        crossfade(first, second);
        crossfade(second, third);
        first->setDescription("Vocal");
        context = new MContext(root, node);
    }
    ~CrossFadeEditorTest() override
    {
        while (PCrossFadeEditor* open = PCrossFadeEditor::findOpen())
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
    static void crossfade(MAudioEvent* left, MAudioEvent* right)
    {
        auto* made = new MCrossFade(right);
        left->setCrossFade(made);
        made->release();
    }
    int32_t undoCount() { return root->getActionProcessor()->countUndoActions(); }
    static void press(PCrossFadeEditor* dialog, int32_t tag)
    {
        auto* value = new UIntValue();
        value->setMax(1);
        value->setTag(tag);
        value->setValue(1);
        dialog->update(value, 1);
        value->release();
    }
    void announce(double a, double b)
    {
        node->resetChangedRange();
        node->extendChangedRange(a, b, false);
        node->changed(1);
        UController::getController()->processUpdates();
    }
    static void dispatch()
    {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
    }
    static std::string regionsOf(PCrossFadeEditor* dialog)
    {
        PCrossFadeEditView* view = dialog->getCurvesView();
        return std::to_string(view->getLeftClipView()->getStartFrame()) + "+" +
               std::to_string(view->getLeftClipView()->getFrameCount()) + " " +
               std::to_string(view->getRightClipView()->getStartFrame()) + "+" +
               std::to_string(view->getRightClipView()->getFrameCount());
    }
    static double lengthOf(PCrossFadeEditor* dialog)
    {
        return TTime(gSecondsDomain, dialog->getCurvesView()->getLengthTime()).getValue();
    }

    MRoot* root = nullptr;
    MListNode* node = nullptr;
    PAudioClip* clip = nullptr;
    MAudioEvent* first = nullptr;
    MAudioEvent* second = nullptr;
    MAudioEvent* third = nullptr;
    MContext* context = nullptr;
};

// A previewer that only remembers what it was asked to play and tells its dependents.
class RecordingPreviewer : public PPreviewer {
public:
    bool startRange(PMediaDescriptor* item, int32_t start, int32_t length, CmObject*) override
    {
        plays.push_back({item, start, length});
        setStateBits(kPlaying, true);
        changed(0);
        return true;
    }
    bool stop() override
    {
        setStateBits(kPlaying, false);
        changed(0);
        return true;
    }
    struct Play {
        PMediaDescriptor* item;
        int32_t start;
        int32_t length;
    };
    std::vector<Play> plays;
};

// The audition buttons play through the studio's previewer: a rendered fade is held while it
// plays, the three play buttons read "Stop" meanwhile, and OK and Cancel do nothing until
// the preview ends.
TEST_F(CrossFadeEditorTest, AnAuditionHoldsItsPreviewAndKeepsTheDialogOpen)
{
    auto* studio = new PStudio();
    auto* previewer = new RecordingPreviewer();
    ASSERT_TRUE(studio->registerByName(previewer, "PAudioClip"));
    auto* dialog = new PCrossFadeEditor(first, context, nullptr);
    PCrossFadeEditView* view = dialog->getCurvesView();
    ASSERT_EQ(view->getPreviewer(), previewer);
    UTextButton* leftPlay = view->getButton(PCrossFadeEditView::kLeftPlayTag);
    ASSERT_TRUE(leftPlay->isEnabled());

    view->update(leftPlay->getValue(), 0);
    ASSERT_EQ(previewer->plays.size(), 1u);
    ASSERT_NE(view->getPreviewClip(), nullptr);
    EXPECT_EQ(previewer->plays[0].item, view->getPreviewClip());
    EXPECT_EQ(previewer->plays[0].start, 0);
    EXPECT_EQ(previewer->plays[0].length, 22049) << "the left region rendered";
    EXPECT_STREQ(leftPlay->getName().text(), "Stop");
    EXPECT_EQ(leftPlay->getValue()->getTag(), PCrossFadeEditView::kStopTag);
    EXPECT_FALSE(view->getButton(PCrossFadeEditView::kLeftDryTag)->isEnabled());

    // While it plays: no second render, and OK and Cancel are inert.
    auto* play = new UIntValue();
    play->setTag(PCrossFadeEditView::kCrossFadePlayTag);
    view->update(play, 0);
    play->release();
    EXPECT_EQ(previewer->plays.size(), 1u);
    press(dialog, PCrossFadeEditor::kOkTag);
    press(dialog, PCrossFadeEditor::kCancelTag);
    EXPECT_EQ(PCrossFadeEditor::findOpen(), dialog);

    // "Stop" ends it and lets the preview go; the dry buttons play the clip's own region.
    view->update(leftPlay->getValue(), 0);
    EXPECT_EQ(view->getPreviewClip(), nullptr);
    EXPECT_STREQ(leftPlay->getName().text(), "Play Fade");
    EXPECT_EQ(leftPlay->getValue()->getTag(), PCrossFadeEditView::kLeftPlayTag);
    view->update(view->getButton(PCrossFadeEditView::kRightDryTag)->getValue(), 0);
    ASSERT_EQ(previewer->plays.size(), 2u);
    EXPECT_EQ(previewer->plays[1].item, clip);
    EXPECT_EQ(previewer->plays[1].start, 2001);
    EXPECT_EQ(previewer->plays[1].length, 22049);
    previewer->stop();
    view->update(view->getButton(PCrossFadeEditView::kCrossFadePlayTag)->getValue(), 0);
    ASSERT_EQ(previewer->plays.size(), 3u);
    EXPECT_EQ(previewer->plays[2].length, 22049) << "the right region's length";
    previewer->stop();

    press(dialog, PCrossFadeEditor::kCancelTag);
    EXPECT_EQ(PCrossFadeEditor::findOpen(), nullptr);
    studio->release();
    PStudio::resetGlobal();
}

// The length follows the editor's time scale unless it keeps its own domain.
TEST_F(CrossFadeEditorTest, TheLengthFollowsTheEditorsTimeScale)
{
    auto* scale = new PTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    auto* dialog = new PCrossFadeEditor(first, context, scale);
    PCrossFadeEditView* view = dialog->getCurvesView();
    const double length = lengthOf(dialog);
    scale->setDisplayFormat(kDomainMusical);
    EXPECT_NE(dynamic_cast<TDiffTimeValue*>(view->getLengthValue()), nullptr) << "bars and beats";
    EXPECT_NEAR(lengthOf(dialog), length, 1e-6);
    EXPECT_EQ(view->getLengthValue()->getOwner(), dialog) << "still reporting to the dialog";
    view->getDomainMenu()->getValue()->changeValue(PCrossFadeEditView::kOwnDomainItem);
    scale->setDisplayFormat(kDomainSamples);
    EXPECT_NE(dynamic_cast<TDiffTimeValue*>(view->getLengthValue()), nullptr) << "its own domain kept";
    view->getDomainMenu()->getValue()->changeValue(PCrossFadeEditView::kFollowItem);
    scale->setDisplayFormat(kDomainSeconds);
    EXPECT_NE(dynamic_cast<TTimeValue*>(view->getLengthValue()), nullptr);
    EXPECT_NEAR(lengthOf(dialog), length, 1e-6);
    dialog->close();
    scale->release();
}

// The title, the copies in the percent frame, the regions rounded and truncated, the length
// and the frame; one dialog at most.
TEST_F(CrossFadeEditorTest, TheDialogShowsCopiesOverTheCrossfadeRegions)
{
    auto* dialog = new PCrossFadeEditor(first, context, nullptr);
    EXPECT_EQ(PCrossFadeEditor::findOpen(), dialog);
    EXPECT_EQ(std::string(dialog->getName().text()),
              std::string("Crossfade: ") + first->getDisplayName().text() + " -> " + second->getDisplayName().text());
    EXPECT_EQ(dialog->getRightEvent(), second);
    // Start 67150.5 shows from 67151; 22049.7 samples count 22049. The right region starts at
    // the partner's offset, 2000.5, shown from 2001.
    EXPECT_EQ(regionsOf(dialog), "67151+22049 2001+22049");
    EXPECT_NEAR(lengthOf(dialog), 0.5 - 0.3 / kRate, 1e-9);
    EXPECT_EQ(dialog->getFrame(), URect(80, 80, 650, 294 + 96 + 24 + 20));

    PCurveLink* link = dialog->getCurvesView()->getLink();
    ASSERT_NE(link, nullptr);
    MInterpolator* left = link->getCurve(PCurveLink::kLeftCurve);
    EXPECT_NE(left, first->getCrossFade()->getLeftCurve()) << "a copy";
    EXPECT_EQ(left->getXMax(), 100);
    EXPECT_EQ(left->getYMax(), 100);
    EXPECT_EQ(pointsOf(*dialog->getRestoreLink()->getCurve(0)), pointsOf(*left));

    // A second dialog replaces the first.
    auto* other = new PCrossFadeEditor(second, context, nullptr);
    EXPECT_EQ(PCrossFadeEditor::findOpen(), other);
    EXPECT_EQ(other->getLeftEvent(), second);
    EXPECT_EQ(other->getRightEvent(), third);
}

// Apply without an edit issues nothing; after an edit one command sets both curves, the next
// node notification (its own) is ignored once, and the one after refreshes.
TEST_F(CrossFadeEditorTest, TheFallbackApplyIssuesOneCommandAndIgnoresItsOwnNotification)
{
    auto* dialog = new PCrossFadeEditor(first, context, nullptr);
    const int32_t undo = undoCount();
    press(dialog, PCrossFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo) << "unchanged: no command";
    EXPECT_FALSE(dialog->getIgnoreFlag());

    PCurveLink* link = dialog->getCurvesView()->getLink();
    PFadeEditView::applyPreset(link->getCurve(PCurveLink::kLeftCurve), PFadeEditView::kFadeOut, 3);
    press(dialog, PCrossFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo + 1);
    EXPECT_TRUE(dialog->getIgnoreFlag());
    MInterpolator* applied = first->getCrossFade()->getLeftCurve();
    ASSERT_EQ(applied->getPointCount(), 3);
    EXPECT_NEAR(applied->getPoint(1)->x, (applied->getXMin() + applied->getXMax()) / 2, 1e-9);

    // Its own notification: skipped even though the event moved meanwhile.
    second->setStart(second->getStart() + 0.25);
    announce(0.0, 10.0);
    EXPECT_FALSE(dialog->getIgnoreFlag());
    EXPECT_EQ(regionsOf(dialog), "67151+22049 2001+22049");
    // The next one refreshes: the crossfade is 0.25 s shorter now.
    announce(0.0, 10.0);
    EXPECT_EQ(regionsOf(dialog), "78176+11024 2001+11024");
    // A change beside both events does not.
    second->setStart(second->getStart() - 0.25);
    announce(20.0, 30.0);
    EXPECT_EQ(regionsOf(dialog), "78176+11024 2001+11024");

    press(dialog, PCrossFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo + 1) << "applied already: nothing new";
}

// A parent that handles the action takes the apply; "Length" rides along only after an edit
// of the length, and restore brings back the opening curves and clears that flag.
TEST_F(CrossFadeEditorTest, TheParentTakesTheActionAndLengthOnlyAfterALengthEdit)
{
    struct Parent : UDocWindow {
        using UDocWindow::UDocWindow;
        bool handleMessage(FMessage* message) override
        {
            if (!message->isID(PCrossFadeEditor::kActionMessage))
                return UDocWindow::handleMessage(message);
            auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            if (action) {
                auto* length = dynamic_cast<TTime*>(action->getAttribute("Length"));
                seen.push_back(std::string(action->getCategory().text()) + "/" + action->getName().text() + "/" +
                               action->getDescription().text() + "/" +
                               std::to_string(action->getAttribute("Left Curve") != nullptr) +
                               std::to_string(action->getAttribute("Right Curve") != nullptr) +
                               std::to_string(action->getAttribute("Event") == event) + "/" +
                               (length ? std::to_string(TTime(gSecondsDomain, *length).getValue()) : "-"));
            }
            return handles;
        }
        std::vector<std::string> seen;
        bool handles = true;
        MEvent* event = nullptr;
    };
    auto* parent = open<Parent>(URect(10, 10, 400, 300), "arrange");
    parent->event = first;
    auto* dialog = new PCrossFadeEditor(first, context, nullptr);
    parent->attachWindow(dialog);
    const std::string opening = pointsOf(*dialog->getCurvesView()->getLeftCurve());
    const int32_t undo = undoCount();

    auto* length = static_cast<TTimeValue*>(dialog->getCurvesView()->getLengthValue());
    length->setTimeAndNotify(TTime(gSecondsDomain, 0.25));
    EXPECT_TRUE(dialog->getLengthFlag());
    press(dialog, PCrossFadeEditor::kApplyTag);
    press(dialog, PCrossFadeEditor::kApplyTag);
    EXPECT_EQ(parent->seen, (std::vector<std::string>{"Audio/Apply Crossfade Curves/Set Crossfade Curve/111/0.250000",
                                                      "Audio/Apply Crossfade Curves/Set Crossfade Curve/111/-"}));
    EXPECT_EQ(undoCount(), undo) << "the parent applied it";
    EXPECT_TRUE(dialog->getIgnoreFlag());

    PFadeEditView::applyPreset(dialog->getCurvesView()->getLeftCurve(), PFadeEditView::kFadeOut, 0);
    length->setTimeAndNotify(TTime(gSecondsDomain, 0.1));
    press(dialog, PCrossFadeEditor::kRestoreTag);
    EXPECT_EQ(pointsOf(*dialog->getCurvesView()->getLeftCurve()), opening);
    EXPECT_FALSE(dialog->getLengthFlag());
    EXPECT_NEAR(lengthOf(dialog), 0.5 - 0.3 / kRate, 1e-9) << "the crossfade's present length";

    // Unhandled: the dialog's own command, without the length.
    parent->handles = false;
    length->setTimeAndNotify(TTime(gSecondsDomain, 0.1));
    PFadeEditView::applyPreset(dialog->getCurvesView()->getRightCurve(), PFadeEditView::kFadeIn, 5);
    press(dialog, PCrossFadeEditor::kApplyTag);
    EXPECT_EQ(undoCount(), undo + 1);
    EXPECT_NEAR(first->getCrossFadeLength(*context), 0.5 - 0.3 / kRate, 1e-9);
    dialog->close();
}

// Showing another crossfade retitles and refills the same dialog with new restore curves;
// the same left event changes nothing.
TEST_F(CrossFadeEditorTest, SetCrossFadeRetargetsTheOpenDialog)
{
    auto* dialog = new PCrossFadeEditor(first, context, nullptr);
    PCurveLink* link = dialog->getCurvesView()->getLink();
    PFadeEditView::applyPreset(link->getCurve(PCurveLink::kLeftCurve), PFadeEditView::kFadeOut, 6);
    const std::string edited = pointsOf(*link->getCurve(PCurveLink::kLeftCurve));
    dialog->setCrossFade(first, context);
    EXPECT_EQ(pointsOf(*dialog->getCurvesView()->getLeftCurve()), edited) << "the same event: nothing";

    PFadeEditView::applyPreset(second->getCrossFade()->getLeftCurve(), PFadeEditView::kFadeOut, 1);
    dialog->setCrossFade(second, context);
    EXPECT_EQ(dialog->getLeftEvent(), second);
    EXPECT_EQ(dialog->getRightEvent(), third);
    EXPECT_EQ(std::string(dialog->getName().text()),
              std::string("Crossfade: ") + second->getDisplayName().text() + " -> " + third->getDisplayName().text());
    MInterpolator* left = dialog->getCurvesView()->getLeftCurve();
    EXPECT_EQ(left->getPointCount(), 5);
    EXPECT_EQ(left->getXMax(), 100);
    EXPECT_EQ(pointsOf(*dialog->getRestoreLink()->getCurve(0)), pointsOf(*left));
    EXPECT_EQ(dialog->getCurvesView()->getLeftEditor()->getModel(), left);
    // Second ends at 1.5 + 2 s; third starts at 3.5: 0.0000068 s of overlap.
    EXPECT_EQ(dialog->getCurvesView()->getRightClipView()->getStartFrame(), 500);
    EXPECT_FALSE(dialog->getLengthFlag());
}

// The crossfade removed, or either event, closes the dialog at idle, never while notifying.
TEST_F(CrossFadeEditorTest, TheDialogClosesAtIdleWhenItsEventsOrCrossfadeGo)
{
    new PCrossFadeEditor(first, context, nullptr);
    announce(0.0, 1.0);
    dispatch();
    ASSERT_NE(PCrossFadeEditor::findOpen(), nullptr) << "nothing gone";
    first->setCrossFade(nullptr);
    announce(0.0, 1.0);
    EXPECT_NE(PCrossFadeEditor::findOpen(), nullptr) << "not while notifying";
    dispatch();
    EXPECT_EQ(PCrossFadeEditor::findOpen(), nullptr);

    new PCrossFadeEditor(second, context, nullptr);
    ASSERT_TRUE(node->removeEvent(third)); // the node's reference comes back to the test
    announce(0.0, 1.0);
    dispatch();
    EXPECT_EQ(PCrossFadeEditor::findOpen(), nullptr) << "the right event left the node";
    // The removed event still names the left one of its crossfade: undo would put it back.
    second->setCrossFade(nullptr);
    third->release();
}

// Without a crossfade the dialog is empty and deaf.
TEST_F(CrossFadeEditorTest, AnEventWithoutCrossfadeGivesAnEmptyDialog)
{
    auto* dialog = new PCrossFadeEditor(third, context, nullptr);
    EXPECT_EQ(dialog->getCurvesView(), nullptr);
    announce(0.0, 10.0);
    press(dialog, PCrossFadeEditor::kApplyTag);
    dispatch();
    EXPECT_EQ(PCrossFadeEditor::findOpen(), dialog);
    dialog->close();

    auto* empty = new PCrossFadeEditor();
    CmObject* made = empty->clone();
    empty->release();
    EXPECT_STREQ(made->getClassName(), "PCrossFadeEditor");
    made->release();
}

}} // namespace
} // namespace lumetra::testing
