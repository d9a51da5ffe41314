// The sample editor's tools as a user reaches them, in a program of its own (the other sample
// editor tests change settings a program keeps for its run): the tool bar's tools change what
// a click and a drag in the waveform of the demo's sine do.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PHitpointControls.h"
#include "audio/sampleeditor/PHitpointTool.h"
#include "ui/controls/UValue.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "editors/eventframework/MTimeEditController.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "model/PPreviewer.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;
using PAppSampleEditorTools = AppTest;

// The middle of the hitpoint controls' note filter menu in its panel (the skin's template).
constexpr int32_t kFilterMenuX = 226 + 55;
constexpr int32_t kFilterMenuBottom = 1 + 20;

// The tool bar's tools change what a click and a drag in the waveform do: the pencil waits
// for a finer zoom (the zoom tool is chosen instead), the hitpoint tool turns hitpoint mode
// on, the pencil then adds locked hitpoints (dragged while the button is held), and the
// hitpoint tool's modes remove a hand-added hitpoint, disable and enable a detected one,
// lock and unlock it, and move one or drag it out of the view to remove it, each edit one undo step;
// the speaker plays the hitpoint slice under the mouse until the release, the scrub tool scrubs
// the clip after the mouse (in hitpoint mode leaving the project's transport where it was); Audio ▸ Process then
// processes the frames the range tool selects, in one undo step, and Edit ▸ Select ▸ In Loop
// selects the frames between the locators; the event's flags dragged size its end and its
// start; Audio ▸ Bounce Selection opens the selected frames in an editor of their own.
TEST_F(PAppSampleEditorTools, TheToolBarsToolsDecideWhatAClickOrDragInTheWaveformDoes)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    PAudioClip* clip = nullptr;
    MRoot* root = nullptr;
    GToolGroup* group = nullptr;
    int32_t undoBefore = 0;
    int32_t rowHeight = 0;
    size_t alertsBefore = 0;
    MHitPointEvent* added = nullptr;
    MHitPointEvent* dragged = nullptr;
    MHitPointEvent* detected = nullptr;
    int64_t draggedTo = 0;
    int64_t auditioned = 0;
    int64_t scrubbedTo = 0;
    double transportBefore = 0.0;
    double eventLength = 0.0, eventOffset = 0.0;
    GAction* topBefore = nullptr;
    std::pair<int64_t, int64_t> bounced;
    const auto viewer = [&] { return editor.unit->getViewer(); };
    const auto undoCount = [&] { return root->getActionProcessor()->countUndoActions(); };
    // A point of the viewer on the desktop.
    const auto at = [&](int32_t x, int32_t y) { return desktopPointOf(viewer(), x, y); };
    // On a hitpoint's handle, in the top zone.
    const auto onHitpoint = [&](const MHitPointEvent* hitpoint) {
        return at(viewer()->xOfFrame(int64_t(hitpoint->getStart())), 5);
    };
    const auto button = [&](int32_t index) { return centreOf(group->getToolButton(index)); };
    const auto toolIs = [&](const char* className) { return viewerToolIs(editor.unit, className); };
    // The hitpoint tool's option menu opens under its button with the current option's row
    // there; `rows` counts down from it.
    const auto chooseHitpointOption = [&](int32_t rows) {
        GToolButton* hitpointButton = group->getToolButton(5);
        UPoint corner(0, hitpointButton->getHeight());
        hitpointButton->localToGlobal(corner);
        const raster::Point on = centreOf(hitpointButton);
        host.press(on).hold(300).moveTo(raster::pt(corner.x + 30, corner.y + rows * rowHeight + rowHeight / 2), 100)
            .hold(300).release();
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            // A menu row's height, for the tool's option menu.
            const std::vector<raster::Point> cut = host.menuPoints({"Edit", "Cut"});
            const std::vector<raster::Point> copy = host.menuPoints({"Edit", "Copy"});
            ASSERT_TRUE(cut.size() == 2 && copy.size() == 2);
            rowHeight = copy[1].v - cut[1].v;
            ASSERT_GT(rowHeight, 8);
            host.doubleClick(*onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            clip = editor.unit->getClip();
            root = clip->getOwner()->getRoot();
            group = editor.unit->getController()->getToolGroup();
            ASSERT_NE(group, nullptr) << "the tool bar has no tools";
            const char* const expected[] = {"PRangeSelectTool", "PZoomTool", "GDrawTool",
                                            "PSpeakerTool", "PScrubTool", "PHitpointTool"};
            ASSERT_EQ(group->countToolButtons(), 6);
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_STREQ(group->getToolButton(i)->getTool()->getClassName(), expected[i]);
            EXPECT_EQ(group->getSelectedIndex(), 0);
            EXPECT_TRUE(toolIs("PRangeSelectTool"));
            // At the opening zoom several frames share a column: no pencil.
            ASSERT_GT(viewer()->getSamplesPerPixel(), 1.0);
            alertsBefore = host.alerts().records().size();
            host.click(button(2));
        },
        [&] {
            ASSERT_EQ(host.alerts().records().size(), alertsBefore + 1) << "no note about the zoom";
            EXPECT_EQ(host.alerts().records().back().request.message, PSampleViewer::kZoomForPencil);
            EXPECT_TRUE(toolIs("PZoomTool"));
            EXPECT_EQ(group->getSelectedIndex(), 1);
            EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 0);
            host.click(button(5));
        },
        [&] {
            EXPECT_TRUE(toolIs("PHitpointTool"));
            EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 1) << "the hitpoint tool shows no hitpoints";
            EXPECT_EQ(static_cast<PHitpointTool*>(viewer()->getTool())->getMode(), PHitpointTool::kDisable);
            // The tool bar's panel shows the hitpoint controls, enabled.
            ASSERT_NE(editor.unit->getHitpointPanel(), nullptr) << "the skin has no hitpoint controls";
            EXPECT_EQ(editor.unit->getShownPanel(), editor.unit->getHitpointPanel());
            EXPECT_TRUE(editor.unit->getHitpointControls()->getFilterValue()->isEnabled());
            // In hitpoint mode the pencil is taken at any zoom.
            host.click(button(2));
        },
        [&] {
            EXPECT_TRUE(toolIs("GDrawTool"));
            EXPECT_EQ(host.alerts().records().size(), alertsBefore + 1);
            ASSERT_TRUE(hitpointsOf(clip).empty());
            undoBefore = undoCount();
            host.click(at(viewer()->xOfFrame(clip->getLength() / 4), 5));
        },
        [&] {
            const std::vector<MHitPointEvent*> hitpoints = hitpointsOf(clip);
            ASSERT_EQ(hitpoints.size(), 1u) << "the pencil added no hitpoint";
            added = hitpoints.front();
            EXPECT_NEAR(added->getStart(), double(clip->getLength() / 4), viewer()->getSamplesPerPixel() + 1);
            EXPECT_EQ(added->getLevel(), PSampleViewer::kHandAddedLevel);
            EXPECT_TRUE(added->isLocked());
            EXPECT_EQ(undoCount(), undoBefore + 1);
            // Held, the new hitpoint follows the mouse.
            const int32_t x = viewer()->xOfFrame(clip->getLength() / 2);
            draggedTo = viewer()->frameAtX(x + 40);
            host.drag(at(x, 5), at(x + 40, 5), 6, 150);
        },
        [&] {
            const std::vector<MHitPointEvent*> hitpoints = hitpointsOf(clip);
            ASSERT_EQ(hitpoints.size(), 2u);
            dragged = hitpoints.back();
            EXPECT_NEAR(dragged->getStart(), double(draggedTo), viewer()->getSamplesPerPixel() + 1);
            EXPECT_EQ(undoCount(), undoBefore + 3) << "adding and moving are a step each";
            host.click(button(5));
        },
        [&] {
            ASSERT_TRUE(toolIs("PHitpointTool"));
            // "Disable" removes a hitpoint added by hand.
            undoBefore = undoCount();
            host.click(onHitpoint(added));
        },
        [&] {
            EXPECT_EQ(hitpointsOf(clip).size(), 1u) << "the hand-added hitpoint stays";
            EXPECT_EQ(undoCount(), undoBefore + 1);
            host.key(keyOf('z'), ui::kCommand);
        },
        [&] {
            ASSERT_EQ(hitpointsOf(clip).size(), 2u) << "undo did not bring the hitpoint back";
            added = hitpointsOf(clip).front();
            // A detected hitpoint, as Calculate leaves them.
            detected = new MHitPointEvent(int32_t(clip->getLength() * 3 / 4), 0.9);
            ASSERT_GE(detected->getLevel(), clip->getHitpointThreshold());
            ASSERT_TRUE(clip->addEvent(detected)); // the clip takes the reference
            viewer()->invalidate(viewer()->getBounds());
            undoBefore = undoCount();
            host.click(onHitpoint(detected));
        },
        [&] {
            EXPECT_TRUE(detected->isDisabled()) << "a detected hitpoint is disabled, not removed";
            EXPECT_EQ(hitpointsOf(clip).size(), 3u);
            EXPECT_EQ(undoCount(), undoBefore + 1);
            host.hold(600).click(onHitpoint(detected));
        },
        [&] {
            EXPECT_FALSE(detected->isDisabled()) << "a second click enables it again";
            EXPECT_EQ(undoCount(), undoBefore + 2);
            // "Lock", one row below "Disable".
            chooseHitpointOption(1);
        },
        [&] {
            ASSERT_TRUE(toolIs("PHitpointTool"));
            ASSERT_EQ(static_cast<PHitpointTool*>(viewer()->getTool())->getMode(), PHitpointTool::kLock);
            // The detected hitpoint is locked, then unlocked (a hand-added one, unlocked,
            // would fall below the clip's threshold and hide).
            ASSERT_FALSE(detected->isLocked());
            host.click(onHitpoint(detected));
        },
        [&] {
            EXPECT_TRUE(detected->isLocked()) << "an unlocked hitpoint is locked";
            EXPECT_EQ(undoCount(), undoBefore + 3);
            host.hold(600).click(onHitpoint(detected));
        },
        [&] {
            EXPECT_FALSE(detected->isLocked()) << "a locked hitpoint is unlocked";
            EXPECT_EQ(undoCount(), undoBefore + 4);
            // "Move", one row below "Lock".
            chooseHitpointOption(1);
        },
        [&] {
            ASSERT_EQ(static_cast<PHitpointTool*>(viewer()->getTool())->getMode(), PHitpointTool::kMove);
            const raster::Point from = onHitpoint(added);
            draggedTo = viewer()->frameAtX(viewer()->xOfFrame(int64_t(added->getStart())) + 30);
            host.drag(from, raster::pt(from.h + 30, from.v), 6, 150);
        },
        [&] {
            EXPECT_NEAR(added->getStart(), double(draggedTo), viewer()->getSamplesPerPixel() + 1);
            EXPECT_EQ(undoCount(), undoBefore + 5);
            // Dragged 11 pixels below the view and let go there, it is removed.
            const raster::Point from = onHitpoint(dragged);
            const raster::Point below = at(viewer()->xOfFrame(int64_t(dragged->getStart())),
                                           viewer()->getHeight() + PSampleViewer::kRemoveDistance + 1);
            ASSERT_LT(below.v, host.server().composite().height()) << "the view's bottom is off the screen";
            host.drag(from, below, 8, 200);
        },
        [&] {
            const std::vector<MHitPointEvent*> hitpoints = hitpointsOf(clip);
            EXPECT_EQ(std::count(hitpoints.begin(), hitpoints.end(), dragged), 0) << "the dragged-out hitpoint stays";
            EXPECT_EQ(hitpoints.size(), 2u);
            EXPECT_EQ(undoCount(), undoBefore + 6);
            // The speaker plays the hitpoint slice under the mouse while the button is held.
            host.click(button(3));
        },
        [&] {
            ASSERT_TRUE(toolIs("PSpeakerTool"));
            PPreviewer* previewer = editor.unit->getPreviewer();
            ASSERT_NE(previewer, nullptr) << "the studio has no clip previewer";
            const int32_t x = viewer()->xOfFrame(clip->getLength() / 3);
            auditioned = viewer()->frameAtX(x);
            host.press(at(x, viewer()->getHeight() / 2)).hold(400);
        },
        [&] {
            // Still held: in hitpoint mode the slice under the mouse plays, its played frames
            // highlighted. No active hitpoint lies before the pressed frame: the slice runs
            // from "Loop Left" (the clip's start) to the hand-added hitpoint after it.
            PPreviewer* previewer = editor.unit->getPreviewer();
            ASSERT_GT(int64_t(added->getStart()), auditioned);
            auditioned = 0;
            EXPECT_TRUE(previewer->isPlaying());
            EXPECT_EQ(previewer->getStart(), auditioned);
            EXPECT_EQ(int64_t(previewer->getLength()), int64_t(added->getStart()));
            EXPECT_EQ(previewer->getClient(), nullptr) << "the audition is not the editor's preview";
            EXPECT_DOUBLE_EQ(previewer->getVolume(), editor.unit->previewGain());
            EXPECT_EQ(viewer()->getPlayedStart(), auditioned);
            host.release();
        },
        [&] {
            PPreviewer* previewer = editor.unit->getPreviewer();
            EXPECT_FALSE(previewer->isPlaying()) << "the release did not stop the audition";
            EXPECT_EQ(viewer()->getPlayedStart(), -1) << "the played frames stay highlighted";
            EXPECT_EQ(editor.unit->getPreviewStart(), auditioned);
            EXPECT_EQ(editor.unit->getPreviewValue()->getValue(), 0);
            // The scrub tool scrubs the clip under the mouse while the button is held.
            host.click(button(4));
        },
        [&] {
            ASSERT_TRUE(toolIs("PScrubTool"));
            const int32_t x = viewer()->xOfFrame(clip->getLength() / 2);
            scrubbedTo = viewer()->frameAtX(x - 40);
            transportBefore = TGTransport::instance().getPositionSeconds();
            host.press(at(x, viewer()->getHeight() / 2)).hold(200).moveTo(at(x - 40, viewer()->getHeight() / 2), 100)
                .hold(300);
        },
        [&] {
            PPreviewer* previewer = editor.unit->getPreviewer();
            EXPECT_TRUE(previewer->isPlaying()) << "the press did not start a scrub";
            EXPECT_TRUE(editor.unit->isScrubbing());
            EXPECT_TRUE(editor.unit->getTimeController()->isPreviewing()) << "the editor does not know it scrubs";
            const double shown = editor.unit->getTimeController()->getTransportPosition().convertInto(gSecondsDomain);
            EXPECT_NEAR(shown, viewer()->frameToProjectSeconds(double(scrubbedTo)), 1e-6)
                << "the editor's cursor does not follow the mouse";
            host.release();
        },
        [&] {
            PPreviewer* previewer = editor.unit->getPreviewer();
            EXPECT_FALSE(previewer->isPlaying()) << "the release did not stop the scrub";
            EXPECT_FALSE(editor.unit->isScrubbing());
            EXPECT_FALSE(editor.unit->getTimeController()->isPreviewing());
            // Hitpoint mode plays the editor on its own: its cursor stays where the scrub
            // ended and the project's transport where it was.
            ASSERT_TRUE(editor.unit->getTimeController()->isDetached());
            EXPECT_NEAR(editor.unit->getTimeController()->getTransportPosition().convertInto(gSecondsDomain),
                        viewer()->frameToProjectSeconds(double(scrubbedTo)), 1e-6);
            EXPECT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), transportBefore)
                << "a scrub in local play mode moved the project's transport";
            host.click(button(5)).hold(200);
        },
        [&] {
            // The note filter's menu opens below it: "1/16" is its fourth row. The hitpoints
            // off its grid are disabled.
            UView* panel = editor.unit->getHitpointPanel();
            UPoint on(kFilterMenuX, panel->getHeight() / 2), below(kFilterMenuX, kFilterMenuBottom);
            panel->localToGlobal(on);
            panel->localToGlobal(below);
            ASSERT_EQ(editor.unit->getHitpointControls()->getFilterValue()->getValue(), 0);
            host.press(raster::pt(on.x, on.y)).hold(300)
                .moveTo(raster::pt(on.x, below.y + 3 * rowHeight + rowHeight / 2), 100).hold(300).release();
        },
        [&] {
            EXPECT_EQ(editor.unit->getHitpointControls()->getFilterValue()->getValue(), 3) << "the menu chose no filter";
            int64_t stored = 0;
            EXPECT_TRUE(clip->getAttributes().getInt64("HPFilterMode", stored) && stored == 3);
            // The filter decided every hitpoint's state: on its grid or off it.
            for (MHitPointEvent* hitpoint : hitpointsOf(clip))
                EXPECT_NE(hitpoint->getSoftFlags(), 0) << "a hitpoint at " << hitpoint->getStart() << " was not filtered";
            host.hold(200);
        },
        [&] {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-hitpoint-tools");
            // The range tool selects frames, which Audio ▸ Process ▸ Reverse turns round.
            host.click(button(0));
        },
        [&] {
            ASSERT_TRUE(toolIs("PRangeSelectTool"));
            // Let go three columns before the locked hitpoint, in hitpoint mode: the range ends
            // on the hitpoint.
            ASSERT_TRUE(added->isLocked());
            const int32_t from = viewer()->xOfFrame(clip->getLength() / 8);
            const int32_t to = viewer()->xOfFrame(int64_t(added->getStart())) - 3;
            host.drag(at(from, viewer()->getHeight() / 2), at(to, viewer()->getHeight() / 2), 8, 200);
        },
        [&] {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(first, count)) << "the drag selected nothing";
            EXPECT_EQ(first + count, int64_t(added->getStart())) << "the range's end did not snap to the hitpoint";
            undoBefore = undoCount();
            const std::vector<raster::Point> points = host.menuPoints({"Audio", "Process", "Reverse"});
            ASSERT_EQ(points.size(), 3u) << "the Audio menu has no Process ▸ Reverse";
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300)
                .press(points[2]).release();
        },
        [&] {
            ASSERT_EQ(undoCount(), undoBefore + 1) << "the process left no undo step";
            GAction* done = root->getActionProcessor()->getUndoAction();
            ASSERT_NE(done, nullptr);
            EXPECT_STREQ(done->getCategory().text(), "Process");
            EXPECT_STREQ(done->getName().text(), "Reverse");
            // Edit ▸ Select ▸ In Loop selects the frames between the locators.
            TGTransport::instance().setLocators(TTime(gSecondsDomain, 1.25), TTime(gSecondsDomain, 1.5));
            const std::vector<raster::Point> points = host.menuPoints({"Edit", "Select", "In Loop"});
            ASSERT_EQ(points.size(), 3u) << "the Edit menu has no Select ▸ In Loop";
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300)
                .press(points[2]).release();
        },
        [&] {
            const double origin = editor.unit->getContext(0)->getOrigin().convertInto(gSecondsDomain);
            const double rate = sampleRateOf(root);
            int64_t first = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(first, count));
            EXPECT_EQ(first, int64_t(std::floor((1.25 - origin) * rate)));
            EXPECT_EQ(first + count, int64_t(std::floor((1.5 - origin) * rate)));
            // The event's end flag dragged 40 columns left ends the event there. (The undo
            // history keeps its last ten steps: a new step is a new top.)
            MAudioEvent* event = editor.unit->getEvent();
            ASSERT_NE(event, nullptr);
            eventLength = event->getLength();
            topBefore = root->getActionProcessor()->getUndoAction();
            const URect flag = viewer()->getElementRect(nullptr, PSampleViewer::kEventElement, false);
            const raster::Point from = at((flag.left + flag.right) / 2, (flag.top + flag.bottom) / 2);
            host.drag(from, raster::pt(from.h - 40, from.v), 8, 200);
        },
        [&] {
            MAudioEvent* event = editor.unit->getEvent();
            const double spp = viewer()->getSamplesPerPixel();
            EXPECT_NEAR(event->getLength(), eventLength - 40 * spp, spp + 1) << "the end flag's drag sized nothing";
            GAction* top = root->getActionProcessor()->getUndoAction();
            ASSERT_NE(top, topBefore) << "no undo step";
            EXPECT_STREQ(top->getDescription().text(), "Size Event End");
            topBefore = top;
            // The start flag dragged 30 columns right starts it later.
            eventOffset = event->getOffset();
            eventLength = event->getLength();
            const URect flag = viewer()->getElementRect(nullptr, PSampleViewer::kEventElement, true);
            const raster::Point from = at((flag.left + flag.right) / 2, (flag.top + flag.bottom) / 2);
            host.drag(from, raster::pt(from.h + 30, from.v), 8, 200);
        },
        [&] {
            MAudioEvent* event = editor.unit->getEvent();
            const double spp = viewer()->getSamplesPerPixel();
            EXPECT_NEAR(event->getOffset(), eventOffset + 30 * spp, spp + 1) << "the start flag's drag sized nothing";
            EXPECT_NEAR(event->getLength(), eventLength - 30 * spp, spp + 1);
            GAction* top = root->getActionProcessor()->getUndoAction();
            ASSERT_NE(top, topBefore) << "no undo step";
            EXPECT_STREQ(top->getDescription().text(), "Size Event Start");
            host.hold(200);
        },
        [&] {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-event-flags-dragged");
            // Audio ▸ Bounce Selection opens the selected frames as a clip of their own.
            ASSERT_TRUE(viewer()->getSelectedFrames(bounced.first, bounced.second) && bounced.second > 0);
            const std::vector<raster::Point> points = host.menuPoints({"Audio", "Bounce Selection"});
            ASSERT_EQ(points.size(), 2u) << "the Audio menu has no Bounce Selection";
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).press(points[1]).release();
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 2u) << "the bounce opened no editor";
            for (const Editor& each : editors)
                if (each.unit != editor.unit) {
                    EXPECT_EQ(each.unit->getClip()->getLength(), bounced.second);
                    EXPECT_EQ(each.unit->getClip()->getOwner(), clip->getOwner()) << "not in the clip's pool";
                    each.window->close();
                }
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}


}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
