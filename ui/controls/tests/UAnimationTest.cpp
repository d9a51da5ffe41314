// Animations on the virtual clock: the film strip's forward, reverse and ping-pong cycles
// with and without repeat and stop requests, the blend's fade and its stop window, the
// rotation's 63 steps, the built-in names; the skin's event handlers handing over between
// animations on a switch's animated bitmap; and the progress bar's shown value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/controls/UAnimation.h"
#include "ui/controls/UAnimationExecutor.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UIEventCollection.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each row gets its own colour, the base plus y, so the frames of a vertical strip cut from it
// differ. The caller owns the bitmap and releases it.
UDIBitmap* plainBitmap(int32_t w, int32_t h)
{
    auto* bitmap = new UDIBitmap(UPoint(w, h), 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap->getPixels()->setColor(x, y, raster::Rgb::fromPacked(0x102030u + uint32_t(y)));
    return bitmap;
}

// Notes the film strip's frame each time the animation has it drawn, and the animation's end.
class FrameRecorder : public UView {
public:
    // The animation is attached after the view is placed; until then draw records nothing, which
    // keeps the view's first paint out of the list.
    FrameRecorder() : UView(URect(0, 0, 20, 20), nullptr) {}
    void draw(const URect&) override
    {
        if (animation)
            shown.push_back(animation->getFrame());
    }
    bool handleMessage(FMessage* message) override
    {
        // Counted rather than flagged, so a second end message would show up as 2.
        if (message->is("AnimationDone"))
            ++done;
        return true;
    }
    UFilmStripAnimation* animation = nullptr;
    std::vector<int32_t> shown;
    int done = 0;
};

// Counts the change notifications an animation sends.
class Dependent : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

class Animations : public GestureTest {
protected:
    // One interval of the strip and one idle pass: one step.
    void step(int32_t interval)
    {
        // The clock moves 10 past the interval so that the timer is due, then one pass runs it.
        // The rotation's interval is 10, yet it too advances one step per call.
        host.hold(interval + 10);
        run();
    }
};

TEST_F(Animations, FilmStripsRunForwardBackwardAndBothWays)
{
    // A height of 32 cut into 4 frames gives frames of 8 by 8, numbered 0 to 3.
    UDIBitmap* source = plainBitmap(8, 32);
    auto* strip = new UFilmStrip(source, 4, UFilmStrip::kVertical, 50, 0);
    // Flag 0x01 repeats, 0x20 runs backwards and 0x30 runs both ways. The one-shot cases get more
    // steps than they have frames, which proves that nothing is drawn after the end. In a repeated
    // ping-pong, frame 3 shows once at the turn but 0 shows twice, closing one cycle and opening
    // the next.
    const struct {
        const char* name;
        uint16_t flags;
        int steps;
        std::vector<int32_t> shown;
        bool ended;
    } cases[] = {
        {"forward once", 0x00, 6, {0, 1, 2, 3}, true},
        {"forward repeat", 0x01, 6, {0, 1, 2, 3, 0, 1}, false},
        {"ping-pong once", 0x30, 9, {0, 1, 2, 3, 2, 1, 0}, true},
        {"ping-pong repeat", 0x31, 11, {0, 1, 2, 3, 2, 1, 0, 0, 1, 2, 3}, false},
        {"reverse once", 0x20, 6, {3, 2, 1, 0}, true},
        {"reverse repeat", 0x21, 6, {3, 2, 1, 0, 3, 2}, false},
    };
    for (const auto& c : cases) {
        auto* view = place(new FrameRecorder);
        run();
        auto* animation = new UFilmStripAnimation(view, strip);
        EXPECT_EQ(animation->getInterval(), 50);
        Dependent dependent;
        animation->addDependent(&dependent);
        view->animation = animation;
        animation->setFlags(c.flags);
        animation->start();
        // Drops whatever was drawn up to the start, so the list begins with the first timed step.
        view->shown.clear();
        for (int i = 0; i < c.steps; ++i)
            step(50);
        EXPECT_EQ(view->shown, c.shown) << c.name;
        EXPECT_EQ(animation->isRunning(), !c.ended) << c.name;
        EXPECT_EQ(view->done, c.ended ? 1 : 0) << c.name;
        // A strip that ends tells its dependents once, with hint 1; one that repeats has sent
        // nothing by this point.
        const std::vector<int32_t> hints = c.ended ? std::vector<int32_t>{1} : std::vector<int32_t>{};
        EXPECT_EQ(dependent.hints, hints) << c.name;
        // The dependent is a local of this loop, so it is detached first; the animation is then
        // released before the view it draws on.
        animation->removeDependent(&dependent);
        animation->release();
        window->removeChild(view);
        view->release();
    }
    strip->release();
    source->release();
}

TEST_F(Animations, AStopRequestEndsTheCycleOrTheNextStep)
{
    UDIBitmap* source = plainBitmap(8, 32);
    auto* strip = new UFilmStrip(source, 4, UFilmStrip::kVertical, 50, 0);
    for (const bool atOnce : {false, true}) {
        auto* view = place(new FrameRecorder);
        auto* animation = new UFilmStripAnimation(view, strip);
        view->animation = animation;
        // 0x40 added to the repeat flag makes a stop request take effect at the next step. Without
        // it the strip finishes its cycle first.
        animation->setFlags(atOnce ? 0x41 : 0x01);
        run();
        animation->start();
        view->shown.clear();
        step(50);
        step(50);
        // Frames 0 and 1 have been shown. The plain strip still draws 2 and 3 before it ends; the
        // one with 0x40 ends on its next step without drawing.
        animation->requestStop();
        for (int i = 0; i < 4; ++i)
            step(50);
        const std::vector<int32_t> expected = atOnce ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0, 1, 2, 3};
        EXPECT_EQ(view->shown, expected) << atOnce;
        EXPECT_FALSE(animation->isRunning());
        EXPECT_EQ(view->done, 1);
        // A new start withdraws the request.
        animation->requestStop();
        animation->start();
        EXPECT_FALSE(animation->isStopRequested());
        // Stopping the timer ends it silently.
        animation->stopTimer();
        step(50);
        EXPECT_EQ(view->done, 1);
        animation->release();
        window->removeChild(view);
        view->release();
    }
    strip->release();
    source->release();
}

TEST_F(Animations, ABlendFadesOutAndInAndEndsAtItsBaseAlpha)
{
    UDIBitmap* opaque = plainBitmap(10, 10);
    auto* bitmap = new UAnimatedBitmap(opaque);
    auto* view = place(new UView(URect(0, 0, 10, 10), nullptr));
    // create returns the base type and null for a failure, so both the pointer and the class are
    // checked before the cast.
    UAnimation* made = UAnimation::create("blend", view, bitmap);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("UBlendAnimation"));
    auto* blend = static_cast<UBlendAnimation*>(made);
    EXPECT_EQ(blend->getMode(), UAnimation::kPingPong);
    EXPECT_EQ(blend->getInterval(), 20);
    blend->start();
    EXPECT_EQ(blend->getAlpha(), 255);
    // 255 - 32 × 8 < 0: 0 after 32 steps, then fading in.
    for (int i = 1; i <= 32; ++i) {
        step(20);
        // Step 31 gives 7 and step 32 would give -1, which is held at 0; reaching 0 also turns the
        // phase round.
        ASSERT_EQ(blend->getAlpha(), std::max(0, 255 - 8 * i)) << i;
    }
    EXPECT_EQ(blend->getPhase(), UBlendAnimation::kFadingIn);
    step(20);
    EXPECT_EQ(blend->getAlpha(), 8);
    blend->requestStop();
    int steps = 0;
    // The limit of 100 keeps a blend that doesn't stop from hanging the test.
    while (blend->isRunning() && steps < 100) {
        step(20);
        ++steps;
    }
    // 8 → 248 takes 30 steps; 248 lies within 8 of 255: back at the base, the end.
    EXPECT_EQ(steps, 30);
    EXPECT_EQ(blend->getAlpha(), 255);
    blend->release();
    // A bitmap of alpha 128 starts fading in: 136 after one step, which lies in the stop window.
    UDIBitmap* half = plainBitmap(10, 10);
    // Set before the blend is made, since the blend takes this alpha as its base, the value it
    // starts from and returns to.
    half->alpha = 128;
    auto* halfBitmap = new UAnimatedBitmap(half);
    auto* fading = static_cast<UBlendAnimation*>(UAnimation::create("blend", view, halfBitmap));
    fading->start();
    EXPECT_EQ(fading->getBaseAlpha(), 128);
    EXPECT_EQ(fading->getPhase(), UBlendAnimation::kFadingIn);
    step(20);
    EXPECT_EQ(fading->getAlpha(), 136);
    fading->stopTimer();
    // Asked to stop before that step, it ends there, back at 128.
    fading->start();
    // The new start resets the alpha from 136 to the base, so the second run begins where the
    // first did.
    EXPECT_EQ(fading->getAlpha(), 128);
    fading->requestStop();
    step(20);
    EXPECT_FALSE(fading->isRunning());
    EXPECT_EQ(fading->getAlpha(), 128);
    fading->release();
    halfBitmap->release();
    half->release();
    bitmap->release();
    opaque->release();
}

TEST_F(Animations, ARotationTurnsOnceIn63StepsAndTheBuiltInNamesAreExact)
{
    UDIBitmap* source = plainBitmap(12, 12);
    auto* bitmap = new UAnimatedBitmap(source);
    auto* view = place(new FrameRecorder);
    auto* rotation = static_cast<URotateAnimation*>(UAnimation::create("rotate", view, bitmap));
    ASSERT_NE(rotation, nullptr);
    ASSERT_TRUE(rotation->isA("URotateAnimation"));
    EXPECT_EQ(rotation->getInterval(), 10);
    rotation->start();
    int redraws = 0;
    float angle = 0.0f;
    while (rotation->isRunning() && redraws < 100) {
        step(10);
        // Counts the steps after which the rotation is still running. After step 63 the angle is
        // 6.3, just past a full turn of about 6.283, and the following step ends it.
        if (rotation->isRunning()) {
            ++redraws;
            // Summed step by step instead of multiplied, so that the same float rounding builds up
            // as in the animation and the exact comparison holds.
            angle += 0.1f;
            ASSERT_EQ(rotation->getAngle(), angle) << redraws;
        }
    }
    EXPECT_EQ(redraws, 63);
    EXPECT_EQ(view->done, 1);
    rotation->start();
    EXPECT_EQ(rotation->getAngle(), 0.0f);
    rotation->release();
    // Names are matched by case, and an unknown name gives null rather than a default animation.
    EXPECT_EQ(UAnimation::create("Blend", view, bitmap), nullptr);
    EXPECT_EQ(UAnimation::create("spin", view, bitmap), nullptr);
    EXPECT_EQ(UAnimation::create("blend", view, source), nullptr); // not an animated bitmap
    // A timer message of another timer is not handled.
    UAnimation idle(view, 100);
    FMessage foreign(UController::kTimerMessage);
    // The message names the view as its object, not a timer of this animation, so the animation
    // must leave it for others.
    foreign.setObject("Timer", view, 0);
    EXPECT_FALSE(idle.handleMessage(&foreign));
    bitmap->release();
    source->release();
}

// Notes its end and counts how often it was stopped.
class NotingHandler : public UIEventHandler {
public:
    NotingHandler(std::vector<std::string>* journal, const char* name) : journal_(journal), name_(name) {}
    // The destructor writes to the journal, so the journal must outlive the handler and whatever
    // owns it.
    ~NotingHandler() override { journal_->push_back(name_ + " gone"); }
    void execute() override { journal_->push_back(name_ + " run"); }
    void stop(bool immediately) override { journal_->push_back(name_ + (immediately ? " stop" : " finish")); }

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

TEST_F(Animations, EventsHandOverBetweenTheHandlersOfAView)
{
    UIEventCollection& events = UIEventCollection::instance();
    std::vector<std::string> journal;
    // Its address serves as the key; the collection needs no real view here.
    int view = 0;
    EXPECT_FALSE(events.fire(&view, 0)); // no record
    events.setHandler(&view, 0, new NotingHandler(&journal, "over"));
    events.setHandler(&view, 4, new NotingHandler(&journal, "on"));
    EXPECT_TRUE(events.fire(&view, 0));
    EXPECT_TRUE(events.fire(&view, 4)); // another one runs: stopped at once
    EXPECT_TRUE(events.fire(&view, 1)); // no handler: the running one ends its cycle
    EXPECT_TRUE(events.fire(&view, -1));
    // The handler doesn't report its own end, so "on" still counts as running after the first
    // finish, and event -1 asks it to finish a second time.
    EXPECT_EQ(journal, (std::vector<std::string>{"over run", "over stop", "on run", "on finish", "on finish"}));
    journal.clear();
    // Replacing the running handler stops it first and forgets it as running.
    events.setHandler(&view, 4, new NotingHandler(&journal, "again"));
    // The collection owns its handlers: the replaced one is stopped and then destroyed, while the
    // new one waits for its event and has not run.
    EXPECT_EQ(journal, (std::vector<std::string>{"on stop", "on gone"}));
    EXPECT_EQ(events.getRunning(&view), nullptr);
    journal.clear();
    events.removeView(&view);
    // Both are destroyed without a stop, as neither is running. The order between them is left
    // open, so the size is compared and not the text.
    EXPECT_EQ(journal.size(), 2u); // "over" and "again"
    EXPECT_FALSE(events.fire(&view, 4));
}

TEST_F(Animations, ExecutorsPlayAnimationsOnTheAnimatedBitmap)
{
    UDIBitmap* source = plainBitmap(8, 32);
    auto* strip = new UFilmStrip(source, 4, UFilmStrip::kVertical, 50, 0);
    auto* face = new UAnimatedBitmap(source);
    auto* view = place(new FrameRecorder);
    auto* hover = new UFilmStripAnimation(view, strip);
    hover->setFlags(0x01);
    auto* press = new UFilmStripAnimation(view, strip);
    press->setFlags(0x01);
    UIEventCollection& events = UIEventCollection::instance();
    // Both executors play on the same bitmap, so starting one has to take the other's animation
    // off it.
    events.setHandler(view, 0, new UAnimationExecutor(hover, face));
    events.setHandler(view, 4, new UAnimationExecutor(press, face));
    events.fire(view, 0);
    EXPECT_TRUE(hover->isRunning());
    EXPECT_EQ(face->getAnimation(), hover);
    step(50);
    events.fire(view, 4);
    EXPECT_FALSE(hover->isRunning()); // at once
    EXPECT_TRUE(press->isRunning());
    EXPECT_EQ(face->getAnimation(), press);
    events.fire(view, 1); // nothing stored: the press ends with its cycle
    EXPECT_TRUE(press->isRunning());
    EXPECT_TRUE(press->isStopRequested());
    // The strip would repeat, but the stop request ends it with the current cycle of four frames,
    // so five steps are enough.
    for (int i = 0; i < 5 && press->isRunning(); ++i)
        step(50);
    EXPECT_FALSE(press->isRunning());
    // The end of the animation reaches both places that knew of it: the bitmap shows its plain
    // picture again and the collection has no running handler.
    EXPECT_EQ(face->getAnimation(), nullptr);
    EXPECT_EQ(events.getRunning(view), nullptr);
    window->removeChild(view);
    // Releasing the view destroys the executors, so hover and press are not used from here on. The
    // bitmap's count of 1 afterwards shows that the executors gave their references back.
    view->release(); // its record goes with it
    EXPECT_EQ(face->getRetainCount(), 1);
    face->release();
    strip->release();
    source->release();
}

TEST_F(Animations, AProgressBarShowsItsValuesPercentageAndLabel)
{
    auto* bar = place(new UProgressBar(URect(10, 10, 110, 22), 0));
    auto* framed = place(new UProgressBar(URect(10, 30, 110, 42), UProgressBar::kFramed));
    EXPECT_EQ(bar->getBounds(), URect(0, 0, 100, 12));
    // The frame takes 2 from each side, so 100 by 12 leaves 96 by 8 for the bar.
    EXPECT_EQ(framed->getBounds(), URect(2, 2, 98, 10));
    ASSERT_EQ(bar->getValue()->getMax(), 100);
    CmStr text;
    // A label puts the percentage in brackets, and without one the percentage stands alone.
    // kNoPercentage drops it, which leaves an empty text when there is no label, while the
    // fraction stays the same.
    const struct {
        int32_t value;
        const char* label;
        uint32_t flags;
        float fraction;
        const char* text;
    } cases[] = {
        {0, nullptr, 0, 0.0f, "0 %"},         {50, nullptr, 0, 0.5f, "50 %"},
        {100, nullptr, 0, 1.0f, "100 %"},     {33, "Saving", 0, 0.33f, "Saving (33 %)"},
        {33, "Saving", UProgressBar::kNoPercentage, 0.33f, "Saving"}, {50, nullptr, UProgressBar::kNoPercentage, 0.5f, ""},
    };
    for (const auto& c : cases) {
        auto* made = new UProgressBar(URect(0, 0, 100, 12), c.flags);
        made->setText(c.label);
        made->getValue()->setValue(c.value);
        EXPECT_FLOAT_EQ(made->getShownFraction(text), c.fraction) << c.value;
        EXPECT_STREQ(text.text(), c.text) << c.value;
        made->release();
    }
    // An empty range or a disabled value shows an empty bar without text.
    auto* range = new UIntValue(5, 5);
    bar->setValue(range);
    bar->setText("Label");
    EXPECT_EQ(bar->getShownFraction(text), -1.0f);
    EXPECT_STREQ(text.text(), "");
    // Null takes the bar off the shared range but doesn't leave it without a value: the next lines
    // set and disable the one it then holds.
    bar->setValue(nullptr);
    bar->getValue()->setValue(40);
    bar->getValue()->setEnabled(false);
    EXPECT_EQ(bar->getShownFraction(text), -1.0f);
    run();
    range->release();
}

}} // namespace
} // namespace lumetra::testing
