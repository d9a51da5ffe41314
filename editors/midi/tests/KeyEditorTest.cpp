// The key editor: its pitch axis and note bars, the note images' colours and resize zones,
// the editor unit in a real editor window (note scale, zoom, tools), the insertion of notes
// with pitches kept in the MIDI range, the note scale's MIDI input, and the MIDI editor
// constructor with its default-editor preference.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/PCurveTool.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/midi/GMidiEditorPreference.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/MMidiEventImage.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/midi/tests/KeyEditorFixture.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/tracks/MMidiTrack.h"
#include "ui/controls/UValue.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GToolButton.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UColor.h"
#include "editors/eventframework/MEventImage.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UBitmap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"

namespace lumetra::testing {
namespace {

// --- The pitch axis ------------------------------------------------------------------------

TEST(KeyEditGeometry, PitchesLieOnTheWhiteKeyAxisMeasuredFromTheBottom)
{
    // aboveBottom counts pixels up from the view's lower edge, while centreOf answers a y that
    // grows downwards. For middle C at zoom 1.0 the centre is y 395, and 750 - 395 = 355.
    struct Case {
        int32_t pitch;
        double zoom;
        int32_t aboveBottom; // of a view trunc(750 × zoom) high
    } const cases[] = {
        {60, 1.0, 355}, // 35 white keys × 10 + 5
        {61, 1.0, 360}, // the black key half a white key higher
        {62, 1.0, 365}, {64, 1.0, 375}, {65, 1.0, 385}, // E-F a whole white key apart
        {71, 1.0, 415}, {72, 1.0, 425},                 // B-C too
        {0, 1.0, 5},    {127, 1.0, 745},
        {60, 2.0, 710}, {60, 0.8, 284},
    };
    // The view height comes from the same zoom as the centre, so both scale together: at 0.8 the
    // view is 600 high and middle C lies 355 × 0.8 = 284 above its bottom.
    for (const Case& c : cases) {
        const int32_t height = PKeyEditViewer::contentHeight(c.zoom);
        EXPECT_EQ(height - PKeyEditViewer::centreOf(c.pitch, height, c.zoom), c.aboveBottom)
            << c.pitch << " at " << c.zoom;
    }
    EXPECT_EQ(PKeyEditViewer::contentHeight(1.0), 750);
    EXPECT_EQ(PKeyEditViewer::contentHeight(0.8), 600);
    // 750 × 1.33 is 997.5, which tells truncation from rounding: a rounded height would be 998.
    EXPECT_EQ(PKeyEditViewer::contentHeight(1.33), 997); // truncated
}

// Pitches are 5 px apart at zoom 1.0, or 10 px where two white keys meet without a black one, so a
// pitch reaches 2.5 px to either side of its centre next to a black key. C is centred at 5 and C
// sharp at 10; the border is 7.5, so 7 gives pitch 0 and 8 gives pitch 1. The function does not
// clamp: 760 gives 130 and -80 gives -12. Callers that need a real MIDI pitch must limit the
// result themselves.
TEST(KeyEditGeometry, APositionGivesThePitchOfItsQuarterOfAWhiteKey)
{
    struct Case {
        int32_t aboveBottom;
        int32_t pitch;
    } const cases[] = {
        {0, 0},    {2, 0},   {3, 0},   // the lowest C's lower three quarters (of 2.5 px)
        {7, 0},    {8, 1},   {9, 1},   // its upper quarter belongs to C sharp
        {12, 1},   {13, 2},  {355, 60}, {360, 61}, {345, 59},
        {745, 127}, {747, 127},
        {748, 128}, {760, 130}, {-1, 0}, {-80, -12}, // the top G's upper quarter and past the keyboard run on
    };
    // The table counts from the bottom but pitchAt takes a y from the top, hence 750 -
    // aboveBottom; -1 becomes y 751, just below the view.
    for (const Case& c : cases)
        EXPECT_EQ(PKeyEditViewer::pitchAt(750 - c.aboveBottom, 750, 1.0), c.pitch) << c.aboveBottom;
}

// The bar is 5 px × zoom high and its top is truncated. Around centre 395 at zoom 1.0 it would
// start at 392.5, so it covers 392 to 397; at zoom 2.0 a centre of 40 gives 35 to 45.
TEST(KeyEditGeometry, ANoteBarIsHalfAWhiteKeyCentredOnItsLane)
{
    struct Case {
        int32_t centre;
        double zoom;
        int32_t top, bottom;
    } const cases[] = {{395, 1.0, 392, 397}, {40, 2.0, 35, 45}, {100, 0.8, 98, 102}};
    for (const Case& c : cases) {
        int32_t top = 0, bottom = 0;
        PKeyEditViewer::barOf(c.centre, c.zoom, top, bottom);
        EXPECT_EQ(top, c.top) << c.centre;
        EXPECT_EQ(bottom, c.bottom) << c.centre;
    }
}

// k numbers the horizontal lines by white keys from the bottom, and the pattern repeats after
// seven. Remainder 0 is the line below a C (k 0 and 7), remainder 3 the one between E and F (k 3
// and 10), and the others share one pen. The topmost line, k 75, has remainder 5 and so is an
// ordinary one.
TEST(KeyEditGeometry, LaneLinesMarkEFAndTheOctaveBelowC)
{
    struct Case {
        int32_t k;
        int32_t pen;
        bool light;
    } const cases[] = {{0, 7, true}, {1, 5, false}, {3, 6, false}, {4, 5, false}, {7, 7, true}, {10, 6, false}, {75, 5, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so that a linePenOf which left its output
        // argument unwritten would fail the check below.
        bool light = !c.light;
        EXPECT_EQ(PKeyEditViewer::linePenOf(c.k, light), c.pen) << c.k;
        EXPECT_EQ(light, c.light) << c.k;
    }
}

// --- The note images ---------------------------------------------------------------------

TEST(MidiEventImageLook, FillFrameAndShadowFollowMutedSelectedAndTheEditedPart)
{
    using Colors = MMidiEventImage::Colors;
    // Stands in the fill column for "no fixed colour": the fill is then left to the viewer's own
    // colouring. It appears for unmuted, unselected notes of the edited part.
    constexpr int32_t kViewerColor = -1;
    struct Case {
        const char* what;
        bool muted, selected, edited, colorMode;
        // The order is fill, frame, shadow. Muting wins over selection for the fill, so a muted
        // selected note stays white. Selection then shows in the shadow, which changes from
        // kGray50 to the frame's kGray20. In these rows the colour mode alters the frame of
        // selected notes and leaves the unselected one as it was.
        Colors colors;
    } const cases[] = {
        {"plain", false, false, true, false, {kViewerColor, UColor::kBlack, UColor::kBlack}},
        {"selected", false, true, true, false, {UColor::kBlack, UColor::kBlack, UColor::kBlack}},
        {"muted", true, false, true, false, {UColor::kWhite, UColor::kGray20, UColor::kGray50}},
        {"muted selected keeps its frame for the shadow", true, true, true, false,
         {UColor::kWhite, UColor::kGray20, UColor::kGray20}},
        {"coloured selected", false, true, true, true, {UColor::kBlack, UColor::kGray30, UColor::kBlack}},
        {"coloured muted selected", true, true, true, true, {UColor::kWhite, UColor::kGray90, UColor::kGray90}},
        {"coloured unselected", false, false, true, true, {kViewerColor, UColor::kBlack, UColor::kBlack}},
        {"another part", false, false, false, false, {UColor::kGray30, UColor::kBlack, UColor::kGray30}},
        {"another part selected", false, true, false, false, {UColor::kBlack, UColor::kBlack, UColor::kGray30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MMidiEventImage::colorsFor(c.muted, c.selected, c.edited, c.colorMode), c.colors) << c.what;
}

// The name's colour switches at lightness 110: 109 still takes white, 110 already takes black. The
// fills have saturation 0, so the hue given to setHLS has no influence.
TEST(MidiEventImageLook, DarkFillsGetAWhiteName)
{
    struct Case {
        int32_t lightness;
        int32_t name;
    } const cases[] = {{0, UColor::kWhite}, {109, UColor::kWhite}, {110, UColor::kBlack}, {111, UColor::kBlack}, {255, UColor::kBlack}};
    for (const Case& c : cases) {
        UColor fill;
        fill.setHLS(0, c.lightness, 0);
        int32_t h = 0, l = 0, s = 0;
        fill.getHLS(h, l, s);
        // The colour is stored in another form than HLS, so a round trip could shift the lightness
        // by one. Without this check a row beside the limit, such as 109, might test the wrong
        // side of it.
        ASSERT_EQ(l, c.lightness);
        EXPECT_EQ(MMidiEventImage::nameColorFor(fill), c.name) << c.lightness;
    }
}

// A zone is the bar's width divided by four with the remainder dropped, and at most 3 px. Width 3
// gives 0, so such a bar can't be resized by its edges; 7 gives 1, 8 gives 2, and from 12 on it
// stays 3.
TEST(MidiEventImageLook, ResizeZonesAreAQuarterOfTheBarFromOneToThreePixels)
{
    struct Width {
        int32_t width, zone;
    } const widths[] = {{3, 0}, {4, 1}, {5, 1}, {7, 1}, {8, 2}, {11, 2}, {12, 3}, {13, 3}, {400, 3}};
    for (const Width& w : widths)
        EXPECT_EQ(MMidiEventImage::zoneWidth(w.width), w.zone) << w.width;

    // The bars are tested against this horizontal range of 100 to 300. When a bar runs past one
    // side, the zone moves to the visible edge and gets a code of its own: 5 at the left instead
    // of 1, 6 at the right instead of 2.
    const URect visible(100, 0, 300, 100);
    struct Case {
        const char* what;
        URect bar;
        int32_t x;
        // 0 is no zone, 1 the start and 2 the end. For the 12 px bar from 150 to 162 the zones are
        // 3 px: 150 to 152 answer 1, 153 to 158 answer 0 and 159 to 161 answer 2.
        int32_t code;
    } const cases[] = {
        {"3 px: none", URect(150, 10, 153, 15), 150, 0},
        {"4 px start", URect(150, 10, 154, 15), 150, 1},
        {"4 px end", URect(150, 10, 154, 15), 153, 2},
        {"12 px start edge", URect(150, 10, 162, 15), 152, 1},
        {"12 px past the start zone", URect(150, 10, 162, 15), 153, 0},
        {"12 px end", URect(150, 10, 162, 15), 159, 2},
        {"before the visible area: at its left edge", URect(50, 10, 200, 15), 101, 5},
        {"before the visible area: the bar's own start is hidden", URect(50, 10, 200, 15), 51, 0},
        {"past the visible area: at its right edge", URect(250, 10, 400, 15), 298, 6},
        {"past the visible area: inside", URect(250, 10, 400, 15), 280, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MMidiEventImage::findSizeZone(c.bar, visible, UPoint(c.x, 12)), c.code) << c.what;
    // Above or below the bar: none.
    EXPECT_EQ(MMidiEventImage::findSizeZone(URect(150, 10, 162, 15), visible, UPoint(151, 9)), 0);
    // The bar's bottom is exclusive: y 15 is already outside a bar from 10 to 15, as y 9 is above
    // it, although x 151 lies in the start zone.
    EXPECT_EQ(MMidiEventImage::findSizeZone(URect(150, 10, 162, 15), visible, UPoint(151, 15)), 0);
}

// --- The editor in a window ----------------------------------------------------------------

TEST_F(KeyEditorTest, TheUnitAnswersTheKeyEditorsLayoutWishesAndTitle)
{
    open();
    int32_t minHeight = 0, minWidth = 0;
    // The height is the first output argument and the width the second; swapping them would still
    // compile.
    EXPECT_TRUE(unit->getMinimumSize(minHeight, minWidth));
    EXPECT_EQ(minHeight, 293);
    EXPECT_EQ(minWidth, 300);
    EXPECT_EQ(unit->getExtent(), 280);
    EXPECT_EQ(unit->getLeftInset(), 50);
    CmStr text;
    unit->getTitle(text);
    // The name behind the colon is that of the part the fixture created, so the title depends on
    // the edited part and not on the track "Keys".
    EXPECT_STREQ(text.text(), "Key Editor: Riff");
    unit->getEditorIdentifier(text);
    EXPECT_STREQ(text.text(), "keyeditor");
    int32_t version = -1;
    ASSERT_TRUE(unit->getSettingsName(text, version));
    EXPECT_STREQ(text.text(), "MMidiEditController");
    EXPECT_EQ(version, 0);
    // The viewer's axis is limited to 0..128.
    const int32_t height = viewer->getFrame().getHeight();
    // Unlike the static pitchAt, yToValue limits its answer. Its upper limit is 128, one above the
    // highest MIDI pitch, so code that creates notes from a y has to limit it once more to 127.
    struct Case {
        int32_t y, pitch;
    } const cases[] = {{-50, 128}, {0, 128}, {height - 355, 60}, {height - 1, 0}, {height + 50, 0}};
    for (const Case& c : cases) {
        int32_t pitch = -1;
        EXPECT_TRUE(viewer->yToValue(c.y, pitch));
        EXPECT_EQ(pitch, c.pitch) << c.y;
    }
    // valueToY limits in the other direction: 200 lands where 128 does and -5 where 0 does. Pitch
    // 0 sits 5 px above the lower edge because that is half of a 10 px white key.
    int32_t y128 = 0, y200 = 0, yMinus = 0, y0 = 0;
    viewer->valueToY(128, y128);
    viewer->valueToY(200, y200);
    viewer->valueToY(-5, yMinus);
    viewer->valueToY(0, y0);
    EXPECT_EQ(y200, y128);
    EXPECT_EQ(yMinus, y0);
    EXPECT_EQ(y0, height - 5);
}

TEST_F(KeyEditorTest, TheNotesAreaIs750PixelsTimesTheStoredZoomBesideAFiftyPixelScale)
{
    // Both zooms run in one test, so the body opens and closes a whole editor for each pass.
    // open() stores the zoom in the settings before it makes the unit, which is how the new viewer
    // comes to start with it.
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        open(zoom);
        EXPECT_EQ(viewer->getFrame().getHeight(), int32_t(750 * zoom));
        PMidiScaleView* scale = unit->getScaleView();
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->getFrame().getWidth(), 50);
        EXPECT_EQ(scale->getKeyboard()->getFrame().getHeight(), int32_t(750 * zoom));
        EXPECT_DOUBLE_EQ(scale->getKeyboard()->keySize, 10.0 * zoom);
        // The scale scrolls with the notes: one vertical value.
        lumetra::UScrollView* notes = MMidiEditController::scrollViewOf(viewer);
        ASSERT_NE(notes, nullptr);
        // Scale and notes are separate views. If their scroll values parted, the keys drawn at the
        // left would no longer stand beside the lanes they name.
        EXPECT_EQ(scale->getVScrollValue(), notes->getVScrollValue());
        UScale* zoomScale = viewer->getZoomScale();
        ASSERT_NE(zoomScale, nullptr);
        EXPECT_EQ(zoomScale->getZoomValue()->getType(), UValue::kTypeReversedNumber);
        EXPECT_DOUBLE_EQ(zoomScale->getMaxZoom(), 5.0);
        // The floor keeps the 128 pitches at least as high as the visible area.
        const double client = notes->getClientRect().getHeight();
        // With a visible area of 900 px the floor would be 900 / 750 = 1.2; at 600 px or less the
        // fixed 0.8 takes over, since 750 × 0.8 is 600. The expected value is computed from the
        // actual client height, as that depends on the window's frame and scroll bars.
        EXPECT_DOUBLE_EQ(zoomScale->getMinZoom(), std::max(client / 750.0, 0.8));
        // The contexts must leave the display before its window closes, the same order as in
        // TearDown.
        viewer->removeAllContexts();
        closeEditor();
        // With unit null, noteDisplay() answers null and TearDown skips its own closing. Otherwise
        // it would use the viewer of an editor that is already closed.
        unit = nullptr;
    }
}

TEST_F(KeyEditorTest, TheVerticalZoomIsWrittenBackForTheNextEditor)
{
    open(1.0);
    // open() has stored 1.0, so the 2.5 read back below must come from this editor. The content
    // height follows the zoom at once: 750 × 2.5 = 1875.
    viewer->getZoomScale()->setZoom(2.5);
    EXPECT_EQ(viewer->getFrame().getHeight(), 1875);
    unit->writeUnitSettings();
    EXPECT_DOUBLE_EQ(FDefaultPool::getSection(MMidiEditController::kSettingsSection, 0, false)->getDouble("Vertical Zoom"),
                     2.5);
}

// The comparison is strict: a bar exactly as high as the font size gets no name, one pixel more
// does. The test draws the note image alone into a bitmap and decides from the pixels whether
// something was written on the fill.
TEST_F(KeyEditorTest, ANoteNameIsWrittenOnlyInABarTallerThanTheSchemesSmallFont)
{
    open();
    auto* note = new MMidiNote(60, 100);
    note->setLength(100.0);
    part->getNode()->addEvent(note);
    // The heights below are built from the scheme's font size instead of fixed numbers, so the
    // limit is still hit exactly when the scheme uses another size.
    const int32_t size = UScheme::getCurrentScheme()->getFont(2).size;
    MEventImage* image = viewer->getEventImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->isA("MMidiEventImage"));
    struct Case {
        int32_t height;
        bool named;
    } const cases[] = {{size - 1, false}, {size, false}, {size + 1, true}, {size + 6, true}};
    for (const Case& c : cases) {
        auto* bitmap = new UBitmap(UPoint(120, 40));
        auto* port = new UOffscreen(bitmap);
        const URect bar(4, 4, 110, 4 + c.height);
        // The same rectangle is passed three times, so the bar is drawn whole and no clipping can
        // hide the name.
        image->drawEvent(note, partContext, *port, bar, bar, bar);
        // Inside the frame the fill is plain unless a name was written on it.
        raster::PixelMap* pixels = bitmap->getPixels();
        ASSERT_NE(pixels, nullptr);
        // The reference pixel lies near the right end of the 106 px wide bar, in the row just
        // under its frame. Every other inner pixel is compared with it.
        const uint32_t fill = pixels->color(bar.left + 100, bar.top + 1).packed();
        int32_t other = 0;
        // The loops leave out one pixel on each side. The frame has a colour of its own and would
        // otherwise count as written text.
        for (int32_t y = bar.top + 1; y < bar.bottom - 1; ++y)
            for (int32_t x = bar.left + 1; x < bar.right - 1; ++x)
                other += pixels->color(x, y).packed() != fill ? 1 : 0;
        EXPECT_EQ(other > 0, c.named) << c.height << " against a font of " << size;
        port->release();
        bitmap->release();
    }
}

// The select tool is put in by the test, as the group's first button; the unit adds the other six
// behind it. The second addTools call must find them present and add nothing, so that a group
// shared by several units doesn't fill with duplicates.
TEST_F(KeyEditorTest, TheToolsComeInTheirOrderEachOnce)
{
    open();
    auto* group = new GToolGroup();
    group->addToolButton(new GSelectTool());
    unit->addTools(group);
    unit->addTools(group);
    std::vector<std::string> classes;
    for (int32_t i = 0; i < group->countToolButtons(); ++i)
        classes.push_back(group->getTool(i)->getClassName());
    EXPECT_EQ(classes, (std::vector<std::string>{"GSelectTool", "PTimeCurveTool", "PEraseTool", "PZoomTool",
                                                  "PMuteTool", "PSplitTool", "PGlueTool"}));
    // Button 1 is the curve tool, directly after the select tool. It has to be an option button,
    // because its seven modes are chosen from that one button; index 0, "Draw", is the one set at
    // the start.
    auto* curve = dynamic_cast<GOptionToolButton*>(group->getToolButton(1));
    ASSERT_NE(curve, nullptr);
    std::vector<std::string> modes;
    for (int32_t i = 0; i < curve->countOptions(); ++i)
        modes.push_back(curve->getOption(i)->name.text());
    EXPECT_EQ(modes, (std::vector<std::string>{"Draw", "Paint", "Line", "Parabola", "Sine", "Triangle", "Square"}));
    EXPECT_EQ(curve->getCurrentOption(), 0);
    group->release();
}

// Insertion narrows the viewer's 0..128 axis to valid notes: y 0 reads as 128 from yToValue, yet
// the inserted note gets 127.
TEST_F(KeyEditorTest, InsertedNotesKeepTheMidiRangeAndAreOneUndoStepEach)
{
    open();
    const int32_t height = viewer->getFrame().getHeight();
    struct Case {
        const char* what;
        int32_t y;
        int32_t pitch;
    } const cases[] = {
        {"middle C", height - 355, 60},
        {"the top key", 0, 127},
        {"above the keyboard", -30, 127},
        {"the bottom key", height - 1, 0},
        {"below the keyboard", height + 40, 0},
    };
    // All clicks use x 40, so the rows for pitch 127, and likewise those for pitch 0, put two
    // notes on the same spot. The count still rises by one each time: an equal note is neither
    // merged nor replaced.
    size_t count = 0;
    for (const Case& c : cases) {
        MMidiNote* note = viewer->insertNoteAt(UPoint(40, c.y));
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->getKey(), c.pitch) << c.what;
        EXPECT_EQ(notes().size(), ++count) << c.what;
        GAction* done = history()->getUndoAction();
        ASSERT_NE(done, nullptr);
        EXPECT_STREQ(done->getDescription().text(), "Insert Note");
        EXPECT_TRUE(viewer->getSelection()->contains(note)) << c.what;
        // The new note replaces the selection. If it were added to it, the count would be 2 from
        // the second row on.
        EXPECT_EQ(viewer->getSelection()->getCount(), 1) << c.what;
    }
    // Five notes were inserted; one undo leaves four, which shows that consecutive insertions are
    // not joined into one step.
    history()->undo();
    EXPECT_EQ(notes().size(), count - 1);
}

// findObjectAt does more than look something up: with the curve tool in Draw mode it inserts a
// note on the spot. In the other modes tested it returns null and leaves the part unchanged, so
// the count stays at 1 after the first row.
TEST_F(KeyEditorTest, TheCurveToolDrawsANoteOnlyInDrawMode)
{
    open();
    PTimeCurveTool tool;
    struct Case {
        int32_t mode;
        bool inserts;
    } const cases[] = {{PCurveTool::kDraw, true}, {PCurveTool::kPaint, false}, {PCurveTool::kLine, false}, {PCurveTool::kSine, false}};
    size_t count = 0;
    for (const Case& c : cases) {
        tool.setMode(c.mode);
        // The x depends on the mode, so the clicks fall 40 px apart instead of on one point. A
        // returned manipulator belongs to the caller, which releases it below.
        GManipulator* made = viewer->findObjectAt(&tool, UPoint(60 + 40 * c.mode, 200));
        count += c.inserts ? 1 : 0;
        EXPECT_EQ(notes().size(), count) << c.mode;
        EXPECT_EQ(made != nullptr, c.inserts) << c.mode;
        if (made)
            made->release();
    }
}

TEST_F(KeyEditorTest, OptionWithTheSelectToolAndDrawOnANoteInsertOrSizeByTheirModifiers)
{
    open();
    URect visible;
    ASSERT_TRUE(viewer->getVisibleRect(visible));
    // The middle of the visible area keeps the y away from both ends of the pitch axis and inside
    // the part of the display that a scripted mouse can reach.
    const int32_t y = visible.top + visible.getHeight() / 2;
    GSelectTool select;
    PTimeCurveTool draw;
    // A plain click with the select tool inserts nothing.
    GManipulator* made = viewer->findObjectAt(&select, UPoint(visible.left + 40, y));
    EXPECT_TRUE(notes().empty());
    // The plain click may or may not give a manipulator; the test cares about the missing note
    // only, but must release whatever it got.
    if (made)
        made->release();
    // Option-click on an empty spot and a drag to the right: one note, lengthened by the
    // drag inside the one "Insert Note" step.
    UPoint from(visible.left + 40, y), to(visible.left + 240, y);
    // The scripted mouse works in global coordinates. localToGlobal changes the points in place,
    // which is why the later findObjectAt call builds its local point anew.
    viewer->localToGlobal(from);
    viewer->localToGlobal(to);
    host.keyDown(ui::kKeyOption);
    // This queues the whole gesture before anything reads it. The drag is followed inside
    // findObjectAt, which doesn't return until the release, so nothing could feed it mouse moves
    // while it runs.
    host.press(raster::pt(from.x, from.y)).moveTo(raster::pt(to.x, to.y), 30).hold(30).release();
    ui::EventRecord down;
    // The mouse-down is taken from the queue and made the controller's current event by hand,
    // because findObjectAt is called directly here and not through the window's event handling.
    // The moves and the release stay queued for the drag.
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    made = viewer->findObjectAt(&select, UPoint(visible.left + 40, y));
    // Option must stay down until findObjectAt has returned, since the call reads the modifier to
    // choose insertion.
    host.keyUp(ui::kKeyOption);
    run();
    ASSERT_EQ(notes().size(), 1u);
    ASSERT_NE(made, nullptr);
    // The drag has already finished inside the call, so nothing is left to manipulate; a
    // GNullManipulator says the click was used up.
    EXPECT_TRUE(made->isA("GNullManipulator"));
    made->release();
    MMidiNote* inserted = notes().front();
    URect bar;
    ASSERT_TRUE(viewer->getEventRect(inserted, partContext, bar));
    EXPECT_GT(bar.right, visible.left + 200) << "the drag lengthened the note";
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Insert Note");
    // One pixel inside the left end lies in the start's resize zone, as the bar is far wider than
    // 12 px. That Draw still sizes the end shows the choice follows the modifier and not the place
    // of the click.
    const UPoint onNote(bar.left + 1, (bar.top + bar.bottom) / 2);
    struct Case {
        const char* what;
        uint8_t key; // held, 0 none
        uint32_t mode;
    } const cases[] = {
        {"Draw on a note sizes its end", 0, MEventImage::kSizeEnd | MEventImage::kSizeSelection},
        {"with Command its start", ui::kKeyCommand, MEventImage::kSizeStart | MEventImage::kSizeSelection},
    };
    for (const Case& c : cases) {
        if (c.key)
            host.keyDown(c.key);
        // Lets the key change arrive before the click is evaluated; the second run() below does
        // the same for the release, so that Command doesn't carry over.
        run();
        made = viewer->findObjectAt(&draw, onNote);
        if (c.key)
            host.keyUp(c.key);
        run();
        auto* sizer = dynamic_cast<PSizeEventManipulator*>(made);
        ASSERT_NE(sizer, nullptr) << c.what;
        EXPECT_EQ(sizer->getMode(), c.mode) << c.what;
        EXPECT_EQ(sizer->getEvent(), inserted) << c.what;
        EXPECT_EQ(notes().size(), 1u) << c.what;
        made->release();
    }
    // One undo takes the note and its dragged length away.
    history()->undo();
    // The two sizers were made and released without being performed, so they left no step of their
    // own and "Insert Note" was still the latest one.
    EXPECT_TRUE(notes().empty());
}

// Input arrives on another thread, while views belong to the main one. handleMidiEvent therefore
// posts the change, and the keyboard's state moves when the messenger dispatches it here.
TEST_F(KeyEditorTest, TheScaleLightsAKeyOnlyWhenThePostedInputArrives)
{
    open();
    PMidiScaleView* scale = unit->getScaleView();
    ASSERT_NE(scale, nullptr);
    PKeyboardView* keyboard = scale->getKeyboard();
    struct Case {
        uint8_t status, key, velocity;
        // 0x90 is note-on and 0x80 note-off. By the MIDI standard a note-on with velocity 0 also
        // ends the note, so the second row releases key 64, while velocity 1 is enough to press
        // key 67.
        bool pressed;
    } const cases[] = {{0x90, 64, 100, true}, {0x90, 64, 0, false}, {0x90, 67, 1, true}, {0x80, 67, 64, false}};
    for (const Case& c : cases) {
        PMidiEvent event(c.status, c.key, c.velocity);
        // From the MIDI input's thread, as a device delivers it.
        std::thread input([&] { scale->handleMidiEvent(0, &event); });
        // Waiting for the thread keeps the local event alive for as long as it is used, and makes
        // sure that the message is posted before the checks.
        input.join();
        // Each row flips the state of its key, so before delivery it must still show the opposite
        // of the expected result. This fails if the input thread touches the keyboard directly.
        EXPECT_EQ(keyboard->isKeyPressed(c.key), !c.pressed) << int(c.key) << " before delivery";
        FMessenger::getMessenger()->dispatch();
        EXPECT_EQ(keyboard->isKeyPressed(c.key), c.pressed) << int(c.key);
    }
    // Other statuses light nothing.
    PMidiEvent controller(0xB0, 70, 127);
    // 0xB0 is a control change, where 70 is a controller number. Taken for a key, it would light
    // key 70.
    scale->handleMidiEvent(0, &controller);
    FMessenger::getMessenger()->dispatch();
    EXPECT_FALSE(keyboard->isKeyPressed(70));
}

// update() has two paths. Normally it draws the area at once; while the window defers updates it
// adds the area to the invalid region instead. It answers true in both cases and false for a
// hidden scale.
TEST_F(KeyEditorTest, TheScaleDrawsAChangedAreaAtOnceAndOnlyMarksItWhileUpdatesWait)
{
    open();
    PMidiScaleView* scale = unit->getScaleView();
    ASSERT_NE(scale, nullptr);
    PKeyboardView* keyboard = scale->getKeyboard();
    // The flush brings pending drawing to the server before the content is captured; without it
    // the picture could lag behind the view.
    auto shot = [&] {
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    };
    run();
    const raster::PixelMap before = shot();
    URect visible;
    ASSERT_TRUE(scale->getVisibleRect(visible));
    // Looks for a key that lies fully inside the scrolled view with 10 px to spare at both ends. A
    // key outside it would change no pixel and make the comparisons meaningless.
    int32_t shown = -1;
    for (int32_t key = 0; key < PKeyboardView::kNoteCount && shown < 0; ++key) {
        URect rect;
        if (keyboard->getKeyRect(key, rect) && rect.top >= scale->getVScrollPosition() + 10 &&
            rect.bottom <= scale->getVScrollPosition() + visible.getHeight() - 10)
            shown = key;
    }
    ASSERT_GE(shown, 0);
    // Lit without drawing, then drawn by the scale's update.
    keyboard->setKeyState(shown, true);
    // From here until the deferral ends, the lit state exists in the keyboard but not on the
    // screen.
    window->setUpdateDeferred(true);
    EXPECT_TRUE(scale->update(visible));
    EXPECT_EQ(compareImages(shot(), before, 0).count, 0) << "nothing drawn while updates wait";
    EXPECT_FALSE(window->getInvalidArea().isEmpty()) << "the area waits for the update";
    window->setUpdateDeferred(false);
    // The deferred area is drawn by the ordinary update event that run() delivers.
    run();
    const raster::PixelMap lit = shot();
    EXPECT_GT(compareImages(lit, before, 0).count, 0) << "the key shows lit";
    keyboard->setKeyState(shown, false);
    EXPECT_TRUE(scale->update(visible));
    // There is deliberately no run() between update() and this picture: an update that merely
    // marked the area would still show the key lit.
    EXPECT_EQ(compareImages(shot(), before, 0).count, 0) << "drawn at once, without an update event";
    scale->hide();
    EXPECT_FALSE(scale->update(visible)) << "a hidden scale draws nothing";
}

// A scripted drag from one point of the note display to the other makes the curve tool's
// manipulator; the display gets its action as the tool's release sends it.
class KeyCurveTest : public KeyEditorTest {
protected:
    // Goes the way a finished curve gesture takes: the manipulator is attached to a
    // "CurveManipulation" action, and the action is offered to the viewer in a perform message.
    // The result is the viewer's answer, 1 when it has handled the action.
    int32_t drawCurve(UPoint from, UPoint to, MInterpolator* curve)
    {
        PTimeCurveManipulator* m = scriptCurveDrag(host, viewer, from, to, curve);
        run();
        auto* action = new GAction("Edit", "CurveManipulation");
        action->addAttribute("Manipulator", m, false);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(viewer, &message);
        // The manipulator is detached before the action goes and is then released on its own, so
        // the action doesn't outlive or take along the object the test still holds.
        action->removeAttribute("Manipulator");
        action->release();
        m->release();
        return answer;
    }
    // Left to right.
    std::vector<MMidiNote*> sortedNotes() const
    {
        std::vector<MMidiNote*> all = notes();
        // Sorted by start alone; notes that begin together come in no fixed order.
        std::sort(all.begin(), all.end(), [](MMidiNote* a, MMidiNote* b) { return a->getStart() < b->getStart(); });
        return all;
    }
    void SetUp() override
    {
        // The base class sets up the project and the part first; the curve is independent of them
        // but has to be ready before a test body draws.
        KeyEditorTest::SetUp();
        line.addPoint(MPoint(0.0, 0.0));
        line.addPoint(MPoint(1.0, 1.0));
        // Has to follow the last addPoint, as it tells the interpolator that its points have
        // changed. The two points give a straight line from (0, 0) to (1, 1).
        line.pointsChanged();
    }
    MLinearInterpolator line;
};

TEST_F(KeyCurveTest, ARightToLeftCurveIsMeasuredFromItsRightHandStartAsOnePaintStep)
{
    open();
    // Snapping is off, so note positions follow the drag and not the grid.
    viewer->getTimeEditController()->getSnapValue()->setValue(0);
    URect visible;
    ASSERT_TRUE(viewer->getVisibleRect(visible));
    // y grows downwards: the larger y, near the bottom, is the low pitch.
    const int32_t low = visible.bottom - 20, high = visible.top + 20;
    // Rising from the right: the right-hand notes are low, the left-hand ones high.
    EXPECT_EQ(drawCurve(UPoint(visible.left + 300, low), UPoint(visible.left + 40, high), &line), 1);
    std::vector<MMidiNote*> placed = sortedNotes();
    ASSERT_GE(placed.size(), 2u);
    int32_t lowPitch = 0, highPitch = 0;
    viewer->yToValue(low, lowPitch);
    viewer->yToValue(high, highPitch);
    // The last note in time belongs to the point where the drag began, on the right. Were the
    // curve measured from the left, the pitches would come out mirrored. The tolerances allow for
    // notes that don't fall exactly on the ends of the drag.
    EXPECT_NEAR(placed.back()->getKey(), lowPitch, 1);
    EXPECT_NEAR(placed.front()->getKey(), highPitch, 2);
    for (size_t i = 1; i < placed.size(); ++i)
        EXPECT_GE(placed[i - 1]->getKey(), placed[i]->getKey()) << i;
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Paint Events");
    // One step takes them all back.
    history()->undo();
    EXPECT_TRUE(notes().empty());
}

// An action without the "Manipulator" attribute and a null action are both answered with -1
// instead of being dereferenced, and the part stays empty.
TEST_F(KeyCurveTest, WithoutAManipulatorTheCurveDoesNothing)
{
    open();
    auto* action = new GAction("Edit", "CurveManipulation");
    EXPECT_EQ(viewer->applyCurve(action), -1);
    EXPECT_EQ(viewer->applyCurve(nullptr), -1);
    action->release();
    EXPECT_TRUE(notes().empty());
}

// A stroke is a sequence of paintStep calls: 1 begins it, 2 continues it and 3 ends it. The whole
// stroke becomes one "Paint Events" step, however many notes it placed.
TEST_F(KeyEditorTest, APaintStrokeOnTheGridPlacesNotesAndWithOptionExtendsTheLastOne)
{
    open();
    auto* paint = new PTimeCurveTool();
    paint->setMode(PCurveTool::kPaint);
    viewer->setTool(paint);
    viewer->getTimeEditController()->getSnapValue()->setValue(1);
    URect visible;
    ASSERT_TRUE(viewer->getVisibleRect(visible));
    // The whole stroke stays on this y, so all notes must share the one pitch read from it.
    const int32_t y = visible.top + visible.getHeight() / 2;
    int32_t pitch = -1;
    viewer->yToValue(y, pitch);
    struct Case {
        const char* what;
        bool option;
        bool oneNote;
    } const cases[] = {{"a note on each grid position", false, false}, {"Option: the last note grows", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.option)
            host.keyDown(ui::kKeyOption);
        run();
        EXPECT_EQ(viewer->paintStep(1, UPoint(visible.left + 20, y)), 1);
        // Moves in 10 px steps over 390 px. With the grid on, several moves can fall into the same
        // grid position, so the number of notes is not the number of calls.
        for (int32_t x = visible.left + 30; x <= visible.left + 420; x += 10)
            viewer->paintStep(2, UPoint(x, y));
        EXPECT_EQ(viewer->paintStep(3, UPoint(visible.left + 420, y)), 1);
        if (c.option)
            host.keyUp(ui::kKeyOption);
        run();
        std::vector<MMidiNote*> painted = notes();
        ASSERT_FALSE(painted.empty());
        // Without Option there must be more than one note; with it, the same stroke leaves a
        // single note that was extended.
        EXPECT_EQ(painted.size() == 1, c.oneNote) << painted.size();
        for (MMidiNote* note : painted)
            EXPECT_EQ(note->getKey(), pitch);
        EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Paint Events");
        // Empties the part in one step, which also lets the second row start without the first
        // row's notes.
        history()->undo();
        EXPECT_TRUE(notes().empty());
    }
    // Another tool paints nothing.
    viewer->setTool(nullptr);
    // With no curve tool set, the first step answers 0 instead of 1, so the caller can tell that
    // no stroke has begun.
    EXPECT_EQ(viewer->paintStep(1, UPoint(visible.left + 20, y)), 0);
}

// Listens at the track's output with a connected port and compares what it heard with the notes
// placed, once with edit feedback on and once with it off.
TEST_F(KeyEditorTest, APaintStrokeSoundsEachNoteAsItIsPlacedWhileFeedbackIsOn)
{
    open();
    auto* paint = new PTimeCurveTool();
    paint->setMode(PCurveTool::kPaint);
    viewer->setTool(paint);
    viewer->getTimeEditController()->getSnapValue()->setValue(1);
    MMidiTrack* track = viewer->getCurrentTrack();
    ASSERT_TRUE(track && track->getOutputPort());
    HeardPort heard;
    ASSERT_TRUE(heard.port->connect(track->getOutputPort()));
    URect visible;
    ASSERT_TRUE(viewer->getVisibleRect(visible));
    const int32_t y = visible.top + visible.getHeight() / 2;
    int32_t pitch = -1;
    viewer->yToValue(y, pitch);
    // The feedback switch is kept with the project's attributes, so it is fetched for this root
    // and not from a global setting.
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    for (const bool feedback : {true, false}) {
        SCOPED_TRACE(feedback);
        settings->getEditFeedback()->setValue(feedback ? 1 : 0);
        // Drops what was heard in the previous round, whose note-offs would otherwise be counted
        // again.
        heard.heard.clear();
        viewer->paintStep(1, UPoint(visible.left + 20, y));
        for (int32_t x = visible.left + 30; x <= visible.left + 420; x += 10)
            viewer->paintStep(2, UPoint(x, y));
        // Counted before the release step. As the note-ons heard must equal this number, the
        // release may not sound another note.
        const size_t placed = notes().size();
        ASSERT_GT(placed, 1u);
        if (feedback) {
            EXPECT_EQ(PMidiViewer::getSoundingKey(), pitch) << "the last note still sounds";
        }
        viewer->paintStep(3, UPoint(visible.left + 420, y));
        // -1 means that no key sounds. It holds in both rounds: with feedback off, no key was
        // started at all.
        EXPECT_EQ(PMidiViewer::getSoundingKey(), -1) << "the release stops it";
        // The lower four bits of a status byte are the channel, so they are masked off: 0x93
        // counts as a note-on just like 0x90. With feedback off both counts must be 0.
        size_t ons = 0, offs = 0;
        for (const Heard& h : heard.heard) {
            EXPECT_EQ(h.key, pitch);
            ((h.status & 0xF0) == 0x90 ? ons : offs) += 1;
        }
        EXPECT_EQ(ons, feedback ? placed : 0u) << "one note-on a placed note";
        EXPECT_EQ(offs, ons) << "each one ended";
        history()->undo();
    }
}

// --- The MIDI editor constructor -----------------------------------------------------------

class MidiEditorConstructorTest : public ::testing::Test {
protected:
    // The registry is shared by the whole program, so editors registered here would otherwise
    // still be listed in the next test.
    void TearDown() override { MEditorConstructor::resetForTesting(); }
    static MEditorConstructor* editor(const char* controller)
    {
        return new MTimeEditorConstructor("MMidiPartEvent", nullptr, controller);
    }
};

TEST_F(MidiEditorConstructorTest, TheKeyEditorIsTheDefaultWhateverTheRegistrationOrder)
{
    // Also cleared at the start, because other code may have registered editors before this test
    // ran.
    MEditorConstructor::resetForTesting();
    MEditorConstructor* list = editor("List");
    MEditorConstructor* key = editor("Key");
    MEditorConstructor* scores = editor("Scores");
    MMidiEditorContructor::registerEditor(list, "Open List Editor", false);
    // The flag true puts this editor in front: it is registered second but gets index 0, so it is
    // the default as long as nobody chooses otherwise.
    MMidiEditorContructor::registerEditor(key, "Open Key Editor", true);
    MMidiEditorContructor::registerEditor(scores, "Open Scores", false);
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->getDefault(), key);
    EXPECT_EQ(midi->getDefaultIndex(), 0);
    EXPECT_EQ(midi->findByName("Open Key Editor"), key);
    EXPECT_EQ(midi->findByName("Open List Editor"), list);
    EXPECT_EQ(midi->findByName("Open Scores"), scores);
    EXPECT_TRUE(MEditorConstructor::namesEditor("Open Scores"));
    EXPECT_FALSE(MEditorConstructor::namesEditor("Open Drum Editor"));
    // One instance in the registry.
    int32_t filed = 0;
    // All three registrations must share one MIDI constructor, so it may be found in the registry
    // exactly once and not once per editor.
    for (int32_t i = 0; i < MEditorConstructor::getRegistry().getCount(); ++i)
        filed += MEditorConstructor::getRegistry().at(i) == midi ? 1 : 0;
    EXPECT_EQ(filed, 1);
    // An index past the list changes nothing.
    EXPECT_FALSE(midi->setDefaultIndex(3));
    // Three editors have the indices 0 to 2, so 3 is the first one past the end. A refused index
    // answers false and keeps the current default.
    EXPECT_FALSE(midi->setDefaultIndex(-1));
    EXPECT_EQ(midi->getDefault(), key);
}

TEST_F(MidiEditorConstructorTest, TheDefaultEditActionPreferenceArrivesWithTheSecondEditorOnce)
{
    MEditorConstructor::resetForTesting();
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_NE(manager, nullptr);
    // The preference's place in the tree, from the outer group to the item; the null pointer ends
    // the list.
    const char* path[] = {"Event Display", "MIDI", "Default Edit Action", nullptr};
    MMidiEditorContructor::registerEditor(editor("Key"), "Open Key Editor", true);
    EXPECT_EQ(manager->getPreference(path), nullptr) << "one editor: nothing to choose";
    MMidiEditorContructor::registerEditor(editor("List"), "Open List Editor", false);
    GPreference* added = manager->getPreference(path);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->isA("GMidiEditorPreference"));
    MMidiEditorContructor::registerEditor(editor("Scores"), "Open Scores", false);
    // The same pointer as before: the third editor reuses the existing preference instead of
    // adding or replacing one.
    EXPECT_EQ(manager->getPreference(path), added);
    CmStr title;
    added->getTitle(title);
    EXPECT_STREQ(title.text(), "MIDI Default Editor");
    // The manager is let go before its shared state is reset, so that later tests create a new one
    // without this preference.
    manager->release();
    GPreferenceManager::resetForTesting();
}

TEST_F(MidiEditorConstructorTest, TheDefaultEditorPreferenceAppliesStoresAndRestoresTheChoice)
{
    MEditorConstructor::resetForTesting();
    MMidiEditorContructor::registerEditor(editor("Key"), "Open Key Editor", true);
    MMidiEditorContructor::registerEditor(editor("List"), "Open List Editor", false);
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    ASSERT_NE(midi, nullptr);
    GMidiEditorPreference preference("Default Edit Action");
    // The choice exists once the control has been created; it lists the registered editors in
    // their order and starts at the current default.
    CmObject* control = preference.createEditor(0, 0, 300, 20);
    ASSERT_NE(control, nullptr);
    UStringListValue* choice = preference.getChoice();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->countStrings(), 2);
    EXPECT_EQ(choice->getValue(), 0);
    choice->setValue(1);
    // apply() takes the choice over into the constructor, here index 1, the list editor. Storing
    // it is left to the calls below.
    preference.apply();
    EXPECT_EQ(midi->getDefaultIndex(), 1);
    preference.save();
    EXPECT_EQ(FDefaultPool::getSection("MIDI", 0, false)->getInt("Default Editor"), 1);
    FAttributes saved;
    preference.saveAttributes(saved);
    // The same choice is kept under two names: "Default Editor" in the settings pool and
    // "EditorIndex" in an attribute archive. save() and load() use the first, saveAttributes() and
    // loadAttributes() the second.
    EXPECT_EQ(saved.getInt("EditorIndex"), 1);
    control->release();
    preference.closeEditor();

    // A restart: the key editor is the default again until the stored choice is read.
    midi->setDefaultIndex(0);
    preference.load();
    EXPECT_EQ(midi->getDefaultIndex(), 1);
    // A stored index that names no editor leaves the default.
    FDefaultPool::getSection("MIDI", 0, false)->setInt("Default Editor", 2);
    preference.load();
    // With two editors, 2 is out of range. The default stays at 1, the value of the previous load,
    // and does not fall back to 0.
    EXPECT_EQ(midi->getDefaultIndex(), 1);
    FAttributes archived;
    archived.setInt("EditorIndex", 0);
    // Reading an archive takes effect at once, without a call to apply().
    preference.loadAttributes(archived);
    EXPECT_EQ(midi->getDefaultIndex(), 0);
}

} // namespace
} // namespace lumetra::testing
