// The automatic fade settings dialog for a track and for the project: what OK writes, the
// warning before a change that reaches every following track, the project switch's round
// trip and the panel's length in whole milliseconds.
#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PAutoFadeEditor.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "audio/images/tests/ImageSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MModelServices.h"
#include "model/MPlayer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/ValueBoxLabels.h"
#include "platform/raster/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::pointsOf;

class CountingPlayer : public MPlayer {
public:
    void refreshTracks() override { ++refreshes; }
    int32_t refreshes = 0;
};

class AutoFadeEditorTest : public ::testing::Test {
protected:
    AutoFadeEditorTest()
    {
        FDefaultPool::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        player = new CountingPlayer();
        MModelServices::instance().audioPlayer = player;
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        track = new MAudioTrackEvent(root, PortReference(), "Bass");
        track->retain();
        root->getNode()->addEvent(track); // the list takes one reference
    }
    ~AutoFadeEditorTest() override
    {
        track->release();
        MProject::resetForTesting();
        root->release();
        MModelServices::instance().audioPlayer = nullptr;
        player->release();
        dialogs::setAlertBackend(nullptr);
        FDefaultPool::resetForTesting();
    }
    static void press(PAutoFadeEditor* dialog, int32_t tag, int32_t value = 1)
    {
        auto* v = new UIntValue();
        v->setMax(1);
        v->setTag(tag);
        v->setValue(value);
        dialog->update(v, 1);
        v->release();
    }
    static void setSwitch(PAutoFadeView* panel, int16_t flag, bool on)
    {
        UValue* value = panel->getSwitch(flag)->getValue();
        value->setValue(on ? value->getMax() : 0);
    }
    static int32_t lengthShown(PAutoFadeView* panel) { return panel->getLengthBox()->getValue()->getValue(); }

    dialogs::ScriptedAlerts alerts;
    CountingPlayer* player = nullptr;
    MRoot* root = nullptr;
    MAudioTrackEvent* track = nullptr;
};

// A track without its own setting shows the project's with the switch on; OK without edits
// warns not, leaves the project's setting alone, lets the track follow it and refreshes.
TEST_F(AutoFadeEditorTest, OkWithoutEditsFollowsTheProjectWithoutWarning)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    ASSERT_NE(project, nullptr);
    project->setFadeLength(0.025);
    test::Ref<MAutoFadeSetting> before(static_cast<MAutoFadeSetting*>(project->clone()));
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    EXPECT_STREQ(dialog->getName().text(), "Auto Fades - Track: Bass");
    ASSERT_NE(dialog->getProjectSwitch(), nullptr);
    EXPECT_NE(dialog->getProjectSwitch()->getValue()->getValue(), 0);
    EXPECT_EQ(dialog->getPanel()->getSetting(), project);
    EXPECT_EQ(lengthShown(dialog->getPanel()), 25);

    press(dialog.get(), PAutoFadeEditor::kOkTag);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(project->isEqual(before.get()));
    EXPECT_EQ(root->getAutoFadeSetting(), project);
    EXPECT_EQ(track->getAutoFadeSetting(), nullptr);
    EXPECT_EQ(player->refreshes, 1);
}

// 0.0304 s shows as 30 ms and comes back as 0.03 s: a difference, so OK warns; "Cancel"
// keeps the dialog and writes nothing, "Go on" writes the project's setting in place.
TEST_F(AutoFadeEditorTest, ALengthOffTheMillisecondGridWarnsAndCancelWritesNothing)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFadeLength(0.0304);
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    EXPECT_EQ(lengthShown(dialog->getPanel()), 30);

    alerts.press("Cancel");
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, PAutoFadeEditor::kWarning);
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.0304) << "nothing written";
    EXPECT_EQ(player->refreshes, 0);

    alerts.press("Go on");
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    EXPECT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(root->getAutoFadeSetting(), project) << "filled in place";
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.03);
    EXPECT_EQ(player->refreshes, 1);
}

// An edit of a switch under the project's setting warns; the flag bits outside the three
// switches stay.
TEST_F(AutoFadeEditorTest, AnEditOfTheProjectsValuesWarnsAndKeepsOtherFlagBits)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFlags(int16_t(0x10 | 0x1));
    project->setFadeLength(0.02);
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    setSwitch(dialog->getPanel(), PAutoFadeView::kCrossFadeFlag, true);
    setSwitch(dialog->getPanel(), PAutoFadeView::kFadeInFlag, false);
    alerts.press("Go on");
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    EXPECT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(project->getFlags(), int16_t(0x10 | 0x4));
}

// Off gives the track the panel's values as its own setting (the pending one, handed
// over); the project keeps its own.
TEST_F(AutoFadeEditorTest, TheSwitchRoundTripKeepsTheTracksOwnValues)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFadeLength(0.02);
    auto* own = new MAutoFadeSetting(*project);
    own->setFadeLength(0.1);
    own->setFlags(0x2);
    track->setAutoFadeSetting(own);

    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    PAutoFadeView* panel = dialog->getPanel();
    EXPECT_EQ(dialog->getProjectSwitch()->getValue()->getValue(), 0);
    EXPECT_EQ(lengthShown(panel), 100);
    panel->getLengthBox()->getValue()->setValue(120); // the track's edit

    press(dialog.get(), PAutoFadeEditor::kProjectTag, 1);
    EXPECT_EQ(panel->getSetting(), project);
    EXPECT_EQ(lengthShown(panel), 20);
    panel->getLengthBox()->getValue()->setValue(40); // dropped by the switch back

    press(dialog.get(), PAutoFadeEditor::kProjectTag, 0);
    ASSERT_NE(dialog->getPendingSetting(), nullptr);
    EXPECT_EQ(panel->getSetting(), dialog->getPendingSetting());
    EXPECT_EQ(lengthShown(panel), 120) << "the values held when the switch went on";
    EXPECT_NE(panel->getSwitch(PAutoFadeView::kFadeOutFlag)->getValue()->getValue(), 0);

    dialog->getProjectSwitch()->getValue()->setValue(0);
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    EXPECT_EQ(track->getAutoFadeSetting(), own) << "its own setting, filled in place";
    EXPECT_DOUBLE_EQ(own->getFadeLength(), 0.12);
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.02);
    EXPECT_TRUE(alerts.records().empty());
}

// A track without its own setting that turns the switch off gets the pending setting.
TEST_F(AutoFadeEditorTest, OkWithTheSwitchOffHandsThePendingSettingToTheTrack)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFadeLength(0.01);
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    dialog->getProjectSwitch()->getValue()->setValue(0);
    press(dialog.get(), PAutoFadeEditor::kProjectTag, 0);
    dialog->getPanel()->getLengthBox()->getValue()->setValue(500);
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    MAutoFadeSetting* own = track->getAutoFadeSetting();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, project);
    EXPECT_DOUBLE_EQ(own->getFadeLength(), 0.5);
    EXPECT_EQ(dialog->getPendingSetting(), nullptr) << "handed over";
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.01);
    ASSERT_NE(own->getCrossFadeOutCurve(), nullptr);
    EXPECT_EQ(pointsOf(*own->getCrossFadeOutCurve()),
              pointsOf(*dialog->getPanel()->getCrossFadeView()->getLeftCurve()));
}

// The project's dialog writes its setting in place; Cancel writes nothing.
TEST_F(AutoFadeEditorTest, TheProjectDialogWritesInPlaceAndCancelNothing)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFadeLength(0.01);
    {
        test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(root));
        EXPECT_EQ(std::string(dialog->getName().text()), std::string("Auto Fades - Project: ") + root->getName());
        EXPECT_EQ(dialog->getProjectSwitch(), nullptr);
        dialog->getPanel()->getLengthBox()->getValue()->setValue(7);
        press(dialog.get(), PAutoFadeEditor::kCancelTag);
        EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.01);
    }
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(root));
    dialog->getPanel()->getLengthBox()->getValue()->setValue(7);
    press(dialog.get(), PAutoFadeEditor::kOkTag);
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.007);
    EXPECT_EQ(player->refreshes, 1);
    EXPECT_TRUE(alerts.records().empty());
}

// The box holds 1 to 500 ms; a name longer than 60 characters is cut; no object, no content.
TEST_F(AutoFadeEditorTest, TheLengthBoundsTheNameCutAndTheEmptyDialog)
{
    const struct {
        double seconds;
        int32_t shown;
    } rows[] = {{0.0, 1}, {0.0005, 1}, {0.0014, 1}, {0.0015, 2}, {0.4994, 499}, {0.4995, 500}, {0.5, 500}, {0.501, 500}};
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    for (const auto& row : rows) {
        project->setFadeLength(row.seconds);
        test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(root));
        EXPECT_EQ(lengthShown(dialog->getPanel()), row.shown) << row.seconds;
        EXPECT_EQ(dialog->getPanel()->getLengthBox()->getValue()->getMin(), 1);
        EXPECT_EQ(dialog->getPanel()->getLengthBox()->getValue()->getMax(), 500);
    }

    for (size_t length : {59u, 60u, 61u}) {
        const std::string name(length, 'n');
        track->setName(name.c_str());
        test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
        EXPECT_EQ(std::string(dialog->getName().text()), "Auto Fades - Track: " + std::string(std::min<size_t>(length, 60), 'n'));
    }
    // A cut inside a two-byte character keeps the text whole.
    track->setName((std::string(59, 'a') + "\xc3\xa9" + "z").c_str());
    test::Ref<PAutoFadeEditor> cut(new PAutoFadeEditor(track));
    EXPECT_EQ(std::string(cut->getName().text()), "Auto Fades - Track: " + std::string(59, 'a'));

    test::Ref<PAutoFadeEditor> empty(new PAutoFadeEditor(nullptr));
    EXPECT_EQ(empty->getPanel(), nullptr);
    press(empty.get(), PAutoFadeEditor::kOkTag);
}

// The button rows share the right column: Cancel last, OK a row above, the project switch
// three rows above Cancel; the column holds the length box over the three switches.
TEST_F(AutoFadeEditorTest, TheRightColumnHoldsTheLengthTheSwitchesAndTheButtons)
{
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(track));
    PAutoFadeView* panel = dialog->getPanel();
    const int32_t m = 8, bh = 24, s = 20;
    const URect length = panel->getLengthBox()->getFrame();
    EXPECT_EQ(length.top, m);
    EXPECT_EQ(length.getHeight(), s);
    int32_t top = length.top;
    for (int16_t flag : {PAutoFadeView::kFadeInFlag, PAutoFadeView::kFadeOutFlag, PAutoFadeView::kCrossFadeFlag}) {
        top += s;
        EXPECT_EQ(panel->getSwitch(flag)->getFrame().top, top) << flag;
        EXPECT_EQ(panel->getSwitch(flag)->getFrame().left, length.left) << flag;
    }
    const URect asDefault = panel->getDefaultButton()->getFrame();
    EXPECT_EQ(asDefault.top, top + s + m);
    EXPECT_EQ(asDefault.left, length.left);

    std::vector<UView*> children;
    panel->getChildren(children);
    ASSERT_GE(children.size(), 3u);
    UView* cancel = children.back();
    UView* ok = children[children.size() - 2];
    const URect projectSwitch = dialog->getProjectSwitch()->getFrame();
    EXPECT_EQ(cancel->getFrame().left, asDefault.left);
    EXPECT_EQ(ok->getFrame().top, cancel->getFrame().top - (bh + m));
    EXPECT_EQ(projectSwitch.top, cancel->getFrame().top - 3 * (bh + m));
    EXPECT_EQ(cancel->getFrame().getHeight(), bh);
    EXPECT_EQ(dialog->getFrame().getWidth(), panel->getFrame().getWidth());
    EXPECT_EQ(dialog->getFrame().getHeight(), panel->getFrame().getHeight());

    // The compact form (the crossfade pane) shows no clip, length or audition.
    PCrossFadeEditView* crossfades = panel->getCrossFadeView();
    EXPECT_TRUE(crossfades->isCompact());
    EXPECT_EQ(crossfades->getLengthValue(), nullptr);
    EXPECT_EQ(dialog->getPendingSetting(), nullptr);
}

// "As Default" stores the panel's values; a new project reads them back.
TEST_F(AutoFadeEditorTest, AsDefaultIsWhatANewProjectGets)
{
    MAutoFadeSetting* project = root->getAutoFadeSetting();
    project->setFadeLength(0.01);
    test::Ref<PAutoFadeEditor> dialog(new PAutoFadeEditor(root));
    PAutoFadeView* panel = dialog->getPanel();
    panel->getLengthBox()->getValue()->setValue(42);
    setSwitch(panel, PAutoFadeView::kFadeOutFlag, true);
    auto* value = new UIntValue();
    value->setTag(PAutoFadeView::kDefaultTag);
    value->setMax(1);
    value->setValue(1);
    panel->update(value, 0);
    value->release();

    auto* fresh = new MRoot(nullptr, "Tracks");
    fresh->setFlag(MRoot::kUnattached, false);
    MAutoFadeSetting* stored = fresh->getAutoFadeSetting();
    ASSERT_NE(stored, nullptr);
    EXPECT_DOUBLE_EQ(stored->getFadeLength(), 0.042);
    EXPECT_NE(stored->getFlags() & PAutoFadeView::kFadeOutFlag, 0);
    EXPECT_DOUBLE_EQ(project->getFadeLength(), 0.01) << "the project's own is untouched";
    fresh->release();
}

// The track's and the project's dialogs, in the test font and in the program's fonts: the
// length box's label stands clear of its arrows inside the dialog.
TEST_F(AutoFadeEditorTest, TheLengthLabelStandsClearOfItsArrowsInsideTheDialog)
{
    const bool wasTestFont = raster::testFontMode();
    for (bool programFonts : {false, true}) {
        raster::setTestFontMode(!programFonts);
        for (MEvent* owner : {static_cast<MEvent*>(track), static_cast<MEvent*>(root)}) {
            SCOPED_TRACE(std::string(owner == track ? "track" : "project") +
                         (programFonts ? " in the program's fonts" : " in the test font"));
            test::Ref<PAutoFadeEditor> dialog(owner == track ? new PAutoFadeEditor(track) : new PAutoFadeEditor(root));
            EXPECT_EQ(testing::valueBoxLabelFaults(dialog.get()), std::vector<std::string>{});
        }
    }
    raster::setTestFontMode(wasTestFont);
}

}} // namespace
} // namespace lumetra
