// The drum editor: its rows, diamonds and grid thinning, the editor unit in a real editor
// window over the GM names (the track has no map), Option-click insertion of a row's sound,
// row moves that stop at the first and last rows, and the stroke tool inserting and
// deleting the notes of one row, each stroke one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/midi/MDrumEditController.h"
#include "editors/midi/PDrumMapDefs.h"
#include "editors/midi/PDrumMapValue.h"
#include "editors/midi/PDrumNoteValue.h"
#include "editors/midi/PDrumViewer.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/PStrokeManipulator.h"
#include "editors/midi/tests/KeyEditorFixture.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTime.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UWindowManager.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra::testing {
namespace {

// --- Rows and diamonds ---------------------------------------------------------------------

TEST(DrumGeometry, RowsAreTwentyTimesTheZoomHighAndPositionsFallIntoTheOneHundredTwentyEightRows)
{
    // rowAt() divides y by the row height and holds the quotient within 0 to 127. 19 / 20 gives
    // row 0, 20 / 20 gives 1 and 2559 / 20 gives 127; 2560 / 20 would be 128 and is held at 127.
    // With a height of 40, y 79 still lies in row 1, and a height of 0 is taken as 1, so y 5 is
    // row 5.
    struct Case {
        const char* what;
        int32_t y;
        double rh;
        int32_t row;
    } const cases[] = {
        {"above the first row", -1, 20.0, 0},
        {"the first row's last pixel", 19, 20.0, 0},
        {"the second row's first", 20, 20.0, 1},
        {"the last row's last pixel", 2559, 20.0, 127},
        {"below the last row", 2560, 20.0, 127},
        {"zoom 2", 79, 40.0, 1},
        {"a row of no height divides by one", 5, 0.0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDrumViewer::rowAt(c.y, c.rh), c.row) << c.what;
    EXPECT_EQ(PDrumViewer::rowTop(3, 20.0), 60);
    EXPECT_EQ(PDrumViewer::rowTop(3, 16.0), 48); // zoom 0.8
    // The centre is the row's top plus half its height, with the half pixel dropped: 60 + 10 = 70
    // here, and for a height of 19 it is 57 + 9 = 66.
    EXPECT_EQ(PDrumViewer::rowCentre(3, 20.0), 70);
    EXPECT_EQ(PDrumViewer::rowCentre(3, 19.0), 66);
}

TEST(DrumGeometry, ADiamondIsItsRowsSquareInsetByTwoAndAtMostEighteenPixels)
{
    // Row 3 at zoom 1: a 16-pixel diamond between y 62 and 78, centred on x.
    const URect square = PDrumViewer::eventSquare(3, 100, 20.0);
    // The square is as wide as the row is high and has the event's x in its middle: row 3 spans y
    // 60 to 80, so x runs from 100 - 10 to 100 + 10.
    EXPECT_EQ(square, URect(90, 60, 110, 80));
    EXPECT_EQ(PDrumViewer::diamondBox(square), URect(92, 62, 108, 78));
    // The side is the row height rounded down to an even number, less two pixels at either edge,
    // and no more than 18. A height of 19 becomes 18 and leaves 14, 21 becomes 20 and leaves 16,
    // and 24 would leave 20 but is cut to 18.
    struct Case {
        const char* what;
        double rh;
        int32_t side;
    } const cases[] = {
        {"an odd row height makes the square even", 19.0, 14},
        {"16 pixels", 21.0, 16},
        {"18 pixels: the limit", 22.0, 18},
        {"an odd 23 is 22 and stays 18", 23.0, 18},
        {"20 pixels inset to 18", 24.0, 18},
        {"zoom 2: 36 pixels inset to 18", 40.0, 18},
    };
    for (const Case& c : cases) {
        // Row 0 and x 50 are arbitrary; the side depends on the row height alone. Height and width
        // are both checked because the inset must keep the box square.
        const URect d = PDrumViewer::diamondBox(PDrumViewer::eventSquare(0, 50, c.rh));
        EXPECT_EQ(d.getHeight(), c.side) << c.what;
        EXPECT_EQ(d.getWidth(), c.side) << c.what;
    }
}

TEST(DrumGeometry, GridPointsCloserThanFivePixelsAreThinnedByPowersOfTwo)
{
    // Builds 16 grid positions starting at x 0, so a thinned result can be checked by its count
    // and by the distance between its first two points.
    auto spaced = [](int32_t gap) {
        std::vector<int32_t> xs;
        for (int32_t i = 0; i < 16; ++i)
            xs.push_back(i * gap);
        return xs;
    };
    // The number of points stepped over doubles until the distance reaches five pixels. A gap of 2
    // gives 4 and then 8, so one point in four stays; a gap of 3 gives 6 and a gap of 4 gives 8,
    // so one in two stays; from 5 upwards nothing is dropped.
    struct Case {
        int32_t gap;
        size_t every;
    } const cases[] = {{2, 4}, {3, 2}, {4, 2}, {5, 1}, {6, 1}};
    for (const Case& c : cases) {
        // The right limit of 1000 lies far beyond the last point, at most 15 * 6 = 90, so thinning
        // is the one reason a point can be missing here.
        const std::vector<int32_t> shown = PDrumViewer::thinnedGrid(spaced(c.gap), 1000);
        ASSERT_FALSE(shown.empty()) << c.gap;
        // The count is rounded up because the point at 0 is kept and the thinning goes on from it:
        // 16 points taken one in four leave 4, taken one in two leave 8.
        EXPECT_EQ(shown.size(), (16 + c.every - 1) / c.every) << c.gap;
        EXPECT_EQ(shown.size() > 1 ? shown[1] - shown[0] : 0, int32_t(c.every) * c.gap) << c.gap;
    }
    // Points right of the area are not drawn.
    EXPECT_EQ(PDrumViewer::thinnedGrid(spaced(10), 25).size(), 3u);
}

// --- The editor in a window ----------------------------------------------------------------

class DrumEditorTest : public MidiPartWindowTest {
protected:
    void open()
    {
        // The settings section is created and given its defaults before the controller is built,
        // so the editor finds a filled section when it opens. Tests that need a pool or a stored
        // width must put it in place before calling open().
        FDefaults* section = FDefaultPool::getSection(MDrumEditController::kDrumSettingsSection,
                                                      MDrumEditController::kDrumSettingsVersion, true);
        MMidiEditController::initSettingsDefaults(*section);
        CmLinkedList contexts;
        contexts.add(partContext);
        unit = new MDrumEditController(contexts);
        // The viewer and its visible area are asked for after the unit is in its window, since the
        // visible rectangle depends on the window's size. The helper returns void because the
        // ASSERT macros need that.
        openUnit(unit, URect(40, 40, 940, 640));
        viewer = unit->getDrumViewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->getVisibleRect(visible));
    }
    // Tells the fixture which display holds the notes. The check of unit lets it answer null
    // before open() and after a test has closed the editor and cleared the pointers.
    PMidiViewer* noteDisplay() const override { return unit ? viewer : nullptr; }
    void setSnap(bool on) { viewer->getTimeEditController()->getSnapValue()->setValue(on ? 1 : 0); }
    // Bars and beats, a quarter note 120 pixels wide: the rows' 1/16 grid is 30 pixels apart.
    void showBars()
    {
        // The resolution counts ticks per pixel: a quarter note is 480 ticks, and 480 / 4.0 gives
        // 120 pixels. A 1/16 is 120 ticks and so 30 pixels. The stroke tests rely on this spacing
        // when they choose their distances.
        PTimeScale* scale = viewer->getTimeScale();
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setDisplayFormat(kDomainMusical);
        scale->setResolution(4.0);
        // The origin is built in the scale's own domain, which is read here after the display
        // format has been set, so the time and the scale agree on their unit.
        scale->setOrigin(TTime(scale->getDomain(), 0.0));
        run();
    }
    // The y of a row inside the visible area, counted from its first row.
    int32_t shownRowY(int32_t offset) const
    {
        // The offset counts from the row at the top of the visible area, not from row 0, so a
        // press lands in a visible row wherever the display is scrolled. The centre keeps the
        // press clear of the row's borders: with the top at 0 and a height of 20, offset 5 gives
        // 110.
        return PDrumViewer::rowCentre(PDrumViewer::rowAt(visible.top, viewer->rowHeight()) + offset, viewer->rowHeight());
    }
    // A stroke with the tool from one point to another of the display, the mouse scripted.
    void stroke(const UPoint& from, const UPoint& to)
    {
        // localToGlobal() changes the point it is given, so copies are converted for the scripted
        // mouse, which works in global coordinates, while from stays local for the calls on the
        // viewer.
        UPoint a = from, b = to;
        viewer->localToGlobal(a);
        viewer->localToGlobal(b);
        // The whole gesture is scripted before the tool is called. The press is taken from the
        // queue just below; the movement and the release are left for track() to follow.
        host.press(raster::pt(a.x, a.y)).moveTo(raster::pt(b.x, b.y), 30).hold(30).release();
        ui::EventRecord down;
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        // The tool is called directly and not through the window's event dispatch, so the press
        // has to be entered as the controllers' current event by hand.
        UController::getEventRecord() = down;
        PStrokeTool tool;
        // Hit testing comes before mouseDown(), as with a real click. A manipulator returned here
        // would mean that the display had handled the press itself and the stroke would not start.
        EXPECT_EQ(viewer->findObjectAt(&tool, from), nullptr) << "the press is left to the tool";
        GManipulator* made = tool.mouseDown(viewer, from);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->track());
        // The manipulator belongs to the caller and is released once its tracking is over; run()
        // then works off what the edit has left pending before a test looks at the notes.
        made->release();
        run();
    }

    // Borrowed pointers that are set by open(). A test that closes the editor must clear both, or
    // noteDisplay() would hand out a dead viewer.
    MDrumEditController* unit = nullptr;
    PDrumViewer* viewer = nullptr;
    // The visible area as it was when open() ended. It is not refreshed, so positions taken from
    // it hold as long as a test neither scrolls nor resizes the display.
    URect visible;
};

TEST_F(DrumEditorTest, WithoutATrackMapTheListShowsTheGmSoundsInTheirOrderBesideTheRows)
{
    open();
    int32_t minHeight = 0, minWidth = 0;
    // The height is the first output and the width the second, the reverse of the usual order.
    EXPECT_TRUE(unit->getMinimumSize(minHeight, minWidth));
    EXPECT_EQ(minHeight, 293);
    EXPECT_EQ(minWidth, 483);
    // The inset is the list's width together with the separator bar beside it, and it marks where
    // the notes begin.
    EXPECT_EQ(unit->getLeftInset(), 200);
    CmStr text;
    unit->getTitle(text);
    EXPECT_STREQ(text.text(), "Drum Editor: Riff");
    int32_t version = 0;
    ASSERT_TRUE(unit->getSettingsName(text, version));
    EXPECT_STREQ(text.text(), "MDrumEditController");
    EXPECT_EQ(version, 4);
    EXPECT_EQ(unit->getTrackDrumMap(), nullptr);
    PDrumMap* map = unit->getEditorDrumMap();
    ASSERT_NE(map, nullptr);
    // The display and the editor must use the same map object; with two maps the rows of the notes
    // could stand for other sounds than the names beside them.
    EXPECT_EQ(viewer->getDrumMap(), map);
    // 128 rows of 20 pixels make 2560. The list has the same row count and height, which keeps its
    // names level with the rows of notes.
    EXPECT_EQ(viewer->getFrame().getHeight(), 2560);
    // The list: 128 rows of 20 over the four columns of the sound list.
    UMatrixView* list = unit->getList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRowCount(), 128);
    EXPECT_EQ(list->getRowHeight(), 20);
    EXPECT_EQ(list->getColumnList()->countColumns(), 4);
    // Without a track map the list works through the plain sound definition, whose four columns
    // were counted above.
    auto* definition = dynamic_cast<PDefaultDrumMapDef*>(list->getMatrixDef());
    ASSERT_NE(definition, nullptr);
    // The GM order leads with the kit from 36; its low sounds follow at row 52.
    struct Case {
        int32_t row;
        int32_t pitch;
    } const cases[] = {{0, 36}, {47, 83}, {48, 29}, {51, 35}, {52, 0}, {127, 127}};
    for (const Case& c : cases) {
        EXPECT_EQ(viewer->pitchAtRow(c.row), c.pitch) << c.row;
        EXPECT_EQ(viewer->rowOfPitch(c.pitch), c.row) << c.row;
        int32_t pitch = -1, y = -1;
        // The last of the row's 20 pixels must still give the row's own pitch; one pixel further
        // would belong to the next row.
        viewer->yToValue(PDrumViewer::rowTop(c.row, 20.0) + 19, pitch);
        EXPECT_EQ(pitch, c.pitch) << c.row;
        // The way back gives the row's centre and not the pixel that went in, so yToValue()
        // followed by valueToY() moves a position to the middle of its row.
        viewer->valueToY(c.pitch, y);
        EXPECT_EQ(y, PDrumViewer::rowCentre(c.row, 20.0)) << c.row;
    }
    CmStr name;
    ASSERT_TRUE(definition->cellText(PDefaultDrumMapDef::kInstrument, 0, name));
    EXPECT_STREQ(name.text(), map->getSoundForNote(36, PDrumMap::kModePitch)->name.text());
    EXPECT_STRNE(name.text(), "");
}

TEST_F(DrumEditorTest, OptionClickWithTheSelectToolInsertsTheSoundShownInTheRow)
{
    open();
    setSnap(false);
    GSelectTool select;
    const int32_t y = shownRowY(5);
    int32_t expected = -1;
    // The expected pitch is read through the display's own conversion, so the test holds whichever
    // row is at the top of the window.
    viewer->yToValue(y, expected);
    // A plain click inserts nothing.
    if (GManipulator* made = viewer->findObjectAt(&select, UPoint(visible.left + 40, y)))
        made->release();
    EXPECT_TRUE(notes().empty());
    // The modifier is read while findObjectAt() runs, so the key goes down and is processed before
    // the call, and comes up right after it so that later steps see no Option key.
    host.keyDown(ui::kKeyOption);
    run();
    // The note is inserted inside findObjectAt() itself. What comes back is a null manipulator:
    // the click is used up and there is nothing left to drag.
    GManipulator* made = viewer->findObjectAt(&select, UPoint(visible.left + 40, y));
    host.keyUp(ui::kKeyOption);
    run();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("GNullManipulator"));
    made->release();
    ASSERT_EQ(notes().size(), 1u);
    MMidiNote* note = notes().front();
    EXPECT_EQ(note->getKey(), expected) << "the row's pitch, not the row number";
    // This fails if the row number is stored as the key. It needs a row whose number and pitch
    // differ, which is not so for row 127, for instance.
    EXPECT_NE(note->getKey(), PDrumViewer::rowAt(y, viewer->rowHeight()));
    // The channel comes from the sound's entry in the editor's map, just as the key does.
    EXPECT_EQ(note->getChannel(), unit->getEditorDrumMap()->getSoundForNote(expected, PDrumMap::kModePitch)->channel);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Insert Note");
    EXPECT_TRUE(viewer->getSelection()->contains(note));
    // Its diamond lies in the row.
    URect square;
    ASSERT_TRUE(viewer->getEventRect(note, partContext, square));
    EXPECT_EQ(square.top, PDrumViewer::rowTop(viewer->rowOfPitch(expected), viewer->rowHeight()));
    history()->undo();
    EXPECT_TRUE(notes().empty());
}

TEST_F(DrumEditorTest, MovingANoteByRowsStopsAtTheFirstAndTheLastRow)
{
    open();
    // transposeByRows() goes from pitch to row, moves by rows and goes back to a pitch, so one row
    // down need not be one semitone. A move past either end returns the pitch it was given: -1
    // from row 0 and +1 from row 127 change nothing.
    struct Case {
        const char* what;
        int32_t row;
        int32_t rows;
        int32_t toRow; // -1: unchanged
    } const cases[] = {
        {"one row down", 3, 1, 4}, {"one row up", 3, -1, 2}, {"up from the first row", 0, -1, -1},
        {"to the first row", 1, -1, 0}, {"down from the last row", 127, 1, -1}, {"to the last row", 126, 1, 127},
    };
    for (const Case& c : cases) {
        const int32_t pitch = viewer->pitchAtRow(c.row);
        const int32_t expected = c.toRow < 0 ? pitch : viewer->pitchAtRow(c.toRow);
        EXPECT_EQ(viewer->transposeByRows(pitch, c.rows), expected) << c.what;
    }
}

TEST_F(DrumEditorTest, AStrokeClickWithoutSnapInsertsOneNoteAndAClickOnItDeletesIt)
{
    open();
    setSnap(false);
    const int32_t y = shownRowY(2);
    int32_t pitch = -1;
    viewer->yToValue(y, pitch);
    // The drag covers 300 pixels, enough to pass many grid positions, so a single note shows that
    // without snap the press alone inserts.
    stroke(UPoint(visible.left + 100, y), UPoint(visible.left + 400, y));
    ASSERT_EQ(notes().size(), 1u) << "without snap the drag adds nothing";
    EXPECT_EQ(notes(pitch).size(), 1u);
    EXPECT_EQ(unit->getSelectedRow(), PDrumViewer::rowAt(y, viewer->rowHeight())) << "the press selected the row";
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Insert Notes");
    // Counted after the insertion, so that the deletion can be shown to add exactly one step and
    // to leave the insertion's own step in place.
    const int32_t steps = history()->countUndoActions();
    // A press on the note deletes it.
    URect square;
    // The note's own rectangle gives the x of the second press. Its time is wherever the first
    // press fell, and the diamond is centred on that time.
    ASSERT_TRUE(viewer->getEventRect(notes().front(), partContext, square));
    // Start and end are the same point: a click without movement. Whether a stroke inserts or
    // deletes is settled by what lies under the press.
    stroke(UPoint((square.left + square.right) / 2, y), UPoint((square.left + square.right) / 2, y));
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(history()->countUndoActions(), steps + 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Delete Notes");
    history()->undo();
    EXPECT_EQ(notes().size(), 1u);
}

TEST_F(DrumEditorTest, WithSnapAStrokeFillsItsRowsGridOnceAndADeletingStrokeLeavesOtherRows)
{
    open();
    showBars();
    setSnap(true);
    // The two rows lie two apart, so the slanting stroke below also crosses the row between them
    // on its way.
    const int32_t y = shownRowY(2), other = shownRowY(4);
    int32_t pitch = -1, otherPitch = -1;
    viewer->yToValue(y, pitch);
    viewer->yToValue(other, otherPitch);
    // The stroke is 290 pixels long, about ten grid steps of 30 pixels.
    const int32_t left = visible.left + 10, right = visible.left + 300;
    // The press snaps to the nearest grid time, which may lie left of it.
    const std::vector<double> grid = viewer->gridTimesBetween(y, visible.left, right);
    ASSERT_GT(grid.size(), 2u);
    // The stroke wanders into another row and back: the notes stay in the press row.
    stroke(UPoint(left, y), UPoint(right, other));
    std::vector<MMidiNote*> filled = notes(pitch);
    // One note fewer than the grid has times is accepted, because the range begins left of the
    // press and may hold a time the stroke did not reach.
    EXPECT_GE(filled.size(), grid.size() - 1);
    EXPECT_TRUE(notes(otherPitch).empty());
    // Start times are floating-point ticks, so they are compared with a small tolerance and not
    // for equality.
    for (MMidiNote* note : filled)
        EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [&](double t) { return std::abs(t - note->getStart()) < 1e-6; }))
            << note->getStart();
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Insert Notes");
    // Over the same positions again: nothing twice.
    const size_t once = filled.size();
    stroke(UPoint(right, y), UPoint(left, y));
    // The limit is the larger of the two counts, because the way back may fill a grid time the
    // first stroke left empty. What it must not do is put a second note on a filled time, which
    // the count for each grid time checks next.
    EXPECT_LE(notes(pitch).size(), std::max(once, grid.size()));
    const std::vector<MMidiNote*> again = notes(pitch);
    for (double t : grid)
        EXPECT_LE(std::count_if(again.begin(), again.end(), [&](MMidiNote* n) { return std::abs(n->getStart() - t) < 1e-6; }),
                  1);
    // A note of another row, then a stroke from a filled position deletes this row's notes only.
    host.keyDown(ui::kKeyOption);
    run();
    // The select tool's Option-click puts a single note into the other row, which gives the
    // deleting stroke something outside its own row to leave alone.
    GSelectTool select;
    if (GManipulator* inserted = viewer->findObjectAt(&select, UPoint(left + 40, other)))
        inserted->release();
    host.keyUp(ui::kKeyOption);
    run();
    ASSERT_EQ(notes(otherPitch).size(), 1u);
    URect square;
    // The press is aimed at the middle of an existing note, which turns the stroke into a deleting
    // one. It then runs along the same row and past the visible edge.
    ASSERT_TRUE(viewer->getEventRect(notes(pitch).front(), partContext, square));
    stroke(UPoint((square.left + square.right) / 2, y), UPoint(visible.right + 200, y));
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Delete Notes");
    // Compared with the count after the first stroke. The exact number left depends on which notes
    // the stroke passes, so the test asks just for fewer.
    EXPECT_LT(notes(pitch).size(), once);
    EXPECT_EQ(notes(otherPitch).size(), 1u);
}

TEST_F(DrumEditorTest, AStrokeBeyondTheViewsEdgeStopsAtTheVisibleEdge)
{
    open();
    showBars();
    setSnap(true);
    // The press is 60 pixels inside the right edge, two grid steps of 30, so the stroke has
    // something to fill before it leaves the view.
    const int32_t y = shownRowY(1);
    int32_t pitch = -1;
    viewer->yToValue(y, pitch);
    stroke(UPoint(visible.right - 60, y), UPoint(visible.right + 400, y));
    const std::vector<double> upToEdge = viewer->gridTimesBetween(y, visible.right - 60, visible.right);
    ASSERT_FALSE(upToEdge.empty());
    EXPECT_FALSE(notes(pitch).empty());
    // The one extra note allows for the press itself, which may snap to a grid time left of the
    // range that was counted.
    EXPECT_LE(notes(pitch).size(), upToEdge.size() + 1);
    for (MMidiNote* note : notes(pitch)) {
        URect square;
        ASSERT_TRUE(viewer->getEventRect(note, partContext, square));
        // The middle of the diamond is what marks the note's time, so it is compared with the
        // edge; the right half of a diamond may reach beyond it.
        EXPECT_LE((square.left + square.right) / 2, visible.right);
    }
}

TEST_F(DrumEditorTest, PlayNoteAnswersOneAlsoForNoPitchAndTheStrokeToolNamesItself)
{
    open();
    FMessage none("Play Note");
    none.setInt("Pitch", -1);
    // The answer 1 means that the message was taken. A pitch of -1 stands for no note and is taken
    // as well, so the sender need not tell the two cases apart.
    EXPECT_EQ(offerMessage(unit, &none), 1);
    FMessage kick("Play Note");
    kick.setInt("Pitch", 36);
    EXPECT_EQ(offerMessage(unit, &kick), 1);
    PStrokeTool tool;
    EXPECT_STREQ(tool.getIdentifier(), "Stroke Tool");
    EXPECT_STREQ(tool.getTitle(), "Stroke");
    // Only a drum display takes a stroke.
    EXPECT_EQ(tool.mouseDown(nullptr, UPoint(0, 0)), nullptr);
}

// --- The choice of a track's map -----------------------------------------------------------

// Two maps, and the setup's openings counted.
class TwoMaps : public FShared, public PDrumMapLookup {
public:
    // The pool owns both maps: it creates them here and releases them in its destructor. Tests may
    // use the pointers while the pool lives, but must not release them.
    TwoMaps() : maps{new PDrumMap("Rock"), new PDrumMap("Jazz")}
    {
        for (PDrumMap* map : maps)
            map->nameSounds();
    }
    ~TwoMaps() override
    {
        for (PDrumMap* map : maps)
            map->release();
    }
    CmObject* clone() const override { return nullptr; }
    // Looking up by name finds nothing in this pool; the tests reach its maps by position.
    PDrumMap* findDrumMap(const char*) const override { return nullptr; }
    int32_t countDrumMaps() const override { return 2; }
    // Positions count from 1, so position 1 is maps[0] and position 2 is maps[1]; 0 and 3 give
    // null.
    PDrumMap* getDrumMapAt(int32_t position) const override
    {
        return position >= 1 && position <= 2 ? maps[position - 1] : nullptr;
    }
    int32_t positionOfDrumMap(const PDrumMap* map) const override
    {
        // The inverse of getDrumMapAt(). A map that is not in the pool, null included, gives 0,
        // the position that the choice shows as no map.
        return map == maps[0] ? 1 : map == maps[1] ? 2 : 0;
    }
    void openDrumMapSetup(MMidiTrack* track) override
    {
        // Nothing is opened; the call is counted and the track kept, so a test can check that the
        // setup was asked for and for which track.
        ++setups;
        setupTrack = track;
    }
    PDrumMap* maps[2];
    int32_t setups = 0;
    MMidiTrack* setupTrack = nullptr;
};

class OwnerSpy : public CmObject {
public:
    CmObject* clone() const override { return nullptr; }
    // Counts the notifications of the value under test, whatever their sender and message, so a
    // test can tell a reported change from a silent one.
    void update(CmObject*, int32_t) override { ++told; }
    int32_t told = 0;
};

TEST(DrumMapValue, ShowsNoMapTheMapsASeparatorAndTheSetupWhoseChoiceOpensItAndKeepsTheValue)
{
    TwoMaps pool;
    PDrumMapValue value(&pool, nullptr);
    EXPECT_EQ(value.getMin(), 0);
    // The entries are 0 for no map, 1 and 2 for the maps, 3 for the separator and 4 for the setup,
    // so the maximum is the number of maps plus two.
    EXPECT_EQ(value.getMax(), 4) << "two maps, the separator and the setup";
    const char* const texts[] = {"No Drummap", "Rock", "Jazz", "~-~", "Drummap Setup..."};
    for (int32_t v = 0; v <= 4; ++v) {
        CmStr text;
        value.getStringForValue(v, text);
        EXPECT_STREQ(text.text(), texts[v]) << "value " << v;
    }
    EXPECT_EQ(pool.setups, 0) << "looking up the texts opens nothing";
    EXPECT_EQ(value.getValue(), 0);

    OwnerSpy owner;
    value.setOwner(&owner, 0);
    // The last map (the bound), the separator just above it, the setup, and one past it.
    struct Case {
        int32_t chosen;
        int32_t after;
        int32_t setups;
        int32_t told;
    } const cases[] = {{2, 2, 0, 1}, {3, 2, 1, 0}, {4, 2, 1, 0}, {5, 2, 1, 0}, {1, 1, 0, 1}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        pool.setups = 0;
        owner.told = 0;
        value.changeValue(c.chosen);
        EXPECT_EQ(value.getValue(), c.after) << "chosen " << c.chosen;
        EXPECT_EQ(pool.setups, c.setups) << "chosen " << c.chosen;
        EXPECT_EQ(owner.told, c.told) << "chosen " << c.chosen;
    }
    // Choosing the value it already has opens nothing.
    value.setValue(2);
    pool.setups = 0;
    value.changeValue(2);
    EXPECT_EQ(pool.setups, 0);
    // The owner was declared after the value and is destroyed before it, so the value must let go
    // of it here.
    value.setOwner(nullptr, 0);
}

TEST(DrumMapValue, WithoutAPoolNothingHappens)
{
    PDrumMapValue without;
    // Without a pool the range is just 0, so the 1 set next is held at 0.
    EXPECT_EQ(without.getMax(), 0);
    without.setValue(1);
    EXPECT_EQ(without.getValue(), 0);
    CmStr text("kept");
    without.getString(text);
    EXPECT_STREQ(text.text(), "kept") << "without a pool the text is left as it was";
}

TEST_F(DrumEditorTest, WithoutADrumMapPoolTheEditorHasNoDrumMapChoice)
{
    open();
    EXPECT_EQ(unit->getValue("drumMap"), nullptr);
}

TEST_F(DrumEditorTest, TheDrumMapChoiceIsOverTheProjectsPoolAndTheEditedTrack)
{
    // The pool goes into the project's attributes before the editor opens, under the key the
    // lookup uses. Without it the editor answers null for this value, as the test above shows.
    auto* pool = new TwoMaps;
    root->getAttributes().setObject(PDrumMapLookup::kPoolKey, pool, 1);
    open();
    auto* choice = dynamic_cast<PDrumMapValue*>(unit->getValue("drumMap"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(unit->getValue("drumMap"), choice) << "made once";
    EXPECT_EQ(choice->getPool(), pool);
    EXPECT_EQ(choice->getTrack(), trackEvent->getMidiTrack());
    EXPECT_EQ(choice->getValue(), 0) << "the track has no map";
    EXPECT_EQ(choice->getOwner(), unit);
    // With two maps in the pool, 4 is the setup entry. The call must reach the pool with the
    // edited track, or the setup could not tell whose map is to be chosen.
    choice->changeValue(4);
    EXPECT_EQ(pool->setups, 1);
    EXPECT_EQ(pool->setupTrack, trackEvent->getMidiTrack());
}

// The column titles beside the ruler show the list's own columns: the four of the sound list
// without a map, the nine once the track has one, as wide as those columns, and the list's
// horizontal scroll value moves them.
TEST_F(DrumEditorTest, TheListsColumnTitlesFollowTheColumnsOfEitherState)
{
    open();
    UMatrixView* list = unit->getList();
    lumetra::UScrollView* header = unit->getListHeader();
    ASSERT_NE(header, nullptr);
    auto* titles = dynamic_cast<UColumnView*>(header->getContentView());
    ASSERT_NE(titles, nullptr);
    // The titles and the list share one column list and, just below, one scroll value object.
    // Because they are the same objects, widths and scrolling cannot drift apart.
    EXPECT_EQ(titles->getColumnList(), list->getColumnList());
    EXPECT_EQ(header->getHScrollValue(), list->getHScrollValue());
    EXPECT_EQ(header->getWidth(), list->getWidth());
    // The test holds a reference of its own to this map. It takes the map out of the editor before
    // it gives the reference up at the end.
    auto* map = PDrumMap::makeGMMap();
    unit->setDrumMap(map);
    run();
    EXPECT_EQ(list->getColumnList()->countColumns(), 9);
    EXPECT_EQ(titles->getColumnList(), list->getColumnList()) << "the titles follow the swapped columns";
    // The titles must be as wide as all nine columns together; otherwise they could not scroll as
    // far as the list does.
    EXPECT_EQ(titles->getWidth(), list->getColumnList()->getTotalWidth());
    list->getHScrollValue()->changeValue(40);
    // The scroll value reports its change later, through the dependency table. Without this flush
    // both strips could still stand at their old position when they are measured.
    FDependencies::getTable().flushDeferred(nullptr); // as the event loop does
    run();
    // Where the first column begins, from the left edge of its strip.
    auto shift = [](UView* content, UView* strip) {
        // Both points are the local origin of their view. Taken to global coordinates, their
        // difference is how far the content is moved in its strip: scrolled by 40, the first
        // column begins 40 pixels left of the edge.
        UPoint origin, edge;
        content->localToGlobal(origin);
        strip->localToGlobal(edge);
        return origin.x - edge.x;
    };
    EXPECT_EQ(shift(list->getMatrixClient(), list), -40);
    EXPECT_EQ(shift(titles, header), -40) << "scrolled with the list";
    unit->setDrumMap(nullptr);
    run();
    EXPECT_EQ(titles->getColumnList(), list->getColumnList());
    EXPECT_EQ(titles->getColumnList()->countColumns(), 4);
    map->release();
}

TEST(DrumNoteValue, ShowsTheSoundsNameThenTheNoteNameInParentheses)
{
    PDrumMap* gm = PDrumMap::makeGMMap();
    // The note name is taken from the plain note value and not written out, so the test does not
    // depend on how octaves are numbered.
    CmStr c1;
    PMidiNoteValue::textFor(36, c1);
    const std::string note = c1.text();
    PDrumNoteValue value(gm);
    value.setValue(36);
    CmStr text;
    value.getString(text);
    EXPECT_EQ(std::string(text.text()), "Bass Drum (" + note + ")");
    value.setDrumMap(nullptr);
    value.getString(text);
    // The space before the parenthesis stays when the name is empty, so the text begins with a
    // blank.
    EXPECT_EQ(std::string(text.text()), " (" + note + ")") << "without a map the name part is empty";
    gm->release();
}

TEST_F(DrumEditorTest, TheMouseNoteNamesTheEditorsSoundsAndFollowsTheMap)
{
    open();
    auto* mouse = dynamic_cast<PDrumNoteValue*>(unit->getValue("mouseNoteValue"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->isEnabled());
    // The mouse note must name sounds from the same map as the rows. Each setDrumMap() below
    // therefore has to reach this value too, with null bringing back the editor's own map.
    EXPECT_EQ(mouse->getDrumMap(), unit->getEditorDrumMap());
    auto* map = new PDrumMap("Kit");
    unit->setDrumMap(map);
    EXPECT_EQ(mouse->getDrumMap(), map);
    unit->setDrumMap(nullptr);
    EXPECT_EQ(mouse->getDrumMap(), unit->getEditorDrumMap()) << "back to the GM names";
    map->release();
}

TEST_F(DrumEditorTest, DrumSoloFollowsTheMapsSoloValueAndStaysOffWithoutAMap)
{
    open();
    UValue* solo = unit->getValue("drumSolo");
    ASSERT_NE(solo, nullptr);
    // The switch is tried before there is a track map: the value has to fall back to 0, or the
    // button would show a solo that mutes nothing.
    solo->changeValue(1);
    EXPECT_EQ(solo->getValue(), 0) << "no track map: drum solo stays off";

    auto* map = new PDrumMap("Kit");
    unit->setDrumMap(map);
    // The selected row decides which sound is soloed, so it is chosen before the switch goes on.
    // The row is then turned into a pitch by the map, since mutes are checked by pitch.
    unit->selectRow(3);
    const int32_t soloed = map->getPitchAtRow(3);
    solo->changeValue(1);
    // The switch and the map's solo value tell each other of changes through deferred messages, so
    // each change in this test is flushed before the other side is read.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(map->isSoloed()) << "the map's solo value takes the switch";
    // The neighbours on both sides are checked along with the soloed sound: it alone must be left
    // unmuted. Row 3 of a new map is pitch 3, so 2 and 4 are valid pitches.
    for (int32_t pitch : {soloed - 1, soloed, soloed + 1})
        EXPECT_EQ(map->getSoundForNote(pitch, PDrumMap::kModePitch)->isMuted(), pitch != soloed) << pitch;
    // Another editor switching the map's solo off: the switch follows, the mutes come back.
    map->getSoloValue()->setValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(solo->getValue(), 0);
    map->getSoloValue()->setValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(solo->getValue(), 1);
    solo->changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_FALSE(map->isSoloed());
    EXPECT_FALSE(map->getSoundForNote(soloed + 1, PDrumMap::kModePitch)->isMuted()) << "unsoloed";
    unit->setDrumMap(nullptr);
    map->release();
}

TEST_F(DrumEditorTest, TheNoteNameSourceGivesATrackWithoutAMapThePoolMapsSoundsAndOrder)
{
    auto* pool = new TwoMaps;
    root->getAttributes().setObject(PDrumMapLookup::kPoolKey, pool, 1);
    open();
    auto* source = dynamic_cast<PNoteNameSourceValue*>(unit->getValue("noteNameSource"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isEnabled()) << "the track has no map";
    // Here the maximum is the number of maps alone. 0 stands for the GM names, and this choice has
    // no separator or setup entry.
    EXPECT_EQ(source->getMax(), 2);
    const char* const texts[] = {"GM Default", "Rock", "Jazz"};
    for (int32_t v = 0; v <= 2; ++v) {
        CmStr text;
        source->getStringForValue(v, text);
        EXPECT_STREQ(text.text(), texts[v]) << v;
    }
    // The map's address is kept because choosing a source has to refill this object and not
    // replace it: the display, the list and the length snap all refer to it.
    PDrumMap* shown = unit->getEditorDrumMap();
    CmStr name;
    auto* list = dynamic_cast<PDefaultDrumMapDef*>(unit->getList()->getMatrixDef());
    ASSERT_NE(list, nullptr);
    // Rock's sounds in pitch order; back to the GM kit first.
    struct Case {
        int32_t chosen;
        int32_t firstPitch;
        const char* firstName;
    } const cases[] = {{1, 0, "Sound 1"}, {0, 36, "Bass Drum"}};
    for (const Case& c : cases) {
        source->changeValue(c.chosen);
        EXPECT_EQ(unit->getEditorDrumMap(), shown) << "the editor keeps its own copy";
        EXPECT_EQ(shown->getPitchAtRow(0), c.firstPitch) << c.chosen;
        EXPECT_TRUE(list->cellText(PDefaultDrumMapDef::kInstrument, 0, name));
        EXPECT_STREQ(name.text(), c.firstName) << c.chosen;
    }
    EXPECT_STREQ(pool->maps[0]->getName(), "Rock") << "the pool's map is not changed";
    auto* map = new PDrumMap("Kit");
    // A track map brings its own names, so the choice of a source is disabled while there is one
    // and comes back once it is gone.
    unit->setDrumMap(map);
    EXPECT_FALSE(source->isEnabled()) << "a track map's own names";
    unit->setDrumMap(nullptr);
    EXPECT_TRUE(source->isEnabled());
    map->release();
}

TEST(NoteNameSourceValue, WithoutAPoolOnlyTheGmNames)
{
    PNoteNameSourceValue source;
    EXPECT_EQ(source.getMax(), 0);
    // The range without a pool is just 0, so the 1 is held at 0, and entry 0 has no map behind it:
    // getChosenMap() is null while the text is still the GM one.
    source.setValue(1);
    EXPECT_EQ(source.getValue(), 0);
    EXPECT_EQ(source.getChosenMap(), nullptr);
    CmStr text;
    source.getString(text);
    EXPECT_STREQ(text.text(), "GM Default");
}

TEST_F(DrumEditorTest, GlobalSnapGoesWithAWindowLayoutOnly)
{
    open();
    UValue* global = unit->getValue("useGlobalQuantize");
    global->changeValue(1);
    struct Case {
        bool layout;
        bool stored;
    } const cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        FAttributes attributes;
        // The flag is global to the window manager. It is switched off again at the end of each
        // round, so that neither the next round nor another test runs as if a layout were being
        // saved.
        UWindowManager::setLayoutInProgress(c.layout);
        EXPECT_TRUE(unit->saveAttributes(attributes));
        // -1 is a value the editor does not store. If it is still there after the read, the
        // attribute is missing, which is different from a stored 0.
        int64_t stored = -1;
        EXPECT_EQ(attributes.getInt64("Global Snap", stored), c.stored) << c.layout;
        EXPECT_EQ(stored, c.stored ? 1 : -1) << c.layout;
        // Read back into an editor switched off: only a layout restore switches it on.
        global->changeValue(0);
        // These attributes hold the switch in both rounds, whatever was saved above, so the layout
        // flag alone decides whether loading turns it on.
        FAttributes snapped;
        snapped.setInt("Global Snap", 1);
        EXPECT_TRUE(unit->loadAttributes(snapped));
        EXPECT_EQ(global->getValue(), c.layout ? 1 : 0) << c.layout;
        UWindowManager::setLayoutInProgress(false);
        // Turned on again so that the next round has a 1 to store.
        global->changeValue(1);
    }
}

TEST_F(DrumEditorTest, TheInsertLengthIsTheDisplaysLengthSnapOverTheEditorsMap)
{
    open();
    auto* length = dynamic_cast<PDrumMapLengthSnapValue*>(unit->getValue("insertLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(unit->getValue("insertLength"), length) << "made once";
    // The display and the value must share one length snap object, so that a length chosen in the
    // toolbar applies to the next note inserted.
    EXPECT_EQ(viewer->getLengthSnap(), length->getLengthSnap()) << "the display inserts by it";
    // The length snap looks up sounds in a map, so it has to be the one the rows show; a stale one
    // would give lengths of other sounds after setDrumMap().
    EXPECT_EQ(length->getDrumMapLengthSnap()->getDrumMap(), unit->getEditorDrumMap());
    auto* map = new PDrumMap("Kit");
    unit->setDrumMap(map);
    EXPECT_EQ(length->getDrumMapLengthSnap()->getDrumMap(), map) << "it follows the track's map";
    unit->setDrumMap(nullptr);
    map->release();
}

// Step input asks the editor for the played sound's step: the insert length at the step's
// start for that sound and one step of the quantize its row snaps by (the global one with
// the switch on); no step outside the 128 sounds.
TEST_F(DrumEditorTest, StepInputTakesThePlayedSoundsLengthAndItsRowsQuantizeStep)
{
    open();
    // The global quantize is set to a quarter note, unlike the quantize of all the sounds used
    // below, so a result shows which of the two was used.
    PMidiSetup::get().makeCurrentQuantize(MGridQuantize(2, MGridQuantize::kStraight));
    auto* map = new PDrumMap("Kit");
    for (auto [pitch, type] : {std::pair{38, MGridQuantize::kStraight}, std::pair{42, MGridQuantize::kTriplet}}) {
        // The entry is copied, changed and handed back through setSound(), so the map receives the
        // change as one complete entry. All this happens before the editor is given the map.
        PDrumMapEntry sound = *map->getSoundForNote(pitch, PDrumMap::kModePitch);
        sound.quantize.set(MGridQuantize(3, type));
        map->setSound(pitch, sound);
    }
    unit->setDrumMap(map);
    UValue* global = unit->getValue("useGlobalQuantize");
    // With the global switch off, each row steps by its own sound's quantize; the table below
    // depends on that.
    global->changeValue(0);
    UValue* length = unit->getValue("insertLength");
    // Linked means that the insert length follows the sound's quantize, so in this table the
    // length and the step come out the same.
    length->setValue(PMidiLengthSnap::kLinked);
    // The next position is the start plus one step. Pitch 38 steps by 240 ticks, so a start of 100
    // gives 340 and keeps its distance from the grid. The triplet of 240 ticks is two thirds of
    // it, 160. Pitches 0 and 127 are the outermost that answer; -1 and 128 give false.
    struct Case {
        int32_t pitch;
        double start;
        bool stepped;
        double length, next; // ticks
    } const linked[] = {
        {36, 0.0, true, 120.0, 120.0},   // the new map's 1/16
        {38, 0.0, true, 240.0, 240.0},   // its own 1/8
        {38, 100.0, true, 240.0, 340.0}, // off the grid: to the grid line after it, one step on
        {42, 0.0, true, 160.0, 160.0},   // 1/8 triplet
        {0, 480.0, true, 120.0, 600.0},  {127, 480.0, true, 120.0, 600.0},
        {-1, 0.0, false, 0.0, 0.0},      {128, 0.0, false, 0.0, 0.0},
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " at " << c.start);
        // Both outputs start at a value no valid step gives, so an output that was not written
        // shows up. They are not looked at when the editor reports no step.
        double l = -1.0, n = -1.0;
        ASSERT_EQ(unit->getPitchStep(c.pitch, c.start, l, n), c.stepped);
        if (!c.stepped)
            return;
        EXPECT_DOUBLE_EQ(l, c.length);
        EXPECT_DOUBLE_EQ(n, c.next);
    };
    for (const Case& c : linked)
        check(c);

    // A length of its own: every sound's note takes it; the step stays the sound's.
    const int32_t setting = 3;
    length->setValue(setting);
    // The length is taken from the same function the setting uses, and the check that it is above
    // zero makes sure that the setting really stands for a fixed length.
    const double fixed = PMidiLengthSnap::getSnapLength(setting);
    ASSERT_GT(fixed, 0.0);
    check({38, 0.0, true, fixed, 240.0});
    check({36, 0.0, true, fixed, 120.0});

    // The global quantize (a quarter) steps every sound.
    global->changeValue(1);
    // The global switch replaces the step and leaves the length alone: pitch 38 goes from 0 to 480
    // and pitch 42 from 480 to 960, though their own steps are 240 and 160.
    check({38, 0.0, true, fixed, 480.0});
    check({42, 480.0, true, fixed, 960.0});
    global->changeValue(0);
    unit->setDrumMap(nullptr);
    map->release();
}

// The list's width is kept with the editor's settings: the next editor opens with the list
// as wide as it was left, the ruler and the notes beside it, never below the least width.
TEST_F(DrumEditorTest, TheNextEditorOpensWithTheListAsWideAsItWasLeft)
{
    const int32_t least = MDrumEditController::kListMinimumWidth;
    // The section is fetched anew for each use, so no pointer to it is held across
    // resetForTesting().
    auto section = [] {
        return FDefaultPool::getSection(MDrumEditController::kDrumSettingsSection, MDrumEditController::kDrumSettingsVersion, true);
    };
    auto close = [&] {
        // The contexts are taken out of the display while it still exists, then the editor is
        // closed. Clearing both pointers afterwards lets open() start afresh and keeps
        // noteDisplay() from using the old viewer.
        viewer->removeAllContexts();
        closeEditor();
        unit = nullptr;
        viewer = nullptr;
    };
    auto expectWidth = [&](int32_t width) {
        // One width has to agree in four places: the list, the bar that begins where the list
        // ends, the notes' inset and the ruler's inset. The insets lie further right than the
        // list's edge by the thickness of the bar.
        const int32_t inset = width + USeparatorView::getThickness();
        EXPECT_EQ(unit->getList()->getWidth(), width);
        EXPECT_EQ(unit->getList()->getFrame().right, unit->getListSeparator()->getFrame().left);
        EXPECT_EQ(unit->getLeftInset(), inset);
        EXPECT_EQ(unit->getTimeEditController()->getLeftInset(), inset) << "the ruler begins beside the bar";
    };
    // With nothing stored, the list gets the default width less the bar. A stored width one below
    // the least is raised to it; the least itself, one more and 260 are taken as they are.
    struct Case {
        int32_t stored; // -1: none stored
        int32_t shown;
    } const cases[] = {{-1, MDrumEditController::kListWidth - USeparatorView::getThickness()}, {least - 1, least}, {least, least}, {least + 1, least + 1}, {260, 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears what the round before has left in the settings, so that the case without a stored
        // width really has none.
        FDefaultPool::resetForTesting();
        if (c.stored >= 0)
            section()->setInt(MDrumEditController::kListWidthKey, c.stored);
        // open() fills in the section's defaults after the width was stored, so these cases also
        // show that the defaults leave a stored width alone.
        open();
        expectWidth(c.shown);
        close();
    }

    // A list widened by its bar is written back when the editor stores its settings.
    FDefaultPool::resetForTesting();
    open();
    // Moving the bar stands for the user's drag. The list, the notes and the ruler have to follow
    // it at once, before anything is written to the settings.
    unit->getListSeparator()->moveBy(40, true, true);
    const int32_t widened = MDrumEditController::kListWidth - USeparatorView::getThickness() + 40;
    expectWidth(widened);
    // The width goes into the section when the editor writes its settings, so the write is asked
    // for here, before the editor is closed and the next one reads it.
    unit->writeUnitSettings();
    EXPECT_EQ(section()->getInt(MDrumEditController::kListWidthKey), widened);
    close();
    open();
    expectWidth(widened);
}

TEST(DrumMapDef, AClickOnARowWhileTheMapIsSoloedMovesTheSoloThere)
{
    auto* map = new PDrumMap("Kit");
    // Pitch 9 is muted before any solo. The solo mutes and unmutes sounds itself, so this one
    // shows at the end whether the earlier state is restored or merely cleared.
    PDrumMapEntry muted = *map->getSoundForNote(9, PDrumMap::kModePitch);
    muted.mute = PDrumMapEntry::kMuted;
    map->setSound(9, muted);
    PDrumMapDef table(map, nullptr);
    // Gives the pitches that can be heard, in rising order, so that a single comparison shows both
    // that the right sound is open and that the others are muted.
    auto soloed = [&] {
        std::vector<int32_t> open;
        for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch)
            if (!map->getSoundForNote(pitch, PDrumMap::kModePitch)->isMuted())
                open.push_back(pitch);
        return open;
    };
    // Not soloed: a click on the pitch cell changes no mute.
    EXPECT_TRUE(table.editCell(URect(), PDefaultDrumMapDef::kPitch, 3, false));
    // All 128 sounds but the muted pitch 9, so 127: the click has left the mutes as they were.
    EXPECT_EQ(soloed().size(), size_t(PDrumMap::kSoundCount - 1));
    // The sound is given by row here, and row 0 of a new map is pitch 0. The map's solo value is
    // switched on separately, and it is what makes the next click move the solo.
    map->soloSound(0, PDrumMap::kModeRow);
    map->getSoloValue()->setValue(1);
    EXPECT_EQ(soloed(), std::vector<int32_t>{0});
    EXPECT_TRUE(table.editCell(URect(), PDefaultDrumMapDef::kPitch, 3, false));
    EXPECT_EQ(soloed(), std::vector<int32_t>{3}) << "the solo follows the click";
    // The last argument tells a key from a click. A key on the pitch cell is refused, so moving
    // through the list with the keyboard does not move the solo.
    EXPECT_FALSE(table.editCell(URect(), PDefaultDrumMapDef::kPitch, 3, true)) << "a key on the pitch does nothing";
    EXPECT_EQ(soloed(), std::vector<int32_t>{3}) << "a key moves nothing";
    // Unsoloing puts back the mutes from before the solo: pitch 9 is muted again, and pitch 3,
    // which was open before, stays open.
    map->unsoloSounds();
    EXPECT_TRUE(map->getSoundForNote(9, PDrumMap::kModePitch)->isMuted()) << "the earlier mute comes back";
    EXPECT_FALSE(map->getSoundForNote(3, PDrumMap::kModePitch)->isMuted());
    map->getSoloValue()->setValue(0);
    map->release();
}

} // namespace
} // namespace lumetra::testing
