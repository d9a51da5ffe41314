// Audio events edited with the mouse in the project window's audio rows: which handle a
// point hits, the cursor over it, the fade, volume and crossfade drags played through the
// window server (one undo step each), the scrub and speaker tools over a recording
// previewer, the audition of sized events and the sync point shown during a slip.
#include "audio/editing/eventimage/PAudioEventHooks.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/editing/eventimage/PAudioEventManipulators.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "devices/core/PortReference.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/tracklist/rows/PAudioTrackControls.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "foundation/object/FClass.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "model/PPreviewer.h"
#include "ui/windows/UDesktop.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

// The studio's clip previewer: it notes what it is asked to play and plays until stopped.
class NotingPreviewer : public PPreviewer {
    LUMETRA_DECLARE_CLASS(NotingPreviewer, PPreviewer)
public:
    CmObject* clone() const override { return nullptr; }
    // Notes the start frame alone, then hands the whole range to the base class. Whether the
    // previewer counts as playing is therefore still answered by PPreviewer, and the tests can ask
    // isPlaying() as they would of a real one.
    bool playClip(PMediaDescriptor* media, int32_t start, int32_t length, CmObject* client) override
    {
        clipStarts.push_back(start);
        return PPreviewer::startRange(media, start, length, client);
    }
    // Starts the base class on an empty range with no media: the tests need the playing state and
    // the number of segments, not sound. startScrub writes the same segmentCount, so the field
    // tells about whichever call came last.
    bool playSegments(CmContainer& list, CmObject* client) override
    {
        segmentCount = list.getCount();
        return PPreviewer::startRange(nullptr, 0, 0, client);
    }
    bool startScrub(CmContainer& list, double position, CmObject* client) override
    {
        scrubStarts.push_back(position);
        segmentCount = list.getCount();
        return PPreviewer::startRange(nullptr, 0, 0, client);
    }
    void setScrubPosition(double position) override { scrubbed.push_back(position); }
    // Kept apart from scrubbed, so a position set this way does not change what getPosition
    // answers.
    void setPosition(double frames) override { moves.push_back(frames); }
    // The last scrub position wins; without one the answer is played, which a test sets by hand.
    // With played at 0.75 and no scrubbing the previewer reports 0.75, as the speaker test needs.
    double getPosition() const override { return scrubbed.empty() ? played : scrubbed.back(); }
    bool stop() override
    {
        ++stops;
        return PPreviewer::stop();
    }
    std::vector<int32_t> clipStarts;
    std::vector<double> moves;
    std::vector<double> scrubStarts;
    std::vector<double> scrubbed;
    int32_t segmentCount = 0;
    int32_t stops = 0;
    double played = 0.0;
};

namespace testing {
namespace {

// Sample frames per second of the test clip. Event starts are in seconds, while lengths, offsets,
// fades and snap points are in frames, so the tests multiply those by this rate: a 4 s event has a
// length of 176400 and a start of, say, 2.0.
constexpr double kRate = 44100.0;
// Past the controller's drag delay.
constexpr int32_t kDwell = 400;

// The transport device that notes what the displays were shown.
class DisplayTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    // Positions are stored in seconds, and getPositionTime gives back the latest one, or 0 before
    // the first. Clearing locates therefore also puts the reported position back to 0.
    bool locate(const TTime& position) override
    {
        locates.push_back(position.convertInto(gSecondsDomain));
        return true;
    }
    TTime getPositionTime() override { return TTime(gSecondsDomain, locates.empty() ? 0.0 : locates.back()); }
    bool isEditModeOn() const override { return editMode; }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    // Kept separately from locates, so that a test can tell a time merely shown on the display
    // from a move of the transport.
    void setDisplayedPosition(const TTime& time) override { displayed.push_back(time.convertInto(gSecondsDomain)); }
    bool editMode = false;
    std::vector<double> locates;
    std::vector<double> displayed;
};

// Three audio tracks over one shared clip, with the mouse played through the host. Events are
// placed in seconds and points are given in a row's coordinates. After changing the model a test
// calls rebuild() and run() before it asks for rectangles or handles, because those come from the
// rows as laid out.
class AudioEventMouseTest : public EditToolTest {
protected:
    void SetUp() override
    {
        // The class record outlives a single test while SetUp runs before each one, so the class
        // is registered just the first time.
        if (!NotingPreviewer::typeNames.record)
            registerClass<NotingPreviewer>(PPreviewer::classRecord(), &createDefaultInstance<NotingPreviewer>);
        // These settings and the cursor state are static and would carry over from one test to the
        // next. They are reset here and again at the end of TearDown.
        PAudioEventImage::resetSettings();
        PAudioEventImage::resetCursorState();
        EditToolTest::SetUp();
        MModelServices::instance().transportDevice = &display;
        // A function-local static is initialised once per process, so startup runs for the first
        // test and is skipped for the later ones.
        static const bool started = PAudioTrackControls::startup();
        (void)started;
        // The tracks are added in row order before rebuild() makes the rows, so audio[i] and
        // row(i) mean the same track. place() and row() both rely on that.
        for (const char* name : {"Guitar", "Bass", "Keys"}) {
            auto* track = new MAudioTrackEvent(root, PortReference(), name);
            root->getTrackList()->addEvent(track);
            audio.push_back(track);
        }
        rebuild();
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
        for (int32_t i = 0; i < 3; ++i)
            row(i)->setViewerFlag(PTimeView::kSelectionShown, true);
        editor->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 10.0), true, false);
        editor->getSnapValue()->setValue(0); // the mouse's own times
        clip = test::makeClip("Take", kRate, 44100 * 60);
        run();
        // Measured from the rows as shown, so the tests do not depend on the window's width. The
        // clip is made before the check below because TearDown releases it, and Google Test runs
        // TearDown even when a fatal check in SetUp fails.
        pps = pixelOf(1.0) - pixelOf(0.0);
        // At 30 pixels a second or more, half a second is at least 15 pixels, and the 30-pixel
        // event of the volume handle test lasts a second at most.
        ASSERT_GE(pps, 30);
        useTool<GSelectTool>();
    }
    void TearDown() override
    {
        // Both pointers are set together by usePreviewer, so one test covers both. In tests that
        // never call it there is nothing to release.
        if (studio) {
            previewer->release();
            studio->release();
        }
        clip->release();
        EditToolTest::TearDown();
        PAudioEventImage::resetSettings();
        PAudioEventImage::resetCursorState();
    }
    // Has to run before a tool or hook looks for something to play through. The previewer is added
    // under the name of the clip class, which is the kind of media the test events hold.
    void usePreviewer()
    {
        studio = new PStudio();
        previewer = new NotingPreviewer();
        studio->addPreviewer(previewer, "PAudioClip");
    }
    // Takes the start and the length in seconds and turns just the length into frames: place(0,
    // 2.0, 4.0) covers 2 s to 6 s on the first track. The rows are not rebuilt here, so several
    // events can be placed before one rebuild().
    MAudioEvent* place(int32_t track, double start, double seconds)
    {
        MAudioEvent* event = test::makeEvent(clip, start, 0.0, seconds * kRate);
        audio[size_t(track)]->getNode()->addEvent(event);
        return event;
    }
    // A crossfade from the left event into the right one.
    static void crossfade(MAudioEvent* left, MAudioEvent* right)
    {
        // The crossfade is made with the event on the right but set on the one on the left. That
        // is why the tests ask left->getCrossFadeNext() for the partner and left->getCrossFade()
        // for the crossfade. The reference held here is let go once it is set.
        auto* made = new MCrossFade(right);
        ASSERT_TRUE(left->setCrossFade(made));
        made->release();
    }
    PAudioTrackView* row(int32_t index)
    {
        PTrackView* shown = view->getTrackView(index);
        EXPECT_TRUE(shown && shown->isA("PAudioTrackView"));
        return static_cast<PAudioTrackView*>(shown);
    }
    PAudioEventImage* imageOf(int32_t index) { return dynamic_cast<PAudioEventImage*>(row(index)->getEventImage()); }
    // The result is in the row's own coordinates and describes the layout of the moment; take it
    // again after a drag or a rebuild that moves the event.
    URect rectOf(int32_t index, MEvent* event)
    {
        URect rect;
        EXPECT_TRUE(row(index)->getEventRect(event, row(index)->findContext(event), rect));
        return rect;
    }
    URect contentOf(const URect& rect)
    {
        URect content;
        EXPECT_TRUE(MEventImageScheme::getScheme().getContentRect(rect, content));
        return content;
    }
    // The height depends on the event's volume, so set the volume first. The fade handles are hit
    // at this same height, which is why the fade tests use it too.
    int32_t handleTop(int32_t index, MAudioEvent* event)
    {
        const URect rect = rectOf(index, event);
        return PAudioEventImage::handleRowTop(event->getVolume(), rect, contentOf(rect));
    }
    // A point of a row in the list's coordinates.
    UPoint inList(int32_t index, UPoint p)
    {
        row(index)->localToParent(p);
        return p;
    }
    // Expects a point in the list's coordinates. A point of a row has to go through inList first,
    // or the row's own position in the list is left out.
    raster::Point screen(UPoint p)
    {
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // A press on a row's point, dragged through the others (row points too), then let go;
    // a dwell holds the first move that long (past the drag delay).
    void drag(int32_t index, UPoint from, std::initializer_list<UPoint> through, uint32_t keys = 0, int32_t dwell = 0)
    {
        // The keys go down before the press and come up after the release, so the same modifiers
        // hold from the first to the last step of the drag.
        holdKeys(keys, true);
        host.press(screen(inList(index, from)));
        int32_t ms = 40;
        for (const UPoint& p : through) {
            host.moveTo(screen(inList(index, p)), ms);
            // Setting dwell to 0 after the wait makes it happen at the first point alone; the
            // later moves follow without a pause.
            if (dwell > 0) {
                host.hold(dwell);
                dwell = 0;
            }
            ms += 40;
        }
        host.hold(20).release();
        host.hold(40);
        holdKeys(keys, false);
        // Lets the work set off by the release finish, so that a test can read lengths, volumes
        // and undo steps right after the call.
        run();
    }
    // An event of 4 s at 2 s on the track with fades of these seconds (none for 0), shown.
    MAudioEvent* faded(int32_t track, double fadeIn, double fadeOut)
    {
        // The event covers 2 s to 6 s, which fixes where the handles are looked for: a fade-in of
        // 1 s ends at pixelOf(3.0), and a fade-out of 1 s begins at pixelOf(5.0).
        MAudioEvent* event = place(track, 2.0, 4.0);
        if (fadeIn > 0.0)
            event->setFadeInLength(fadeIn * kRate);
        if (fadeOut > 0.0)
            event->setFadeOutLength(fadeOut * kRate);
        rebuild();
        run();
        return event;
    }
    // Two selected events on rows 0 and 1 at these volumes, the first one's handle dragged
    // by dy1 and then dy2 pixels.
    std::pair<MAudioEvent*, MAudioEvent*> dragTwoVolumes(float volume1, float volume2, int32_t dy1, int32_t dy2)
    {
        MAudioEvent* first = place(0, 2.0, 4.0);
        MAudioEvent* second = place(1, 2.0, 4.0);
        first->setVolume(volume1);
        second->setVolume(volume2);
        rebuild();
        run();
        selection->add(first);
        selection->add(second);
        const int32_t top = handleTop(0, first);
        const int32_t mid = (pixelOf(2.0) + pixelOf(6.0)) / 2;
        // The press is 2 pixels below the handle's top while dy1 and dy2 count from the top
        // itself, so the whole travel is dy2 - 2: with -60 the mouse goes up 62 pixels. The x
        // stays at 4 s, the middle of the event, away from its ends.
        drag(0, UPoint(mid, top + 2), {UPoint(mid, top + dy1), UPoint(mid, top + dy2)});
        return {first, second};
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    std::string undoName() const
    {
        // With nothing to undo the name is an empty string, so a missing step shows up as a failed
        // comparison.
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    void undo() { root->getActionProcessor()->undo(); }

    DisplayTransport display;
    // Indexed like the rows: audio[1] is the track shown by row(1).
    std::vector<MAudioTrackEvent*> audio;
    PAudioClip* clip = nullptr;
    PStudio* studio = nullptr;
    NotingPreviewer* previewer = nullptr;
    // Pixels per second, also used for tolerances: 1.0 / pps is one pixel in seconds and kRate /
    // pps one pixel in frames. At 50 pixels a second that would be 0.02 s or 882 frames.
    int32_t pps = 0;
};

// The fade-in's zone runs right and down from its corner, the fade-out's left and down, with both
// ends included. The grab is the corner's x minus the mouse's: 7 pixels right of the fade-in's
// corner gives -7, 7 pixels left of the fade-out's gives 7. It lets a drag keep the corner at its
// distance from the mouse.
TEST_F(AudioEventMouseTest, FadeHandlesReachSevenPixelsFromTheirCorner)
{
    MAudioEvent* event = faded(0, 1.0, 1.0);
    PAudioEventImage* image = imageOf(0);
    const URect rect = rectOf(0, event);
    const int32_t top = handleTop(0, event);
    const int32_t in = pixelOf(3.0);
    const int32_t out = pixelOf(5.0);
    struct Case {
        int32_t x, y;
        bool hit;
        int32_t end, grab;
    };
    const Case cases[] = {
        {in, top, true, 0, 0},       {in + 7, top, true, 0, -7},  {in + 8, top, false, 0, 0},
        {in - 1, top, false, 0, 0},  {in, top + 7, true, 0, 0},   {in, top + 8, false, 0, 0},
        {in, top - 1, false, 0, 0},  {out, top, true, 1, 0},      {out - 7, top, true, 1, 7},
        {out - 8, top, false, 0, 0}, {out + 1, top, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x - in << "," << c.y - top);
        int32_t end = -1, grab = -1;
        // On a miss neither end nor grab is compared, so the zeros in those rows of the table are
        // just fillers.
        ASSERT_EQ(image->hitFadeHandle(event, UPoint(c.x, c.y), rect, end, grab), c.hit);
        if (c.hit) {
            EXPECT_EQ(end, c.end);
            EXPECT_EQ(grab, c.grab);
        }
    }
    // Locked against other edits: no handle at all.
    event->setFlag(MEvent::kOtherLocked, true);
    int32_t end = 0, grab = 0;
    EXPECT_FALSE(image->hitFadeHandle(event, UPoint(in, top), rect, end, grab));
}

// A fade-out's handle normally lies to the left of its corner, where one pixel to the right
// already misses. With a 4 s fade on a 4 s event the corner is the left edge itself, so the handle
// has to be found on the inner side instead, here 3 pixels in, and must still report the fade-out.
TEST_F(AudioEventMouseTest, AFadeOutReachingTheLeftEdgeTakesTheHandleThere)
{
    MAudioEvent* event = place(0, 2.0, 4.0);
    event->setFadeOutLength(4.0 * kRate); // the whole event
    rebuild();
    run();
    const URect rect = rectOf(0, event);
    int32_t end = -1, grab = 0;
    ASSERT_TRUE(imageOf(0)->hitFadeHandle(event, UPoint(rect.left + 3, handleTop(0, event)), rect, end, grab));
    EXPECT_EQ(end, 1);
    EXPECT_EQ(grab, pixelOf(2.0) - (rect.left + 3));
}

TEST_F(AudioEventMouseTest, AnOwnerOnTheLeftTakesTheFadeInHandleAndTheClickFallsThrough)
{
    // The left event covers 1 s to 4 s and the right one 3 s to 7 s, so the crossfade lies from 3
    // s to 4 s and the free part of the right event from 4 s to 7 s.
    MAudioEvent* left = place(0, 1.0, 3.0);
    MAudioEvent* right = place(0, 3.0, 4.0);
    left->setPriority(1);
    right->setPriority(2); // the owner below: it stays the right event's neighbour
    crossfade(left, right);
    rebuild();
    run();
    PAudioEventImage* image = imageOf(0);
    const URect rect = rectOf(0, right);
    const int32_t x = pixelOf(4.0); // the crossfade's end: the fade-in end of the right event
    int32_t end = 0, grab = 0;
    EXPECT_FALSE(image->hitFadeHandle(right, UPoint(x, handleTop(0, right)), rect, end, grab));
    // Its volume handle lies between the crossfade and the end.
    const int32_t mid = (pixelOf(4.0) + pixelOf(7.0)) / 2;
    EXPECT_TRUE(image->hitVolumeHandle(right, UPoint(mid, handleTop(0, right)), rect));
    // The crossfade edges are the event start and the owner's end.
    EXPECT_TRUE(image->hitCrossFadeEdge(UPoint(pixelOf(3.0) + 4, 10), right));
    EXPECT_TRUE(image->hitCrossFadeEdge(UPoint(pixelOf(4.0) - 4, 10), right));
    // Half a second from either edge, at least 15 pixels at the scale SetUp asks for, so neither
    // edge may claim the middle of the crossfade.
    EXPECT_FALSE(image->hitCrossFadeEdge(UPoint(pixelOf(3.5), 10), right));
}

TEST_F(AudioEventMouseTest, TheVolumeHandleNeedsTwentyNinePixelsBetweenTheFades)
{
    PAudioEventImage* image = imageOf(0);
    for (int32_t span : {28, 29, 30}) {
        SCOPED_TRACE(span);
        const double start = 1.0 + (span - 28) * 3.0;
        // A length of span / pps seconds is meant to come out exactly span pixels wide, which is
        // checked below before the limit is tried. The starts are 1 s, 4 s and 7 s, so the three
        // short events never touch.
        MAudioEvent* event = place(0, start, double(span) / double(pps));
        rebuild();
        run();
        const URect rect = rectOf(0, event);
        const URect content = contentOf(rect);
        // The content has to be as wide as the event's rectangle, or a limit on the space between
        // the fades could not be read from the rectangle's width.
        ASSERT_EQ(content.right - content.left, rect.right - rect.left);
        const int32_t spanShown = rect.right - rect.left;
        ASSERT_EQ(spanShown, span);
        const int32_t mid = (rect.left + rect.right) / 2;
        const int32_t top = handleTop(0, event);
        const bool expected = spanShown >= 29;
        EXPECT_EQ(image->hitVolumeHandle(event, UPoint(mid, top), rect), expected) << spanShown;
        if (!expected)
            continue;
        // Left and top inclusive, right and bottom exclusive.
        EXPECT_TRUE(image->hitVolumeHandle(event, UPoint(mid - 4, top + 7), rect));
        EXPECT_FALSE(image->hitVolumeHandle(event, UPoint(mid + 4, top), rect));
        // Together these points fix a zone of eight by eight pixels: x from mid - 4 to mid + 3, y
        // from top to top + 7.
        EXPECT_FALSE(image->hitVolumeHandle(event, UPoint(mid - 5, top), rect));
        EXPECT_FALSE(image->hitVolumeHandle(event, UPoint(mid, top + 8), rect));
    }
}

TEST_F(AudioEventMouseTest, CrossfadesOfEightPixelsOrLessHaveNoEdges)
{
    PAudioEventImage* image = imageOf(0);
    double base = 1.0;
    for (int32_t width : {7, 8, 9}) {
        SCOPED_TRACE(width);
        // The overlap in seconds is chosen to give a wanted width in pixels: the left event ends
        // at base + 2 and the right one starts that overlap earlier. The pairs are 5 s apart and
        // each is under 4 s long, so they do not meet.
        const double overlap = double(width) / double(pps);
        MAudioEvent* left = place(0, base, 2.0);
        MAudioEvent* right = place(0, base + 2.0 - overlap, 2.0);
        crossfade(left, right);
        rebuild();
        run();
        const int32_t x1 = pixelOf(base + 2.0 - overlap);
        const int32_t x2 = pixelOf(base + 2.0);
        ASSERT_EQ(x2 - x1, width);
        // Each end is asked of a different event, the start of the left one and the end of the
        // right one, so both partners must apply the same limit. A width of 9 is the first that
        // has edges.
        EXPECT_EQ(image->hitCrossFadeEdge(UPoint(x1, 10), left), width > 8);
        EXPECT_EQ(image->hitCrossFadeEdge(UPoint(x2, 10), right), width > 8);
        base += 5.0;
    }
}

// The kinds are 1 for a fade handle, 2 for the volume handle and 0 for neither. The event covers 2
// s to 6 s with its fade-in ending at 3 s, so the volume handle is centred at 4.5 s; the last
// point has the same x but lies 20 pixels below the handle's top.
TEST_F(AudioEventMouseTest, TheSelectToolShowsTheHandlesKind)
{
    MAudioEvent* event = faded(1, 1.0, 0.0);
    auto* tool = static_cast<GSelectTool*>(view->getTool());
    PAudioEventImage* image = imageOf(1);
    const int32_t top = handleTop(1, event);
    const int32_t mid = (pixelOf(3.0) + pixelOf(6.0)) / 2;
    struct Case {
        UPoint point;
        int32_t kind;
    };
    const Case cases[] = {
        {UPoint(pixelOf(3.0) + 2, top + 2), 1}, {UPoint(mid, top + 2), 2}, {UPoint(pixelOf(4.5), top + 20), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(image->updateCursor(c.point));
        EXPECT_EQ(tool->getCursorState(), c.kind);
    }
    // A locked track refuses every cursor change.
    audio[1]->setFlag(MEvent::kPositionLocked, true);
    // This point gave kind 1 above. The last case left the state at 0, and the refused call has to
    // leave it there.
    EXPECT_FALSE(image->updateCursor(cases[0].point));
    EXPECT_EQ(tool->getCursorState(), 0);
    audio[1]->setFlag(MEvent::kPositionLocked, false);
}

TEST_F(AudioEventMouseTest, AFadeInDraggedOntoTheStartIsRemovedInOneStep)
{
    MAudioEvent* event = faded(1, 1.0, 0.0);
    const int32_t top = handleTop(1, event);
    const int32_t in = pixelOf(3.0);
    // The release is 20 pixels before the event's start, where the fade's length would be
    // negative; it has to stop at exactly 0. The two moves must still end up as a single undo
    // step.
    drag(1, UPoint(in + 2, top + 2), {UPoint(in - pps / 2, top + 2), UPoint(pixelOf(2.0) - 20, top + 2)});
    EXPECT_EQ(event->getFadeInLength(), 0.0);
    ASSERT_EQ(undoCount(), 1);
    EXPECT_EQ(undoName(), "Modify Fade In");
    EXPECT_TRUE(selection->contains(event)); // the dragged event became the selection
    undo();
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 1.0 * kRate);
}

TEST_F(AudioEventMouseTest, LengtheningTheFadeInShortensTheFadeOutInTheSameStep)
{
    MAudioEvent* event = faded(2, 1.0, 2.0);
    const int32_t top = handleTop(2, event);
    const int32_t in = pixelOf(3.0);
    // The fade-in to 3 s: one second is left for the fade-out.
    drag(2, UPoint(in, top + 1), {UPoint(in + pps, top + 1), UPoint(in + 2 * pps, top + 1)});
    const double fadeIn = event->getFadeInLength();
    EXPECT_NEAR(fadeIn, 3.0 * kRate, kRate / pps);
    // Compared with the fade-in actually reached and not with 1 s: the mouse gives the fade-in to
    // the nearest pixel, but the two fades must fill the event exactly.
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), event->getLength() - fadeIn);
    ASSERT_EQ(undoCount(), 1);
    undo();
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 1.0 * kRate);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 2.0 * kRate);
}

TEST_F(AudioEventMouseTest, AFadeOutDragMovesTheOtherSelectedFadesByTheSameTime)
{
    MAudioEvent* first = place(0, 2.0, 4.0);
    MAudioEvent* second = place(1, 1.0, 4.0);
    MAudioEvent* third = place(2, 1.0, 4.0);
    first->setFadeOutLength(0.5 * kRate);
    second->setFadeOutLength(1.0 * kRate);
    rebuild();
    run();
    selection->add(first);
    selection->add(second);
    const int32_t top = handleTop(0, first);
    const int32_t out = pixelOf(5.5);
    // The first event ends at 6 s, so its 0.5 s fade-out has its corner at 5.5 s. One second to
    // the left adds a second to both selected fades: 0.5 becomes 1.5 and 1.0 becomes 2.0. The
    // added time is shared, not the resulting length.
    drag(0, UPoint(out, top + 1), {UPoint(out - pps / 2, top + 1), UPoint(out - pps, top + 1)});
    EXPECT_NEAR(first->getFadeOutLength(), 1.5 * kRate, kRate / pps);
    EXPECT_NEAR(second->getFadeOutLength(), 2.0 * kRate, kRate / pps);
    EXPECT_EQ(third->getFadeOutLength(), 0.0); // not selected
    ASSERT_EQ(undoCount(), 1);
    EXPECT_EQ(undoName(), "Modify Fade Out");
    undo();
    EXPECT_DOUBLE_EQ(first->getFadeOutLength(), 0.5 * kRate);
    EXPECT_DOUBLE_EQ(second->getFadeOutLength(), 1.0 * kRate);
}

TEST_F(AudioEventMouseTest, AFadeHandleLetGoWhereItWasMakesNoStep)
{
    MAudioEvent* event = faded(0, 1.0, 0.0);
    const int32_t top = handleTop(0, event);
    const int32_t in = pixelOf(3.0);
    // Press and release are both 3 pixels right of the corner, with a second's travel between
    // them. The step depends on the final length alone, not on the mouse having moved.
    drag(0, UPoint(in + 3, top + 1), {UPoint(in + 3 + pps, top + 1), UPoint(in + 3, top + 1)});
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 1.0 * kRate);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(AudioEventMouseTest, VolumesDraggedTogetherStopWhenOneReachesSixDecibels)
{
    // Far up: the second event stops at +6 dB, the first keeps the same distance.
    const auto [first, second] = dragTwoVolumes(1.0f, 1.9f, -10, -60);
    // A gain of 6 dB is a factor of 10^(6/20), about 1.9953. The second event starts at 1.9 and
    // has about 0.0953 left, so the first one stops at about 1.0953 although it could go higher
    // alone.
    const double cap = std::pow(10.0, 0.3);
    EXPECT_NEAR(second->getVolume(), cap, 1e-5);
    EXPECT_NEAR(first->getVolume(), 1.0 + (cap - 1.9), 1e-5);
    ASSERT_EQ(undoCount(), 1);
    EXPECT_EQ(undoName(), "Volume");
    EXPECT_FALSE(root->hasFlag(MEvent::kNotResizable)); // only while dragging
    undo();
    EXPECT_FLOAT_EQ(first->getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(second->getVolume(), 1.9f);
}

TEST_F(AudioEventMouseTest, AVolumeDraggedDownStopsAtSilence)
{
    // The quieter event reaches 0 after a change of -0.5, which ends the drag for both: 0.5
    // becomes 0 and 1.0 becomes 0.5, however far the mouse goes on.
    const auto [first, second] = dragTwoVolumes(0.5f, 1.0f, 40, 300);
    EXPECT_FLOAT_EQ(first->getVolume(), 0.0f);
    EXPECT_FLOAT_EQ(second->getVolume(), 0.5f); // the same change
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(AudioEventMouseTest, ALoneNegativeVolumeStartsFromSilenceAndNoMoveMakesNoStep)
{
    MAudioEvent* event = place(0, 2.0, 4.0);
    event->setVolume(-0.5f);
    rebuild();
    run();
    // Its handle lies below the event: the drag is made where the mouse rests.
    const UPoint at = inList(0, UPoint(pixelOf(4.0), 10));
    host.moveTo(screen(at));
    run();
    // The manipulator is built directly and given its event by hand, without the tool or the
    // selection. Because the mouse already rests at the same point, track() sees no movement.
    auto* manipulator = new PVolumeManipulator(view, at);
    manipulator->addEvent(event);
    EXPECT_TRUE(manipulator->track());
    manipulator->release();
    // The volume goes from -0.5 to 0 as the drag starts, yet no undo step is made for it, since
    // the mouse changed nothing.
    EXPECT_FLOAT_EQ(event->getVolume(), 0.0f);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(AudioEventMouseTest, VolumeChangesStopAtTheirLimits)
{
    // The change of every factor, held so that none leaves silence .. +6 dB.
    const double cap = std::pow(10.0, 0.3);
    struct Case {
        std::vector<float> volumes;
        double change, expected;
    };
    const Case cases[] = {
        {{1.0f}, 0.5, 0.5},
        {{1.0f}, cap - 1.0, cap - 1.0},
        {{1.0f}, cap - 1.0 + 0.01, cap - 1.0},
        {{1.0f, 1.9f}, 0.5, cap - 1.9},
        {{0.5f, 1.0f}, -0.49, -0.49},
        {{0.5f, 1.0f}, -0.5, -0.5},
        {{0.5f, 1.0f}, -0.51, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The event nearest its limit decides for all: with 1.0 and 1.9 a change of 0.5 is cut to
        // about 0.0953, and with 0.5 and 1.0 a change of -0.51 is cut to -0.5. The tolerance
        // leaves room for factors such as 1.9 that a float cannot hold exactly.
        EXPECT_NEAR(PVolumeManipulator::limitedChange(c.change, c.volumes), c.expected, 1e-6);
    }
}

TEST_F(AudioEventMouseTest, ACrossfadeMovesWithinItsEventsAndGoesWhenDraggedOff)
{
    // The events cover 1 s to 4 s and 3 s to 6 s, so the crossfade lies from 3 s to 4 s and is
    // taken at its middle, 3.5 s. Moved by half a second, the left event's end goes to 4.5 s and
    // the right one's start to 3.5 s, which keeps the overlap at 1 s.
    MAudioEvent* left = place(1, 1.0, 3.0);
    MAudioEvent* right = place(1, 3.0, 3.0);
    crossfade(left, right);
    rebuild();
    run();
    const URect shown = rectOf(1, left);
    const int32_t y = (shown.top + shown.bottom) / 2;
    const int32_t mid = pixelOf(3.5);
    // Half a second to the right: the overlap moves, its length stays.
    drag(1, UPoint(mid, y), {UPoint(mid + pps / 4, y), UPoint(mid + pps / 2, y)}, 0, kDwell);
    EXPECT_NEAR(row(1)->findContext(left)->eventEndToGlobal(left), 4.5, 1.0 / pps);
    EXPECT_NEAR(right->getStart(), 3.5, 1.0 / pps);
    EXPECT_EQ(left->getCrossFadeNext(), right);
    ASSERT_EQ(undoCount(), 1);
    EXPECT_EQ(undoName(), "Move Crossfade");
    undo();
    EXPECT_DOUBLE_EQ(left->getLength(), 3.0 * kRate);
    EXPECT_DOUBLE_EQ(right->getStart(), 3.0);

    // Out of the two events and back before the release: kept where it was.
    drag(1, UPoint(mid, y), {UPoint(pixelOf(8.0), y), UPoint(mid, y)}, 0, kDwell);
    EXPECT_EQ(left->getCrossFadeNext(), right);
    EXPECT_DOUBLE_EQ(right->getStart(), 3.0);
    EXPECT_EQ(undoCount(), 0); // no step: the first was undone

    // Let go outside: removed, in one step.
    const int32_t before = undoCount();
    drag(1, UPoint(mid, y), {UPoint(pixelOf(7.0), y), UPoint(pixelOf(8.0), y)}, 0, kDwell);
    EXPECT_EQ(left->getCrossFade(), nullptr);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(undoName(), "Remove Crossfade");
    undo();
    EXPECT_EQ(left->getCrossFadeNext(), right);
}

TEST_F(AudioEventMouseTest, ACrossfadeStopsWhereTheEventsEnd)
{
    MAudioEvent* left = place(0, 1.0, 3.0); // the clip lasts 60 s: its end may grow
    MAudioEvent* right = place(0, 3.0, 3.0);
    crossfade(left, right);
    rebuild();
    run();
    const URect shown = rectOf(0, left);
    const int32_t y = (shown.top + shown.bottom) / 2;
    const int32_t mid = pixelOf(3.5);
    // Far to the left: the right event's start cannot go before its content's start.
    drag(0, UPoint(mid, y), {UPoint(mid - pps, y), UPoint(pixelOf(1.2), y)}, 0, kDwell);
    // The right event starts with its offset at 0, so there is no content before its start to
    // uncover. With the offset still 0 after the drag the limit works out at 3 s, and the
    // crossfade stays where it was.
    EXPECT_NEAR(right->getStart(), 3.0 - right->getOffset() / kRate, 1.0 / pps);
    EXPECT_GE(right->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(left->getStart(), 1.0);
}

TEST_F(AudioEventMouseTest, ScrubbingLocatesWhereTheMouseWasLetGoUnlessDetached)
{
    usePreviewer();
    place(0, 1.0, 6.0);
    rebuild();
    run();
    useTool<PScrubTool>();
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached);
        editor->setDetached(detached);
        // Cleared for each pass, so the counts below belong to this drag alone. scrubStarts keeps
        // growing, which is why just its last entry is read.
        display.locates.clear();
        previewer->scrubbed.clear();
        drag(0, UPoint(pixelOf(2.0), 10), {UPoint(pixelOf(3.0), 10), UPoint(pixelOf(4.0), 10)});
        ASSERT_FALSE(previewer->scrubStarts.empty());
        EXPECT_NEAR(previewer->scrubStarts.back(), 2.0, 1.0 / pps); // from the press
        ASSERT_FALSE(previewer->scrubbed.empty());
        EXPECT_NEAR(previewer->scrubbed.back(), 4.0, 1.0 / pps);
        EXPECT_FALSE(previewer->isPlaying());
        EXPECT_FALSE(editor->isPreviewing());
        if (detached) {
            EXPECT_TRUE(display.locates.empty());
        } else {
            ASSERT_EQ(display.locates.size(), 1u);
            EXPECT_NEAR(display.locates.back(), 4.0, 1.0 / pps);
        }
    }
    editor->setDetached(false);
}

TEST_F(AudioEventMouseTest, TheSpeakerPlaysFromThePressAndLocatesToWhereItGot)
{
    usePreviewer();
    place(0, 1.0, 6.0);
    rebuild();
    run();
    useTool<PSpeakerTool>();
    // Stands for how far playback got before the release. Pressed at 2 s with 0.75 s played, the
    // transport has to go to 2.75 s; the mouse moves a single pixel, so its position cannot
    // account for that.
    previewer->played = 0.75;
    drag(0, UPoint(pixelOf(2.0), 10), {UPoint(pixelOf(2.0) + 1, 10)});
    EXPECT_EQ(previewer->segmentCount, 1);
    ASSERT_EQ(display.locates.size(), 1u);
    EXPECT_NEAR(display.locates.back(), 2.75, 1.0 / pps);
    EXPECT_FALSE(previewer->isPlaying());
}

TEST_F(AudioEventMouseTest, SizingWithTheScrubToolAuditionsTheMovedEdge)
{
    usePreviewer();
    MAudioEvent* event = place(0, 1.0, 4.0);
    // With an offset of 0.5 s and a length of 4 s, the event's end lies 4.5 s into the clip, at
    // frame 198450. The audition works in the clip's frames, not in the project's time, where the
    // same edge is at 5 s.
    event->setOffset(0.5 * kRate);
    rebuild();
    run();
    auto* scrub = new PScrubTool(view);
    PAudioEventImage* image = imageOf(0);
    const URect rect = rectOf(0, event);
    URect handle;
    ASSERT_TRUE(MEventImageScheme::getScheme().getHandleRect(rect, MEventImage::kEndSide, handle));
    const UPoint onEnd(handle.left + 1, handle.top + 1);
    // Called straight on the image with a tool made for this test. The manipulator returned is the
    // caller's to release, as at the end of the test.
    GManipulator* sized = image->findManipulator(scrub, onEnd);
    ASSERT_NE(sized, nullptr);
    ASSERT_TRUE(sized->isA("GSizeManipulator"));
    EXPECT_TRUE(sized->getOptions() & PAudioEventImage::kAuditionSizing);
    ASSERT_EQ(sized->countHooks(), 1);
    auto* hook = dynamic_cast<PAuditionHook*>(sized->getHook(0));
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(hook->isAtEnd());
    if (clip->getFileStatus() == PAudioClip::kStatusPresent) {
        // The states are set by hand in the order a drag goes through them: starting begins
        // playback at the edge, dragging moves the position, and ending stops it. Each step acts
        // on the state set just before it.
        sized->setState(GManipulator::kStarting);
        hook->step(sized, onEnd);
        ASSERT_EQ(previewer->clipStarts.size(), 1u);
        EXPECT_EQ(previewer->clipStarts[0], int32_t(4.5 * kRate)); // offset + length
        sized->setState(GManipulator::kDragging);
        hook->step(sized, onEnd);
        EXPECT_EQ(previewer->moves.back(), 4.5 * kRate);
        sized->setState(GManipulator::kEnding);
        hook->step(sized, onEnd);
        EXPECT_FALSE(previewer->isPlaying());
    } else {
        EXPECT_EQ(hook->getPreviewer(), nullptr); // a clip that is not there is not heard
    }
    sized->release();
    scrub->release();
}

TEST_F(AudioEventMouseTest, TheSyncPointGoesToTheDisplayWhileSlippingInEditMode)
{
    MAudioEvent* event = place(0, 2.0, 4.0);
    event->setSnapPoint(1.0 * kRate);
    rebuild();
    run();
    display.editMode = true;
    // The event starts at 2 s and its sync point is 1 s into the content, so with no offset it is
    // shown at 3 s. An offset of 0.5 s takes that much away and gives 2.5 s.
    PAESlipEditModeHook hook(event, row(0)->findContext(event), -1.0);
    GManipulator manipulator;
    hook.step(&manipulator, UPoint());
    hook.step(&manipulator, UPoint()); // unchanged: not shown again
    ASSERT_EQ(display.displayed.size(), 1u);
    EXPECT_DOUBLE_EQ(display.displayed[0], 3.0);
    event->setOffset(0.5 * kRate); // slipped: the sync point comes half a second earlier
    hook.step(&manipulator, UPoint());
    ASSERT_EQ(display.displayed.size(), 2u);
    EXPECT_DOUBLE_EQ(display.displayed[1], 2.5);
    EXPECT_DOUBLE_EQ(hook.getLastShown(), 2.5);
}

TEST_F(AudioEventMouseTest, FeedbackTextsShowTheVolumeAndTheFadeLength)
{
    MAudioEvent* event = place(0, 2.0, 4.0);
    rebuild();
    run();
    VolumeFeedbackText volume(event);
    CmStr text;
    ASSERT_TRUE(volume.getText(row(0), UPoint(), text));
    // Just the fixed parts of the two texts are looked for, so the wording and spacing are pinned
    // down while the figures are left open.
    EXPECT_NE(std::string(text.text()).find(" dB  (diff: "), std::string::npos) << text.text();
    FadeLengthFeedbackText length(event, true);
    ASSERT_TRUE(length.getText(row(0), UPoint(pixelOf(3.0), 10), text));
    EXPECT_NE(std::string(text.text()).find(" (Length: "), std::string::npos) << text.text();
}

TEST_F(AudioEventMouseTest, ACrossfadesEdgeIsSizedInsideItsLimitsInTheListsCoordinates)
{
    MAudioEvent* left = place(1, 1.0, 3.0);
    MAudioEvent* right = place(1, 3.0, 3.0);
    right->setOffset(1.0 * kRate); // room before its start
    crossfade(left, right);
    rebuild();
    run();
    PAudioEventImage* image = imageOf(1);
    const URect rect = rectOf(1, left);
    const int32_t x1 = pixelOf(3.0), x2 = pixelOf(4.0);
    struct Case {
        int32_t x;
        uint32_t edge;
        MAudioEvent* sized;
        int32_t limitLeft, limitRight;
    };
    // The right event's content starts at 3 - 1 = 2 s, later than the left event's start at 1 s,
    // so the start edge stops at 2 s. The left event's content would last until 61 s, but the
    // right event ends at 6 s, so the end edge stops there.
    const Case cases[] = {
        // The start edge: from the later of the right event's content start and the left
        // event's start, to a sample before the right event's end.
        {x1 + 2, GSizeManipulator::kLeftEdge, right, pixelOf(2.0), pixelOf(6.0 - 1.0 / kRate)},
        // The end edge: from a sample after the left event's start to the earlier of its
        // content end and the right event's end.
        {x2 - 2, GSizeManipulator::kRightEdge, left, pixelOf(1.0 + 1.0 / kRate), pixelOf(6.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x - x1);
        const UPoint click(c.x, (rect.top + rect.bottom) / 2);
        // Both edges are asked of the left event, although the start edge has to come back as a
        // sizing of the right one.
        GManipulator* made = image->crossFadeManipulator(left, click, rect);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->isA("PSizeEventManipulator"));
        auto* size = static_cast<PSizeEventManipulator*>(made);
        EXPECT_EQ(size->getEvent(), c.sized);
        EXPECT_EQ(size->getFlags() & (GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge), c.edge);
        EXPECT_TRUE(size->getSizeOptions() & PSizeEventManipulator::kKeepInsideLimits);
        EXPECT_EQ(size->getView(), view); // in the list, which the row lies in
        // The click, the rectangles and the limits all in the list's coordinates.
        EXPECT_EQ(size->getGrabPoint(), inList(1, click));
        const UPoint corner = inList(1, UPoint(x1, rect.top));
        EXPECT_EQ(size->getObjectRect().left, corner.x);
        EXPECT_EQ(size->getObjectRect().top, corner.y);
        EXPECT_EQ(size->getLimitRect().left, inList(1, UPoint(c.limitLeft, 0)).x);
        EXPECT_EQ(size->getLimitRect().right, inList(1, UPoint(c.limitRight, 0)).x);
        // The distance from the mouse to the edge itself, with its sign: -2 for a click 2 pixels
        // right of the start edge, 2 for a click 2 pixels left of the end edge.
        EXPECT_EQ(size->getOffset().x, (c.edge == GSizeManipulator::kLeftEdge ? x1 : x2) - c.x);
        made->release();
    }
    // A locked event has no crossfade zones.
    left->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(image->crossFadeManipulator(left, UPoint(x1 + 2, rect.top + 5), rect), nullptr);
}

TEST_F(AudioEventMouseTest, ScrubToolSlipsWithAuditionAndSizesBareWithOption)
{
    usePreviewer();
    display.editMode = true;
    // The modifier is set on the tool class and not on one tool, so it would stay for later tests;
    // the last line sets it back to 0.
    GSelectTool::addModifier(MEventImage::kSlipModifier, UKeyCode::kShift | UKeyCode::kCommand);
    MAudioEvent* event = place(0, 1.0, 4.0);
    rebuild();
    run();
    auto* scrub = new PScrubTool(view);
    PAudioEventImage* image = imageOf(0);
    const URect rect = rectOf(0, event);
    holdKeys(UKeyCode::kShift | UKeyCode::kCommand, true);
    // The keys have to be taken in before findManipulator asks for them. They are let go before
    // any check, so that a failed ASSERT does not leave them held down.
    run();
    GManipulator* slip = image->findManipulator(scrub, UPoint(pixelOf(3.0), (rect.top + rect.bottom) / 2));
    holdKeys(UKeyCode::kShift | UKeyCode::kCommand, false);
    run();
    ASSERT_NE(slip, nullptr);
    ASSERT_TRUE(slip->isA("PSlipEventManipulator"));
    // The order counts, because the checks below fetch the hooks by index.
    ASSERT_EQ(slip->countHooks(), 3); // its offset text, the audition, the sync point's display
    EXPECT_NE(dynamic_cast<PAuditionHook*>(slip->getHook(1)), nullptr);
    EXPECT_FALSE(static_cast<PAuditionHook*>(slip->getHook(1))->isAtEnd());
    EXPECT_NE(dynamic_cast<PAESlipEditModeHook*>(slip->getHook(2)), nullptr);
    slip->release();

    URect handle;
    ASSERT_TRUE(MEventImageScheme::getScheme().getHandleRect(rect, MEventImage::kStartSide, handle));
    // Option on its own asks for plain sizing: the same scrub tool that adds an audition hook
    // otherwise must give a size manipulator with no hooks and without the audition option.
    holdKeys(UKeyCode::kOption, true);
    run();
    GManipulator* bare = image->findManipulator(scrub, UPoint(handle.left + 1, handle.top + 1));
    holdKeys(UKeyCode::kOption, false);
    run();
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->isA("GSizeManipulator"));
    EXPECT_EQ(bare->countHooks(), 0);
    EXPECT_FALSE(bare->getOptions() & PAudioEventImage::kAuditionSizing);
    bare->release();
    scrub->release();
    GSelectTool::addModifier(MEventImage::kSlipModifier, 0);
}

TEST_F(AudioEventMouseTest, ADoubleClickInAFadeRetargetsTheOpenFadeEditor)
{
    MAudioEvent* first = place(0, 1.0, 4.0);
    MAudioEvent* second = place(1, 1.0, 4.0);
    first->setFadeInLength(2.0 * kRate);
    second->setFadeInLength(2.0 * kRate);
    rebuild();
    run();
    // Opened on the first event before the double click, so the click on the second one finds an
    // editor already there. It has to move that window to the new event and not open another.
    auto* editor = new PFadeEditor(first, row(0)->findContext(first), PFadeEditor::kFadeIn);
    editor->show();
    run();
    const URect rect = rectOf(1, second);
    // Low in the fade's first half: under its curve.
    const UPoint inFade(pixelOf(1.5), rect.bottom - 4);
    host.doubleClick(screen(inList(1, inFade)));
    run();
    EXPECT_EQ(editor->getEvent(), second);
    std::vector<UWindow*> open;
    UDesktop::getDesktop()->collectWindows("PFadeEditor", open);
    EXPECT_EQ(open.size(), 1u);
    EXPECT_EQ(undoCount(), 0);
    // The window is taken out of the application before the test lets go of its reference, as long
    // as there is an application to ask.
    if (UController* application = UController::getController())
        application->removeWindow(editor);
    editor->release();
}

TEST_F(AudioEventMouseTest, ADoubleClickInsideACrossfadeOpensOneCrossfadeEditor)
{
    MAudioEvent* left = place(0, 1.0, 3.0);
    MAudioEvent* right = place(0, 3.0, 3.0);
    crossfade(left, right);
    MAudioEvent* other = place(1, 1.0, 3.0);
    MAudioEvent* next = place(1, 3.0, 3.0);
    crossfade(other, next);
    rebuild();
    run();
    const URect rect = rectOf(0, left);
    const int32_t y = (rect.top + rect.bottom) / 2;
    host.doubleClick(screen(inList(0, UPoint(pixelOf(3.5), y))));
    run();
    std::vector<UWindow*> open;
    UDesktop::getDesktop()->collectWindows("PCrossFadeEditor", open);
    ASSERT_EQ(open.size(), 1u);
    // Kept across the second double click: finding the other pair through this same pointer shows
    // that the window was reused and not replaced by a new one.
    auto* editor = dynamic_cast<PCrossFadeEditor*>(open[0]);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getLeftEvent(), left);
    // Out of the way of the rows, then another crossfade: the same editor shows it.
    editor->setPosition(UPoint(700, 500));
    run();
    // The height was measured on row 0 and is used again as a coordinate inside row 1, where the
    // second pair has the same times and so the same middle at 3.5 s.
    host.doubleClick(screen(inList(1, UPoint(pixelOf(3.5), y))));
    run();
    open.clear();
    UDesktop::getDesktop()->collectWindows("PCrossFadeEditor", open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(editor->getLeftEvent(), other);
    EXPECT_EQ(left->getCrossFadeNext(), right); // nothing else happened to it
    EXPECT_EQ(undoCount(), 0);
}

} // namespace
} // namespace testing
} // namespace lumetra
