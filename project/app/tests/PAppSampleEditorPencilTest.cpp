// The sample editor's pencil as a user reaches it, in a program of its own (the other sample
// editor tests change settings a program keeps for its run): zoomed in by the zoom tool, a
// stroke across the demo's sine draws its samples.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioWork.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "audio/sampleeditor/PRegionView.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "transport/TTime.h"
#include "model/MContext.h"
#include "transport/TGTransport.h"
#include "ui/windows/UDesktop.h"
#include "project/pool/PPoolWindow.h"
#include "project/pool/PPoolController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextEdit.h"
#include "foundation/containers/CmContainer.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MRoot.h"
#include "editors/tracklist/PTrackView.h"
#include "platform/ui/Events.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;
using PAppSampleEditorPencil = AppTest;

// The clip's samples as floats, interleaved.
std::vector<float> samplesOf(PAudioClip* clip)
{
    std::vector<float> samples;
    AudioCluster* audio = clip->getAudio();
    // A clip without audio gives an empty vector rather than a failure here; callers compare the
    // size with frames times channels, so the missing audio shows up there.
    if (!audio)
        return samples;
    FReleasedPtr<AudioAccessor> reader(new AudioAccessor(audio, 0, 0));
    if (!reader->isOpen())
        return samples;
    // The format is set before the first read because readFrames below fills a buffer of floats.
    PAudioWork::setFloatFormat(*reader);
    // One float for each channel of each frame: 1000 frames in stereo need room for 2000 values.
    samples.resize(size_t(clip->getLength() * clip->getNumChannels()));
    reader->setPosition(0);
    const int64_t read = reader->readFrames(clip->getLength(), samples.data());
    // The buffer shrinks to what was really read. A negative result counts as no frames, and a
    // short read leaves a shorter vector, so neither passes for a whole clip padded with zeros.
    samples.resize(size_t(std::max<int64_t>(read, 0) * clip->getNumChannels()));
    return samples;
}

// The sync point dragged with the range tool moves the event's sync point in one undo step.
// The pencil as a user reaches it: refused at the opening zoom (the zoom tool is chosen), a
// rubber band with the zoom tool zooms in past a frame a column, and the pencil then takes;
// a level stroke across the waveform sets the drawn frames of the pressed channel to the
// level under the mouse as one undo step "Drawing", and Command-Z gives the frames back.
TEST_F(PAppSampleEditorPencil, ThePencilDrawsSamplesOnceZoomedInAndUndoGivesThemBack)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // These variables carry results from one step to the next. The steps capture them by
    // reference, so they have to stay alive until the run at the end of the test returns.
    Editor editor;
    PAudioClip* clip = nullptr;
    MRoot* root = nullptr;
    GToolGroup* group = nullptr;
    std::vector<float> original;
    int32_t undoBefore = 0;
    int64_t drawnFrom = 0, drawnTo = 0;
    int32_t channel = 0;
    float level = 0.0f;
    double syncBefore = 0.0;
    int32_t syncColumn = 0;
    // The viewer is looked up at each call because editor is filled only in the second step.
    // Taking the pointer here, once, would read an editor that is not open yet.
    const auto viewer = [&] { return editor.unit->getViewer(); };
    // Positions in the viewer become desktop positions, which is what the host's mouse calls take.
    const auto at = [&](int32_t x, int32_t y) { return desktopPointOf(viewer(), x, y); };
    // The part of the viewer the window shows: it is as wide as the whole clip.
    const auto shown = [&] {
        URect visible;
        // This is an EXPECT because an ASSERT returns without a value, which does not compile in a
        // lambda that returns a rectangle.
        EXPECT_TRUE(viewer()->getVisibleRect(visible));
        return visible;
    };
    // Index 2 is the pencil's button: clicking it gives the zoom tool while the pencil is refused
    // and GDrawTool once it is allowed.
    const auto button = [&](int32_t index) { return centreOf(group->getToolButton(index)); };
    const auto toolIs = [&](const char* className) { return viewerToolIs(editor.unit, className); };
    // Input made in one step is checked in a later one, after the application has handled it and
    // drawn. An ASSERT inside a step leaves only that lambda, not the test body.
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            host.doubleClick(*onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            clip = editor.unit->getClip();
            // The clip's owner leads to the project's root, whose action processor holds the undo
            // steps counted below.
            root = clip->getOwner()->getRoot();
            group = editor.unit->getController()->getToolGroup();
            ASSERT_NE(group, nullptr);
            // More than one frame a column is the precondition for the refusal checked two steps
            // on; an editor opening closer than that would take the pencil at once.
            ASSERT_GT(viewer()->getSamplesPerPixel(), 1.0);
            // First the event's sync point, dragged 30 columns right with the range tool.
            MAudioEvent* event = editor.unit->getEvent();
            ASSERT_NE(event, nullptr);
            syncBefore = event->getSnapPosition();
            // Undo steps are compared with a count taken just before each edit, so steps left by
            // earlier edits do not matter. The same variable is set anew before the pencil stroke.
            undoBefore = root->getActionProcessor()->countUndoActions();
            const URect sync = viewer()->getElementRect(nullptr, PSampleViewer::kSyncPointElement, true);
            // An empty rectangle would send the drag to a meaningless place, so the mark has to
            // have a width before its centre is pressed.
            ASSERT_GT(sync.getWidth(), 0) << "the sync point is not shown";
            // The column is kept because the next step needs the place before the drag to work out
            // how many frames 30 columns cover.
            syncColumn = sync.left;
            const raster::Point from = at((sync.left + sync.right) / 2, (sync.top + sync.bottom) / 2);
            host.drag(from, raster::pt(from.h + 30, from.v), 8, 200);
        },
        [&] {
            MAudioEvent* event = editor.unit->getEvent();
            // The expected move comes from the viewer's own mapping of columns to frames. At 100
            // frames a column, 30 columns are 3000 frames, and the tolerance below is then 101
            // frames: one column, plus one frame for rounding.
            const double moved = double(viewer()->frameAtX(syncColumn + 30) - viewer()->frameAtX(syncColumn));
            EXPECT_NEAR(event->getSnapPosition(), syncBefore + moved, viewer()->getSamplesPerPixel() + 1)
                << "the drag did not move the sync point";
            // The drag passes through several mouse positions, yet the count may grow by one only:
            // the whole gesture has to be a single undo step.
            ASSERT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Move Event");
            // The first try at the pencil, still at the opening zoom; the next step checks which
            // tool this click really left active.
            host.click(button(2));
        },
        [&] {
            ASSERT_TRUE(toolIs("PZoomTool")) << "the pencil was taken at the opening zoom";
            // A rubber band 20 columns wide over the whole height shows its frames across the
            // view.
            const int32_t x = viewer()->xOfFrame(clip->getLength() / 2) - 10;
            // Held past the drag delay: a band, not a click.
            host.press(at(x, 2)).moveTo(at(x + 20, viewer()->getHeight() - 2), 150).hold(400).release();
        },
        [&] {
            // Closer still by clicks, each halving the frames a column (apart in time: a
            // double click takes the zoom back).
            ASSERT_LT(viewer()->getSamplesPerPixel(), 16.0) << "the rubber band did not zoom in";
            // The column is asked for again because the band changed the scale, and with it the
            // column where the middle frame lies.
            const int32_t middle = viewer()->xOfFrame(clip->getLength() / 2);
            // The clicks below are aimed at this column, so it has to be inside the visible part;
            // the viewer itself also extends beyond the window.
            ASSERT_TRUE(middle > shown().left && middle < shown().right) << "the band left the clip's middle out of view";
            const raster::Point on = at(middle, viewer()->getHeight() / 2);
            // Five halvings divide the scale by 32. From just under the 16 frames a column
            // asserted above, that gives just under 0.5, which is below the one frame a column
            // that the next step requires.
            for (int32_t i = 0; i < 5; ++i)
                host.hold(700).click(on);
            host.hold(300);
        },
        [&] {
            ASSERT_LT(viewer()->getSamplesPerPixel(), 1.0) << "the zoom tool did not zoom in past a frame a column";
            host.click(button(2));
        },
        [&] {
            ASSERT_TRUE(toolIs("GDrawTool")) << "zoomed in, the pencil is still refused";
            // Read after the sync point's drag and before the stroke, so this is both the
            // reference for the untouched frames and the state that undo has to restore.
            original = samplesOf(clip);
            // A full-size result proves that the whole clip was read; without it the comparisons
            // by index further down would mean nothing.
            ASSERT_EQ(original.size(), size_t(clip->getLength() * clip->getNumChannels()));
            undoBefore = root->getActionProcessor()->countUndoActions();
            // Level across 120 columns of the clip, a quarter down the last lane.
            const int32_t channels = clip->getNumChannels();
            // The channels share the height equally, one lane each. With a height of 400 and two
            // channels, a lane is 200 high, the last channel is 1, and y becomes 200 + 50 = 250.
            const int32_t lane = viewer()->getHeight() / channels;
            channel = channels - 1;
            const int32_t y = channel * lane + lane / 4;
            // The clip's columns in view.
            const int32_t left = std::max(shown().left, viewer()->xOfFrame(0));
            // Both ends are limited to the clip as well as to the window, because a column outside
            // the clip has no frame to draw.
            const int32_t right = std::min(shown().right, viewer()->xOfFrame(clip->getLength()));
            // The stroke takes 60 columns on either side of the middle. More than 160 columns in
            // view leaves at least 20 to spare at each end, so the drag stays away from the edges:
            // with 161 columns the stroke starts 20 from the left.
            ASSERT_GT(right - left, 160) << "the zoom left too little of the clip in view";
            const int32_t middle = (left + right) / 2;
            const int32_t from = middle - 60, to = middle + 60;
            // The first and last frames of the stroke come from the same columns the mouse will
            // use. Both belong to the drawn range, which is why the comparison later includes both
            // ends.
            drawnFrom = viewer()->frameAtX(from);
            drawnTo = viewer()->frameAtX(to);
            // The expected level is computed from the same offset in the lane as y, lane / 4,
            // together with the vertical scroll as a fraction of the lane and the vertical scale.
            // A changed scroll or zoom therefore moves the expectation along with the drawing.
            level = PSampleViewer::pencilLevel(lane / 4, lane, -double(editor.unit->getVerticalScrollOffset()) / lane,
                                               viewer()->getVerticalScale());
            // The level has to be well away from zero. The check afterwards allows an error of
            // 0.001, and with a level near silence a stroke that merely wrote zeros could pass it.
            ASSERT_GT(std::abs(level), 0.1f);
            // Both ends have the same y, so a single level is expected over the whole stroke.
            host.drag(at(from, y), at(to, y), 12, 300);
        },
        [&] {
            ASSERT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1) << "the stroke left no undo step";
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Drawing");
            const std::vector<float> drawn = samplesOf(clip);
            ASSERT_EQ(drawn.size(), original.size());
            const int32_t channels = clip->getNumChannels();
            // Mismatches are counted and checked once after the loop, so a wrong stroke gives one
            // failure with a total instead of one for each sample.
            int64_t changedOutside = 0, offLevel = 0;
            for (int64_t f = 0; f < clip->getLength(); ++f)
                for (int32_t c = 0; c < channels; ++c) {
                    // The samples are interleaved: in a stereo clip, frame 10 of channel 1 is at
                    // 10 * 2 + 1 = 21.
                    const size_t i = size_t(f * channels + c);
                    // Only the pressed channel within the stroke may change, and there a small
                    // tolerance applies. Everything else, including the other channels at the same
                    // frames, has to be exactly equal to what was read before.
                    if (c == channel && f >= drawnFrom && f <= drawnTo)
                        offLevel += std::abs(drawn[i] - level) > 1e-3f ? 1 : 0;
                    else
                        changedOutside += drawn[i] != original[i] ? 1 : 0;
                }
            EXPECT_EQ(offLevel, 0) << "drawn frames off the stroke's level";
            EXPECT_EQ(changedOutside, 0) << "frames outside the stroke changed";
            host.hold(200);
        },
        [&] {
            // The picture is taken in a step of its own, after the stroke has been drawn and
            // before undo removes it again.
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-pencil-drawn");
            host.key(keyOf('z'), ui::kCommand);
        },
        [&] {
            // The vectors are compared exactly, in length and in every value: undo has to bring
            // back the old samples themselves, not values close to them.
            EXPECT_EQ(samplesOf(clip), original) << "undo did not give the frames back";
            // The count was taken after the sync point's drag, so that earlier "Move Event" step
            // is still there; only the drawing has been undone.
            EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore);
            editor.window->close();
        },
    };
    // The steps run inside this call, while the variables they refer to are still in scope.
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    // The exit code is read before this release, because the application may not be used
    // afterwards.
    application->release();
}


// The selected frames dragged out of the waveform with command held land on the sine's track
// as a new audio event of those frames, in one undo step of the project; without command the
// same press draws a new selection instead.
TEST_F(PAppSampleEditorPencil, CommandDragsTheSelectedFramesOutOntoATrackAsANewEvent)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    PAudioClip* clip = nullptr;
    MRoot* root = nullptr;
    int64_t selStart = 0, selCount = 0;
    int32_t undoBefore = 0;
    double dropSeconds = 0.0;
    raster::Point middle{};
    const auto viewer = [&] { return editor.unit->getViewer(); };
    const auto at = [&](int32_t x, int32_t y) { return desktopPointOf(viewer(), x, y); };
    std::vector<MAudioEvent*> before;
    // The mouse over the selection's middle, so that the range tool marks its zones there.
    const auto hoverMiddle = [&] { host.moveTo(raster::pt(middle.h + 2, middle.v), 20).hold(30).moveTo(middle, 20).hold(30); };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            host.doubleClick(*onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            clip = editor.unit->getClip();
            root = clip->getOwner()->getRoot();
            // The range tool has to be active when the editor opens, since both the selection
            // below and the drag out of it are made with that tool.
            ASSERT_TRUE(viewerToolIs(editor.unit, "PRangeSelectTool"));
            // A range over the second quarter of the clip's columns, below the hitpoints' zone.
            const int32_t left = viewer()->xOfFrame(clip->getLength() / 4);
            const int32_t right = viewer()->xOfFrame(clip->getLength() / 2);
            const int32_t y = viewer()->getHeight() / 2;
            // The drag runs from a quarter to half of the clip, which leaves unselected frames on
            // both sides.
            host.drag(at(left, y), at(right, y), 8, 200);
        },
        [&] {
            // The selection is kept as the reference for the rest of the test: where the new event
            // must begin in the clip, how long it must be, and whether a later press has replaced
            // the selection.
            ASSERT_TRUE(viewer()->getSelectedFrames(selStart, selCount));
            ASSERT_GT(selCount, 0) << "the drag selected no frames";
            // The press has to fall inside the selection, so its middle frame is used, converted
            // back to a desktop position.
            middle = at(viewer()->xOfFrame(selStart + selCount / 2), viewer()->getHeight() / 2);
            // A place on the sine's row after its event that the editor's window leaves free.
            const URect covered = globalRectOf(editor.window);
            const URect rows = globalRectOf(sineRow(*application));
            std::optional<raster::Point> drop;
            // The search goes to the right in half-second steps and stops at the first usable
            // place. If the editor covers the row at 4.0 s but not at 4.5 s, the drop goes to 4.5
            // s; if nothing is free before 60 s, the assertion below fails.
            for (double seconds = 4.0; seconds < 60.0 && !drop; seconds += 0.5) {
                const std::optional<raster::Point> point = sineRowOnDesktop(*application, seconds);
                // A place counts when the row has a point for that time, when the point is at
                // least 5 pixels inside the row's left and right edges, and when the editor's
                // window does not cover it.
                if (point && point->h > rows.left + 4 && point->h < rows.right - 4 &&
                    !covered.pointInside(UPoint(point->h, point->v))) {
                    drop = point;
                    // The time is kept beside the point because the new event's start is compared
                    // with it after the drop.
                    dropSeconds = seconds;
                }
            }
            ASSERT_TRUE(drop.has_value()) << "the editor's window covers the sine's row";
            undoBefore = root->getActionProcessor()->countUndoActions();
            before = audioEventsOf(root);
            // Command goes down before the mouse is pressed and comes up only after the release,
            // so it is held for the whole gesture, including the drop.
            host.keyDown(ui::kKeyCommand);
            hoverMiddle();
            // A short move of 10 pixels comes first, so that the drag begins near the selection;
            // the mouse then goes halfway and on to the target, giving the drag positions along
            // its way.
            host.press(middle).moveTo(raster::pt(middle.h + 10, middle.v), 60).hold(60);
            host.moveTo(raster::pt((middle.h + drop->h) / 2, (middle.v + drop->v) / 2), 150).hold(60);
            host.moveTo(*drop, 150).hold(200).release().keyUp(ui::kKeyCommand).hold(200);
        },
        [&] {
            int64_t start = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(start, count));
            // Start and count must both be what they were: a press taken as a new selection would
            // have moved the start to the pressed frame.
            EXPECT_EQ(start, selStart) << "the press made a new selection instead of dragging";
            EXPECT_EQ(count, selCount);
            const std::vector<MAudioEvent*> events = audioEventsOf(root);
            ASSERT_EQ(events.size(), before.size() + 1) << "nothing was dropped";
            ASSERT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Drop into project");
            // Comparing the lists from before and after the drop gives the one event that is new.
            MAudioEvent* added = addedEvent(before, events);
            ASSERT_NE(added, nullptr);
            // The new event uses the same clip as the editor, and its offset points at the first
            // selected frame. The drop therefore places a section of the existing audio; an event
            // on a clip of its own would fail here.
            EXPECT_EQ(added->getClip(), clip);
            EXPECT_EQ(int64_t(added->getOffset()), selStart);
            // The lookup starts at the sine's own row, so an event that landed on another track
            // gives no context here.
            MEditContext* context = sineRow(*application)->findContext(added);
            ASSERT_NE(context, nullptr) << "the frames landed off the sine's track";
            const double rate = clip->getSampleRate();
            // The length is compared in seconds on the timeline, to within one frame. At 44100
            // frames a second, a selection of 22050 frames has to give 0.5 s.
            EXPECT_NEAR(context->eventEndToGlobal(added) - context->eventStartToGlobal(added), double(selCount) / rate,
                        1.0 / rate);
            // Dropped at the mouse, snapped to the project's grid of a bar at most.
            EXPECT_NEAR(context->eventStartToGlobal(added), dropSeconds, 2.0);
            // The same press without command draws a new range from the press.
            hoverMiddle();
            // Command was released at the end of the previous step, so this press at the same spot
            // differs from the first one only in the missing key.
            host.press(middle).moveTo(raster::pt(middle.h + 40, middle.v), 150).hold(100).release().hold(200);
        },
        [&] {
            int64_t start = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(start, count));
            // The press was in the middle of the old selection, so a new range starts later than
            // the old one. With a start of 1000 and 400 frames, the new start is near 1200; a
            // start of 1000 would mean that the old selection was still there.
            EXPECT_GT(start, selStart) << "without command the press still dragged the frames";
            // The count is still one above the start of the test, so the second press dropped no
            // further event.
            EXPECT_EQ(audioEventsOf(root).size(), before.size() + 1);
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// The region list as a user reaches it (shown because the editor last showed it): a range
// dragged over the waveform and "Add" make "Region 1" in one undo step, its name typed at
// once; "Select" takes its frames back after another drag, "Remove" takes it out and
// Command-Z brings it back.
TEST_F(PAppSampleEditorPencil, TheRegionListAddsANamedRegionSelectsAndRemovesItByItsButtons)
{
    folders.installProgramSkin();
    PSampleEditController::initSettings();
    FDefaults* section = FDefaultPool::getSection(PSampleEditController::kSectionName, PSampleEditController::kSettingsVersion, true);
    ASSERT_NE(section, nullptr);
    // The setting is written before the application exists, so the editor finds it when it opens
    // later. The section belongs to the program and not to this test, which is why the last step
    // sets it back to 0.
    section->setInt("Show Regions", 1);
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    PAudioClip* clip = nullptr;
    MRoot* root = nullptr;
    PRegionView* panel = nullptr;
    int32_t undoBefore = 0;
    int64_t selStart = 0, selCount = 0;
    std::string typedEnd;
    const auto viewer = [&] { return editor.unit->getViewer(); };
    const auto at = [&](int32_t x, int32_t y) { return desktopPointOf(viewer(), x, y); };
    // The panel's button that sets the value of that name.
    const auto buttonNamed = [&](const char* name) -> raster::Point {
        UValue* value = panel->getValue(name);
        // The search calls itself for child views, so it needs a named std::function; a lambda
        // declared with auto cannot refer to itself in its own initialiser.
        std::function<UView*(UView*)> find = [&](UView* view) -> UView* {
            auto* control = dynamic_cast<UControl*>(view);
            // The button is recognised by the value object it is bound to, not by its title or
            // position, so a change of layout in the skin does not disturb the search.
            if (control && control->getValue() == value)
                return view;
            // A view may return no iterator, which the loop condition treats as having no
            // children. The unique_ptr deletes the iterator on each way out, including the early
            // return on a match.
            std::unique_ptr<CmIterator> children(view->getChildIterator());
            while (CmObject* child = children ? children->next() : nullptr)
                if (UView* found = find(static_cast<UView*>(child)))
                    return found;
            return nullptr;
        };
        UView* found = value ? find(panel) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        // A button that is not found has already been reported by name; the point 0, 0 is only
        // there because the lambda has to return something.
        return found ? centreOf(found) : raster::pt(0, 0);
    };
    const auto regions = [&] { return panel->getListDef()->countRegions(); };
    int32_t waveHeight = 0;
    bool offered = false, scripted = false;
    // A secondary press on the waveform opens its context menu; once it shows, the mouse
    // goes to "Elements", into its sub-menu onto "Regions" and lets go there.
    const auto chooseRegionsItem = [&] {
        // The flags are reset because this lambda runs twice, once to hide the panel and once to
        // show it. A scripted flag left set would stop the second run from moving the mouse at
        // all.
        offered = scripted = false;
        // The hook is installed before the press at the end of this lambda, so it is already in
        // place when that press opens the menu.
        host.server().setMenusShownHook([&] {
            const auto& panes = host.server().shownMenuPanes();
            // Opening the sub-menu changes the panes shown, so the hook can be called again. It
            // acts only while one pane is open and the mouse has not been scripted yet.
            if (scripted || panes.size() != 1)
                return;
            const ui::MenuPane& pane = panes.front().first;
            const ui::Menu* menu = host.server().menu(pane.menuId);
            // Menu items are numbered from 1, and 0 stands for not found; the rectangles of a pane
            // are indexed from 0. Item 3 is therefore at items[2], which explains the - 1 in both
            // lookups below.
            const int elements = menu ? menu->find("Elements") : 0;
            if (!elements || !menu->item(elements)->subMenu)
                return;
            const ui::MenuPane sub = host.server().subMenuPane(pane, elements);
            const ui::Menu* items = host.server().menu(sub.menuId);
            const int regionsItem = items ? items->find("Regions") : 0;
            if (!regionsItem)
                return;
            // Set before the mouse moves, because those moves can bring the hook back in while
            // this call is still running.
            scripted = true;
            // The check mark is read before the item is chosen, so it tells whether the panel was
            // shown before this choice, not after it.
            offered = items->item(regionsItem)->mark == ui::kCheckMark;
            const raster::Rect from = pane.items[size_t(elements - 1)];
            const raster::Rect to = sub.items[size_t(regionsItem - 1)];
            // The mouse enters the sub-menu at the height of "Elements" and only then moves down.
            // A diagonal path could cross other items of the first menu on its way.
            const int y = (from.top + from.bottom) / 2;
            host.moveTo(raster::pt((from.left + from.right) / 2, y), 100)
                .hold(200)
                .moveTo(raster::pt(to.left + 10, y), 100)
                .moveTo(raster::pt(to.left + 10, (to.top + to.bottom) / 2), 100)
                .hold(100)
                .release(2);
        });
        // Button 2 opens the menu, and the hook releases the same button over the item, so the
        // whole choice is one press, drag and release.
        host.press(at(viewer()->xOfFrame(clip->getLength() / 3), viewer()->getHeight() / 3), 2).hold(300);
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            host.doubleClick(*onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            clip = editor.unit->getClip();
            root = clip->getOwner()->getRoot();
            panel = editor.unit->getRegionView();
            ASSERT_NE(panel, nullptr) << "the skin made no region panel";
            ASSERT_TRUE(editor.unit->showsRegionList());
            ASSERT_NE(panel->getParent(), nullptr) << "the region panel is not shown";
            // The clip starts without regions, so index 0 in the later steps is the region that
            // this test adds.
            EXPECT_EQ(regions(), 0);
            undoBefore = root->getActionProcessor()->countUndoActions();
            const int32_t from = viewer()->xOfFrame(clip->getLength() / 4);
            host.drag(at(from, viewer()->getHeight() / 2), at(from + 100, viewer()->getHeight() / 2), 10, 200);
        },
        [&] {
            // The frames are noted before the button is clicked, so that the new region can be
            // compared with the selection it was made from.
            ASSERT_TRUE(viewer()->getSelectedFrames(selStart, selCount));
            ASSERT_GT(selCount, 0);
            host.click(buttonNamed("addRegion"));
        },
        [&] {
            ASSERT_EQ(regions(), 1);
            ASSERT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Add Region");
            MRegionMarker* region = panel->getListDef()->regionAt(0);
            EXPECT_STREQ(region->getName(), "Region 1");
            EXPECT_EQ(int64_t(region->getStart()), selStart);
            EXPECT_EQ(int64_t(region->getLength()), selCount);
            EXPECT_NE(panel->getTable()->getCellEditor(), nullptr) << "the name is not edited at once";
            // No click comes first: the text goes into the name's editor that the new region
            // opened, and the carriage return at its end confirms it.
            host.type("Kick\r").hold(200);
        },
        [&] {
            ASSERT_EQ(regions(), 1);
            EXPECT_STREQ(panel->getListDef()->regionAt(0)->getName(), "Kick");
            // The name typed after adding is an undo step of its own, on top of "Add Region".
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Rename Region");
            EXPECT_EQ(viewer()->getCurrentRegion(), panel->getListDef()->regionAt(0));
            // A click on the region's end edits it in place; the typed end (in the display
            // format) is taken with Return.
            URect cell;
            ASSERT_TRUE(panel->getTable()->getCellRect(PRegionListDef::kEndColumn, 0, cell));
            UPoint inside((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            panel->getTable()->getMatrixClient()->localToGlobal(inside); // cells lie in the rows' view
            // The new end halves the region. With a start of 1000 and 400 selected frames, the
            // text for frame 1200 is typed in place of the one for 1400.
            typedEnd = PRegionListDef::positionText(selStart + selCount / 2, false);
            host.click(raster::pt(inside.x, inside.y));
            host.hold(100);
        },
        [&] {
            auto* edit = dynamic_cast<UTextEdit*>(panel->getTable()->getCellEditor());
            // The cast gives null both when no cell is being edited and when the editor is not a
            // text field, so one check covers both.
            ASSERT_NE(edit, nullptr) << "a click on the end edits no cell";
            CmStr shown;
            edit->getText(shown);
            EXPECT_STREQ(shown.text(), PRegionListDef::positionText(selStart + selCount, false).c_str());
            // Selecting the whole old text first makes the typed end replace it instead of being
            // added to it.
            host.key(keyOf('a'), ui::kCommand);
            host.type(typedEnd + "\r").hold(200);
        },
        [&] {
            ASSERT_EQ(regions(), 1);
            MRegionMarker* region = panel->getListDef()->regionAt(0);
            int64_t end = 0;
            // The typed text is turned back into frames, and the region's end is compared with
            // that result. Any rounding in the display format then affects both sides alike.
            ASSERT_TRUE(TTimeValue::framesFromText(typedEnd.c_str(), false, end));
            EXPECT_EQ(int64_t(region->getStart()), selStart);
            EXPECT_EQ(int64_t(region->getStart() + region->getLength()), end) << typedEnd;
            EXPECT_LT(end, selStart + selCount) << "the end did not move";
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Set Region End");
            EXPECT_STREQ(region->getName(), "Kick");
            EXPECT_EQ(viewer()->getCurrentRegion(), region) << "the chosen region did not follow its change";
            // The region is shorter now, so the expected count follows; the check after "Select"
            // compares the selection with this new length.
            selCount = end - selStart;
            const int32_t from = viewer()->xOfFrame(clip->getLength() / 2);
            // Another range is drawn elsewhere so that "Select" has something to change; without
            // it the old selection could pass for the button's work.
            host.drag(at(from, viewer()->getHeight() / 2), at(from + 40, viewer()->getHeight() / 2), 6, 150);
        },
        [&] {
            int64_t start = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(start, count));
            EXPECT_NE(start, selStart);
            host.click(buttonNamed("selectRegion"));
        },
        [&] {
            int64_t start = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(start, count));
            EXPECT_EQ(start, selStart) << "Select did not take the region's frames";
            EXPECT_EQ(count, selCount);
            host.hold(200);
        },
        [&] {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(panel)), LUMETRA_APP_TEST_DATA, "sample-editor-region-list");
            // Adding, renaming and setting the end have each left undo steps, so the count is
            // taken afresh just before the removal.
            undoBefore = root->getActionProcessor()->countUndoActions();
            host.click(buttonNamed("removeRegion"));
        },
        [&] {
            // The removal has to reach three places: the list's data, the table's rows and the
            // viewer's chosen region, which must not go on pointing at a region that is gone.
            EXPECT_EQ(regions(), 0);
            EXPECT_EQ(panel->getTable()->getRowCount(), 0);
            EXPECT_EQ(viewer()->getCurrentRegion(), nullptr);
            EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            host.key(keyOf('z'), ui::kCommand);
        },
        [&] {
            EXPECT_EQ(regions(), 1) << "undo did not bring the region back";
            host.hold(200);
        },
        [&] {
            // The pool window, from the Project menu, lists the region below its clip.
            const std::vector<raster::Point> points = host.menuPoints({"Project", "Pool"});
            // One point is the menu's title and the other its item; fewer would mean that the path
            // was not found.
            ASSERT_EQ(points.size(), 2u);
            host.press(points[0]).release().hold(300).press(points[1]).release();
        },
        [&] {
            PPool* pool = clip->getOwner();
            ASSERT_NE(pool, nullptr);
            UWindow* poolWindow = UDesktop::getDesktop()->findWindowForModel("UWindow", pool);
            ASSERT_NE(poolWindow, nullptr) << "the pool window did not open";
            PPoolController* controller = PPoolWindow::getPoolController(poolWindow);
            ASSERT_TRUE(controller && controller->getTreeViewer());
            GTreeViewer* tree = controller->getTreeViewer();
            // The tree is opened fully because the region's row lies below its clip's and is not
            // shown while the clip is collapsed.
            tree->expandAll(true);
            GTreeEntry* clipRow = pool->findEntry(clip);
            ASSERT_NE(clipRow, nullptr);
            GTreeEntry* regionRow = nullptr;
            // Only the clip's direct children are searched, and a row counts only if it stands for
            // the very region in the list, not merely one with the same name.
            for (GTreeEntry* child = clipRow->getFirstChild(); child; child = child->getNextSibling())
                if (auto* shown = dynamic_cast<PRegionClip*>(child->getDataObject()))
                    if (shown->getRegion() == panel->getListDef()->regionAt(0))
                        regionRow = child;
            ASSERT_NE(regionRow, nullptr) << "the pool lists no row of the region";
            RowPosition row;
            // Only the entry is filled in here; locateRow finds where that entry stands among the
            // rows shown, which getRowRect then needs.
            row.entry = regionRow;
            ASSERT_TRUE(tree->locateRow(row)) << "the region's row is not shown";
            URect rowRect;
            ASSERT_TRUE(tree->getRowRect(row, rowRect));
            EXPECT_GT(rowRect.getHeight(), 0);
            poolWindow->close();
            host.hold(200);
        },
        [&] {
            EXPECT_EQ(panel->getTable()->getRowCount(), 1) << "the list did not follow the undo";
            // The height with the panel shown is the reference for both later checks: taller once
            // the panel is hidden, and the same again once it is back.
            waveHeight = viewer()->getScrollView()->getFrame().getHeight();
            chooseRegionsItem();
        },
        [&] {
            // The hook refers to variables of this test, so it is removed as soon as the menu has
            // been used.
            host.server().setMenusShownHook(nullptr);
            ASSERT_TRUE(offered) << "Elements offers no checked \"Regions\"";
            EXPECT_EQ(panel->getParent(), nullptr) << "choosing Regions did not hide the panel";
            // The waveform has to gain exactly the height that the panel gives up: 300 beside a
            // panel of 120 becomes 420. The panel object still exists while hidden, so its height
            // can still be read.
            EXPECT_EQ(viewer()->getScrollView()->getFrame().getHeight(), waveHeight + panel->getHeight())
                << "the waveform did not take the panel's place";
            chooseRegionsItem();
        },
        [&] {
            host.server().setMenusShownHook(nullptr);
            EXPECT_FALSE(offered) << "a hidden panel's item is checked";
            EXPECT_NE(panel->getParent(), nullptr) << "choosing Regions again did not show the panel";
            EXPECT_EQ(viewer()->getScrollView()->getFrame().getHeight(), waveHeight);
            section->setInt("Show Regions", 0);
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

// Audio ▸ "Sync Point To Cursor" in the sine's editor: with the project's cursor inside the
// event the event's sync point goes to it in one undo step, which Command-Z takes back;
// with the cursor past the event choosing it changes nothing.
TEST_F(PAppSampleEditorPencil, SyncPointToCursorMovesTheEventsSyncPointToTheProjectCursor)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    MAudioEvent* event = nullptr;
    MEditContext* context = nullptr;
    MRoot* root = nullptr;
    double snapBefore = 0.0, snapMoved = 0.0, cursor = 0.0;
    int32_t undoBefore = 0;
    const std::vector<std::string> path = {"Audio", "Sync Point To Cursor"};
    const auto choose = [&] {
        // The second argument asks for a path that can be chosen; the later step, with the cursor
        // past the event, leaves it out because the item is disabled there.
        const std::vector<raster::Point> points = host.menuPoints(path, true);
        ASSERT_EQ(points.size(), 2u) << "the Audio menu offers no enabled Sync Point To Cursor";
        host.press(points[0]).release().hold(300).press(points[1]).release();
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            host.doubleClick(*onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            event = editor.unit->getEvent();
            ASSERT_NE(event, nullptr);
            // The parent of the editor's own context is used because the test needs the event's
            // place on the project's timeline, in seconds, rather than inside the editor.
            context = editor.unit->getContext(0) ? editor.unit->getContext(0)->getParent() : nullptr;
            ASSERT_NE(context, nullptr);
            root = editor.unit->getClip()->getOwner()->getRoot();
            snapBefore = event->getSnapPosition();
            undoBefore = root->getActionProcessor()->countUndoActions();
            // A quarter into the event, as a click into the project's ruler puts it.
            const double start = context->eventStartToGlobal(event), end = context->eventEndToGlobal(event);
            // For an event from 0 s to 2 s the cursor goes to 0.5 s, well inside it.
            cursor = start + (end - start) / 4;
            TGTransport::instance().locate(TTime(gSecondsDomain, cursor));
            TGTransport::instance().processCommands(); // not waiting for the timer's next tick
            host.hold(200);
        },
        [&] {
            // The cursor's position is checked first, so that a transport that did not move is not
            // mistaken for a fault of the command.
            ASSERT_NEAR(TGTransport::instance().getPositionSeconds(), cursor, 1e-3) << "the project's cursor did not go";
            choose();
        },
        [&] {
            ASSERT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Set Sync Point To Cursor");
            // The sync point lies under the cursor on the project's timeline, to a frame.
            const double rate = editor.unit->getClip()->getSampleRate();
            // The sync point and the offset are both counted in frames from the clip's start, so
            // their difference is the distance into the event. With an event at 1 s, an offset of
            // 4410, a sync point at 26460 and 44100 frames a second, the result is 1 + 22050 /
            // 44100 = 1.5 s.
            const double onTimeline =
                context->eventStartToGlobal(event) + (event->getSnapPosition() - event->getOffset()) / rate;
            EXPECT_NEAR(onTimeline, cursor, 1.0 / rate);
            EXPECT_NE(event->getSnapPosition(), snapBefore);
            // Past the event's end the item is disabled.
            TGTransport::instance().locate(TTime(gSecondsDomain, context->eventEndToGlobal(event) + 1.0));
            TGTransport::instance().processCommands();
            host.hold(300);
        },
        [&] {
            ASSERT_GT(TGTransport::instance().getPositionSeconds(), context->eventEndToGlobal(event));
            // The moved position becomes the new reference, since choosing the disabled item must
            // leave it exactly as it is.
            snapMoved = event->getSnapPosition();
            const std::vector<raster::Point> points = host.menuPoints(path);
            ASSERT_EQ(points.size(), 2u);
            host.press(points[0]).release().hold(300).press(points[1]).release();
        },
        [&] {
            EXPECT_EQ(event->getSnapPosition(), snapMoved) << "chosen with the cursor outside the event";
            // The single step from the first choice is still the only one, so the second choice
            // did not even record an empty change.
            EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            // A change of the track's event is the project's to undo, not the editor's.
            editor.window->close();
        },
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value());
            // With the editor closed, a click on the sine in the project window comes before the
            // key, so that Command-Z goes to the project.
            host.click(*onSine).hold(200);
            host.key(keyOf('z'), ui::kCommand);
        },
        [&] {
            // The sync point must be exactly where it was before the command, and the undo count
            // must be back at its starting value too.
            EXPECT_EQ(event->getSnapPosition(), snapBefore) << "undo left the sync point";
            EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore);
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
