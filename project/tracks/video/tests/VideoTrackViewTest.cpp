// The thumbnail geometry of the video track's row: cell width from the row's height and the
// movie's aspect, the picture size asked of the cache, the frame each cell shows (also for
// an event that starts left of what shows), no cells without a frame rectangle, and the
// cells drawn as grey boxes where no picture is at hand.
#include "project/tracks/video/PVideoTrackController.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "project/tracks/video/VideoCache.h"
#include "project/tracks/video/tests/VideoFakes.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "platform/raster/PixelMap.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kWidth = 800;

// A video track whose event of a 720 × 576 movie at 25 fps starts at 1 s; 100 pixels a
// second, so a pixel is a quarter frame.
class VideoTrackView : public ::testing::Test {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        VideoCache::resetForTesting();
        root = new MRoot(nullptr, "Song");
        root->setLength(600.0);
        track = new MVideoTrackEvent();
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
        track->getTrack()->setRoot(root);
        file = new testing::FakeVideoFile(counts);
        clip = new PVideoClip();
        clip->setVideoFile(file);
        event = new MVideoEvent();
        event->setNode(clip);
        event->setStart(1.0);
        event->setLength(1.5);
        ASSERT_TRUE(track->getNode()->addEvent(event));

        rootContext = new MEditContext(root);
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
        parent = new MTimeView(URect(0, 0, kWidth, 100), context, track->getNode());
        view = new PVideoTrackView(track, context);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, kWidth, 40), false);
        parent->addChild(view);
    }
    void TearDown() override
    {
        parent->removeChild(view);
        view->release();
        parent->release();
        scale->release();
        context->release();
        rootContext->release();
        MProject::resetForTesting();
        root->release();
        clip->release();
        file->release();
        VideoCache::resetForTesting();
        TGTransport::resetForTesting();
    }

    int32_t xOf(double seconds) const
    {
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    }

    // What a named colour looks like on an offscreen.
    static uint32_t named(int32_t colour)
    {
        auto* bitmap = new UBitmap(UPoint(1, 1));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        port->setBrush(UBrush(UColor(colour)));
        port->fillRect(URect(0, 0, 1, 1));
        port->release();
        const uint32_t seen = bitmap->getPixels()->color(0, 0).packed();
        bitmap->release();
        return seen;
    }

    testing::Counts counts;
    MRoot* root = nullptr;
    MVideoTrackEvent* track = nullptr;
    testing::FakeVideoFile* file = nullptr;
    PVideoClip* clip = nullptr;
    MVideoEvent* event = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    MTimeView* parent = nullptr;
    PVideoTrackView* view = nullptr;
};

TEST_F(VideoTrackView, CellsFollowTheRowHeightAndTheMoviesAspect)
{
    struct Case {
        VideoRect frame;
        int32_t height; // of the thumbnail area
        bool cells;
        int32_t cellWidth;
        UPoint image;
    };
    const Case cases[] = {
        {{0, 0, 720, 576}, 36, true, 45, UPoint(43, 34)},
        {{0, 0, 720, 576}, 35, true, 43, UPoint(41, 33)}, // 43.75, truncated
        {{0, 0, 720, 576}, 37, true, 46, UPoint(44, 35)},
        {{0, 0, 160, 120}, 36, true, 48, UPoint(46, 34)},
        // No format handler reported a size: no cells at all.
        {{0, 0, 0, 0}, 36, false, 0, UPoint()},
        {{0, 0, 720, 0}, 36, false, 0, UPoint()},
        {{0, 0, 0, 576}, 36, false, 0, UPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.getWidth() << " x " << c.frame.getHeight() << " at " << c.height);
        file->setSize(c.frame);
        VideoThumbnails cells;
        const URect area(100, 2, 400, 2 + c.height);
        ASSERT_EQ(cells.layOut(event, context, area), c.cells);
        if (!c.cells)
            continue;
        EXPECT_EQ(cells.cellWidth, c.cellWidth);
        EXPECT_EQ(cells.first, URect(100, 2, 100 + c.cellWidth, 2 + c.height));
        EXPECT_EQ(cells.imageSize, c.image);
        EXPECT_DOUBLE_EQ(cells.contentStart, 1.0);
        EXPECT_DOUBLE_EQ(cells.frameRate, 25.0);
    }
}

TEST_F(VideoTrackView, ACellShowsTheFrameTwoPixelsLeftOfItsEdge)
{
    file->setSize({0, 0, 720, 576});
    VideoThumbnails cells;
    ASSERT_TRUE(cells.layOut(event, context, URect(xOf(1.0), 2, xOf(2.5), 38)));
    const int32_t start = xOf(1.0); // a pixel is 0.01 s, a quarter of a 0.04 s frame
    struct Case {
        int32_t left;
        int32_t frame;
    };
    const Case cases[] = {
        {start, 0},       // 2 px before the content: negative, so frame 0
        {start + 2, 0},   {start + 5, 0}, {start + 6, 1}, {start + 7, 1},
        {start + 45, 10}, // 43 px into the content: 0.43 s, frame 10.75 truncated
        {start - 40, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cells.frameOf(*view, c.left), c.frame) << c.left - start;

    // Content that starts later in the clip: the offset moves every frame on.
    event->setOffset(1.0);
    ASSERT_TRUE(cells.layOut(event, context, URect(xOf(1.0), 2, xOf(2.5), 38)));
    EXPECT_DOUBLE_EQ(cells.contentStart, 0.0);
    EXPECT_EQ(cells.frameOf(*view, start + 2), 25);

    // The file's 50 frames end at 2 s into the clip: a cell on or past the frame count
    // shows the last frame.
    struct End {
        double secondsIntoClip;
        int32_t frame;
    };
    for (const End& e : {End{1.95, 48}, End{1.97, 49}, End{2.0, 49}, End{2.05, 49}}) {
        const int32_t left = xOf(1.0 + e.secondsIntoClip - 1.0) + 2;
        EXPECT_EQ(cells.frameOf(*view, left), e.frame) << e.secondsIntoClip;
    }
}

// The row drawn with no picture at hand (the fake file is not on disk): each cell a grey box
// framed in black between two grey lines, laid out from the event's own left edge.
TEST_F(VideoTrackView, CellsAreLaidOutFromTheEventsOwnEdgeAsGreyBoxes)
{
    file->setSize({0, 0, 720, 576});
    constexpr int32_t kHeight = 40;
    auto* bitmap = new UBitmap(UPoint(kWidth, kHeight));
    auto* port = new UOffscreen(bitmap);
    port->focus();
    port->setBrush(UBrush(UColor(UColor::kWhite)));
    port->fillRect(URect(0, 0, kWidth, kHeight));
    // Only the part right of 150 is to be drawn: the event starts at 100.
    event->setLength(4.0);
    const URect content(xOf(1.0), 4, xOf(5.0), 4 + 36);
    const URect update(150, 0, kWidth, kHeight);
    view->getVideoImage()->drawContent(event, context, *port, content, update, update);
    port->release();
    raster::PixelMap* pixels = bitmap->getPixels();
    ASSERT_NE(pixels, nullptr);
    const uint32_t grey = named(PVideoEventImage::kCellColour);
    const uint32_t black = named(PVideoEventImage::kLineColour);
    const uint32_t white = named(UColor::kWhite);
    auto at = [&](int32_t x, int32_t y) { return pixels->color(x, y).packed(); };
    const int32_t first = content.left + 2; // the thumbnails sit 2 px inside the content
    std::vector<int32_t> boxes;
    for (int32_t cell = first; cell + 45 <= content.right - 2; cell += 45) {
        SCOPED_TRACE(cell);
        if (cell + 45 < update.left) {
            EXPECT_EQ(at(cell + 20, 20), white) << "left of the update area: not drawn";
            continue;
        }
        boxes.push_back(cell);
        if (cell >= update.left) {
            EXPECT_EQ(at(cell, 20), grey) << "the line at the cell's left";
            EXPECT_EQ(at(cell + 1, 20), black) << "the box's black frame";
        }
        EXPECT_EQ(at(cell + 44, 20), grey) << "the line at the cell's right";
        EXPECT_EQ(at(cell + 20, 20), grey) << "the box's grey fill";
    }
    // The first cell lies wholly left of the area; the second reaches into it from 147.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], first + 45);
    EXPECT_EQ(counts.decodes, 0) << "a file that is not there is not asked for";
    bitmap->release();
}

// The inspector's lock switch locks position, size and other edits at once, and a fixed lock
// ignores it; the name's edits rename the track.
TEST_F(VideoTrackView, TheInspectorLocksAndRenamesTheTrack)
{
    PVideoTrackController controller(track);
    UValue* locked = controller.getValue("locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getValue(), 0);
    EXPECT_EQ(controller.getValue("mute"), nullptr);
    struct Case {
        bool fixed;
        int32_t set;
        bool lockedAfter;
    };
    const Case cases[] = {{false, 1, true}, {false, 0, false}, {true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fixed << " " << c.set);
        track->setTrackFlags(c.fixed ? uint32_t(MTrackEvent::kTrackLocked) : 0u);
        locked->changeValue(c.set); // as the check box does
        EXPECT_EQ(track->hasFlag(MEvent::kPositionLocked), c.lockedAfter);
        EXPECT_EQ(track->hasFlag(MEvent::kSizeLocked), c.lockedAfter);
        EXPECT_EQ(track->hasFlag(MEvent::kOtherLocked), c.lockedAfter);
        EXPECT_EQ(locked->getValue() != 0, c.lockedAfter) << "the switch shows the track's lock";
    }
    track->setTrackFlags(0);

    auto* name = dynamic_cast<UStringValue*>(controller.getValue("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getText().text(), "Video");
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_NE(history, nullptr);
    const int32_t steps = history->countUndoActions();
    name->changeText("Titles"); // as the text field does
    EXPECT_STREQ(track->getName(), "Titles");
    EXPECT_EQ(history->countUndoActions(), steps + 1) << "one undo step";
    name->changeText("Titles");
    EXPECT_EQ(history->countUndoActions(), steps + 1) << "the same name issues nothing";
    history->undo();
    EXPECT_STREQ(track->getName(), "Video");
}

}} // namespace
} // namespace lumetra
