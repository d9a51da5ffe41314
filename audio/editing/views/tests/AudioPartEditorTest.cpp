// The audio part editor opened on an audio part of a track with several events: its settings
// section, the lanes it fits, the event and handle geometry, the play tool's start, the
// sync-point drag, the preview's collection and "Find Selected in Pool".

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/MEditorConstructor.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/messaging/FMessage.h"
#include "framework/editors/GToolButton.h"
#include "persistence/attributes/FAttributes.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/PPreviewer.h"
#include "platform/ui/Events.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {

// The studio's clip previewer as the editor sees it: it notes what it was asked to play.
class RecordingPreviewer : public PPreviewer {
    // Supplies the type record that SetUp looks at to decide whether the class still has to be
    // registered.
    LUMETRA_DECLARE_CLASS(RecordingPreviewer, PPreviewer)
public:
    // Copying is not supported; a caller gets null.
    CmObject* clone() const override { return nullptr; }
    // Notes the request first, then lets the base class start the range, so isPlaying() answers as
    // it would for a real start. Start and length are frames of the clip.
    bool playClip(PMediaDescriptor* media, int32_t start, int32_t length, CmObject* client) override
    {
        clips.push_back({media, start, length});
        return PPreviewer::startRange(media, start, length, client);
    }
    bool playSegments(CmContainer& list, CmObject* client) override
    {
        // Holds the latest collection only, unlike clips, which keeps growing until a test clears
        // it.
        segments.clear();
        for (int32_t i = 0; i < list.getCount(); ++i) {
            // The cast is unchecked: the list must hold nothing but PAudioSegment objects.
            auto* segment = static_cast<PAudioSegment*>(list.at(i));
            segments.push_back({segment->getStart(), segment->getLength()});
        }
        // The refusal comes after the recording, so segments are filled even when the answer is
        // false. Otherwise the base is started with no media and an empty range, which is enough
        // to make it count as playing.
        return refuse ? false : PPreviewer::startRange(nullptr, 0, 0, client);
    }
    bool startScrub(CmContainer& list, double position, CmObject* client) override
    {
        // Seconds into the collected material, not song time: a scrub at song second 5 in a part
        // starting at 2 is noted as 3.
        scrubStarts.push_back(position);
        scrubCount = list.getCount();
        return PPreviewer::startRange(nullptr, 0, 0, client);
    }
    void setScrubPosition(double position) override { scrubbed.push_back(position); }
    // The last scrub position doubles as the play position, so a test can set how far a preview
    // has played by pushing a value onto scrubbed. The empty check is needed because back() on an
    // empty vector is undefined.
    double getPosition() const override { return scrubbed.empty() ? 0.0 : scrubbed.back(); }
    bool stop() override
    {
        // Counts each call, also one made while nothing plays; tests therefore compare with a
        // count taken beforehand instead of expecting a fixed number.
        ++stops;
        return PPreviewer::stop();
    }
    // One playClip request. The media pointer is only borrowed, for comparing with the fixture's
    // clips.
    struct Clip {
        PMediaDescriptor* media;
        int32_t start;
        int32_t length;
    };
    // One collected segment in seconds, with its start counted from the beginning of the
    // collection.
    struct Segment {
        double start;
        double length;
    };
    std::vector<Clip> clips;
    std::vector<Segment> segments;
    int stops = 0;
    // When set, playSegments answers false without starting the base, which stands for a previewer
    // that will not play.
    bool refuse = false;
    std::vector<double> scrubStarts;
    std::vector<double> scrubbed;
    int32_t scrubCount = 0;
};

namespace testing {
namespace {

// Frames per second of both test clips: 44100 frames are one second, and the clips' 441000 frames
// are ten.
constexpr double kRate = 44100.0;
constexpr const char* kSection = MAudioPartEditController::kSectionName;

std::vector<MAudioPartEditController*> gSelected;
// One entry for each call of the pool selector, holding the number of clips it was given. It lies
// outside the fixture because the selector is a plain function and has no fixture to write to.
std::vector<int32_t> gSelectedCounts;
bool recordPoolSelection(MRoot*, const CmContainer& clips)
{
    gSelectedCounts.push_back(clips.getCount());
    return true;
}

// Builds a song with one track and one part from 2 to 10 seconds, and opens the editor on it when
// a test calls open(). Event starts count from the part, pixels and previews from the song, so an
// event placed at 1.0 shows at second 3.
class AudioPartEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The class record outlives a single test while SetUp runs many times, so the class is
        // registered only the first time.
        if (!RecordingPreviewer::typeNames.record)
            registerClass<RecordingPreviewer>(PPreviewer::classRecord(), &createDefaultInstance<RecordingPreviewer>);
        TGTransport::resetForTesting();
        // Settings stored by an earlier editor must go before initSettings() files the defaults,
        // or the new editor would open with the old values.
        FDefaultPool::removeSection(kSection, MAudioPartEditController::kSettingsVersion);
        // Clears the registered constructors first, so that the startup calls below register on an
        // empty table.
        MEditorConstructor::resetForTesting();
        MEditorConstructor::startup();
        MAudioPartEditController::startup();
        // What each program's start files: the settings' defaults.
        MAudioPartEditController::initSettings();
        studio = new PStudio();
        previewer = new RecordingPreviewer();
        // Makes the recorder the previewer for clips of this class, which is how the editor's play
        // and preview calls end up in its lists.
        studio->addPreviewer(previewer, "PAudioClip");
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        rootContext = new MEditContext(root);
        guitar = new MAudioTrackEvent(root, PortReference(), "Guitar");
        root->getTrackList()->addEvent(guitar);
        // Contexts nest: song, then track, and open() adds the part below this one.
        trackContext = new MEditContext(rootContext, guitar);
        clip = test::makeClip("Take", kRate, 441000);
        other = test::makeClip("Other", kRate, 441000);
        part = new MAudioPartEvent("Verse", gSecondsDomain);
        part->setStart(2.0);
        part->setLength(8.0);
        guitar->getNode()->addEvent(part);
        // The counts are global, so entries from the previous test have to be dropped here.
        gSelectedCounts.clear();
        MAudioPartEditController::setPoolSelector(&recordPoolSelection);
    }
    // Takes things down from the outside in: windows first, because their editors and views still
    // use the contexts, events and clips released after them.
    void TearDown() override
    {
        MAudioPartEditController::setPoolSelector(nullptr);
        for (UWindow* window : windows) {
            // There may be no controller any more; the window still gets its release below.
            if (UController* application = UController::getController())
                application->removeWindow(window);
            window->release();
        }
        MEditorConstructor::resetForTesting();
        // The inner context goes before the outer one it was made on, and both before the root.
        trackContext->release();
        rootContext->release();
        clip->release();
        other->release();
        root->release();
        previewer->release();
        studio->release();
        MModelServices::resetForTesting();
        // Leaves no section behind for whichever test runs next in this process.
        FDefaultPool::removeSection(kSection, MAudioPartEditController::kSettingsVersion);
    }
    // An event on the lane: start in seconds into the part, offset and length in frames.
    MAudioEvent* place(PAudioClip* of, double start, double offset, double length, int32_t lane)
    {
        // With the fixture's rate, a length of 88200.0 makes an event of two seconds.
        MAudioEvent* event = test::makeEvent(of, start, offset, length);
        event->setVertical(lane);
        // The part's node holds the event from here on. The returned pointer is borrowed, and
        // TearDown releases no events.
        part->getNode()->addEvent(event);
        return event;
    }
    // Opens the editor through the registered constructor, as opening the part does.
    void open()
    {
        CmLinkedList contexts;
        // The list owns the context created in the next line and frees it when open() ends, so no
        // test has to release it.
        contexts.setOwnershipMode(CmContainer::kModeOwned);
        contexts.add(new MEditContext(trackContext, part));
        CmLinkedList opened;
        // The ASSERT macros leave a function with a bare return, so helpers using them have to be
        // void and hand their results over in fields.
        ASSERT_TRUE(MEditorConstructor::openEditors(contexts, opened, nullptr));
        ASSERT_EQ(opened.getCount(), 1);
        auto* window = static_cast<UWindow*>(opened.at(0));
        // Kept for TearDown, which removes and releases each window still listed. A test that
        // closes a window itself has to take it out first.
        windows.push_back(window);
        // The way from window to part view: the window's owner belongs to the editor, the editor's
        // unit 0 is the part controller, and that holds the viewer.
        editor = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
        ASSERT_NE(editor, nullptr);
        unit = dynamic_cast<MAudioPartEditController*>(editor->getUnit(0));
        ASSERT_NE(unit, nullptr);
        viewer = unit->getViewer();
        ASSERT_NE(viewer, nullptr);
        // Geometry calls need the context the viewer itself works with, so it is read back from
        // there.
        partContext = viewer->contextAt(0);
    }
    // Takes song seconds, so for a time inside the part its start of 2 seconds has to be added.
    int32_t pixelOf(double global)
    {
        int32_t x = 0;
        viewer->getTimeScale()->timeToPixel(TTime(gSecondsDomain, global), x);
        return x;
    }
    // Uses EXPECT because a function that returns a value cannot use ASSERT; on failure the test
    // goes on with the rectangle as it stands.
    URect rectOf(MEvent* event)
    {
        URect rect;
        EXPECT_TRUE(viewer->getEventRect(event, partContext, rect));
        return rect;
    }
    void select(MEvent* event)
    {
        GSelection* selection = viewer->getSelection();
        ASSERT_NE(selection, nullptr);
        // Adds to what is selected already: selecting events of two different clips one after the
        // other leaves both clips in the selection.
        viewer->selectEvent(event, true);
    }
    // A press of the tool at the point whose button is already up again.
    void press(GTool* tool, const UPoint& where)
    {
        GManipulator* manipulator = viewer->createManipulator(tool, where);
        ASSERT_NE(manipulator, nullptr);
        // Runs the gesture to its end before returning, so the caller can look at the previewer
        // right after press().
        manipulator->track();
        manipulator->release();
    }
    // Tests compare this before and after a gesture to learn whether it made a command.
    int32_t undoSteps() { return root->getActionProcessor()->countUndoActions(); }

    PStudio* studio = nullptr;
    RecordingPreviewer* previewer = nullptr;
    MRoot* root = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* trackContext = nullptr;
    // Borrowed from the viewer and set by open(), so it is not released in TearDown. Like editor,
    // unit and viewer below, it is null until then.
    MEditContext* partContext = nullptr;
    MAudioTrackEvent* guitar = nullptr;
    MAudioPartEvent* part = nullptr;
    PAudioClip* clip = nullptr;
    PAudioClip* other = nullptr;
    MTimeEditController* editor = nullptr;
    MAudioPartEditController* unit = nullptr;
    PAudioPartViewer* viewer = nullptr;
    // Windows TearDown still has to release. The vector itself is not emptied there.
    std::vector<UWindow*> windows;
};

// Follows the settings once round: defaults into the first editor, its changes into the section on
// closing, and from the section into a second editor.
TEST_F(AudioPartEditorTest, OpeningThePartOpensTheEditorWithTheDefaultsAndClosingStoresTheChanges)
{
    place(clip, 0.0, 0.0, 44100.0, 0);
    open();
    EXPECT_TRUE(unit->isA("MAudioPartEditController"));
    EXPECT_TRUE(viewer->isA("PAudioPartViewer"));
    CmStr title;
    ASSERT_TRUE(unit->getTitle(title));
    EXPECT_STREQ(title.text(), "Audio Part Editor: Verse");
    EXPECT_EQ(unit->getExtent(), 187);
    int32_t height = 0, width = 0;
    EXPECT_TRUE(unit->getMinimumSize(height, width));
    EXPECT_EQ(height, 255);
    EXPECT_EQ(width, 399);
    // The tool bar's values.
    EXPECT_EQ(unit->getValue("audioSnapButton"), PSnapper::getZeroCrossingValue());
    EXPECT_EQ(unit->getValue("scaleSnap"), editor->getTimeScale()->getSnapValue());
    UValue* quantize = unit->getValue("quantMenu");
    EXPECT_NE(quantize, nullptr);
    EXPECT_EQ(unit->getValue("quantMenu"), quantize) << "made once";
    EXPECT_EQ(unit->getValue("eventColor"), nullptr) << "the project holds no event colours";
    EXPECT_EQ(unit->getValue("noSuchValue"), nullptr);
    CmStr identifier;
    unit->getEditorIdentifier(identifier);
    EXPECT_STREQ(identifier.text(), "audioparteditor");

    FDefaults* section = FDefaultPool::getSection(kSection, MAudioPartEditController::kSettingsVersion, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("Snap Mode"), 0);
    EXPECT_EQ(section->getInt("Data Zoom"), 0);
    EXPECT_DOUBLE_EQ(section->getDouble("Vertical Zoom"), 5.0);
    EXPECT_EQ(section->getInt("Vertical Scroll"), 0);
    EXPECT_DOUBLE_EQ(unit->getLaneScale()->getZoom(), 5.0);

    // All three values differ from the defaults, so finding them in the section later proves that
    // closing wrote them.
    unit->getLaneScale()->setZoom(2.5);
    unit->getDataZoom()->setValue(3);
    unit->getSnapper()->setMode(PSnapper::kEvents);
    EXPECT_DOUBLE_EQ(section->getDouble("Vertical Zoom"), 5.0) << "stored only on closing";
    // The user closes the window: the section takes the editor's values, and the next
    // editor opens with them.
    UWindow* window = windows.back();
    // Taken off the list because this test closes the window itself; TearDown would otherwise
    // release it again. The extra retain keeps the pointer valid across close() until the release
    // that follows run().
    windows.pop_back();
    window->retain();
    window->close();
    // Lets the closing finish before the section is read.
    run();
    window->release();
    EXPECT_DOUBLE_EQ(section->getDouble("Vertical Zoom"), 2.5);
    EXPECT_EQ(section->getInt("Data Zoom"), 3);
    EXPECT_EQ(section->getInt("Snap Mode"), int32_t(PSnapper::kEvents));
    open();
    EXPECT_DOUBLE_EQ(unit->getLaneScale()->getZoom(), 2.5);
    EXPECT_EQ(unit->getDataZoom()->getValue(), 3);
    EXPECT_EQ(unit->getSnapper()->getMode(), int32_t(PSnapper::kEvents));
}

TEST_F(AudioPartEditorTest, TheLanesRunFromOneToTheHighestLanePlusOne)
{
    struct Case {
        std::vector<int32_t> lanes;
        int32_t rows;
    };
    // The highest lane decides, not the number or order of events: lanes 7 and 2 give eight rows,
    // and a part without events still gets one.
    const Case cases[] = {{{}, 1}, {{0}, 1}, {{0, 3}, 4}, {{1}, 2}, {{7, 2}, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        for (int32_t lane : c.lanes)
            place(clip, 0.0, 0.0, 44100.0, lane);
        open();
        EXPECT_EQ(viewer->countLanes(), c.rows);
        // Entry rows count from one, so the first entry gives 1 and the last gives the number of
        // lanes.
        EXPECT_EQ(viewer->getLaneScale()->getEntryRow(0), 1);
        EXPECT_EQ(viewer->getLaneScale()->getEntryRow(c.rows - 1), c.rows);
        // Each case needs a fresh part, so the fixture is rebuilt by hand. The vector has to be
        // emptied in between, as its windows are released by now and the next TearDown would
        // release them again. The last SetUp is undone by the framework's own TearDown.
        TearDown();
        windows.clear();
        SetUp();
    }
}

TEST_F(AudioPartEditorTest, LaneGeometryFollowsTheLaneZoomAtItsBounds)
{
    // Lane 2 at 35 pixels a lane spans 70 to 105, and one second into the part is song second 3.
    // The event on lane 3 below makes four lanes, 140 pixels in all.
    MAudioEvent* low = place(clip, 1.0, 0.0, 44100.0, 2);
    place(clip, 0.0, 0.0, 44100.0, 3);
    open();
    UScale* lanes = viewer->getLaneScale();
    lanes->setZoom(1.0);
    EXPECT_EQ(viewer->laneTop(0), 0);
    EXPECT_EQ(viewer->laneTop(2), 70);
    // A pixel on a boundary belongs to the lower lane.
    struct Hit {
        int32_t y;
        int32_t lane;
    };
    // Pixel 139 is the last of the four lanes. From 140 on the answer stays at 4, one past the
    // last lane, however far down the point lies.
    for (const Hit& h : {Hit{0, 0}, Hit{34, 0}, Hit{35, 1}, Hit{36, 1}, Hit{139, 3}, Hit{140, 4}, Hit{5000, 4}}) {
        SCOPED_TRACE(h.y);
        EXPECT_EQ(viewer->laneAt(h.y), h.lane);
    }
    URect rect = rectOf(low);
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.bottom, 105);
    EXPECT_EQ(rect.left, pixelOf(3.0));
    EXPECT_EQ(rect.right, pixelOf(4.0));
    // The zoom stays within 4/7 and 20.
    lanes->setZoom(0.5);
    // At the lower bound a lane is 35 * 4 / 7 = 20 pixels high, which puts lane 2 at 40 to 60.
    EXPECT_DOUBLE_EQ(lanes->getZoom(), 4.0 / 7.0);
    EXPECT_EQ(rectOf(low).top, 40);
    EXPECT_EQ(rectOf(low).bottom, 60);
    lanes->setZoom(25.0);
    // At the upper bound a lane is 35 * 20 = 700 pixels high, so lane 2 starts at 1400.
    EXPECT_DOUBLE_EQ(lanes->getZoom(), 20.0);
    EXPECT_EQ(rectOf(low).top, 1400);
    // The view holds every lane row.
    EXPECT_GE(viewer->getFrame().getHeight(), 4 * 35 * 20);
}

TEST_F(AudioPartEditorTest, TheSyncHandleShowsOnSelectedUnlockedEventsAtLeast28PixelsHigh)
{
    MAudioEvent* event = place(clip, 1.0, 0.0, 88200.0, 0);
    // Half a second into an event that starts at song second 3, so the handle is expected at 3.5.
    event->setSnapPoint(22050.0);
    MAudioEvent* plain = place(clip, 4.0, 0.0, 44100.0, 0);
    open();
    select(event);
    struct Case {
        double zoom;
        bool shown;
    };
    // 27, 28 and 29 pixels high.
    for (const Case& c : {Case{27.0 / 35.0, false}, Case{28.0 / 35.0, true}, Case{29.0 / 35.0, true}}) {
        SCOPED_TRACE(c.zoom);
        // A lane is 35 pixels times the zoom, so these fractions give whole heights around the
        // limit.
        viewer->getLaneScale()->setZoom(c.zoom);
        URect handle;
        EXPECT_EQ(viewer->getSyncHandleRect(event, partContext, handle), c.shown);
        if (c.shown) {
            const URect rect = rectOf(event);
            EXPECT_EQ(handle.left, pixelOf(3.5));
            EXPECT_EQ(handle.getWidth(), 12);
            EXPECT_EQ(handle.getHeight(), 12);
            // Centred with integer division: 28 and 29 pixels both leave 8 above the handle.
            EXPECT_EQ(handle.top, rect.top + (rect.getHeight() - 12) / 2);
        }
    }
    URect handle;
    EXPECT_FALSE(viewer->getSyncHandleRect(plain, partContext, handle)); // not selected
    // The zoom is still 29/35, at which the handle has just been shown, so the lock alone accounts
    // for its absence.
    event->setFlag(MEvent::kOtherLocked, true);
    EXPECT_FALSE(viewer->getSyncHandleRect(event, partContext, handle));
}

// Drives one drag through beginSyncDrag, moveSyncDrag and endSyncDrag. The line follows the
// pointer, but the event changes only at the end, as a single undo step.
TEST_F(AudioPartEditorTest, DraggingTheSyncPointStopsAtTheEventsEdgeAndAnUnmovedReleaseMakesNoCommand)
{
    MAudioEvent* event = place(clip, 1.0, 4410.0, 88200.0, 0);
    event->setSnapPoint(22050.0);
    open();
    select(event);
    const URect rect = rectOf(event);
    const int32_t start = viewer->syncPointX(event, partContext);
    // Taken after opening and selecting, so that only steps made by the drags are counted.
    const int32_t before = undoSteps();

    // Released where it started: nothing changes.
    ASSERT_TRUE(viewer->beginSyncDrag(event, partContext, UPoint(start, rect.top + 5)));
    EXPECT_EQ(viewer->getSyncLineX(), start);
    viewer->moveSyncDrag(UPoint(start + 20, rect.top + 5), false);
    EXPECT_EQ(viewer->getSyncLineX(), start + 20);
    // The release point decides, not the path: the pointer was 20 pixels away in between, yet
    // coming back to the start gives false and no command.
    EXPECT_FALSE(viewer->endSyncDrag(UPoint(start, rect.top + 5), false));
    EXPECT_EQ(undoSteps(), before);
    // -1 means that no line is shown, which is the state outside a drag.
    EXPECT_EQ(viewer->getSyncLineX(), -1);

    // Far past the end: the line stops at the right edge, the point at the event's end.
    ASSERT_TRUE(viewer->beginSyncDrag(event, partContext, UPoint(start, rect.top + 5)));
    viewer->moveSyncDrag(UPoint(rect.right + 300, rect.top + 5), false);
    EXPECT_EQ(viewer->getSyncLineX(), rect.right);
    EXPECT_TRUE(viewer->endSyncDrag(UPoint(rect.right + 300, rect.top + 5), false));
    EXPECT_EQ(undoSteps(), before + 1);
    // The event's end in clip frames is its offset plus its length, 4410 + 88200 = 92610. The
    // tolerance of 2205 frames allows for the point having passed through whole pixels.
    EXPECT_NEAR(event->getClipSnapPoint(), 4410.0 + 88200.0, kRate * 0.05);
    ASSERT_NE(root->getActionProcessor()->getUndoAction(), nullptr);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Move Sync Point");
    // Before the start: the left edge.
    ASSERT_TRUE(viewer->beginSyncDrag(event, partContext, UPoint(start, rect.top + 5)));
    // There is no move between begin and end here, so the release alone has to place the point and
    // hold it at the edge.
    EXPECT_TRUE(viewer->endSyncDrag(UPoint(rect.left - 50, rect.top + 5), false));
    EXPECT_NEAR(event->getClipSnapPoint(), 4410.0, kRate * 0.05);
}

TEST_F(AudioPartEditorTest, APlayToolClickNearTheEventsStartPlaysFromTheStart)
{
    // The event reaches from its offset to the clip's last frame, so wherever playing starts,
    // start plus length must come to 441000.
    MAudioEvent* event = place(clip, 1.0, 4410.0, 441000.0 - 4410.0, 0);
    open();
    viewer->getLaneScale()->setZoom(1.0);
    const URect rect = rectOf(event);
    PSpeakerTool speaker;
    struct Case {
        int32_t dx;
        bool fromStart;
    };
    // Up to 18 pixels from the left edge count as the start; 19 is the first distance that plays
    // from the clicked place.
    for (const Case& c : {Case{10, true}, Case{18, true}, Case{19, false}, Case{20, false}, Case{40, false}}) {
        SCOPED_TRACE(c.dx);
        previewer->clips.clear();
        const int stops = previewer->stops;
        const UPoint where(rect.left + c.dx, rect.top + 10);
        press(&speaker, where);
        ASSERT_EQ(previewer->clips.size(), 1u);
        const RecordingPreviewer::Clip played = previewer->clips[0];
        EXPECT_EQ(played.media, clip);
        // The pixel is turned back into time because the expected frame has to follow from the
        // same whole pixel the tool saw.
        TTime at(gSecondsDomain, 0.0);
        viewer->pixelToTime(where.x, at);
        // The event starts at song second 3 and at clip frame 4410, so a click at second 3.5 would
        // play from 4410 + 0.5 * 44100 = 26460.
        const double expected = c.fromStart ? 4410.0 : 4410.0 + (at.convertInto(gSecondsDomain) - 3.0) * kRate;
        EXPECT_NEAR(played.start, expected, 1.0);
        EXPECT_NEAR(played.start + played.length, 441000.0, 1.0);
        EXPECT_DOUBLE_EQ(unit->getPreviewOrigin(), c.fromStart ? 3.0 : at.convertInto(gSecondsDomain));
        // The button is up: playback stops.
        EXPECT_GT(previewer->stops, stops);
    }
    // A click beside every event plays nothing.
    previewer->clips.clear();
    // Song second 2.5 is inside the part but before the event, which starts at 3. A manipulator is
    // still made; it just plays nothing.
    press(&speaker, UPoint(pixelOf(2.5), rect.top + 10));
    EXPECT_TRUE(previewer->clips.empty());
}

TEST_F(AudioPartEditorTest, WithOptionHeldThePlayToolPlaysOnFromTheEventsStart)
{
    MAudioEvent* first = place(clip, 1.0, 4410.0, 88200.0, 0);
    MAudioEvent* second = place(other, 4.0, 8820.0, 88200.0, 1);
    open();
    viewer->getLaneScale()->setZoom(1.0);
    PSpeakerTool speaker;
    host.keyDown(ui::kKeyOption).hold(50);
    // The key press has to be processed before the click, or the tool would not find the modifier
    // held.
    run();
    const int stops = previewer->stops;
    const URect a = rectOf(first);
    press(&speaker, UPoint(a.left + 40, a.top + 5));
    // Held modifiers play from the start, and the release leaves it playing.
    ASSERT_EQ(previewer->clips.size(), 1u);
    // The click lies 40 pixels in, too far to count as near the start, so it is the modifier that
    // brings playing back to the event's offset.
    EXPECT_EQ(previewer->clips[0].start, 4410);
    EXPECT_EQ(previewer->stops, stops);
    EXPECT_TRUE(previewer->isPlaying());
    // A new click while it plays restarts at the event under it.
    const URect b = rectOf(second);
    press(&speaker, UPoint(b.left + 40, b.top + 5));
    ASSERT_EQ(previewer->clips.size(), 2u);
    EXPECT_EQ(previewer->clips[1].media, other);
    EXPECT_EQ(previewer->clips[1].start, 8820);
    // Exactly one more stop: the first clip is ended before the second one starts, and the release
    // adds none.
    EXPECT_EQ(previewer->stops, stops + 1);
    EXPECT_TRUE(previewer->isPlaying());
    // Lets the key go again, so no modifier is held while the fixture is taken down.
    host.keyUp(ui::kKeyOption).hold(50);
    run();
}

TEST_F(AudioPartEditorTest, ScrubbingDrivesTheCursorAndLocatesTheTransportAtTheRelease)
{
    place(clip, 0.0, 0.0, 441000.0, 0);
    open();
    TGTransport::instance().locate(TTime(gSecondsDomain, 0.0));
    // The position counts once the transport has processed its commands, so this follows each
    // locate before anything depends on it.
    TGTransport::instance().processCommands();
    const int32_t x = pixelOf(5.0);
    ASSERT_TRUE(unit->beginScrub(x));
    TTime at(gSecondsDomain, 0.0);
    // Second 5.0 was rounded to a pixel, so the time to expect is read back from that pixel.
    viewer->pixelToTime(x, at);
    ASSERT_EQ(previewer->scrubStarts.size(), 1u);
    // Positions are seconds into the collected part, which starts at 2 s.
    EXPECT_NEAR(previewer->scrubStarts[0], at.convertInto(gSecondsDomain) - 2.0, 1e-9);
    EXPECT_GT(previewer->scrubCount, 0);
    EXPECT_TRUE(unit->isToolDrivingCursor());
    // While a tool drives the cursor the preview's periodic pass leaves it alone.
    unit->scrubTo(pixelOf(6.0));
    ASSERT_EQ(previewer->scrubbed.size(), 1u);
    // The scrub has already moved on, so a periodic pass that set the cursor would show as a
    // difference from this value.
    const TTime before = editor->getTransportPosition();
    FMessage tick(MAudioPartEditController::kPeriodicMessage);
    unit->handleMessage(&tick);
    EXPECT_TRUE(editor->getTransportPosition().isEqual(before));
    unit->endScrub();
    EXPECT_FALSE(unit->isToolDrivingCursor());
    EXPECT_FALSE(previewer->isPlaying());
    TGTransport::instance().processCommands();
    // The last scrub position counts from the part's start, so its 2 seconds are added to reach
    // song time.
    EXPECT_NEAR(TGTransport::instance().getPositionSeconds(), 2.0 + previewer->scrubbed.back(), 1e-9);
}

TEST_F(AudioPartEditorTest, TheToolsComeInOrderAndOnlyWhenMissing)
{
    open();
    GToolGroup group(0);
    // Already in the group before addTools() runs: it must stay in front and must not appear a
    // second time.
    group.addToolButton(new PZoomTool());
    unit->addTools(&group);
    std::vector<std::string> names;
    // getTool() gives null past the last tool, which ends the loop.
    for (int32_t i = 0; GTool* tool = group.getTool(i); ++i)
        names.push_back(tool->getClassName());
    EXPECT_EQ(names, (std::vector<std::string>{"PZoomTool", "GSelectTool", "PRangeSelectTool", "PEraseTool",
                                               "PSplitTool", "PMuteTool", "PSpeakerTool", "PScrubTool"}));
}

TEST_F(AudioPartEditorTest, LayoutAttributesRoundTripAndNewEventsRefitTheLanes)
{
    place(clip, 0.0, 0.0, 44100.0, 1);
    open();
    EXPECT_EQ(viewer->countLanes(), 2);
    unit->getLaneScale()->setZoom(3.0);
    unit->getDataZoom()->setValue(7);
    FAttributes stored;
    ASSERT_TRUE(unit->saveAttributes(stored));
    double zoom = 0.0;
    int32_t data = 0;
    ASSERT_TRUE(stored.getDouble("Vertical Zoom", zoom));
    ASSERT_TRUE(stored.getInt32("Data Zoom", data));
    EXPECT_DOUBLE_EQ(zoom, 3.0);
    EXPECT_EQ(data, 7);
    // Changed between saving and loading, so the values found afterwards can only come from the
    // stored attributes.
    unit->getLaneScale()->setZoom(1.0);
    unit->getDataZoom()->setValue(0);
    ASSERT_TRUE(unit->loadAttributes(stored));
    EXPECT_DOUBLE_EQ(unit->getLaneScale()->getZoom(), 3.0);
    EXPECT_EQ(unit->getDataZoom()->getValue(), 7);
    // A stored zoom outside the limits is held to them.
    FAttributes wild;
    wild.setFloat("Vertical Zoom", 1000.0);
    unit->loadAttributes(wild);
    // 1000 is held to the upper bound of 20, the same limit that applies to setZoom().
    EXPECT_DOUBLE_EQ(unit->getLaneScale()->getZoom(), 20.0);

    // An event on a new lane: the lanes grow when the contexts report the change.
    place(clip, 1.0, 0.0, 44100.0, 4);
    // Called directly in place of the contexts' change report; countLanes() then goes from 2 to 5
    // for the new event on lane 4.
    viewer->update(partContext, 0);
    EXPECT_EQ(viewer->countLanes(), 5);
    EXPECT_TRUE(viewer->getState() & PAudioPartViewer::kLanesRefitted);
}

TEST_F(AudioPartEditorTest, TheContextMenuOfAnEventListsTheEventsUnderIt)
{
    // In song time the two events span 3 to 5 and 3.5 to 5.5 on the same lane, so a point just
    // inside the second one lies on both.
    MAudioEvent* below = place(clip, 1.0, 0.0, 88200.0, 0);
    MAudioEvent* above = place(clip, 1.5, 0.0, 88200.0, 0);
    below->setPriority(1);
    above->setPriority(2);
    above->setDescription("Top");
    open();
    viewer->getLaneScale()->setZoom(1.0);
    const URect rect = rectOf(above);
    UContextMenu menu("", viewer);
    FMessage message(PAudioPartViewer::kContextMenuMessage);
    message.setObject("ContextMenu", &menu, 0);
    // The last argument tells whether the message takes the object over: 1 for the point created
    // here, 0 for the menu, which lives on the stack.
    message.setObject("Where", new UPoint(rect.left + 5, rect.top + 5), 1);
    viewer->handleMessage(&message);
    UMenu* front = nullptr;
    for (int32_t i = 0; i < menu.getMenu()->countItems(); ++i)
        if (menu.getMenu()->getItem(i)->getTitle() == "To Front")
            front = menu.getMenu()->getItem(i)->getSubMenu();
    ASSERT_NE(front, nullptr);
    // Only the covered event is listed, as the one with the higher priority is in front already.
    // It has no description of its own and appears under its clip's name.
    ASSERT_EQ(front->countItems(), 1);
    EXPECT_EQ(front->getItem(0)->getTitle(), "Take");
}

TEST_F(AudioPartEditorTest, WithFollowSelectionOnTheEditorTakesThePartsSelectedElsewhere)
{
    auto* chorus = new MAudioPartEvent("Chorus", gSecondsDomain);
    chorus->setStart(12.0);
    chorus->setLength(8.0);
    guitar->getNode()->addEvent(chorus);
    open();
    // Stands for another view of the same song, such as one showing the track, and is named as the
    // selection's origin in the message.
    MTimeView arrangement(URect(0, 0, 400, 100), trackContext, nullptr);
    arrangement.getSelection()->add(chorus);
    FMessage message("Selection Changed");
    message.setObject("Model", root, 0);
    message.setObject("Initiator", &arrangement, 0);
    // Reads the names of the parts being edited, in context order, until getContext() gives null.
    auto editedParts = [this] {
        std::vector<std::string> names;
        for (int32_t i = 0; MEditContext* context = unit->getContext(i); ++i)
            names.push_back(context->getEvent()->getName());
        return names;
    };
    // Off: the editor keeps its part.
    unit->handleMessage(&message);
    EXPECT_EQ(editedParts(), (std::vector<std::string>{"Verse"}));
    unit->setFollowsSelection(true);
    // Another project's selection changes nothing.
    MRoot* stranger = new MRoot(nullptr, "Other");
    // Only the model is exchanged; the selection still holds the chorus, so the foreign root alone
    // must keep the editor on its part.
    message.setObject("Model", stranger, 0);
    unit->handleMessage(&message);
    EXPECT_EQ(editedParts(), (std::vector<std::string>{"Verse"}));
    message.setObject("Model", root, 0);
    unit->handleMessage(&message);
    EXPECT_EQ(editedParts(), (std::vector<std::string>{"Chorus"}));
    // The view is on the stack, so its selection and contexts are dropped here, while the song
    // they refer to still exists.
    arrangement.setSelection(nullptr);
    arrangement.removeAllContexts();
    stranger->release();
}

TEST_F(AudioPartEditorTest, BeforeCloseTurnsTheEditorSoloOff)
{
    open();
    UValue* solo = editor->getSoloValue();
    solo->setValue(1);
    FMessage message("Before Close");
    // The message goes straight to the controller, with the window still open, so only its
    // handling can have cleared the solo.
    unit->handleMessage(&message);
    EXPECT_EQ(solo->getValue(), 0);
}

TEST_F(AudioPartEditorTest, ThePreviewSwitchFollowsThePreviewer)
{
    open();
    UValue* control = editor->getValue("preview");
    ASSERT_NE(control, nullptr);
    // An empty part collects nothing: the switch goes back off.
    control->changeValue(1);
    // The switch is acted on while messages run, so each change is followed by run() before the
    // outcome is read.
    run();
    EXPECT_EQ(control->getValue(), 0);
    EXPECT_FALSE(previewer->isPlaying());

    // With two seconds of material in the part, the same switch now starts the preview and stays
    // on.
    place(clip, 0.0, 0.0, 88200.0, 0);
    control->changeValue(1);
    run();
    EXPECT_TRUE(previewer->isPlaying());
    EXPECT_TRUE(editor->isPreviewing());
    EXPECT_EQ(control->getValue(), 1);
    // The periodic pass moves the cursor to the origin plus the played position.
    previewer->scrubbed.push_back(1.25);
    FMessage tick(MAudioPartEditController::kPeriodicMessage);
    unit->handleMessage(&tick);
    // The recorder reports 1.25 as its position, so the cursor has to stand that far behind the
    // origin.
    EXPECT_NEAR(editor->getTransportPosition().convertInto(gSecondsDomain), unit->getPreviewOrigin() + 1.25, 1e-9);
    // Takes the made-up position away again, so getPosition() is back at 0 for the steps that
    // follow.
    previewer->scrubbed.clear();
    // The previewer stops by itself (the end of the material): the editor leaves its
    // previewing state and the switch goes off.
    previewer->stop();
    run();
    EXPECT_FALSE(editor->isPreviewing());
    EXPECT_EQ(control->getValue(), 0);
    // The loop switch on an idle previewer starts the preview too.
    UValue* loop = editor->getValue("previewLoop");
    ASSERT_NE(loop, nullptr);
    loop->changeValue(1);
    run();
    EXPECT_TRUE(previewer->isLooping());
    EXPECT_TRUE(previewer->isPlaying());
    // Starting through the loop switch must also show on the preview switch, which is then used to
    // stop it.
    EXPECT_EQ(control->getValue(), 1);
    control->changeValue(0);
    run();
    EXPECT_FALSE(previewer->isPlaying());
}

TEST_F(AudioPartEditorTest, PreviewCollectsFromThePartOrTheRangeWithinIt)
{
    // Ten seconds of material from the start of an eight-second part, so what is collected is
    // limited by the part or the range and not by the clip.
    place(clip, 0.0, 0.0, 441000.0, 0);
    place(other, 1.0, 0.0, 88200.0, 1);
    open();
    // The latest end, not the sum of the lengths, since segments of the two lanes overlap in time.
    // Without segments it gives 0.
    auto total = [this] {
        double end = 0.0;
        for (const RecordingPreviewer::Segment& s : previewer->segments)
            end = std::max(end, s.start + s.length);
        return end;
    };
    // The song position outside the part: from the part's start to its end.
    TGTransport::instance().locate(TTime(gSecondsDomain, 20.0));
    TGTransport::instance().processCommands();
    ASSERT_TRUE(unit->startPreview());
    // Song second 20 lies behind the part, which ends at 10, so the preview begins at the part's
    // start and covers all 8 seconds.
    EXPECT_DOUBLE_EQ(unit->getPreviewOrigin(), 2.0);
    EXPECT_FALSE(previewer->segments.empty());
    EXPECT_NEAR(total(), 8.0, 1e-6);
    unit->stopPreview();

    // Inside the part: from the song position on.
    TGTransport::instance().locate(TTime(gSecondsDomain, 5.0));
    TGTransport::instance().processCommands();
    ASSERT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), 5.0);
    ASSERT_TRUE(unit->startPreview());
    EXPECT_DOUBLE_EQ(unit->getPreviewOrigin(), 5.0);
    // From second 5 to the part's end at 10 leaves 5 seconds.
    EXPECT_NEAR(total(), 5.0, 1e-6);
    unit->stopPreview();
    // A range from before the part into it: from the part's start, shortened by what lay
    // before it.
    auto* range = new PRangeSelection(viewer, nullptr);
    range->setPixelRange(pixelOf(1.0), pixelOf(4.0));
    viewer->setSelection(range);
    TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
    // The range was given in whole pixels, so its true bounds are read back instead of relying on
    // 1.0 and 4.0.
    ASSERT_TRUE(viewer->getObjectRange(range, from, to));
    ASSERT_LT(from.convertInto(gSecondsDomain), 2.0);
    ASSERT_TRUE(unit->startPreview());
    EXPECT_DOUBLE_EQ(unit->getPreviewOrigin(), 2.0);
    // The origin moves up to the part's start at 2, so a range ending near 4 gives about 2 seconds
    // and not 3.
    EXPECT_NEAR(total(), to.convertInto(gSecondsDomain) - 2.0, 1e-6);
    unit->stopPreview();
    // A range wholly before the part collects nothing.
    range->setPixelRange(pixelOf(0.5), pixelOf(1.5));
    // Its end near 1.5 is still before the part's start at 2, so nothing is left to play.
    EXPECT_FALSE(unit->startPreview());
    // An ordinary empty selection replaces the range, so the next refusal comes from the previewer
    // and not from a range outside the part.
    viewer->setSelection(new GSelectionList(viewer));
    // A previewer that refuses leaves the preview off.
    previewer->refuse = true;
    EXPECT_FALSE(unit->startPreview());
    previewer->refuse = false;
}

TEST_F(AudioPartEditorTest, FindSelectedInPoolSelectsEachClipOnce)
{
    // Two events share a clip and a third has another, so three selected events stand for two
    // clips.
    MAudioEvent* a = place(clip, 0.0, 0.0, 44100.0, 0);
    MAudioEvent* b = place(clip, 2.0, 0.0, 44100.0, 1);
    MAudioEvent* c = place(other, 3.0, 0.0, 44100.0, 0);
    open();
    // With nothing selected both calls give -1 and the selector is not reached.
    EXPECT_EQ(unit->findSelectedInPool(true), -1);
    EXPECT_EQ(unit->findSelectedInPool(false), -1);
    EXPECT_TRUE(gSelectedCounts.empty());
    select(a);
    select(b);
    CmLinkedList clips;
    unit->collectSelectedClips(clips);
    EXPECT_EQ(clips.getCount(), 1);
    select(c);
    // Through the editor's action path, as the Audio menu asks.
    auto ask = [this](int32_t id) {
        FMessage message(id);
        // The new action is handed over to the message, as the 1 says.
        message.setObject("Action", new GAction("Audio", "Find Selected in Pool"), 1);
        return offerMessage(unit, &message);
    };
    EXPECT_EQ(ask(2001), 1);
    EXPECT_EQ(ask(2000), 1);
    // Both messages were answered with 1, yet only one of them reached the selector, so the other
    // left the pool alone.
    ASSERT_EQ(gSelectedCounts.size(), 1u);
    // Two clips for three selected events: the shared one is passed on once.
    EXPECT_EQ(gSelectedCounts[0], 2);
}

} // namespace
} // namespace testing
} // namespace lumetra
