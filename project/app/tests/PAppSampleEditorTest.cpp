// The sample editor as a user reaches it: a double-click on the demo's sine opens the clip
// in a window of its own, showing its waveform; the tool bar's preview switch plays the
// clip through the studio's clip previewer and its info button hides and shows the
// information line; zoomed in from the Zoom menu, the key of "Zoom to Event" shows the
// event with a twentieth of it beside it, and the Edit menu's "Select Event" selects its
// frames; a second double-click brings the same window forward. Opened from the editor of
// one of two parts sharing a content, it moves to the other part's editor when the first
// part is deleted. A drag over the sine's waveform selects frames, which Edit ▸ Cut takes out
// of the clip in one undo step and Command-Z puts back; Audio ▸ Hitpoints ▸ Calculate then
// detects and shows the hitpoints of the selected frames. (One run of the program:
// its start-up hooks, the settings' defaults among them, run in a process's first run.)
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "editors/tracklist/PTrackView.h"
#include "model/MEditTransaction.h"
#include "ui/windows/UWindowOwner.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/GPreference.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/PPool.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolWindow.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleInformation.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/eventframework/MTimeEditController.h"
#include "model/PPreviewer.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "audio/sampleeditor/PAudioScaleView.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScale.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UScrollView.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "foundation/text/CmStr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;

using PAppSampleEditor = AppTest;

// Where the two parts sharing a content lie in the project (seconds).
constexpr double kFirstPart = 6.0;
constexpr double kSecondPart = 12.0;
constexpr double kPartLength = 3.0;

// The open audio part editors.
std::vector<MAudioPartEditController*> openPartEditors()
{
    std::vector<MAudioPartEditController*> found;
    std::vector<UWindow*> windows;
    UDesktop::getDesktop()->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* frame = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        if (frame && frame->countUnits() > 0)
            if (auto* unit = dynamic_cast<MAudioPartEditController*>(frame->getUnit(0)))
                found.push_back(unit);
    }
    return found;
}

TEST_F(PAppSampleEditor, ADoubleClickOpensTheSinesWaveformWhichPreviewsZoomsToItsEventAndSelectsIt)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    raster::Point onSine{};
    Editor editor;
    int32_t waveHeight = 0;
    PAudioClip* clip = nullptr;
    double opened = 0.0;
    std::pair<int64_t, int64_t> selected;
    int32_t dragged = 0;
    double levelZoom = 0.0;
    std::pair<int64_t, int64_t> trimmed;
    std::vector<MAudioEvent*> audioEvents;
    MAudioEvent* inPart = nullptr;
    int64_t framesBefore = 0, cut = 0;
    int32_t undoBefore = 0;
    std::pair<MEvent*, MEvent*> parts;
    MAudioPartEditController* firstPartEditor = nullptr;
    MAudioPartEditController* secondPartEditor = nullptr;
    const auto shown = [&](double& start, double& end) {
        auto* frame = dynamic_cast<MTimeEditController*>(editor.unit->getController());
        TTime shownStart(gSecondsDomain, 0.0), shownEnd(gSecondsDomain, 0.0);
        ASSERT_TRUE(frame && frame->getVisibleRange(shownStart, shownEnd));
        start = shownStart.convertInto(gSecondsDomain);
        end = shownEnd.convertInto(gSecondsDomain);
    };
    const auto projectWindow = [&] {
        return projectWindowOf(dynamic_cast<PArrangement*>(application->getActiveDocument()));
    };
    const auto scrollOf = [&] { return dynamic_cast<::lumetra::UScrollView*>(editor.unit->getViewer()->getScrollView()); };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> at = sineOnDesktop(*application);
            ASSERT_TRUE(at.has_value()) << "the project window shows no sine";
            onSine = *at;
            host.doubleClick(onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            ASSERT_NE(editor.unit->getEvent(), nullptr);
            ASSERT_NE(editor.unit->getClip(), nullptr);
            PSampleViewer* viewer = editor.unit->getViewer();
            ASSERT_NE(viewer, nullptr);
            EXPECT_GT(viewer->getWidth(), 0);
            EXPECT_GT(viewer->getHeight(), 0);
            CmStr title;
            ASSERT_TRUE(editor.unit->getTitle(title));
            EXPECT_EQ(std::string(title.text()).rfind("Sample Editor: ", 0), 0u) << title.text();
            const std::vector<std::string> shown = visibleWindowTitles(host);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), title.text()) << "the editor is in front";
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA, "sample-editor-window");
            UControl* preview = controlOf(editor.window, editor.unit->getPreviewValue());
            ASSERT_NE(preview, nullptr) << "the tool bar has no preview switch";
            host.click(centreOf(preview));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            PPreviewer* previewer = editor.unit->getPreviewer();
            ASSERT_NE(previewer, nullptr) << "the studio has no clip previewer";
            EXPECT_EQ(previewer->getClient(), static_cast<CmObject*>(editor.unit));
            // The cursor stands before the clip: the whole clip from its first frame.
            EXPECT_EQ(previewer->getStart(), 0);
            EXPECT_EQ(int64_t(previewer->getLength()), editor.unit->getClip()->getLength());
            EXPECT_EQ(editor.unit->getPreviewValue()->getValue(), 1);
            host.click(centreOf(controlOf(editor.window, editor.unit->getPreviewValue())));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            EXPECT_EQ(editor.unit->getPreviewValue()->getValue(), 0);
            // The tool bar's info button takes the information line away; the waveform
            // grows into its place.
            ASSERT_TRUE(editor.unit->showsInfoLine());
            waveHeight = editor.unit->getViewer()->getScrollView()->getHeight();
            UValue* info = editor.unit->getTimeController()->getShowInfoValue();
            ASSERT_NE(controlOf(editor.window, info), nullptr) << "the tool bar has no info button";
            host.click(centreOf(controlOf(editor.window, info)));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            EXPECT_FALSE(editor.unit->showsInfoLine());
            EXPECT_EQ(editor.unit->getInfoLine()->getParent(), nullptr);
            EXPECT_EQ(editor.unit->getViewer()->getScrollView()->getHeight(),
                      waveHeight + PSampleEditController::kInfoLineHeight);
            host.click(centreOf(controlOf(editor.window, editor.unit->getTimeController()->getShowInfoValue())));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            EXPECT_TRUE(editor.unit->showsInfoLine());
            EXPECT_NE(editor.unit->getInfoLine()->getParent(), nullptr);
            EXPECT_EQ(editor.unit->getViewer()->getScrollView()->getHeight(), waveHeight);
            // Zoomed in from the Zoom menu, then back to the event with its key.
            opened = editor.unit->getViewer()->getSamplesPerPixel();
            EXPECT_TRUE(host.scriptMenuChoice({"Edit", "Zoom", "Zoom In"}));
        },
        [&] { EXPECT_TRUE(host.scriptMenuChoice({"Edit", "Zoom", "Zoom In"})); },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            // The waveform follows the editor's zoom.
            EXPECT_LT(editor.unit->getViewer()->getSamplesPerPixel(), 0.8 * opened);
            host.key(keyOf('e'), ui::kShift);
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            MAudioEvent* event = editor.unit->getEvent();
            MEditContext* parent = editor.unit->getContext(0)->getParent();
            ASSERT_NE(parent, nullptr);
            const double start = parent->eventStartToGlobal(event), end = parent->eventEndToGlobal(event);
            double shownStart = 0.0, shownEnd = 0.0;
            shown(shownStart, shownEnd);
            PSampleViewer* viewer = editor.unit->getViewer();
            ::lumetra::UScrollView* scroll = scrollOf();
            ASSERT_NE(scroll, nullptr);
            const double margin = (end - start) / 20.0, width = scroll->getClientRect().getWidth();
            const double column = (end - start + 2 * margin) / width;
            EXPECT_NEAR(shownStart, start - margin, column);
            EXPECT_NEAR(shownEnd, end + margin, 2 * column);
            // The waveform follows: its columns hold what the ruler's do, and the event's
            // first frame lies a margin's width from the window's left edge.
            const double rate = double(editor.unit->getContext(0)->getRoot()->getSampleRate());
            const double spp = (end - start + 2 * margin) * rate / width;
            EXPECT_NEAR(viewer->getSamplesPerPixel(), spp, 0.01 * spp);
            EXPECT_LT(viewer->getSamplesPerPixel(), opened);
            const int32_t left = scroll->getHScrollValue() ? scroll->getHScrollValue()->getValue() : 0;
            EXPECT_NEAR(double(viewer->xOfFrame(std::llround(event->getOffset())) - left), margin * rate / spp, 2.0);
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-zoomed-to-event");
            EXPECT_TRUE(host.scriptMenuChoice({"Edit", "Select", "Select Event"}));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            MAudioEvent* event = editor.unit->getEvent();
            int64_t first = -1, count = -1;
            ASSERT_TRUE(editor.unit->getViewer()->getSelectedFrames(first, count)) << "nothing was selected";
            EXPECT_EQ(first, std::llround(event->getOffset()));
            EXPECT_EQ(count, std::llround(event->getLength()));
            EXPECT_GT(count, 200);
            // The tool bar's fields show the selection 1-based: its first and last frames and
            // its length.
            const auto field = [&](const char* name) { return editor.unit->getValue(name); };
            ASSERT_NE(field("leftSelection"), nullptr);
            EXPECT_EQ(field("leftSelection")->getValue(), first + 1);
            EXPECT_EQ(field("rightSelection")->getValue(), first + count);
            EXPECT_EQ(field("selectionRange")->getValue(), count);
            UControl* left = controlOf(editor.window, field("leftSelection"));
            ASSERT_NE(left, nullptr) << "the tool bar has no selection fields";
            selected = {first, count};
            // A first frame typed moves the selection's start; its end stays.
            host.click(centreOf(left));
            host.type(std::to_string(first + 101) + "\r");
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            int64_t first = -1, count = -1;
            ASSERT_TRUE(editor.unit->getViewer()->getSelectedFrames(first, count));
            EXPECT_EQ(first, selected.first + 100);
            EXPECT_EQ(count, selected.second - 100);
            EXPECT_EQ(editor.unit->getValue("selectionRange")->getValue(), selected.second - 100);
            // The waveform's levels: the slider under the level scroll bar magnifies them and
            // gives the bar its range; a drag on the level scale moves the lanes' centres
            // with the mouse, and the bar's arrow steps them back.
            UScale* zoom = editor.unit->getVerticalScale();
            ASSERT_NE(zoom, nullptr);
            EXPECT_DOUBLE_EQ(zoom->getZoom(), PSampleEditController::kMinVerticalZoom);
            // At the least zoom the levels cannot scroll.
            UScrollValue* scroll = editor.unit->getVerticalScrollValue();
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->getMin(), 0);
            EXPECT_EQ(scroll->getMax(), 0);
            UControl* slider = controlOf(editor.window, zoom->getZoomValue());
            ASSERT_NE(slider, nullptr) << "no zoom slider under the scroll bar";
            const URect bar = globalRectOf(editor.unit->getVerticalScrollBar());
            const URect knob = globalRectOf(slider);
            EXPECT_GE(knob.top, bar.bottom) << "the slider lies under the bar";
            // Pressed between its end zones the knob jumps there: a quarter of the way up
            // magnifies the levels about twice and still shows the peaks.
            const raster::Point from = centreOf(slider);
            const int32_t travel = knob.getHeight() - 2 * USlider::kEndZone;
            const int32_t y = knob.bottom - USlider::kEndZone - travel / 4;
            host.drag(raster::pt(from.h, y), raster::pt(from.h, y - 2), 2, 50);
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            const double zoom = editor.unit->getVerticalScale()->getZoom();
            EXPECT_GT(zoom, 1.2) << "the slider did not zoom";
            EXPECT_LT(zoom, 3.0);
            EXPECT_DOUBLE_EQ(editor.unit->getViewer()->getVerticalScale(), zoom);
            const int32_t h = editor.unit->getViewer()->getHeight();
            const int32_t reach =
                PSampleEditController::verticalScrollReach(h, zoom, editor.unit->getClip()->getNumChannels());
            UScrollValue* scroll = editor.unit->getVerticalScrollValue();
            EXPECT_EQ(scroll->getMin(), -reach);
            EXPECT_EQ(scroll->getMax(), reach);
            EXPECT_GT(reach, 15);
            // A drag down the level scale: the lanes follow the mouse.
            const raster::Point on = centreOf(editor.unit->getLevelScale());
            host.moveTo(on).hold(50);
            host.drag(on, raster::pt(on.h, on.v + 15), 6, 150);
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            EXPECT_EQ(editor.unit->getLevelScale()->getHoverZone(), PAudioScaleView::kScrollZone);
            dragged = editor.unit->getVerticalScrollValue()->getValue();
            EXPECT_EQ(dragged, -15) << "the drag did not scroll the levels";
            PAudioImageStyle drawn(0, 1.0);
            editor.unit->getViewer()->fillImageStyle(drawn);
            EXPECT_EQ(drawn.verticalOffset, 15);
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-levels-zoomed-and-scrolled");
            // The bar's lower arrow: one line step down.
            const URect bar = globalRectOf(editor.unit->getVerticalScrollBar());
            host.click(raster::pt((bar.left + bar.right) / 2, bar.bottom - 4));
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            EXPECT_EQ(editor.unit->getVerticalScrollValue()->getValue(), dragged + PSampleEditController::kScrollLineStep);
            levelZoom = editor.unit->getVerticalScale()->getZoom();
            // The event trimmed in the project window by its end handle: the editor's flags
            // and the overview's shading follow.
            ASSERT_TRUE(editor.unit->getViewer()->getEventFrames(trimmed.first, trimmed.second));
            const std::optional<raster::Point> end = sineEndHandleOnDesktop(*application, editor.unit->getEvent());
            ASSERT_TRUE(end.has_value()) << "the sine's end handle is not shown";
            host.moveTo(*end).hold(50);
            host.drag(*end, raster::pt(end->h - 30, end->v), 6, 200);
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            int64_t first = 0, last = 0;
            ASSERT_TRUE(editor.unit->getViewer()->getEventFrames(first, last));
            EXPECT_EQ(first, trimmed.first);
            EXPECT_LT(last, trimmed.second) << "the drag did not trim the event";
            // Opened again from the project window: the same window, none more, brought
            // forward with the trimmed event's flags and shading.
            host.doubleClick(onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            EXPECT_EQ(editors.front().window, editor.window);
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-event-trimmed");
            editor.window->close();
        },
        [&] {
            EXPECT_TRUE(openSampleEditors().empty());
            // The sine selected with a click, Command-E opens its editor again.
            host.click(onSine);
            host.key(keyOf('e'), ui::kCommand);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            EXPECT_NE(editors.front().unit->getEvent(), nullptr);
            // Opened again, with the information line and the levels it had.
            EXPECT_TRUE(editors.front().unit->showsInfoLine());
            EXPECT_NEAR(editors.front().unit->getVerticalScale()->getZoom(), levelZoom, 1e-9);
            EXPECT_EQ(editors.front().unit->getVerticalScrollValue()->getValue(),
                      dragged + PSampleEditController::kScrollLineStep);
            clip = editors.front().unit->getClip();
            editors.front().window->close();
        },
        [&] {
            EXPECT_TRUE(openSampleEditors().empty());
            // The pool window, from the Project menu.
            const std::vector<raster::Point> points = host.menuPoints({"Project", "Pool"});
            ASSERT_EQ(points.size(), 2u);
            host.press(points[0]).release().hold(300).press(points[1]).release();
        },
        [&] {
            ASSERT_NE(clip, nullptr);
            PPool* pool = clip->getOwner();
            ASSERT_NE(pool, nullptr);
            UWindow* poolWindow = UDesktop::getDesktop()->findWindowForModel("UWindow", pool);
            ASSERT_NE(poolWindow, nullptr) << "the pool window did not open";
            PPoolController* controller = PPoolWindow::getPoolController(poolWindow);
            ASSERT_TRUE(controller && controller->getTreeViewer());
            GTreeViewer* tree = controller->getTreeViewer();
            tree->expandAll(true);
            RowPosition row;
            row.entry = pool->findEntry(clip);
            ASSERT_TRUE(tree->locateRow(row));
            URect rowRect;
            ASSERT_TRUE(tree->getRowRect(row, rowRect));
            // The title column comes first: a little way into the row, past the icon.
            UPoint title(rowRect.left + 60, (rowRect.top + rowRect.bottom) / 2);
            tree->localToGlobal(title);
            // A double-click on the clip's title opens the clip's own editor.
            host.doubleClick(raster::pt(title.x, title.y));
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u) << "the pool opened no sample editor";
            editor = editors.front();
            EXPECT_EQ(editor.unit->getClip(), clip);
            EXPECT_TRUE(editor.unit->isClipMode());
            EXPECT_TRUE(editor.unit->isLocalPlayMode());
            // The audio event display's wave style, taken in the preferences, is the
            // waveform's too.
            EXPECT_EQ(PSampleViewer::getWaveImageStyle(), 0);
            const char* path[] = {"Event Display", "Audio", "Wave Image Style", nullptr};
            auto* style = dynamic_cast<GPreferenceValue*>(GPreferenceManager::getInstance()->getPreference(path));
            ASSERT_NE(style, nullptr);
            style->prepareEditValue();
            style->getEditValue()->setValue(1);
            style->apply();
            EXPECT_EQ(PSampleViewer::getWaveImageStyle(), 1);
            PAudioImageStyle drawn(0, 1.0);
            editor.unit->getViewer()->fillImageStyle(drawn);
            EXPECT_TRUE(drawn.styleFlags & PAudioImageStyle::kOutline);
            EXPECT_FALSE(drawn.styleFlags & PAudioImageStyle::kFilledOutline);
            style->getEditValue()->setValue(0);
            style->apply();
            EXPECT_EQ(PSampleViewer::getWaveImageStyle(), 0);
            // The Pool menu's "Insert into Project" asks the clip's editor in front, which
            // answers for its clip as the pool does for its selection.
            const std::vector<raster::Point> points = host.menuPoints({"Pool", "Insert into Project", "At Cursor"});
            ASSERT_EQ(points.size(), 3u);
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300);
        },
        [&] {
            EXPECT_EQ(host.menuPoints({"Pool", "Insert into Project", "At Cursor"}, true).size(), 3u)
                << "the clip's editor does not offer its clip";
            EXPECT_EQ(host.menuPoints({"Pool", "Insert into Project", "At Origin"}, true).size(), 3u);
            audioEvents = audioEventsOf(clip->getOwner()->getRoot());
            // Chosen, the clip goes into the project at the cursor, on the selected track.
            const std::vector<raster::Point> points = host.menuPoints({"Pool", "Insert into Project", "At Cursor"});
            ASSERT_EQ(points.size(), 3u);
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300).press(points[2]).release();
        },
        [&] {
            const std::vector<MAudioEvent*> now = audioEventsOf(clip->getOwner()->getRoot());
            ASSERT_EQ(now.size(), audioEvents.size() + 1) << "the clip was not inserted";
            MAudioEvent* added = addedEvent(audioEvents, now);
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->getClip(), clip);
            editor.window->close();
            if (UWindow* poolWindow = UDesktop::getDesktop()->findWindowForModel("UWindow", clip->getOwner()))
                poolWindow->close();
            // Two parts on the sine's track share one content, which holds an event of the
            // sine's clip: the second part's editor opens with a double-click.
            PTrackView* row = sineRow(*application);
            ASSERT_NE(row, nullptr);
            MEditContext* trackContext = row->findContext(audioEvents.front());
            ASSERT_NE(trackContext, nullptr);
            MRoot* root = clip->getOwner()->getRoot();
            // The content counts in the track's units.
            const auto local = [&](double seconds) {
                return trackContext->globalToLocal(kFirstPart + seconds) - trackContext->globalToLocal(kFirstPart);
            };
            auto* first = new MAudioPartEvent("Shared", trackContext->getNode()->getDomain());
            first->setStart(trackContext->globalToLocal(kFirstPart));
            first->setLength(local(kPartLength));
            auto* second = new MAudioPartEvent(*first, true);
            second->setStart(trackContext->globalToLocal(kSecondPart));
            inPart = new MAudioEvent(clip);
            inPart->setLength(double(clip->getLength())); // an audio event counts in frames
            ASSERT_TRUE(first->getNode()->addEvent(inPart)); // the content takes the reference
            // The insertions take over the parts' references.
            MEditTransaction transaction(root);
            transaction.insertEvent(first, *trackContext, true);
            transaction.insertEvent(second, *trackContext, true);
            ASSERT_TRUE(transaction.commit("Shared Parts"));
            parts = {first, second};
        },
        [&] {
            const std::optional<raster::Point> at = sineRowOnDesktop(*application, kSecondPart + kPartLength / 2);
            ASSERT_TRUE(at.has_value());
            host.doubleClick(*at);
        },
        [&] {
            ASSERT_EQ(openPartEditors().size(), 1u) << "the second part's editor did not open";
            const std::optional<raster::Point> at = sineRowOnDesktop(*application, kFirstPart + kPartLength / 2);
            ASSERT_TRUE(at.has_value());
            // The part's editor covers the project window: the project window comes forward.
            projectWindow()->bringToFront();
            host.hold(100);
            host.doubleClick(*at);
        },
        [&] {
            const std::vector<MAudioPartEditController*> editors = openPartEditors();
            ASSERT_EQ(editors.size(), 2u) << "the first part's editor did not open";
            for (MAudioPartEditController* unit : editors)
                (unit->getContext(0)->getEvent() == parts.first ? firstPartEditor : secondPartEditor) = unit;
            ASSERT_TRUE(firstPartEditor && secondPartEditor);
            PAudioPartViewer* viewer = firstPartEditor->getViewer();
            MEditContext* context = viewer ? viewer->findContext(inPart) : nullptr;
            ASSERT_NE(context, nullptr);
            // The part editor's viewer opens the event as a double-click on it asks.
            GAction* open = new GAction("Edit", "Open");
            open->addAttribute("Object", inPart, false);
            EXPECT_GT(viewer->openObjects(open, false), 0);
            open->release();
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u) << "the part's event opened no sample editor";
            editor = editors.front();
            ASSERT_EQ(editor.unit->getEvent(), inPart);
            ASSERT_EQ(editor.unit->getContext(0)->getParent()->getEvent(), parts.first);
            // The first part deleted in the project window: its event still lies in the
            // second part, whose editor is open, and the sample editor moves there.
            projectWindow()->bringToFront();
            const std::optional<raster::Point> at = sineRowOnDesktop(*application, kFirstPart + kPartLength / 2);
            ASSERT_TRUE(at.has_value());
            host.hold(100).click(*at).hold(100).key(ui::kKeyDelete);
        },
        [&] {
            EXPECT_EQ(parts.first->getParentNode(), nullptr) << "the first part was not deleted";
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u) << "the sample editor closed";
            EXPECT_EQ(editors.front().window, editor.window);
            EXPECT_EQ(editor.unit->getEvent(), inPart);
            ASSERT_EQ(editor.unit->getOwnContexts().getCount(), 1);
            MEditContext* parent = editor.unit->getContext(0)->getParent();
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->getEvent(), parts.second);
            EXPECT_NEAR(editor.unit->getContext(0)->getOrigin().convertInto(gSecondsDomain), kSecondPart, 1e-6);
            // The first part's editor closed with its part; the sample editor now belongs to
            // the second part's.
            const std::vector<MAudioPartEditController*> partEditors = openPartEditors();
            ASSERT_EQ(partEditors.size(), 1u);
            EXPECT_EQ(partEditors.front(), secondPartEditor);
            EXPECT_EQ(editor.window->getParentWindow(), secondPartEditor->getViewer()->getWindow());
            editor.window->close();
            secondPartEditor->getViewer()->getWindow()->close();
        },
        [&] {
            // The sine's editor again: a drag over its waveform selects frames, and Edit ▸ Cut
            // takes them out of the clip in one undo step.
            ASSERT_TRUE(openSampleEditors().empty());
            projectWindow()->bringToFront();
            host.hold(100).doubleClick(onSine);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            ASSERT_EQ(editor.unit->getClip(), clip);
            framesBefore = clip->getLength();
            undoBefore = clip->getOwner()->getRoot()->getActionProcessor()->countUndoActions();
            PSampleViewer* viewer = editor.unit->getViewer();
            const int32_t from = viewer->xOfFrame(framesBefore / 4), to = viewer->xOfFrame(framesBefore / 2);
            ASSERT_LT(from + 20, to) << "the waveform is too narrow to drag over";
            UPoint a(from, viewer->getHeight() / 2), b(to, viewer->getHeight() / 2);
            viewer->localToGlobal(a);
            viewer->localToGlobal(b);
            host.drag(raster::pt(a.x, a.y), raster::pt(b.x, b.y), 8, 200);
        },
        [&] {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(editor.unit->getViewer()->getSelectedFrames(first, count)) << "the drag selected nothing";
            EXPECT_GT(count, framesBefore / 8);
            EXPECT_NEAR(double(first), double(framesBefore / 4), double(framesBefore) / 50);
            cut = count;
            // The clip is the inserted event's too: the editor asks, and the cut goes on.
            ASSERT_TRUE(editor.unit->getViewer()->isClipShared());
            host.answerNextAlert("Continue");
            const std::vector<raster::Point> points = host.menuPoints({"Edit", "Cut"});
            ASSERT_EQ(points.size(), 2u) << "the Edit menu has no Cut";
            host.press(points[0]).release().hold(300).press(points[1]).release();
        },
        [&] {
            ASSERT_FALSE(host.alerts().records().empty());
            EXPECT_EQ(host.alerts().records().back().request.message, PSampleViewer::kSharedClipQuestion);
            EXPECT_EQ(clip->getLength(), framesBefore - cut) << "the cut took other frames";
            MRoot* root = clip->getOwner()->getRoot();
            EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
            // Undone from the editor's window, the clip is whole again.
            host.key(keyOf('z'), ui::kCommand);
        },
        [&] {
            EXPECT_EQ(clip->getLength(), framesBefore);
            // The Audio menu's Hitpoints ▸ Calculate analyses the selected frames.
            EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 0);
            const std::vector<raster::Point> points = host.menuPoints({"Audio", "Hitpoints", "Calculate"});
            ASSERT_EQ(points.size(), 3u) << "the Audio menu has no Hitpoints ▸ Calculate";
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300)
                .press(points[2]).release();
        },
        [&] {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(editor.unit->getViewer()->getSelectedFrames(first, count));
            EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), first);
            EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), first + count);
            EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 1) << "the hitpoints are not shown";
            host.hold(200);
        },
        [&] {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-hitpoints-calculated");
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
