// Image views on the headless window server: sizing from the bitmap, frames, the creation
// modes, tiles with their partial rest, the film-strip animation on the virtual clock, the
// mouse messages to a receiver, and textures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UAnimation.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UIconView.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UImageOptions.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Calls colour once per pixel, row by row. The new bitmap carries one reference that belongs to
// the caller, so each test that uses it ends with a release.
UDIBitmap* painted(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour)
{
    auto* bitmap = new UDIBitmap(UPoint(w, h), 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap->getPixels()->setColor(x, y, raster::Rgb::fromPacked(colour(x, y)));
    return bitmap;
}

// The shifts bind before the ors, so x lands in the green byte and y in the blue, under a fixed
// red of 0x80: (31, 19) gives 0x801F13. Coordinates must stay below 256, or x would run into the
// red byte and y into the green. The fixed red also keeps a painted pixel from being plain white
// or black.
uint32_t byX(int32_t x, int32_t y) { return 0x800000u | uint32_t(x) << 8 | uint32_t(y); }

// Counts the invalidations that reach it.
class CountingImage : public UImage {
public:
    using UImage::UImage;
    bool invalidate(const URect& area) override
    {
        // Counted before the base class decides, so a call it turns down would still show.
        ++invalidations;
        return UImage::invalidate(area);
    }
    int invalidations = 0;
};

// Notes the messages it is handed: name, point and view.
class Receiver : public CmObject {
public:
    // A message of any other name is not noted but is still answered with true. Both lists grow by
    // one entry for each noted message, so equal indices describe the same message.
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {"MouseDown", "MouseUp", "MouseMove", "AnimationDone"}) {
            if (!message->is(name))
                continue;
            // The cast yields null for a message without a point, and the entry is then the bare
            // name, as with "AnimationDone".
            auto* where = dynamic_cast<UPoint*>(message->getObject("Where"));
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            heard.push_back(std::string(name) + (where ? " " + std::to_string(where->x) + "," + std::to_string(where->y) : ""));
#pragma GCC diagnostic pop
            views.push_back(message->getObject(message->is("AnimationDone") ? "Animation" : "View"));
        }
        return true;
    }
    std::vector<std::string> heard;
    // Plain pointers without a reference of their own, meant for comparing identities.
    std::vector<CmObject*> views;
};

class Images : public GestureTest {};

TEST_F(Images, AnImageTakesTheBitmapsSizeWhereItHasNoneAndShowsItUnscaled)
{
    // One bitmap serves both images, so the retain counts below show what each image holds.
    UDIBitmap* bitmap = painted(32, 20, byX);
    auto* sized = place(new UImage(URect(10, 10, 10, 10), bitmap));
    EXPECT_EQ(sized->getFrame(), URect(10, 10, 42, 30));
    // The two directions are judged separately: the width of 90 is kept, and only the empty height
    // is filled from the bitmap, 40 + 20 = 60.
    auto* wide = place(new UImage(URect(10, 40, 100, 40), bitmap));
    EXPECT_EQ(wide->getFrame(), URect(10, 40, 100, 60));
    run();
    // Column 80 lies inside the view but beyond the 32 columns of the bitmap, so it must show
    // neither a stretched picture nor a repeated last column.
    const uint32_t beside = shownAt(wide, 80, 5);
    EXPECT_EQ(shownAt(wide, 0, 0), byX(0, 0));
    EXPECT_EQ(shownAt(wide, 31, 19), byX(31, 19));
    EXPECT_NE(beside, byX(31, 5));
    // One reference from the test and one from each of the two images.
    EXPECT_EQ(bitmap->getRetainCount(), 3);
    // Removing the view hands it back to the test. The release then ends it, and its hold on the
    // bitmap goes too.
    window->removeChild(wide);
    wide->release();
    EXPECT_EQ(bitmap->getRetainCount(), 2);
    // A missing picture resource is an empty image that draws nothing.
    auto* missing = new UTexture(4242);
    auto* empty = place(new UImage(URect(50, 10, 50, 10), missing));
    EXPECT_EQ(empty->getFrame(), URect(50, 10, 50, 10));
    // An empty bitmap still counts as drawn. An image with no bitmap at all answers false, as the
    // frames test shows.
    EXPECT_TRUE(empty->drawBackground(URect(0, 0, 10, 10)));
    missing->release();
    bitmap->release();
}

TEST_F(Images, FramesAreAddedSelectedAndReplaced)
{
    UDIBitmap* a = painted(4, 4, byX);
    UDIBitmap* b = painted(4, 4, byX);
    UDIBitmap* c = painted(4, 4, byX);
    auto* image = new CountingImage(URect(0, 0, 4, 4), nullptr);
    place(image);
    EXPECT_EQ(image->getBitmap(), nullptr);
    EXPECT_FALSE(image->drawBackground(URect(0, 0, 4, 4)));
    image->addFrame(a);
    image->addFrame(b);
    EXPECT_EQ(image->getBitmap(), a); // the first waits no longer, the second does
    // Placing the image and adding frames may already have invalidated it, so counting starts
    // afresh here.
    image->invalidations = 0;
    image->selectFrame(0);
    EXPECT_EQ(image->invalidations, 0); // the current one: no redraw
    image->selectFrame(1);
    EXPECT_EQ(image->getBitmap(), b);
    EXPECT_GT(image->invalidations, 0);
    // An index past the end is not clamped. It leaves no current bitmap, while the frames stay and
    // can be selected again.
    image->selectFrame(5);
    EXPECT_EQ(image->getBitmap(), nullptr);
    // Replacing the current first frame: it goes, the new one follows the second.
    image->selectFrame(0);
    // The list goes from a, b to b, c, and the selection moves along to index 1, where c now
    // stands.
    image->setBitmap(c);
    EXPECT_EQ(a->getRetainCount(), 1);
    EXPECT_EQ(image->getFrameCount(), 2);
    EXPECT_EQ(image->getFrameBitmap(1), c);
    EXPECT_EQ(image->getBitmap(), c);
    // Takes the current frame c out and puts nothing in its place. Frame b stays in the list but
    // is not selected, hence no bitmap with a count of one.
    image->setBitmap(nullptr);
    EXPECT_EQ(image->getBitmap(), nullptr);
    EXPECT_EQ(image->getFrameCount(), 1);
    for (UDIBitmap* bitmap : {a, b, c})
        bitmap->release();
}

TEST_F(Images, TheModesMakeTheirKindsAndTilesEndInAPartialRest)
{
    UDIBitmap* tile = painted(30, 10, byX);
    struct Mode {
        int32_t mode;
        const char* kind;
        // A repeat of -1 marks a kind that has no repeat mode to check. Among the modes beyond 0
        // to 4, 5 and -2 fall back to the plain image, while 7 and -1 tile like 3.
        int32_t repeat;
    } modes[] = {{0, "UImage", -1},         {1, "UScaledImage", -1},   {2, "URepeatedImage", 2},
                 {3, "URepeatedImage", 3},  {7, "URepeatedImage", 3},  {4, "UAnimatedImage", -1},
                 {5, "UImage", -1},         {-2, "UImage", -1},        {-1, "URepeatedImage", 3}};
    for (const Mode& m : modes) {
        UImage* made = UImage::create(URect(0, 0, 10, 10), tile, m.mode);
        EXPECT_STREQ(made->getClassName(), m.kind) << m.mode;
        if (m.repeat >= 0) {
            EXPECT_EQ(static_cast<URepeatedImage*>(made)->getRepeatMode(), m.repeat) << m.mode;
        }
        made->release();
    }
    auto* row = place(UImage::create(URect(10, 10, 110, 20), tile, 2));
    auto* grid = place(UImage::create(URect(10, 30, 110, 55), tile, 3));
    run();
    struct Probe {
        int32_t x, tileX;
    } probes[] = {{0, 0}, {29, 29}, {30, 0}, {60, 0}, {89, 29}, {90, 0}, {99, 9}};
    for (const Probe& p : probes) {
        EXPECT_EQ(shownAt(row, p.x, 4), byX(p.tileX, 4)) << p.x;
        EXPECT_EQ(shownAt(grid, p.x, 24), byX(p.tileX, 4)) << p.x; // the third row's rest
    }
    EXPECT_EQ(shownAt(grid, 95, 13), byX(5, 3));
    // Stretched: the 30 x 10 bitmap fills 60 x 20.
    auto* scaled = place(UImage::create(URect(10, 60, 70, 80), tile, 1));
    run();
    // At a factor of two each bitmap pixel covers 2 x 2 on screen, so (59, 19) halves to (29, 9),
    // the last pixel of the bitmap.
    EXPECT_EQ(shownAt(scaled, 59, 19), byX(29, 9));
    EXPECT_EQ(shownAt(scaled, 2, 2), byX(1, 1));
    // A tile without pixels draws nothing and ends.
    auto* nothing = new UDIBitmap(UPoint(0, 10), 24);
    auto* none = place(UImage::create(URect(120, 10, 180, 20), nothing, 3));
    EXPECT_TRUE(none->drawBackground(URect(0, 0, 60, 10)));
    nothing->release();
    tile->release();
}

TEST_F(Images, AnAnimatedImagePlaysItsStripOnlyWhileShown)
{
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    // Three bands of ten rows, one for each frame: rows 0 to 9 are red, 10 to 19 green and 20 to
    // 29 blue.
    UDIBitmap* source = painted(10, 30, [&](int32_t, int32_t y) { return colours[y / 10]; });
    auto* strip = new UFilmStrip(source, 3, UFilmStrip::kVertical, 100, 0);
    auto* image = new UAnimatedImage(URect(10, 10, 30, 30), strip, true);
    ASSERT_NE(image->getAnimation(), nullptr);
    EXPECT_EQ(image->getAnimation()->getRepeat(), 1);
    // Building the image does not start the strip; attaching it to the window does.
    EXPECT_FALSE(image->getAnimation()->isRunning());
    place(image);
    EXPECT_TRUE(image->getAnimation()->isRunning());
    run();
    EXPECT_EQ(shownAt(image, 5, 5), colours[0]); // centred: the frame covers 5..14
    EXPECT_NE(shownAt(image, 4, 4), colours[0]);
    // Each step shows the current frame, then moves on to the next.
    const struct {
        // The counter runs one ahead of the picture. After the third step it stands at 3, one past
        // the last index, and the following step wraps: it shows frame 0 and leaves 1.
        int32_t next, shown;
    } steps[] = {{1, 0}, {2, 1}, {3, 2}, {1, 0}};
    for (const auto& step : steps) {
        host.hold(110);
        run();
        EXPECT_EQ(image->getAnimation()->getFrame(), step.next);
        EXPECT_EQ(shownAt(image, 10, 10), colours[step.shown]) << step.shown;
    }
    window->removeChild(image);
    EXPECT_FALSE(image->getAnimation()->isRunning());
    // Time for more than one step passes while the image is detached, yet the counter stays at the
    // 1 it had reached.
    host.hold(300);
    run();
    EXPECT_EQ(image->getAnimation()->getFrame(), 1);
    image->release();
    // A plain bitmap never animates.
    UAnimatedImage plain(URect(0, 0, 10, 10), source, true);
    EXPECT_EQ(plain.getAnimation(), nullptr);
    // With no animation to play, the call must simply do nothing.
    plain.start();
    // Played once, the animation ends after its last frame and says so.
    Receiver receiver;
    class Noting : public UView {
    public:
        // A local class cannot reach the local variables of the test, so the receiver is passed in
        // as a pointer.
        explicit Noting(Receiver* r) : UView(URect(0, 0, 10, 10), nullptr), r_(r) {}
        bool handleMessage(FMessage* m) override { return r_->handleMessage(m); }
        Receiver* r_;
    };
    auto* view = place(new Noting(&receiver));
    auto* once = new UFilmStripAnimation(view, strip);
    once->start();
    // Three steps show the three frames. The animation still runs and has reported nothing,
    // because it takes a fourth step to find that no frame is left; that step stops it, sets the
    // frame back to 0 and sends the message.
    for (int i = 0; i < 3; ++i) {
        host.hold(110);
        run();
    }
    EXPECT_TRUE(once->isRunning());
    EXPECT_TRUE(receiver.heard.empty());
    host.hold(110);
    run();
    EXPECT_FALSE(once->isRunning());
    EXPECT_EQ(once->getFrame(), 0);
    EXPECT_EQ(receiver.heard, std::vector<std::string>{"AnimationDone"});
    // The message carries the animation itself, so a view with several could tell which one ended.
    EXPECT_EQ(receiver.views, std::vector<CmObject*>{once});
    once->start(); // again from the first frame
    EXPECT_EQ(once->getFrame(), 0);
    once->release(); // stopped with it
    strip->release();
    source->release();
}

TEST_F(Images, AReceiverHearsTheMouseOverTheImage)
{
    UDIBitmap* bitmap = painted(40, 20, byX);
    auto* image = place(new UImage(URect(10, 10, 50, 30), bitmap));
    // Without a receiver the image does not claim the mouse; setting one turns the answer to true.
    EXPECT_FALSE(image->onMouseEnter(UPoint(1, 1)));
    Receiver receiver;
    image->setReceiver(&receiver);
    EXPECT_TRUE(image->onMouseEnter(UPoint(1, 1)));
    host.hold(500).click(global(image, 7, 9));
    run();
    // Called directly, so these two are the last messages heard, whatever the click left between
    // them and the first. The points are in the image's own coordinates.
    image->onMouseMove(UPoint(3, 4));
    image->onMouseUp(UPoint(5, 6));
    // Stops the test here if nothing was heard, since front and back need a filled list.
    ASSERT_FALSE(receiver.heard.empty());
    EXPECT_EQ(receiver.heard.front(), "MouseDown 7,9");
    EXPECT_EQ(receiver.heard[receiver.heard.size() - 2], "MouseMove 3,4");
    EXPECT_EQ(receiver.heard.back(), "MouseUp 5,6");
    for (CmObject* view : receiver.views)
        EXPECT_EQ(view, image);
    bitmap->release();
}

TEST(Textures, ATextureAnswersOnlyToItsCatalogueNames)
{
    // The number has no picture behind it. The texture keeps the number all the same and reports a
    // width of 0.
    UTexture texture(12000);
    for (const char* name : {"UTexture", "UBitmap", "FShared", "CmObject"})
        EXPECT_TRUE(texture.isA(name)) << name;
    EXPECT_FALSE(texture.isA("UBitmapResource"));
    EXPECT_EQ(texture.getResourceId(), 12000);
    EXPECT_EQ(texture.getWidth(), 0); // no such picture here
    CmObject* copy = texture.clone();
    EXPECT_STREQ(copy->getClassName(), "UTexture");
    // The clone comes back as a base pointer with a reference that the test must give up.
    static_cast<UTexture*>(copy)->release();
}

TEST_F(Images, ThePngHandlersOptionsViewHoldsTheInterlaceCheckBox)
{
    PngFileHandler handler;
    CmObject* made = handler.createOptionsView();
    ASSERT_NE(made, nullptr);
    auto* frame = dynamic_cast<UFrame*>(made);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getStyle(), 3);
    EXPECT_STREQ(frame->getName().text(), "Portable Network Graphics");
    // Must hold before the first child is used below.
    ASSERT_EQ(frame->getChildCount(), 1);
    auto* box = dynamic_cast<UCheckBoxBase*>(frame->getFirstChild());
    ASSERT_NE(box, nullptr);
    // The same metric serves as the margin on the left, at the top and, further down, on the
    // right.
    const int32_t m = currentControlScheme().getMetric(0);
    EXPECT_EQ(box->getFrame().left, m);
    EXPECT_EQ(box->getFrame().top, m);
    EXPECT_STREQ(box->getName().text(), "Interlaced");
    EXPECT_FALSE(handler.isInterlaced());
    // The handler reads the new state at once, with no message delivered in between.
    box->getValue()->setValue(1);
    EXPECT_TRUE(handler.isInterlaced());
    box->getValue()->setValue(0);
    EXPECT_FALSE(handler.isInterlaced());
    // Sized around the box with the margins.
    EXPECT_EQ(frame->getWidth(), box->getFrame().right + m);
    // The option lives in the handler and not in the view, so it outlasts this release.
    frame->release();
    // Made again, the view shows the option as it stands.
    handler.setInterlaced(true);
    auto* again = static_cast<UFrame*>(handler.createOptionsView());
    EXPECT_EQ(static_cast<UControl*>(again->getFirstChild())->getValue()->getValue(), 1);
    again->release();
}

TEST_F(Images, AnIconViewKeepsItsIconAndDrawsTheRaisedBevel)
{
    UDIBitmap* icon = painted(8, 8, byX);
    auto* view = place(new UIconView(URect(10, 10, 42, 42), "icon"));
    EXPECT_EQ(view->getIcon(), nullptr);
    view->setIcon(icon);
    EXPECT_EQ(view->getIcon(), icon);
    // The view takes a reference of its own beside the test's, and gives it back when the icon is
    // set to null.
    EXPECT_EQ(icon->getRetainCount(), 2);
    run();
    // The bevel is not the window's plain background.
    EXPECT_NE(shownAt(view, 0, 0), shownAt(view, 16, 16));
    view->setIcon(nullptr);
    EXPECT_EQ(icon->getRetainCount(), 1);
    icon->release();
}

TEST_F(Images, ATextViewShowsItsNameLineByLine)
{
    auto* text = place(new UTextView(URect(10, 10, 110, 60), "Mm\nWw", 1));
    EXPECT_STREQ(text->getName().text(), "Mm\nWw");
    run();
    // Ink in the first line's band and in the second's, and none below them.
    // One capture per look: the window's content, the text view's origin in it.
    auto inkIn = [&](int32_t top, int32_t bottom) {
        // Brings pending drawing to the server first, or the capture could show an older state.
        host.server().flush();
        ui::Window* shown = window->server();
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        UPoint origin(0, 0);
        text->localToWindow(origin);
        // The capture begins at the corner of the window's outer structure, so the offset of the
        // content within it is added to the view's origin within the content.
        const int32_t ox = content.left - structure.left + origin.x, oy = content.top - structure.top + origin.y;
        int32_t ink = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ink += (capture.color(ox + x, oy + y).packed() & 0xFFFFFF) != 0xFFFFFFu;
        return ink;
    };
    int32_t metrics[4] = {};
    {
        // The port lives only in this block and is gone before the captures are taken. It measures
        // with the view's own font, so the bands match the lines drawn.
        UDrawPort port(text);
        port.setFont(text->getFont());
        port.getFontMetrics(metrics);
    }
    const int32_t line = metrics[0] + metrics[3];
    EXPECT_GT(inkIn(0, line), 0);
    EXPECT_GT(inkIn(line, 2 * line), 0);
    // 50 is the height of the view, from 10 to 60.
    EXPECT_EQ(inkIn(2 * line, 50), 0);
    // A new name is the new text.
    text->setName("Mm");
    // Asks for a full repaint, so that the ink of the former second line is cleared before the
    // band is counted again.
    text->invalidateAll();
    run();
    EXPECT_EQ(inkIn(line, 2 * line), 0);
}

}} // namespace
} // namespace lumetra::testing
