// The MIDI track's row in the project window: its view components, the MIDI setup's
// musical-time bit, and what the part image draws inside a part in each style, read back
// from a recording device.

#include "editors/midi/tests/MidiTrackRowFixture.h"

#include "foundation/object/FClassRegistry.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "foundation/misc/FComponentManager.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/tracks/MMidiTrack.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Segment = std::array<int32_t, 4>;

// A part rectangle 128 pixels high, so that the Lines style's y is bottom - pitch at z = 1.
const URect kPartRect(0, 10, 400, 138);


// Pixels of seconds on the fixture's scale (400 px over 50 s).
class MidiPartImageTest : public MidiTrackRowTest {
protected:
    int32_t x(double seconds) const { return pixelOf(seconds); }
};

// ---- The row's views

TEST_F(MidiPartImageTest, MidiTracksGetTheirOwnRowViewAndPartImage)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiTrackEvent* bass = addMidiTrack("Bäss");
    for (MMidiTrackEvent* track : {keys, bass}) {
        PMidiTrackView* row = rowOf(track);
        ASSERT_NE(row, nullptr) << track->getName();
        EXPECT_TRUE(row->hasViewerFlag(PMidiTrackView::kMidiTrackViewFlag));
        auto* image = dynamic_cast<PMidiPartImage*>(row->getEventImage());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getViewer(), row);
        EXPECT_NE(row->getDrawnRects(), nullptr);
    }
    // The class registry's instances: a view with no track and an image with no view.
    CmObject* made = FClassRegistry::getRegistry().createObject("PMidiTrackView");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("PTrackView"));
    made->release();
    made = FClassRegistry::getRegistry().createObject("PMidiPartImage");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<PMidiPartImage*>(made)->getViewer(), nullptr);
    made->release();
}

TEST_F(MidiPartImageTest, ControlsComeFromTheSkinOverItsBackgroundColour)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    // The skin lives in a single UIWizard shared by the tests of a process, so it is emptied
    // before the first check and again at the end; otherwise a template from another test could
    // supply the controls.
    UIWizard::resetForTests();
    // No "MIDITrackControls" in the skin: no controls.
    EXPECT_EQ(FComponentManager::createView(keys, context, "Track Control View", 0), nullptr);

    UIWizard::instance().addDescriptionText(
        "<skin><templates><template name='MIDITrackControls' size='0,0,190,35'/></templates></skin>");
    CmObject* made = FComponentManager::createView(keys, context, "Track Control View", 0);
    auto* controls = dynamic_cast<PTrackControls*>(made);
    ASSERT_NE(controls, nullptr);
    // The skin above names no "MIDITrackBackground", so a default colour is used; the second skin
    // names it and its value wins.
    EXPECT_EQ(controls->getBackgroundBrush().color.getRGB(), 0x4B7672u);
    made->release();

    UIWizard::resetForTests();
    UIWizard::instance().addDescriptionText(
        "<skin><scheme><color name='MIDITrackBackground' value='#102030'/></scheme>"
        "<templates><template name='MIDITrackControls' size='0,0,190,35'/></templates></skin>");
    made = FComponentManager::createView(keys, context, "Track Control View", 0);
    controls = dynamic_cast<PTrackControls*>(made);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->getBackgroundBrush().color.getRGB(), 0x102030u);
    made->release();
    UIWizard::resetForTests();
}

TEST_F(MidiPartImageTest, MidiSetupFollowsWhetherTheTimeLineIsMusical)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    PMidiTrackView* row = rowOf(keys);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->getTimeScale(), scale);
    // One setup object serves all rows, so a bit changed through one row is seen by every other
    // reader of these flags.
    PMidiSetup& setup = PMidiSetup::get();
    // The fixture's scale shows seconds: the first override that ran cleared the bit.
    row->onDisplayFormatChanged();
    EXPECT_EQ(setup.getEditFlags() & PMidiSetup::kEditSnap, 0);
    // A domain change reaches the row through its scale, and through the list's hook.
    scale->setDisplayFormat(kDomainMusical);
    // Three ways in are tried: the scale's update, the track list's hook and a newly set scale.
    // The format is flipped before each, so a call that did nothing would leave the wrong bit
    // behind.
    row->update(scale, 0);
    EXPECT_EQ(setup.getEditFlags() & PMidiSetup::kEditSnap, PMidiSetup::kEditSnap);
    scale->setDisplayFormat(kDomainSeconds);
    view->onDisplayFormatChanged();
    EXPECT_EQ(setup.getEditFlags() & PMidiSetup::kEditSnap, 0);
    scale->setDisplayFormat(kDomainMusical);
    row->setTimeScale(scale);
    EXPECT_EQ(setup.getEditFlags() & PMidiSetup::kEditSnap, PMidiSetup::kEditSnap);
    // Other bits stay; without a scale nothing changes.
    setup.setEditFlags(0x41);
    // Made without a time scale, so the update has no format to read and leaves 0x41 as it is,
    // although the fixture's scale is musical at this point.
    auto* loose = new PMidiTrackView(keys, context);
    loose->updateMusicalTimeFlag();
    EXPECT_EQ(setup.getEditFlags(), 0x41);
    loose->release();
    row->updateMusicalTimeFlag();
    // 0x41 with the musical bit 0x02 added gives 0x43; the bits that were set before are kept.
    EXPECT_EQ(setup.getEditFlags(), 0x43);
}

// ---- Styles

TEST_F(MidiPartImageTest, LinesMapPitchToHeight)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    // Pitch 0 lies on the bottom and is not drawn; 1 and 127 are; with Hp = 128 and z = 1
    // y = 138 - pitch.
    addNote(part, 1.0, 2.0, 0);
    addNote(part, 4.0, 2.0, 1);
    addNote(part, 7.0, 2.0, 64);
    addNote(part, 10.0, 2.0, 127);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    // The heights are 138 - 1 = 137, 138 - 64 = 74 and 138 - 127 = 11; pitch 0 would land on 138,
    // the bottom edge itself. Each line runs from the note's start to its end.
    const std::vector<Segment> expected = {
        {x(4.0), 137, x(6.0), 137}, {x(7.0), 74, x(9.0), 74}, {x(10.0), 11, x(12.0), 11}};
    EXPECT_EQ(device.segments(), expected);
    EXPECT_TRUE(device.diamonds().empty());
    // The notes are gathered: one call for all of them.
    EXPECT_EQ(device.flushes(), 1);
}

TEST_F(MidiPartImageTest, ContentZoomNarrowsThePitchRanges)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    // z = 2: R = 64, low 32, high 96; y = 138 - 2 (p - 32).
    for (const auto& [pitch, at] : {std::pair{31, 1.0}, std::pair{32, 3.0}, std::pair{33, 5.0}, std::pair{95, 7.0},
                                    std::pair{96, 9.0}, std::pair{97, 11.0}})
        addNote(part, at, 1.0, pitch);
    // The image takes its content zoom from the track list's vertical scale, so it is set there
    // and not on the image.
    view->getVerticalScaleObject()->setZoom(2.0);
    EXPECT_EQ(imageOf(keys)->getContentZoom(), 2.0);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    // Both limits are left out. Pitch 33 gives 138 - 2 = 136 and 95 gives 138 - 126 = 12, while 32
    // would fall on the bottom at 138 and 96 on the top at 10.
    const std::vector<Segment> expected = {{x(5.0), 136, x(6.0), 136}, {x(7.0), 12, x(8.0), 12}};
    EXPECT_EQ(device.segments(), expected);
    // Outside a track list the zoom is 1.
    EXPECT_EQ(PMidiPartImage().getContentZoom(), 1.0);
}

TEST_F(MidiPartImageTest, ScoresDrawNoteHeadsWithStemsByPitch)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    // Rd = 58 over 29 .. 87: y = 138 - (128 (p - 29)) / 58.
    addNote(part, 1.0, 1.0, 28);
    // The division drops its fraction before the subtraction: pitch 30 gives 128 / 58 = 2 and y
    // 136, and pitch 86 gives 7296 / 58 = 125 and y 13, where rounding would give 12.
    addNote(part, 2.0, 1.0, 29);  // on the bottom
    addNote(part, 3.0, 1.0, 30);  // y 136, stem up (below 58)
    addNote(part, 4.0, 1.0, 58);  // y 138 - 64 = 74, stem down
    addNote(part, 5.0, 1.0, 86);  // y 138 - 125 = 13, stem down
    addNote(part, 6.0, 1.0, 87);  // on the top
    addNote(part, 7.0, 1.0, 88);
    PMidiPartImage::setPartDataStyle(PMidiPartImage::kScores);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    const auto head = [](int32_t hx, int32_t y, bool up) {
        std::vector<Segment> lines = {{hx, y, hx + 4, y}, {hx + 1, y + 1, hx + 3, y + 1}, {hx + 1, y - 1, hx + 3, y - 1}};
        lines.push_back(up ? Segment{hx + 3, y - 7, hx + 3, y} : Segment{hx, y + 1, hx, y + 8});
        return lines;
    };
    std::vector<Segment> expected;
    for (const auto& [at, y, up] : {std::tuple{3.0, 136, true}, std::tuple{4.0, 74, false}, std::tuple{5.0, 13, false}}) {
        const std::vector<Segment> lines = head(x(at), y, up);
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(device.segments(), expected);
    // Flushed after every note of the style that reached the range.
    EXPECT_GE(device.flushes(), 3);
}

TEST_F(MidiPartImageTest, DrumsPlaceDiamondsFromThePartTopOnEveryRow)
{
    MMidiTrackEvent* first = addMidiTrack("Kit");
    MMidiTrackEvent* second = addMidiTrack("Percussion");
    PMidiPartImage::setPartDataStyle(PMidiPartImage::kDrums);
    for (MMidiTrackEvent* track : {first, second}) {
        MMidiPartEvent* part = addPart(track, 0.0, 40.0);
        for (const auto& [pitch, at] :
             {std::pair{29, 1.0}, std::pair{30, 2.0}, std::pair{86, 3.0}, std::pair{87, 4.0}, std::pair{88, 5.0}})
            addNote(part, at, 0.5, pitch);
        // The second row's part lies lower: its diamonds move with it.
        const int32_t top = track == first ? 10 : 60;
        const URect rect(0, top, 400, top + 128);
        PenDevice device;
        drawPart(device, track, part, rect);
        // Here y counts down from the part's top, the other way from the note heads: pitch 30
        // gives top + 2 and 86 gives top + 125, so higher notes lie lower. Pitches 29, 87 and 88
        // are at or beyond the limits and are left out.
        const std::vector<UPoint> expected = {UPoint(x(2.0), top + 2), UPoint(x(3.0), top + 125)};
        EXPECT_EQ(device.diamonds(), expected) << track->getName();
        EXPECT_EQ(device.brushColours, std::vector<int32_t>{PMidiPartImage::kDiamondColour});
    }
}

TEST_F(MidiPartImageTest, DrumMapTracksShowDiamondsUnlessNoDataOrEditAsDrumsOff)
{
    MMidiTrackEvent* kit = addMidiTrack("Kit");
    kit->getMidiTrack()->setStatus(MMidiTrack::kDrumMapActive, true);
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* kitPart = addPart(kit, 0.0, 40.0);
    MMidiPartEvent* keysPart = addPart(keys, 0.0, 40.0);
    for (MMidiPartEvent* part : {kitPart, keysPart})
        addNote(part, 2.0, 1.0, 60);
    struct Case {
        int32_t style;
        bool editAsDrums;
        MMidiTrackEvent* track;
        MMidiPartEvent* part;
        size_t diamonds;
        size_t segments;
    };
    // A drum-map track with the switch on shows a diamond even when the style is lines or scores,
    // but the no-data style wins over it. With the switch off, or without a drum map, the chosen
    // style applies.
    const Case cases[] = {
        {PMidiPartImage::kLines, true, kit, kitPart, 1, 0},
        {PMidiPartImage::kScores, true, kit, kitPart, 1, 0},
        {PMidiPartImage::kNoData, true, kit, kitPart, 0, 0},
        {PMidiPartImage::kLines, false, kit, kitPart, 0, 1},
        {PMidiPartImage::kLines, true, keys, keysPart, 0, 1},
        {PMidiPartImage::kNoData, true, keys, keysPart, 0, 0},
    };
    for (const Case& c : cases) {
        // Both settings are static and outlast a case, so every case sets both.
        PMidiPartImage::setPartDataStyle(c.style);
        PMidiPartImage::setEditAsDrums(c.editAsDrums);
        PenDevice device;
        drawPart(device, c.track, c.part, kPartRect);
        EXPECT_EQ(device.diamonds().size(), c.diamonds) << c.track->getName() << " style " << c.style;
        EXPECT_EQ(device.segments().size(), c.segments) << c.track->getName() << " style " << c.style;
    }
}

// ---- The visible window

TEST_F(MidiPartImageTest, OnlyLinesShowNotesThatBeganBeforeTheWindow)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    addNote(part, 2.0, 10.0, 60); // 2 .. 12 s, into a window from 10 s
    addNote(part, 11.0, 1.0, 62);
    const URect area(x(10.0), 10, x(20.0), 138);
    const int32_t windowStart = x(10.0);
    for (const int32_t style : {PMidiPartImage::kLines, PMidiPartImage::kScores, PMidiPartImage::kDrums}) {
        PMidiPartImage::setPartDataStyle(style);
        PenDevice device;
        drawPart(device, keys, part, kPartRect, area);
        if (style == PMidiPartImage::kLines) {
            // The first line keeps its true start at 2 s although that lies left of the area; it
            // is not cut to the window on that side.
            const std::vector<Segment> expected = {{x(2.0), 78, x(12.0), 78}, {x(11.0), 76, x(12.0), 76}};
            EXPECT_EQ(device.segments(), expected);
        } else {
            // Only the note from 11 s: its head (or diamond) starts inside the window.
            const auto segments = device.segments();
            const auto diamonds = device.diamonds();
            // Counts either shape as one note: a head is 4 segments and no diamond, a drum note is
            // no segment and 1 diamond worth 4. Drawing the long note from 2 s as well would bring
            // the sum to 8.
            EXPECT_EQ(segments.size() + diamonds.size() * 4, 4u) << "style " << style;
            for (const Segment& s : segments)
                EXPECT_GE(std::min(s[0], s[2]), windowStart);
            for (const UPoint& d : diamonds)
                EXPECT_EQ(d.x, x(11.0));
        }
    }
}

TEST_F(MidiPartImageTest, HeadsAndDiamondsJustBeforeTheWindowStillShow)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    const URect area(x(10.0), 10, x(20.0), 138);
    // The window starts at the time of the pixel left of the area.
    TTime first;
    // Asked of the row rather than computed as 10 s less one pixel, so that offsets as small as
    // 0.02 s are measured from the very time the row gives.
    ASSERT_TRUE(rowOf(keys)->pixelToTime(area.left - 1, first));
    const double tStart = first.convertInto(gSecondsDomain);
    // One event where the walk starts (the last one at or before the window's start), and
    // a note well inside: a note within 0.1 s before the start still shows, a controller
    // only from the start on.
    struct Case {
        double offset;
        bool note;
        bool shown;
    };
    const Case cases[] = {{-0.15, true, false}, {-0.05, true, true}, {0.0, true, true},
                          {-0.02, false, false}, {0.0, false, true}};
    for (const int32_t style : {PMidiPartImage::kScores, PMidiPartImage::kDrums})
        for (const Case& c : cases) {
            // A new part for every case keeps the events of earlier cases out of the drawing, as
            // only this part is passed to drawPart().
            MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
            if (c.note)
                addNote(part, tStart + c.offset, 0.1, 50);
            else
                addController(part, tStart + c.offset, 7, 127);
            addNote(part, tStart + 1.0, 0.1, 60);
            PMidiPartImage::setPartDataStyle(style);
            PenDevice device;
            drawPart(device, keys, part, kPartRect, area);
            // The note one second inside the window is drawn in every case, as the 4 segments of a
            // head or as a diamond with none. To this come 4 for a shown note in the scores style,
            // or 1 for a controller's bar, which both styles draw: a controller exactly at the
            // start makes 5 in scores and 1 in drums.
            const size_t inside = style == PMidiPartImage::kDrums ? 0 : 4;
            const bool lines = c.shown && (!c.note || style == PMidiPartImage::kScores);
            const size_t expected = inside + (lines ? (c.note ? 4 : 1) : 0);
            EXPECT_EQ(device.segments().size(), expected) << "style " << style << " at " << c.offset;
            if (style == PMidiPartImage::kDrums) {
                EXPECT_EQ(device.diamonds().size(), c.note && c.shown ? 2u : 1u) << "at " << c.offset;
            }
        }
}

TEST_F(MidiPartImageTest, LinesEndAtTheAreaAndZeroLengthNotesTakeOnePixel)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    addNote(part, 1.0, 0.0, 60);   // no length
    addNote(part, 3.0, 20.0, 61);  // past the area's right edge
    const URect area(0, 10, x(10.0), 138);
    PenDevice device;
    drawPart(device, keys, part, kPartRect, area);
    // The first note has no length and still gets an end one pixel on, so it stays visible. The
    // second ends at 23 s but is cut at the area's right edge, x(10.0).
    const std::vector<Segment> expected = {{x(1.0), 78, x(1.0) + 1, 78}, {x(3.0), 77, x(10.0), 77}};
    EXPECT_EQ(device.segments(), expected);
}

TEST_F(MidiPartImageTest, EventsBeforeThePartStartAreNeverDrawn)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    // The part's content starts 10 s before the part: offsets move the notes.
    MMidiPartEvent* part = addPart(keys, 20.0, 10.0);
    // With an offset of 10, a note at time t in the part falls at 20 - 10 + t, so the note at 10.0
    // lies exactly on the part's start at 20 s.
    part->setOffset(10.0);
    // At the part's start, just inside the tolerance, and just past it.
    addNote(part, 10.0, 1.0, 60);
    // The tolerance lies between these two notes: 0.00005 s early is still drawn, 0.0002 s early
    // is not.
    addNote(part, 10.0 - 0.00005, 1.0, 61);
    addNote(part, 10.0 - 0.0002, 1.0, 62);
    addNote(part, 5.0, 1.0, 63);
    MEditContext* where = rowOf(keys)->getContextFor(part);
    MContext partContext(*where, part);
    // Event 0 is the note added last, because the node keeps its events in time order; its 5.0
    // becomes 20 - 10 + 5 = 15, well before the part.
    ASSERT_DOUBLE_EQ(partContext.eventStartToGlobal(part->getNode()->getEvent(0)), 15.0);
    PenDevice device;
    const URect rect(x(20.0), 10, x(30.0), 138);
    drawPart(device, keys, part, rect);
    // Only the heights are compared, as each pitch has its own: 60 gives 78 and 61 gives 77. They
    // are sorted so that the check does not depend on which of the two notes is drawn first.
    std::vector<int32_t> ys;
    for (const Segment& s : device.segments())
        ys.push_back(s[1]);
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<int32_t>{77, 78}));
}

// ---- Controllers

TEST_F(MidiPartImageTest, ControllersAreBarsOfTheirValueScaledByTheZoom)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    // A value of 0 has no height and gives no bar, so four controllers make three bars.
    addController(part, 1.0, 7, 0);
    addController(part, 2.0, 7, 127);
    addController(part, 3.0, 7, 64);
    addController(part, 4.0, 7, 32);
    struct Case {
        double zoom;
        std::vector<Segment> bars;
    };
    // Single precision: 128 * 64/127 = 64.5 -> 73.49 -> 73; 128 * 32/127 = 32.25 -> 105.
    const Case cases[] = {
        {1.0, {{x(2.0), 10, x(2.0), 138}, {x(3.0), 73, x(3.0), 138}, {x(4.0), 105, x(4.0), 138}}},
        // z = 2: 127 and 64 reach the top, 32 goes to 138 - 64.5 = 73.
        {2.0, {{x(2.0), 10, x(2.0), 138}, {x(3.0), 10, x(3.0), 138}, {x(4.0), 73, x(4.0), 138}}},
    };
    // At zoom 2 the value 64 would need 2 * 64.5 = 129 pixels in a part 128 high, so its bar stops
    // at the top.
    for (const Case& c : cases) {
        view->getVerticalScaleObject()->setZoom(c.zoom);
        PenDevice device;
        drawPart(device, keys, part, kPartRect);
        EXPECT_EQ(device.segments(), c.bars) << "zoom " << c.zoom;
    }
    // "Show Controllers" off: no bars in any style.
    PMidiPartImage::setShowPartControllers(false);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    EXPECT_TRUE(device.segments().empty());
}

TEST_F(MidiPartImageTest, MutedEventsAreLeftOutAndMutedPartsDrawPlain)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    addNote(part, 1.0, 1.0, 60)->setMuted(true);
    addNote(part, 3.0, 1.0, 61);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    EXPECT_EQ(device.segments(), (std::vector<Segment>{{x(3.0), 77, x(4.0), 77}}));
    ASSERT_FALSE(device.penColours.empty());
    EXPECT_EQ(device.penColours.back(), UColor(0));
    part->setMuted(true);
    PenDevice muted;
    drawPart(muted, keys, part, kPartRect);
    ASSERT_FALSE(muted.penColours.empty());
    EXPECT_EQ(muted.penColours.back(), UColor(PMidiPartImage::kPlainColour));
    // Unmuted again so that the colour checked next comes from the background flag alone.
    part->setMuted(false);
    rowOf(keys)->setViewerFlag(PMidiPartImage::kBackgroundDrawing, true);
    PenDevice behind;
    drawPart(behind, keys, part, kPartRect);
    ASSERT_FALSE(behind.penColours.empty());
    EXPECT_EQ(behind.penColours.back(), UColor(PMidiPartImage::kBackgroundColour));
}

// ---- Quick zoom

TEST_F(MidiPartImageTest, QuickZoomSkipsPartsAboveSixtyEvents)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    for (int32_t i = 0; i < 59; ++i)
        addNote(part, 0.5 * i, 0.25, 60);
    PTimeEditController::setQuickZoom(true);
    editor->setZooming(true);
    // 59, 60 and 61 events.
    for (const auto& [events, drawn] : {std::pair{59, true}, std::pair{60, true}, std::pair{61, false}}) {
        while (part->getNode()->getEventCount() < events)
            addNote(part, 35.0, 0.25, 62);
        // Cleared first so that the check below shows what this drawing did to the bit: skipping a
        // part sets it, drawing the part leaves it clear.
        editor->setStateBits(PTimeEditController::kRedrawAfterZoom, false);
        PenDevice device;
        drawPart(device, keys, part, kPartRect);
        EXPECT_EQ(!device.segments().empty(), drawn) << events;
        EXPECT_EQ((editor->getState() & PTimeEditController::kRedrawAfterZoom) != 0, !drawn) << events;
    }
    // Not zooming, or the preference off: drawn.
    editor->setZooming(false);
    // The part holds 61 events by now, over the limit, so each of the two drawings below shows
    // that lifting one condition alone is enough to bring the notes back.
    PenDevice notZooming;
    drawPart(notZooming, keys, part, kPartRect);
    EXPECT_FALSE(notZooming.segments().empty());
    editor->setZooming(true);
    PTimeEditController::setQuickZoom(false);
    PenDevice off;
    drawPart(off, keys, part, kPartRect);
    EXPECT_FALSE(off.segments().empty());
    editor->setZooming(false);
}

TEST_F(MidiPartImageTest, PartsWithoutEventsDrawNothing)
{
    MMidiTrackEvent* keys = addMidiTrack("Keys");
    MMidiPartEvent* part = addPart(keys, 0.0, 40.0);
    PenDevice device;
    drawPart(device, keys, part, kPartRect);
    // No call of any kind may be recorded, so an empty part does not even set a pen or a brush.
    EXPECT_TRUE(device.calls.empty());
}

// ---- Preferences

TEST_F(MidiPartImageTest, PreferencesFillTakeAndRedrawEditors)
{
    UIntValue value(0, 100);
    // Direction 0 fills the value from the setting, and 1 takes the setting from the value. The
    // value holds given before the call and filled after it; style, controllers and drums are the
    // settings expected afterwards.
    struct Case {
        int32_t tag;
        int32_t direction;
        int32_t given;
        int32_t style;
        bool controllers;
        bool drums;
        int32_t filled;
    };
    // The cases build on each other and must stay in this order: style 2, taken in the second, is
    // still expected in the last. The given 9 matches no setting, so a value that still holds 9
    // was not filled.
    const Case cases[] = {
        {123, 0, 9, 1, true, true, 1},   // fill: the style
        {123, 1, 2, 2, true, true, 2},   // take: the style
        {124, 1, 0, 2, false, true, 0},  // "Show Controllers" off keeps the style
        {124, 0, 9, 2, false, true, 0},  // fill: the switch
        {125, 1, 0, 2, false, false, 0}, // edit as drums
        {125, 0, 9, 2, false, false, 9}, // nothing to fill
        {126, 1, 3, 2, false, false, 3}, // unknown: nothing
    };
    for (const Case& c : cases) {
        // Lets pending redraws happen first, so that an invalid area found below comes from this
        // call.
        run();
        value.setTag(c.tag);
        value.setValue(c.given);
        PMidiPartImage::preferenceChanged(&value, c.direction);
        EXPECT_EQ(PMidiPartImage::getPartDataStyle(), c.style) << c.tag;
        EXPECT_EQ(PMidiPartImage::isShowPartControllers(), c.controllers) << c.tag;
        EXPECT_EQ(PMidiPartImage::isEditAsDrums(), c.drums) << c.tag;
        EXPECT_EQ(value.getValue(), c.filled) << c.tag;
        const bool redrawn = c.direction == 1 && c.tag != 126;
        EXPECT_EQ(!window->getInvalidArea().isEmpty(), redrawn) << c.tag;
    }

    // Filed under "Event Display", "MIDI" with the store keys; none for tag 125.
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(PMidiPartImage::registerPreferences());
    std::vector<std::string> keys;
    for (const char* name : {"Part Data Mode", "Show Controllers", "Edit as Drums when Drummap is assigned"}) {
        const char* path[] = {"Event Display", "MIDI", name, nullptr};
        // A preference that is not filed adds no entry, since dynamic_cast of a null pointer gives
        // null. The third name is looked up to show that it is absent.
        if (auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path)))
            keys.push_back(std::string(preference->getSection().text()) + "/" + preference->getKey().text());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"PMidiPartImage/Data Style", "PMidiPartImage/Show Controllers"}));
    GPreferenceManager::resetForTesting();
    manager->release();
}

}} // namespace
} // namespace lumetra::testing
