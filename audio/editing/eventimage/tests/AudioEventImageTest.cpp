// Audio events drawn by the audio event image in the project window's audio rows: where
// fades and crossfades lie, which neighbours drop out, what a small, muted or unusable
// event shows, the volume line and handles, and the two display preferences.
#include "audio/editing/eventimage/PAudioEventImage.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "audio/images/tests/ImageWorkerSupport.h"
#include "audio/fades/MCrossFade.h"
#include "devices/core/PortReference.h"
#include "editors/tracklist/rows/PAudioTrackControls.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "editors/tracklist/tests/TrackViewListFixture.h"
#include "framework/GPreference.h"
#include "framework/GSelection.h"
#include "model/MDataNode.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Frames per second for lengths, fades and sync points, which events count in frames while their
// starts are in seconds.
constexpr double kRate = 44100.0;

// Keeps the colour index of every pen change among the calls.
class ColourDevice : public RecordingDevice {
public:
    // Setting a colour becomes an entry in the same list as the drawing calls, so a test can tell
    // which colour was in force at any call.
    void setPenColor(int32_t colour) override { calls.push_back("colour " + std::to_string(colour)); }
    void setBrushColor(int32_t colour) override { calls.push_back("brush " + std::to_string(colour)); }
    // The brush set last before the call at index.
    std::string brushBefore(size_t index) const
    {
        // Walks backwards from the call just before index; testing before the decrement keeps the
        // unsigned counter from wrapping, and index 0 finds nothing.
        for (size_t i = index; i-- > 0;)
            if (calls[i].rfind("brush ", 0) == 0)
                return calls[i];
        return "";
    }
    // Compares the whole entry, arguments included, whereas count and indexOf accept any entry
    // that begins with the given text.
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    int32_t count(const std::string& prefix) const
    {
        return int32_t(std::count_if(calls.begin(), calls.end(),
                                     [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // The colour set last before the call at index.
    std::string colourBefore(size_t index) const
    {
        for (size_t i = index; i-- > 0;)
            if (calls[i].rfind("colour ", 0) == 0)
                return calls[i];
        return "";
    }
    size_t indexOf(const std::string& prefix) const
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return i;
        // The list's size stands for "not found", so callers check the result against it before
        // they use it as an index.
        return calls.size();
    }
};

// Sets up one audio track, its row and a clip of 60 seconds, and draws events straight into a
// recording device. Most tests therefore compare lists of calls with pixel positions taken from
// the same row, not finished pictures.
class AudioEventImageTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        // The preferences are shared by all event images, so they are reset before and after each
        // test to keep one test's choice out of the next.
        PAudioEventImage::resetSettings();
        TrackViewListTest::SetUp();
        // A static initialiser runs the startup once per process, however many tests follow.
        static const bool started = PAudioTrackControls::startup();
        (void)started;
        guitar = new MAudioTrackEvent(root, PortReference(), "Guitar");
        root->getTrackList()->addEvent(guitar);
        // The row exists only after the track is in the list and the rows are built again; asking
        // for its image earlier would look at the wrong row or none.
        rebuild();
        // The audio rows draw with the audio event image once it is registered.
        image = dynamic_cast<PAudioEventImage*>(row()->getEventImage());
        ASSERT_NE(image, nullptr);
        clip = test::makeClip("Take", kRate, 44100 * 60);
        row()->setViewerFlag(PTimeView::kSelectionShown, true);
        run();
    }
    void TearDown() override
    {
        clip->release();
        TrackViewListTest::TearDown();
        PAudioEventImage::resetSettings();
    }
    // Start in seconds, length in seconds (the event counts frames).
    MAudioEvent* place(double start, double seconds, MAudioTrackEvent* on = nullptr)
    {
        // Four seconds become 176400 frames here, while the start is passed on in seconds. The
        // offset into the clip is 0.
        MAudioEvent* event = test::makeEvent(clip, start, 0.0, seconds * kRate);
        (on ? on : guitar)->getNode()->addEvent(event);
        return event;
    }
    PAudioTrackView* row(int32_t index = 0)
    {
        PTrackView* shown = view->getTrackView(index);
        EXPECT_TRUE(shown && shown->isA("PAudioTrackView"));
        return static_cast<PAudioTrackView*>(shown);
    }
    MEditContext* contextOf(MEvent* event) { return row()->getContextFor(event); }
    URect rectOf(MEvent* event, int32_t top = 0, int32_t height = 40)
    {
        // Left and right come from the event's context, as global times turned into row pixels.
        // Top and height are free, so a test can pick a height without resizing the row.
        MEditContext* context = contextOf(event);
        return URect(pixelOf(context->eventStartToGlobal(event)), top, pixelOf(context->eventEndToGlobal(event)),
                     top + height);
    }
    PFadeGeometry geometryOf(MAudioEvent* event, bool keep)
    {
        PFadeGeometry geometry;
        // The event, its context and the clip rectangle must be filled in before compute, which
        // derives the edges and the neighbours from them. With keep set, neighbours stay whatever
        // their priority.
        geometry.event = event;
        geometry.context = contextOf(event);
        const URect rect = rectOf(event);
        geometry.clipRect = rect;
        geometry.compute(row(), rect, keep);
        return geometry;
    }
    void select(MEvent* event)
    {
        // The assertion returns from this helper only, not from the test that called it.
        GSelection* selection = row()->getSelection();
        ASSERT_NE(selection, nullptr);
        selection->add(event);
    }
    void draw(ColourDevice& device, MAudioEvent* event, URect rect, URect update = URect())
    {
        // An empty update rectangle means that the whole event is to be drawn.
        if (update.isEmpty())
            update = rect;
        image->drawContent(event, contextOf(event), device, rect, update, rect);
    }

    MAudioTrackEvent* guitar = nullptr;
    PAudioEventImage* image = nullptr;
    PAudioClip* clip = nullptr;
};

TEST_F(AudioEventImageTest, FadeEdgesLieAtTheFadeLengthsAndAtTheContentEdgesWithoutFades)
{
    MAudioEvent* plain = place(2.0, 4.0);
    MAudioEvent* faded = place(10.0, 4.0);
    faded->setFadeInLength(1.0 * kRate);
    faded->setFadeOutLength(0.5 * kRate);

    const PFadeGeometry none = geometryOf(plain, false);
    EXPECT_EQ(none.flags & PFadeGeometry::kValid, PFadeGeometry::kValid);
    // Without fades the edges fall together with the event's own sides.
    EXPECT_EQ(none.fadeInEnd, rectOf(plain).left);
    EXPECT_EQ(none.fadeOutStart, rectOf(plain).right);

    const PFadeGeometry both = geometryOf(faded, false);
    // The event covers 10 s to 14 s, so a fade-in of 1 s ends at 11 and a fade-out of 0.5 s starts
    // at 13.5.
    EXPECT_EQ(both.fadeInEnd, pixelOf(11.0));
    EXPECT_EQ(both.fadeOutStart, pixelOf(13.5));
    EXPECT_EQ(both.leftOwner, nullptr);
    EXPECT_EQ(both.rightPartner, nullptr);

    // No event and no context are set here: compute has to leave the geometry without its valid
    // flag instead of failing.
    PFadeGeometry empty;
    empty.compute(row(), URect(0, 0, 10, 10), false);
    EXPECT_EQ(empty.flags, 0);
}

TEST_F(AudioEventImageTest, CrossfadeNeighboursDropByPriorityOnTheSameVerticalOnly)
{
    // The last two fields are what is expected: whether the right event still reports its left
    // owner and whether the left event still reports its right partner.
    struct Case {
        int32_t leftPriority, rightPriority, rightVertical;
        bool keep;
        bool ownerKept, partnerKept;
    };
    const Case cases[] = {
        {1, 2, 0, false, true, false}, // the partner above: it drops from the left event
        {2, 1, 0, false, false, true}, // the owner above: it drops from the right event
        {1, 1, 0, false, true, false}, // equal: only the partner drops
        {2, 1, 1, false, true, true},  // another vertical: both stay
        {2, 1, 0, true, true, true},   // kept for drawing
    };
    double base = 0.0;
    for (const Case& c : cases) {
        // Each pair spans 7 seconds, so steps of 10 keep the cases from overlapping one another.
        base += 10.0;
        SCOPED_TRACE(::testing::Message() << c.leftPriority << "/" << c.rightPriority << " v" << c.rightVertical
                                        << (c.keep ? " keep" : ""));
        MAudioEvent* left = place(base, 4.0);
        // The events cover base to base + 4 and base + 3 to base + 7, which leaves one shared
        // second for the crossfade.
        MAudioEvent* right = place(base + 3.0, 4.0);
        left->setPriority(c.leftPriority);
        right->setPriority(c.rightPriority);
        right->setVertical(c.rightVertical);
        // The crossfade is made for the right event but set on the left one; the link back from
        // right to left is checked below before anything relies on it.
        auto* crossfade = new MCrossFade(right);
        ASSERT_TRUE(left->setCrossFade(crossfade));
        crossfade->release();
        ASSERT_EQ(right->getPreviousPartner(), left);

        const PFadeGeometry of_left = geometryOf(left, c.keep);
        const PFadeGeometry of_right = geometryOf(right, c.keep);
        // The x positions stay whether or not a neighbour dropped.
        EXPECT_EQ(of_left.fadeOutStart, pixelOf(base + 3.0));
        // The right event's fade-in ends where the left event ends, just as the left event's
        // fade-out starts where the right one begins.
        EXPECT_EQ(of_right.fadeInEnd, pixelOf(base + 4.0));
        EXPECT_EQ(of_left.rightPartner != nullptr, c.partnerKept);
        EXPECT_EQ(of_right.leftOwner != nullptr, c.ownerKept);
        // The sides that meet in the crossfade offer no size handle; the two outer sides do.
        EXPECT_TRUE(image->wantsSizeHandle(left, MEventImage::kStartSide));
        EXPECT_FALSE(image->wantsSizeHandle(left, MEventImage::kEndSide));
        EXPECT_FALSE(image->wantsSizeHandle(right, MEventImage::kStartSide));
        EXPECT_TRUE(image->wantsSizeHandle(right, MEventImage::kEndSide));
    }
}

TEST_F(AudioEventImageTest, VolumeLineYStyleBitsAndTheSmallestDrawnSize)
{
    const URect content(0, 10, 100, 43); // 33 high
    struct VolumeCase {
        float volume;
        int32_t y;
    };
    // The line lies at the top for full volume and at the bottom for silence. A volume of 0.5
    // gives 10 + 16.5, cut to 26, and 0.3 gives 10 + 23.1, cut to 33. Above 1.0 it stays at the
    // top.
    const VolumeCase volumes[] = {{1.0f, 10}, {1.9f, 10}, {0.5f, 26}, {0.3f, 33}, {0.0f, 43}};
    for (const VolumeCase& c : volumes)
        EXPECT_EQ(PAudioEventImage::volumeY(c.volume, content), c.y) << c.volume;

    // The second argument holds the flags already set. Style 0 keeps 0x1 and adds 0x20, style 1
    // gives 0x10 alone, and style 2 keeps 0x1 and has both added bits.
    EXPECT_EQ(PAudioEventImage::styleFlagsFor(0, 0x1), 0x21);
    EXPECT_EQ(PAudioEventImage::styleFlagsFor(1, 0x1), 0x10);
    EXPECT_EQ(PAudioEventImage::styleFlagsFor(2, 0x1), 0x31);

    // The limit of 14 pixels holds for width and height separately, so each is tried with the
    // other at 40.
    for (int32_t size : {13, 14, 15}) {
        EXPECT_EQ(PAudioEventImage::isLargeEnough(URect(0, 0, size, 40)), size >= 14) << size;
        EXPECT_EQ(PAudioEventImage::isLargeEnough(URect(0, 0, 40, size)), size >= 14) << size;
    }
}

TEST_F(AudioEventImageTest, AThirteenPixelRowShowsNoVolumeLineAndFourteenDoes)
{
    MAudioEvent* event = place(2.0, 4.0);
    // Half volume keeps the line away from the content's top, where it would be left out for
    // another reason than the height.
    event->setVolume(0.5f);
    for (int32_t height : {13, 14, 15}) {
        ColourDevice device;
        const URect rect = rectOf(event, 0, height);
        draw(device, event, rect);
        // Pen colour 19 is taken as the sign of the volume line, so its absence means that no line
        // was drawn.
        EXPECT_EQ(device.has("colour 19"), height >= 14) << height;
    }
    // Above full volume the line would lie on the content's top: it is left out.
    event->setVolume(1.9f);
    ColourDevice loud;
    draw(loud, event, rectOf(event));
    EXPECT_FALSE(loud.has("colour 19"));
}

TEST_F(AudioEventImageTest, FadeOutHandleNeedsTheUpdateToReachSevenPixelsLeftOfIt)
{
    MAudioEvent* event = place(2.0, 4.0);
    event->setFadeOutLength(1.0 * kRate);
    // Handles are drawn for selected events only, which the last part of this test checks.
    select(event);
    const URect rect = rectOf(event);
    // The event ends at 6 s and fades out over 1 s, so the fade starts at 5 s.
    const int32_t start = pixelOf(5.0);
    // The polygon's first point lies one pixel left of the fade's start, at the top of the event.
    const std::string handle = "fillPolygon " + std::to_string(start - 1) + "," + std::to_string(rect.top);
    // The three update edges lie one pixel short of the limit, on it and one past it; the handle
    // is missing for the first alone.
    for (int32_t right : {start - 8, start - 7, start - 6}) {
        ColourDevice device;
        draw(device, event, rect, URect(rect.left, rect.top, right, rect.bottom));
        EXPECT_EQ(device.has(handle), right >= start - 7) << right - start;
        if (device.has(handle)) {
            EXPECT_EQ(device.brushBefore(device.indexOf(handle)), "brush 18");
        }
    }
    // Without the selection no handle at all.
    row()->getSelection()->remove(event);
    ColourDevice unselected;
    draw(unselected, event, rect);
    EXPECT_FALSE(unselected.has(handle));
}

TEST_F(AudioEventImageTest, VolumeHandleNeedsASpanAbove28PixelsAndNoLock)
{
    double start = 2.0;
    for (int32_t span : {28, 29, 30}) {
        // The shortest length (in 1/256 s) whose row span is exactly this many pixels.
        double seconds = 0.0;
        // Steps of 1/256 s are meant to be finer than a pixel. Should a step jump over the wanted
        // span, the assertion after the loop reports it before a wrong size is tested.
        while (pixelOf(start + seconds) - pixelOf(start) < span)
            seconds += 1.0 / 256.0;
        ASSERT_EQ(pixelOf(start + seconds) - pixelOf(start), span);
        MAudioEvent* event = place(start, seconds);
        // A volume below 1.0 places the handle at the line's height inside the event, where its y
        // can be told from the top edge.
        event->setVolume(0.5f);
        select(event);
        const URect rect = rectOf(event);
        const int32_t mid = (rect.left + rect.right) / 2;
        const int32_t y = PAudioEventImage::volumeY(0.5f, rect);
        // The handle is a square of 7 pixels, from 3 left of the middle to 4 right of it, with its
        // top on the volume line.
        const std::string handle = "fillRect " + describe(URect(mid - 3, y, mid + 4, y + 7));
        ColourDevice device;
        draw(device, event, rect);
        EXPECT_EQ(device.has(handle), span > 28) << span;
        if (device.has(handle)) {
            EXPECT_EQ(device.brushBefore(device.indexOf(handle)), "brush 18");
        }
        // The same selected event is drawn again, so the lock alone accounts for the handle's
        // absence.
        event->setFlag(MEvent::kOtherLocked, true);
        ColourDevice locked;
        draw(locked, event, rect);
        EXPECT_FALSE(locked.has(handle)) << span;
        // The next event starts 10 seconds on, clear of this one.
        start += 10.0;
    }
}

TEST_F(AudioEventImageTest, PlainFadeCurvesFollowThePreferenceAndCrossfadesShowAlways)
{
    MAudioEvent* faded = place(2.0, 4.0);
    faded->setFadeInLength(1.0 * kRate);
    MAudioEvent* left = place(10.0, 4.0);
    MAudioEvent* right = place(13.0, 4.0);
    right->setVertical(1); // both stay in the drawing
    auto* crossfade = new MCrossFade(right);
    ASSERT_TRUE(left->setCrossFade(crossfade));
    crossfade->release();

    // The plain fade's single curve comes and goes with the preference, while the crossfade keeps
    // two curves in both rounds.
    for (bool always : {true, false}) {
        PAudioEventImage::setShowVolumeCurvesAlways(always);
        ColourDevice plain;
        draw(plain, faded, rectOf(faded));
        EXPECT_EQ(plain.count("drawPolyline"), always ? 1 : 0) << always;
        ColourDevice crossed;
        draw(crossed, left, rectOf(left));
        // This event's curve and the partner's, then the area and the black edge.
        EXPECT_EQ(crossed.count("drawPolyline"), 2) << always;
        // The crossfade's frame runs from one pixel right of the partner's start to this event's
        // end, one pixel inside at top and bottom.
        EXPECT_TRUE(crossed.has("frameRect " + std::to_string(pixelOf(13.0) + 1) + ",1," +
                                std::to_string(rectOf(left).right) + ",39"));
    }
    // Beside-selected-neighbour mode: the crossfade's curves show only with the partner selected.
    row()->setViewerFlag(PAudioEventImage::kFadesBesideSelectedOnly, true);
    ColourDevice alone;
    draw(alone, left, rectOf(left));
    EXPECT_EQ(alone.count("drawPolyline"), 0);
    // The partner is selected, not the event being drawn: its selection is what brings the curves
    // back.
    select(right);
    ColourDevice beside;
    draw(beside, left, rectOf(left));
    EXPECT_EQ(beside.count("drawPolyline"), 2);
    row()->setViewerFlag(PAudioEventImage::kFadesBesideSelectedOnly, false);

    // Selected, the plain fade shows with the preference off.
    select(faded);
    ColourDevice selected;
    draw(selected, faded, rectOf(faded));
    EXPECT_EQ(selected.count("drawPolyline"), 1);
}

TEST_F(AudioEventImageTest, AKeptCrossfadePartnerEndsThePlainWaveformAtTheCrossfade)
{
    MAudioEvent* left = place(10.0, 4.0);
    MAudioEvent* right = place(13.0, 4.0);
    // With the higher priority on the left, the left event keeps its partner, even on the same
    // vertical and without the keep flag.
    left->setPriority(2);
    right->setPriority(1); // below the left event: the left event keeps its partner
    auto* crossfade = new MCrossFade(right);
    ASSERT_TRUE(left->setCrossFade(crossfade));
    crossfade->release();
    const URect rect = rectOf(left);
    const int32_t edge = pixelOf(13.0);
    ColourDevice device;
    draw(device, left, rect);
    // The waveform's own range (top raised by one) stops where the crossfade begins.
    EXPECT_TRUE(device.has("drawTextInRect Image under construction... " + std::to_string(rect.left) + ",-1," +
                           std::to_string(edge) + ",40"));
    // None of the text calls may reach the event's right end, which would mean the plain waveform
    // ran on through the crossfade.
    for (const std::string& call : device.calls) {
        if (call.rfind("drawTextInRect Image", 0) == 0) {
            EXPECT_EQ(call.find("," + std::to_string(rect.right) + ",40"), std::string::npos) << call;
        }
    }

    // An update left of the crossfade draws none of it.
    ColourDevice narrow;
    // The update stops 5 pixels before the crossfade, so its frame has to be left out.
    draw(narrow, left, rect, URect(rect.left, rect.top, edge - 5, rect.bottom));
    EXPECT_EQ(narrow.count("frameRect"), 0);
}

TEST_F(AudioEventImageTest, SyncPointLineShowsWhenItLiesAfterTheEventStart)
{
    MAudioEvent* event = place(2.0, 4.0);
    event->setOffset(0.5 * kRate); // an offset alone is no sync point
    const URect rect = rectOf(event);
    ColourDevice none;
    draw(none, event, rect);
    // The line starts 2 pixels below the top. At 3 s it is 1 s after the event's start; the offset
    // of 0.5 s does not shift it.
    const std::string top = "moveTo " + std::to_string(pixelOf(3.0)) + "," + std::to_string(rect.top + 2);
    EXPECT_FALSE(none.has(top));

    event->setSnapPoint(1.0 * kRate);
    ColourDevice shown;
    draw(shown, event, rect);
    const size_t at = shown.indexOf(top);
    // Makes sure the line was found before its index is used for the colour and for the call that
    // follows it.
    ASSERT_LT(at, shown.calls.size());
    EXPECT_EQ(shown.colourBefore(at), "colour 18");
    EXPECT_EQ(shown.calls[at + 1], "lineTo " + std::to_string(pixelOf(3.0)) + "," + std::to_string(rect.bottom - 2));
    // An update ending one pixel left of it leaves it out; ending on it draws it.
    for (int32_t right : {pixelOf(3.0) - 1, pixelOf(3.0)}) {
        ColourDevice part;
        draw(part, event, rect, URect(rect.left, rect.top, right, rect.bottom));
        // The right edge counts as reached here: an update whose right equals the line's x still
        // draws it.
        EXPECT_EQ(part.has(top), right >= pixelOf(3.0)) << right;
    }
}

TEST_F(AudioEventImageTest, AnAudioPartDrawsItsEventsUpToTheFirstBeyondTheUpdate)
{
    auto* part = new MAudioPartEvent("Verse", gSecondsDomain);
    part->setStart(4.0);
    part->setLength(20.0);
    guitar->getNode()->addEvent(part);
    // Starts inside a part count from the part's own start at 4 s, so these events lie at 5 to 8,
    // 10 to 13 and 16 to 19 s in the project.
    for (double at : {1.0, 6.0, 12.0}) {
        MAudioEvent* event = test::makeEvent(clip, at, 0.0, 3.0 * kRate);
        part->getNode()->addEvent(event);
    }
    const URect rect(pixelOf(4.0), 0, pixelOf(24.0), 40);
    const auto waveforms = [](const ColourDevice& device) { return device.count("drawTextInRect Image"); };
    ColourDevice all;
    // The part goes to drawContent like a single event, and the image goes through the events
    // inside it.
    image->drawContent(part, contextOf(part), all, rect, rect, rect);
    EXPECT_EQ(waveforms(all), 3);
    // Each event's box is framed in grey 80 around its span.
    EXPECT_TRUE(all.has("frameRect " + std::to_string(pixelOf(5.0) - 1) + ",1," + std::to_string(pixelOf(8.0) + 1) +
                        ",39"));

    // An update ending inside the second event: nothing of the third is drawn.
    ColourDevice first;
    // Ends at 11 s, inside the second event, which is still drawn although only part of it is
    // wanted.
    const URect update(rect.left, rect.top, pixelOf(11.0), rect.bottom);
    image->drawContent(part, contextOf(part), first, rect, update, rect);
    EXPECT_EQ(waveforms(first), 2);

    // A muted part draws its events grey without muting them.
    part->setFlag(MEvent::kMuted, true);
    ColourDevice muted;
    image->drawContent(part, contextOf(part), muted, rect, rect, rect);
    const size_t at = muted.indexOf("drawTextInRect Image");
    ASSERT_LT(at, muted.calls.size());
    EXPECT_EQ(muted.colourBefore(at), "colour 7");
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        EXPECT_FALSE(part->getNode()->getEvent(i)->isMuted());
}

TEST_F(AudioEventImageTest, UnusableClipsShowTheirMessageInRedThenWhite)
{
    MAudioEvent* event = place(2.0, 4.0);
    const URect rect = rectOf(event);
    // Drawn first with the track unchanged, to show that neither message appears for a usable
    // clip.
    ColourDevice fine;
    draw(fine, event, rect);
    EXPECT_EQ(fine.count("drawTextInRect Invalid") + fine.count("drawTextInRect Mono"), 0);

    // Switching the track to stereo is what makes the clip unusable; the event and its clip are
    // left as they were.
    ASSERT_TRUE(guitar->setStereo(true));
    ColourDevice mismatch;
    draw(mismatch, event, rect);
    // The message is written twice: first a copy one pixel right and down in pen colour 12, then
    // the readable one in colour 1. The order matters, since the second has to cover the first.
    URect shifted = rect;
    shifted.offset(1, 1);
    const std::string first = "drawTextInRect Mono/stereo mismatch " + describe(shifted);
    const std::string second = "drawTextInRect Mono/stereo mismatch " + describe(rect);
    const size_t at = mismatch.indexOf(first);
    ASSERT_LT(at, mismatch.calls.size());
    EXPECT_EQ(mismatch.colourBefore(at), "colour 12");
    const size_t then = mismatch.indexOf(second);
    ASSERT_LT(then, mismatch.calls.size());
    EXPECT_GT(then, at);
    EXPECT_EQ(mismatch.colourBefore(then), "colour 1");

    // An event with no clip set. Its message is counted twice because it is drawn in the same two
    // passes.
    auto* empty = new MAudioEvent;
    empty->setStart(8.0);
    empty->setLength(2.0 * kRate);
    guitar->getNode()->addEvent(empty);
    ColourDevice invalid;
    draw(invalid, empty, URect(pixelOf(8.0), 0, pixelOf(10.0), 40));
    EXPECT_EQ(invalid.count("drawTextInRect Invalid event"), 2);

    // A clip whose file went missing: an empty frame, no text and no waveform.
    // A folder of the case's own: shards of this program run side by side.
    const ::lumetra::testing::TempFolder folder;
    const std::string file = folder / "event-image-missing.wav";
    // The 4410 samples last 0.1 s at the test rate, which matches the rectangle from 12.0 to 12.1
    // s.
    test::writeAudio(file, 1, std::vector<int16_t>(4410, 1000));
    auto* where = new FNPath(file.c_str(), kPathFile);
    auto* gone = new PAudioClip(where);
    where->release();
    ASSERT_EQ(gone->getFileStatus(), PAudioClip::kStatusPresent);
    MAudioEvent* lost = test::makeEvent(gone, 12.0, 0.0, 4410.0);
    guitar->getNode()->addEvent(lost);
    const URect lostRect(pixelOf(12.0), 0, pixelOf(12.1), 40);
    // Drawn while the file is still there, so that the blank result further down can be put down
    // to its removal.
    ColourDevice present;
    draw(present, lost, lostRect);
    EXPECT_EQ(present.count("drawTextInRect Invalid"), 0);
    EXPECT_GT(present.calls.size(), 0u); // its waveform (or the text while its image is made)
    std::filesystem::remove(file);
    // The clip learns of the removal through this check, so it must come before the drawing.
    gone->checkFiles();
    ASSERT_EQ(gone->getFileStatus(), PAudioClip::kStatusMissing);
    ColourDevice missing;
    draw(missing, lost, lostRect);
    EXPECT_EQ(missing.count("drawTextInRect"), 0);
    EXPECT_EQ(missing.count("drawLines"), 0);
    EXPECT_EQ(missing.count("lineTo"), 0);
    gone->release();
}

TEST_F(AudioEventImageTest, PreferencesFillTheirValueAndTakeAChange)
{
    const char* names[] = {"Solid", "Framed", "Solid & Framed", nullptr};
    UStringListValue style(names);
    style.setTag(PAudioEventImage::kWaveStyleTag);
    PAudioEventImage::preferenceChanged(&style, GPreferenceValue::kFill);
    // A fill copies the current setting into the value. It is 0 because SetUp reset the
    // preferences.
    EXPECT_EQ(style.getValue(), 0);
    int32_t handed = -1;
    static int32_t* target = nullptr;
    // The lambda captures nothing and reaches the local variable through a static pointer.
    target = &handed;
    PAudioEventImage::setSampleEditorWaveStyleHook([](int32_t s) { *target = s; });
    style.setValue(2);
    // Taking the value must store the style and also hand it to the hook, so both are checked.
    PAudioEventImage::preferenceChanged(&style, GPreferenceValue::kTake);
    EXPECT_EQ(PAudioEventImage::getWaveImageStyle(), 2);
    EXPECT_EQ(handed, 2);
    // The hook has to go before the test ends, because the pointer it writes through leads to a
    // local variable.
    PAudioEventImage::setSampleEditorWaveStyleHook(nullptr);

    UValue curves;
    curves.setTag(PAudioEventImage::kShowVolumeCurvesTag);
    PAudioEventImage::preferenceChanged(&curves, GPreferenceValue::kFill);
    // The curves are shown by default; a fill gives 1 before the value is changed to 0 and taken
    // back.
    EXPECT_EQ(curves.getValue(), 1);
    curves.setValue(0);
    PAudioEventImage::preferenceChanged(&curves, GPreferenceValue::kTake);
    EXPECT_FALSE(PAudioEventImage::isShowVolumeCurvesAlways());
}

TEST_F(AudioEventImageTest, TheWaveformReplacesTheConstructionTextOnceTheImageIsMade)
{
    MAudioEvent* event = place(2.0, 6.0);
    event->setFadeInLength(1.0 * kRate);
    rebuild();
    window->invalidateAll();
    run();
    // This local name hides the fixture's event image, which is why that one is reached through
    // this-> below.
    PAudioImage* image = clip->getImage(false);
    ASSERT_NE(image, nullptr);
    // Captured before the worker runs, so it holds the construction text and serves as the picture
    // that has to change.
    const raster::PixelMap before = captureShown(host, window);
    // The row's image and the total over all event images each report the one image they wait for.
    EXPECT_EQ(this->image->countAwaitedImages(), 1);
    EXPECT_EQ(PAudioEventImage::countAllAwaitedImages(), 1);
    // The worker makes the image and its notice reaches the main loop.
    test::drainImageWorker();
    // Draining the worker is not enough: the main loop must run as well for the notice to arrive
    // and the wait to end.
    run();
    ASSERT_FALSE(image->isBusy());
    ASSERT_FALSE(image->getData()->isIncomplete());
    EXPECT_EQ(this->image->countAwaitedImages(), 0);
    EXPECT_EQ(PAudioEventImage::countAllAwaitedImages(), 0);
    // Captured before the window is invalidated by hand. If it equals the later picture, the
    // notice alone had the row redrawn.
    const raster::PixelMap shown = captureShown(host, window);
    window->invalidateAll();
    run();
    const raster::PixelMap redrawn = captureShown(host, window);
    // A fresh drawing shows the waveform where the text was, and so does the window
    // without anything else asking it to redraw.
    EXPECT_GT(compareImages(before, redrawn, 0).count, 0);
    EXPECT_EQ(compareImages(shown, redrawn, 0).count, 0);
}

TEST_F(AudioEventImageTest, ARowThatGoesWhileItsWaveformIsMadeWaitsForNothing)
{
    place(2.0, 6.0);
    rebuild();
    window->invalidateAll();
    run();
    // Makes sure something is awaited first; otherwise the zero after the exchange would prove
    // nothing.
    ASSERT_EQ(PAudioEventImage::countAllAwaitedImages(), 1);
    // The row's image goes with the row it drew for.
    row()->setEventImage(new PAudioEventImage(row()));
    EXPECT_EQ(PAudioEventImage::countAllAwaitedImages(), 0);
    // The worker still finishes the image after its event image was replaced, and the notice must
    // neither fail nor bring back a wait.
    test::drainImageWorker();
    run();
    EXPECT_EQ(PAudioEventImage::countAllAwaitedImages(), 0);
}


}} // namespace
} // namespace lumetra::testing
