// A system spaced, beamed and stacked as the score lays it out, drawn through the drawing
// layer: notes with accidentals, beams and stems, rests, clefs, keys and bar lines.

#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreTransform.h"
#include "score/elements/Chord.h"
#include "score/elements/Key.h"
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/Braces.h"
#include "score/layout/MLayout.h"
#include "score/layout/AutoLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Voice.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace lumetra::test {
namespace {

class SpacedSystem : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        // The tuplet numbers' font: without it the drawing leaves them out.
        ScTextSet::global().initDefaults();
        ScoreTransform::state() = ScoreDrawState();
        ScoreSymbols::prepare();
        setUnit(4); // the unit outside page mode
    }
    void TearDown() override
    {
        BuiltScore::TearDown();
        setUnit(16);
        ScoreTransform::state() = ScoreDrawState();
    }
    void barStartsStandApart();
};

TEST_F(SpacedSystem, AMelodyAClusterWithTripletsAndABassLineDrawSpacedAndBeamed)
{
    // A chromatic melody in D major, a cluster and a triplet run, a bass line in the bass
    // clef: three bars.
    const std::vector<StaffNotes> tracks = {
        {{{0, 240, 62}, {240, 240, 63}, {480, 240, 64}, {720, 240, 65}, {960, 240, 66}, {1200, 240, 67},
          {1440, 240, 68}, {1680, 240, 69}, {1920, 480, 72}, {2400, 480, 73}, {2880, 960, 74}},
         2,
         0},
        {{{0, 960, 60}, {0, 960, 62}, {0, 960, 64}, {0, 960, 65}, {960, 160, 67}, {1120, 160, 69}, {1280, 160, 71},
          {1440, 480, 72}},
         0,
         0},
        {{{0, 480, 36}, {480, 480, 43}, {960, 480, 48}, {1440, 480, 50}}, 0, 1}};
    build(tracks, 4, 3);
    layOutScore(*score);
    LayoutMarkerTree& tree = *score->layout.tree;
    ASSERT_EQ(tree.systemCount(), 1);
    ASSERT_EQ(tree.firstSystem()->barCount, 3);
    // The bars follow each other, each at least as wide as its contents.
    for (Xmarker* bar = tree.firstBarMarker(); bar->following(); bar = bar->following()) {
        EXPECT_EQ(bar->following()->x, bar->x + bar->width) << bar->start;
        EXPECT_GE(bar->width, bar->naturalWidth) << bar->start;
    }
    Voice* melody = score->firstStaff;
    // The eighths of a beat share a beam; the stems of both end on it.
    Chord* head = chordAt(melody, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->inDrawnBeam);
    // The staves stand apart by at least 40 units below the bottom line.
    int32_t bottom = 0;
    melody->staffTop(bottom);
    EXPECT_GE(melody->nextStaff->y, melody->y + bottom + 40 * 4);
    for (Voice* s = score->firstStaff; s; s = s->nextStaff)
        s->x = 20;
    score->zoomNum = 1;
    score->zoomDen = 2;
    Voice* bass = melody->nextStaff->nextStaff;
    ASSERT_NE(bass, nullptr);
    const int32_t width = int32_t(melody->length) / 2 + 20;
    const int32_t height = int32_t(bass->y + bass->extentBottom) / 2 + 20;
    score->visibleRect = ScRect{0, 0, 2 * width, 2 * height};
    score->setCurrentStaff(score->firstStaff, false);
    auto* bitmap = new UBitmap(UPoint(width, height));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    ScoreDrawOptions options;
    options.currentStaffMarker = false;
    drawRect(*score, page, URect(0, 0, width, height), options);
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-spaced-system");
    page->release();
    bitmap->release();
}

// What a bar's start draws stands apart, measured by the boxes the drawing gives them: the
// line's opening bar line, clef, key and time signature one after another; the first note
// clear of the bar line; bar number 1 clear of the key's sharps; at a change to C major the
// naturals clear of the bar line and the next note clear of the naturals.
TEST_F(SpacedSystem, NothingAtABarsStartOverlapsOrTouchesWhatStandsBesideIt)
{
    for (const bool page : {false, true}) {
        SCOPED_TRACE(page ? "page mode, unit 16" : "edit mode, unit 4");
        frame.viewFlags = page ? uint32_t(ScoreFrameState::kPageMode) : 0u;
        if (score)
            score->release();
        score = nullptr;
        barStartsStandApart();
        EXPECT_EQ(scoreUnit(), page ? 16 : 4);
    }
    frame.viewFlags = 0;
}

void SpacedSystem::barStartsStandApart()
{
    const std::vector<StaffNotes> tracks = {
        {{{0, 480, 62}, {480, 480, 66}, {960, 480, 69}, {1440, 480, 74}, {1920, 480, 60}, {2400, 480, 64},
          {2880, 960, 67}},
         2,
         0}};
    build(tracks, 4, 2);
    // On a page the line is an A4 page's printable width, where both bars fit one line.
    if (score->pageMode())
        score->pageContentWidth = 10816;
    Voice* staff = score->firstStaff;
    // The change to C major at bar 2: two naturals cancel the sharps.
    El* secondBar = nullptr;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kElMeasure && e->time == 1920)
            secondBar = e;
    ASSERT_NE(secondBar, nullptr);
    auto* change = new Key();
    change->time = 1920;
    change->previousKey = 2;
    change->key = 0;
    change->insertAfter(secondBar);
    layOutScore(*score);
    // The page boxes of the elements at a tick, in list order, by kind.
    const auto boxesAt = [&](int32_t tick, std::initializer_list<int16_t> kinds) {
        std::vector<std::pair<int16_t, ScRect>> boxes;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (e->time != tick || e->isHidden() || std::find(kinds.begin(), kinds.end(), e->getKind()) == kinds.end())
                continue;
            ScRect box;
            if (e->getKind() == kElChord) {
                // A chord's heads and accidentals: its notes' boxes.
                for (El* n = e->next; n && n->getKind() == kElNote && n->time == tick; n = n->next)
                    if (n->getBounds(box, 1) && box.right > box.left)
                        boxes.push_back({kElNote, box});
            } else if (e->getBounds(box, 1) && box.right > box.left) {
                boxes.push_back({e->getKind(), box});
            }
        }
        return boxes;
    };
    const auto kindsOf = [](const std::vector<std::pair<int16_t, ScRect>>& boxes) {
        std::vector<int16_t> kinds;
        for (const auto& b : boxes)
            kinds.push_back(b.first);
        return kinds;
    };
    struct Case {
        int32_t tick;
        std::vector<int16_t> kinds;
    } cases[] = {
        {0, {kElMeasure, kElClef, kElKey, kElTimeSign, kElNote}},
        {1920, {kElMeasure, kElKey, kElNote}},
    };
    for (const Case& c : cases) {
        const auto boxes = boxesAt(c.tick, {kElMeasure, kElClef, kElKey, kElTimeSign, kElChord});
        ASSERT_EQ(kindsOf(boxes), c.kinds) << c.tick;
        // Left to right with room between: a box's right edge before the next one's left.
        for (size_t i = 1; i < boxes.size(); ++i)
            EXPECT_LT(boxes[i - 1].second.right, boxes[i].second.left)
                << "tick " << c.tick << ": kind " << boxes[i - 1].first << " against kind " << boxes[i].first;
    }
    // Bar number 1 above the key's sharps: the boxes do not meet.
    std::vector<ScRect> numbers;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (ScRect box; e->getKind() == kElBarnum && e->time == 0 && e->getBounds(box, 1))
            numbers.push_back(box);
    ASSERT_EQ(numbers.size(), 1u) << "bar 1 is numbered";
    for (const auto& [kind, box] : boxesAt(0, {kElKey, kElClef, kElTimeSign})) {
        const ScRect& n = numbers.front();
        const bool apart = n.right < box.left || box.right < n.left || n.bottom < box.top || box.bottom < n.top;
        EXPECT_TRUE(apart) << "bar number " << n.left << "," << n.top << "," << n.right << "," << n.bottom << " against kind "
                           << kind << " " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
}

// The ink of bar number 1 at the line's start stands clear of the key's accidentals, the clef
// and the time signature, from no accidental to seven sharps and seven flats, in the window and
// on a page: the page drawn with the number and without it gives the number's pixels, and no
// other pixel lies in its box widened by one pixel.
TEST_F(SpacedSystem, TheFirstBarNumbersInkStandsClearOfEveryKey)
{
    for (const bool page : {false, true})
        for (const int16_t flats : {0, 8})
            for (int16_t count = 0; count <= 7; ++count) {
                if (flats && count == 0)
                    continue;
                SCOPED_TRACE(::testing::Message() << (page ? "page mode" : "edit mode") << ", " << count
                                                  << (flats ? " flats" : " sharps"));
                frame.viewFlags = page ? uint32_t(ScoreFrameState::kPageMode) : 0u;
                if (score)
                    score->release();
                score = nullptr;
                build({{{{0, 1920, 67}, {1920, 1920, 72}}, int16_t(flats + count), 0}}, 4, 2);
                layOutScore(*score);
                Voice* staff = score->firstStaff;
                Barnum* number = nullptr;
                for (El* e = staff->next; e && !e->isListEnd() && e->time == 0 && !number; e = e->next)
                    if (e->getKind() == kElBarnum)
                        number = static_cast<Barnum*>(e);
                ASSERT_NE(number, nullptr) << "bar 1 is numbered";
                staff->x = 20;
                // About a printed page at 72 dpi: a space of five or six pixels.
                score->zoomNum = 1;
                score->zoomDen = int16_t(page ? 16 : 4);
                const int32_t den = score->zoomDen;
                const int32_t width = 400, height = int32_t(staff->y + staff->extentBottom) / den + 60;
                score->visibleRect = ScRect{0, 0, width * den, height * den};
                score->setCurrentStaff(staff, false);
                // The page drawn reaches over the picture.
                score->pageContentWidth = std::max<int32_t>(score->pageContentWidth, width * den);
                score->pageContentHeight = std::max<int32_t>(score->pageContentHeight, height * den);
                const auto drawn = [&] {
                    auto* bitmap = new UBitmap(UPoint(width, height));
                    bitmap->fillColor(UColor(UColor::kWhite));
                    auto* device = new UOffscreen(bitmap);
                    ScoreDrawOptions options;
                    options.currentStaffMarker = false;
                    drawRect(*score, device, URect(0, 0, width, height), options);
                    // Ink: any pixel that is not white.
                    std::vector<bool> pixels(size_t(width * height));
                    const raster::PixelMap& map = *bitmap->getPixels();
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x) {
                            const raster::Rgb c = map.color(x, y);
                            pixels[size_t(y * width + x)] = c.red != 0xFFFF || c.green != 0xFFFF || c.blue != 0xFFFF;
                        }
                    device->release();
                    bitmap->release();
                    return pixels;
                };
                const std::vector<bool> with = drawn();
                const int16_t shown = number->number;
                number->number = Barnum::kNoNumber;
                const std::vector<bool> without = drawn();
                number->number = shown;
                const auto ink = [&](const std::vector<bool>& map, int32_t x, int32_t y) {
                    return bool(map[size_t(y * width + x)]);
                };
                int32_t left = width, top = height, right = -1, bottom = -1;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        if (ink(with, x, y) != ink(without, x, y)) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                ASSERT_GE(right, left) << "the number draws";
                int32_t touching = 0;
                for (int32_t y = std::max(top - 1, 0); y <= std::min(bottom + 1, height - 1); ++y)
                    for (int32_t x = std::max(left - 1, 0); x <= std::min(right + 1, width - 1); ++x)
                        touching += ink(without, x, y) ? 1 : 0;
                EXPECT_EQ(touching, 0) << "the number's box " << left << "," << top << " to " << right << ","
                                       << bottom << " holds other ink";
            }
    frame.viewFlags = 0;
}


// The ink of one element drawn alone on a white picture at the score's zoom, in pixels: its box
// (right below left when it draws nothing) and each pixel.
struct Ink {
    struct Box {
        int32_t left = 0, top = 0, right = -1, bottom = -1;
        int32_t width() const { return right - left + 1; }
        int32_t height() const { return bottom - top + 1; }
    } box;
    int32_t width = 0;
    std::vector<bool> pixels;
    bool at(int32_t x, int32_t y) const
    {
        return x >= 0 && x < width && y >= 0 && pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    // The run of ink up a column from its lowest inked pixel: the thickness of the lowest stroke
    // crossing it.
    int32_t lowestRun(int32_t x) const
    {
        int32_t y = box.bottom;
        while (y >= box.top && !at(x, y))
            --y;
        int32_t n = 0;
        for (; y >= box.top && at(x, y); --y)
            ++n;
        return n;
    }
    // The first column that holds the lowest inked pixel.
    int32_t lowestColumn() const
    {
        for (int32_t x = box.left; x <= box.right; ++x)
            if (at(x, box.bottom))
                return x;
        return -1;
    }
};

Ink inkOf(Score& score, El* element, int32_t width, int32_t height)
{
    auto* bitmap = new UBitmap(UPoint(width, height));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* device = new UOffscreen(bitmap);
    drawLooseElement(score, device, element);
    Ink ink;
    ink.width = width;
    ink.pixels.assign(size_t(width) * size_t(height), false);
    ink.box.left = width;
    ink.box.top = height;
    const raster::PixelMap& map = *bitmap->getPixels();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const raster::Rgb c = map.color(x, y);
            if (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF)
                continue;
            ink.pixels[size_t(y) * size_t(width) + size_t(x)] = true;
            ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x),
                       std::max(ink.box.bottom, y)};
        }
    device->release();
    bitmap->release();
    return ink;
}

// Every symbol a staff draws follows the size its staff settings give it, on a page: clef, key,
// time signature, note heads, accidentals, dots, flags, ledger lines, beams, ties and rests. Each
// element is drawn alone and its ink measured; at each size what its symbols span is the
// full-size span times the size, within two pixels and 4 % (the glyphs' edges are smoothed and
// their boxes truncated to whole units). What stands on the staff's lines and spaces keeps the
// line space, which the size leaves: the key's and the time signature's heights, a dot's step
// into a space, a stem to the middle line; widths and glyph heights are measured there. The
// sizes are the settings' limits of 25 and 250 %, one beside each inside and outside (shown as
// the limit), and half size.
TEST_F(SpacedSystem, EverySymbolOfAStaffIsDrawnAtTheSizeOfItsSettings)
{
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    // In A major: a dotted quarter, a flagged eighth with a natural, a plain quarter, two beamed
    // eighths; a half note on two ledger lines below, a quarter rest, a quarter tied over the
    // bar line.
    const std::vector<Played> notes = {{0, 720, 71},     {720, 240, 67},  {960, 480, 69}, {1440, 240, 74},
                                       {1680, 240, 76},  {1920, 960, 57}, {3360, 960, 64}};
    // What is measured of an element found by tick and kind (a chord draws its notes, stem,
    // flag, ledger lines and a group's beams): its ink's width, height, or the thickness of its
    // lowest stroke (the beam below the heads just left of the group's last stem, the tie below
    // the head at its deepest).
    enum Span { kWidth, kHeight, kBeamThickness, kTieThickness };
    const char* const kSpanNames[] = {"width", "height", "thickness", "thickness"};
    struct Measured {
        const char* what;
        int32_t tick;
        int16_t kind;
        Span span;
    };
    const Measured measured[] = {
        {"clef", 0, kElClef, kWidth},
        {"clef", 0, kElClef, kHeight},
        {"key of three sharps", 0, kElKey, kWidth},
        {"time signature", 0, kElTimeSign, kWidth},
        {"head and dot", 0, kElNote, kWidth},
        {"note head", 960, kElNote, kWidth},
        {"note head", 960, kElNote, kHeight},
        {"head and natural", 720, kElNote, kWidth},
        {"head and natural", 720, kElNote, kHeight},
        {"flagged stem with head and natural", 720, kElChord, kWidth},
        {"two ledger lines", 1920, kElChord, kWidth},
        {"quarter rest", 2880, kElChord, kWidth},
        {"quarter rest", 2880, kElChord, kHeight},
        {"beam", 1440, kElChord, kBeamThickness},
        {"tie", 3360, kElNote, kTieThickness},
    };
    const auto drawnAt = [&](int16_t size, int16_t shown) {
        std::vector<int32_t> spans;
        if (score)
            score->release();
        score = nullptr;
        build({{notes, 3, 0, size}}, 4, 3);
        // A line wide enough for the three bars at the largest size: squeezed, the notes would
        // crowd into each other.
        score->pageContentWidth = 12000;
        layOutScore(*score);
        Voice* staff = score->firstStaff;
        EXPECT_EQ(staff->dims ? staff->dims->percent : 0, shown);
        // Each element drawn with its staff moved so that it stands 200 pixels from the
        // picture's left, far enough from its edges for the largest size.
        staff->y = 1600;
        score->zoomNum = 1;
        score->zoomDen = 2;
        const int32_t width = 900, height = (int32_t(staff->y) + 1600) / 2;
        score->visibleRect = ScRect{0, 0, width * 2, height * 2};
        score->pageContentHeight = std::max<int32_t>(score->pageContentHeight, height * 2);
        const Chord* second = chordAt(staff, 1680);
        EXPECT_TRUE(second && second->inDrawnBeam && !(second->chordFlags & Chord::kStemUp)) << "stems down";
        for (const Measured& m : measured) {
            El* found = nullptr;
            for (El* e = staff->next; e && !e->isListEnd() && !found; e = e->next)
                if (e->time == m.tick && !e->isHidden() &&
                    (m.kind == kElChord ? isPlainChord(e) : e->getKind() == m.kind))
                    found = e;
            EXPECT_NE(found, nullptr) << m.what;
            if (!found) {
                spans.push_back(0);
                continue;
            }
            ScRect at;
            found->getBounds(at, 1);
            staff->x = float(400 - at.left);
            const int32_t lastStem = second ? (int32_t(staff->x) + second->stem.x) / 2 : 0;
            const Ink ink = inkOf(*score, found, width, height);
            switch (m.span) {
            case kWidth: spans.push_back(ink.box.width()); break;
            case kHeight: spans.push_back(ink.box.height()); break;
            case kBeamThickness: spans.push_back(ink.lowestRun(lastStem - 3)); break;
            case kTieThickness: spans.push_back(ink.lowestRun(ink.lowestColumn())); break;
            }
        }
        return spans;
    };
    const std::vector<int32_t> full = drawnAt(100, 100);
    for (size_t i = 0; i < std::size(measured); ++i)
        ASSERT_GT(full[i], 0) << measured[i].what << " draws at full size";
    const struct {
        int16_t stored, shown;
    } sizes[] = {{24, 25}, {25, 25}, {26, 26}, {50, 50}, {249, 249}, {250, 250}, {251, 250}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << "size " << size.stored);
        const std::vector<int32_t> sized = drawnAt(size.stored, size.shown);
        for (size_t i = 0; i < std::size(measured); ++i) {
            const double expected = full[i] * size.shown / 100.0;
            EXPECT_LE(std::abs(sized[i] - expected), 2.0 + 0.04 * expected)
                << measured[i].what << ", " << kSpanNames[measured[i].span] << ": " << sized[i]
                << " pixels, at full size " << full[i];
        }
    }
    frame.viewFlags = 0;
}

// A staff's size scales its lines with its symbols, and at every size a note head fills its
// space: a head in a space touches the lines above and below it (its ink reaches into both
// lines' ink) and stands no further out than their outer rows, a head on a line is a space tall
// (within a pixel and the line's thickness) about that line (the pixels of a smoothed edge and a
// line's pen hanging below its y within a pixel), and the stem of each plain quarter and half
// meets its head's ink. The staff's lines drawn alone (its
// elements hidden) give each line's rows, each head drawn alone its ink. Black, half and whole
// heads, and every head shape a drum map can give that stands in one space (cross, diamonds,
// triangles, squares, rings ...: not the slashes and square breve over two spaces, nor the small
// heads), on A4, C5, E5 (spaces) and B4 (a line). The sizes are the settings' limits of 25 and
// 250 %, one beside each inside and outside (shown as the limit), half and full size; the line
// space is also the full size's times the size within a pixel, the head heights within two.
TEST_F(SpacedSystem, ANoteHeadFillsItsSpaceAtEverySizeOfItsStaff)
{
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    // Quarters on spaces (A4, C5, E5) and on a line (B4); halves on A4 and B4; a whole C5.
    const std::vector<Played> notes = {{0, 480, 69},    {480, 480, 72},  {960, 480, 76}, {1440, 480, 71},
                                       {1920, 960, 69}, {2880, 960, 71}, {3840, 1920, 72}};
    // The head shapes of a space besides the plain ones, set on the quarters.
    const int8_t drumHeads[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 18, 22, 24, 25, 26, 27, 29, 30};
    double fullSpace = 0.0;
    std::map<int32_t, double> fullHeads;
    for (const int16_t size : {int16_t(100), int16_t(24), int16_t(25), int16_t(26), int16_t(50), int16_t(249),
                               int16_t(250), int16_t(251)}) {
        const int16_t shown = std::clamp<int16_t>(size, 25, 250);
        SCOPED_TRACE(::testing::Message() << "size " << size);
        if (score)
            score->release();
        score = nullptr;
        build({{notes, 0, 0, size}}, 4, 3);
        score->pageContentWidth = 12000;
        layOutScore(*score);
        Voice* staff = score->firstStaff;
        staff->y = 1600;
        score->zoomNum = 1;
        score->zoomDen = 2;
        const int32_t width = 900, height = (int32_t(staff->y) + 1600) / 2;
        score->visibleRect = ScRect{0, 0, width * 2, height * 2};
        score->pageContentHeight = std::max<int32_t>(score->pageContentHeight, height * 2);
        staff->x = 200;
        // The lines alone: every element hidden while the staff draws.
        std::vector<El*> shownElements;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (!e->isHidden()) {
                shownElements.push_back(e);
                e->flags |= El::kHidden;
            }
        const Ink lines = inkOf(*score, staff, width, height);
        for (El* e : shownElements)
            e->flags &= ~El::kHidden;
        // Each line's first and last row.
        struct Line {
            int32_t top, bottom;
        };
        std::vector<Line> rows;
        for (int32_t y = lines.box.top; y <= lines.box.bottom; ++y) {
            int32_t inked = 0;
            for (int32_t x = lines.box.left; x <= lines.box.right; ++x)
                inked += lines.at(x, y) ? 1 : 0;
            if (inked * 2 < lines.box.width())
                continue;
            if (!rows.empty() && rows.back().bottom == y - 1)
                rows.back().bottom = y;
            else
                rows.push_back({y, y});
        }
        ASSERT_EQ(rows.size(), 5u) << "five staff lines";
        const double space = double(rows[4].top - rows[0].top) / 4.0;
        const int32_t thick = rows[0].bottom - rows[0].top + 1;
        int32_t heads = 0;
        auto measure = [&](Note& note, int32_t key, const char* what) {
            ScRect at;
            note.getBounds(at, 1);
            staff->x = float(400 - at.left);
            const Ink head = inkOf(*score, &note, width, height);
            ASSERT_GT(head.box.height(), 0) << what << " draws";
            const double tall = double(head.box.height());
            // The stem meets the head: drawn with its chord, the stem's ink (what the chord
            // draws beside the head) touches the head's ink.
            if (note.prev && isPlainChord(note.prev) && note.time < 3840 && note.head < 0) {
                const Ink withStem = inkOf(*score, note.prev, width, height);
                bool stem = false, meets = false;
                for (int32_t y = withStem.box.top; y <= withStem.box.bottom && !meets; ++y)
                    for (int32_t x = withStem.box.left; x <= withStem.box.right && !meets; ++x) {
                        if (!withStem.at(x, y) || head.at(x, y))
                            continue;
                        stem = true;
                        for (int32_t dy = -1; dy <= 1; ++dy)
                            for (int32_t dx = -1; dx <= 1; ++dx)
                                meets = meets || head.at(x + dx, y + dy);
                    }
                EXPECT_TRUE(stem) << what << " has a stem";
                EXPECT_TRUE(meets) << what << ": its stem meets its head";
            }
            if (size == 100)
                fullHeads[key] = tall;
            // Two pixels: a smoothed edge at each end.
            EXPECT_NEAR(tall, fullHeads[key] * shown / 100.0, 2.0) << what << ": " << tall << " pixels";
            const int32_t step = note.step;
            ASSERT_GE(step, 0);
            ASSERT_LE(step, 8);
            if (step % 2 == 1) {
                const Line& above = rows[size_t(step / 2)];
                const Line& below = rows[size_t(step / 2 + 1)];
                // Within a pixel: the glyph's edge is smoothed.
                EXPECT_LE(head.box.top, above.bottom) << what << " touches the line above";
                EXPECT_GE(head.box.bottom, below.top - 1) << what << " touches the line below";
                EXPECT_GE(head.box.top, above.top - 1) << what << " stands no higher than the line above";
                EXPECT_LE(head.box.bottom, below.bottom) << what << " stands no lower than the line below";
            } else {
                const Line& line = rows[size_t(step / 2)];
                EXPECT_GE(tall, space - 1.0) << what << " is a space of " << space << " pixels tall";
                EXPECT_LE(tall, space + thick + 1.0) << what << " is a space of " << space << " pixels tall";
                // A line's pen hangs below its y: the head's middle is within half its
                // thickness and a pixel of the line's.
                EXPECT_NEAR((head.box.top + head.box.bottom) / 2.0, (line.top + line.bottom) / 2.0, thick / 2.0 + 1.0)
                    << what << " stands on its line";
            }
            ++heads;
        };
        std::vector<Note*> quarters;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElNote || e->isHidden())
                continue;
            auto* note = static_cast<Note*>(e);
            if (note->time < 1920)
                quarters.push_back(note);
            const std::string what = "the head at tick " + std::to_string(e->time);
            measure(*note, int32_t(e->time), what.c_str());
        }
        EXPECT_EQ(heads, 7);
        ASSERT_EQ(quarters.size(), 4u);
        for (const int8_t shape : drumHeads)
            for (Note* note : quarters) {
                note->head = shape;
                const std::string what = "head shape " + std::to_string(shape) + " at tick " + std::to_string(note->time);
                measure(*note, 10000 * shape + int32_t(note->time), what.c_str());
                note->head = -1;
            }
        if (size == 100)
            fullSpace = space;
        EXPECT_NEAR(space, fullSpace * shown / 100.0, 1.0) << "the line space follows the size";
    }
    frame.viewFlags = 0;
}

// However many bars a page's lines are made with, no chord's glyphs pass the bar line that closes
// its bar: twelve bars of sixteenths with accidentals, twelve bars a line across an A4 page's
// width, at the sizes 25, 100 and 250 %. On every line, the box of each chord with its notes
// (heads, accidentals, stem, flags, ledger lines) ends left of its closing bar line's box, and a
// line that cannot hold its bars at their closest gives the rest to the lines after it.
TEST_F(SpacedSystem, NoChordPassesTheBarLineThatClosesItsBarOnLinesOfTwelveBars)
{
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    std::vector<Played> notes;
    for (int32_t i = 0; i < 192; ++i)
        notes.push_back({i * 120, 120, 60 + (i * 7) % 13});
    struct BarsPerLine {
        int16_t saved = ScoreLayout::defaultBarsPerLine;
        ~BarsPerLine() { ScoreLayout::defaultBarsPerLine = saved; }
    } barsPerLine;
    for (const int16_t size : {int16_t(25), int16_t(100), int16_t(250)}) {
        SCOPED_TRACE(::testing::Message() << "size " << size);
        if (score)
            score->release();
        score = nullptr;
        ScoreLayout::defaultBarsPerLine = 12;
        build({{notes, 0, 0, size}}, 4, 12);
        // An A4 page's printable width less the lines' margins, in page units.
        score->pageContentWidth = 10816;
        layOutScore(*score);
        ASSERT_NE(score->layout.tree, nullptr);
        int32_t chords = 0, barLines = 0;
        // Each page shown in turn spaces its lines.
        const int32_t pages = pageCount(*score);
        for (int32_t page = 0; page < pages; ++page) {
            if (page > 0) {
                ASSERT_TRUE(showPage(*score, page));
            }
            for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
                if (staff->isHidden())
                    continue;
                DimScope dims(staff, false);
                ScRect chord;
                bool open = false;
                for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
                    ScRect box;
                    if (isPlainChord(e) && e->getBounds(box, 2) && !box.isEmpty()) {
                        chord = box;
                        open = true;
                        ++chords;
                    } else if (open && e->isKindOf(kElNote) && e->getBounds(box, 2) && !box.isEmpty()) {
                        chord.left = std::min(chord.left, box.left);
                        chord.right = std::max(chord.right, box.right);
                    } else if (e->getKind() == kElMeasure && e->time > staff->time && e->getBounds(box, 2)) {
                        ++barLines;
                        EXPECT_LT(chord.right, box.left)
                            << "page " << page + 1 << ": a chord of the bar before tick " << e->time << " ends at "
                            << chord.right << ", its bar line starts at " << box.left;
                        open = false;
                    }
                }
            }
        }
        EXPECT_EQ(chords, 192);
        EXPECT_EQ(barLines, 12) << "each bar closed once";
        if (size == 250) {
            EXPECT_GT(score->layout.tree->systemCount(), 1) << "lines of fewer bars";
        }
    }
    frame.viewFlags = 0;
}

// A time signature's two digits stand apart at every size of its staff, however much taller than
// the line space lets them be: the upper and lower digits of 4/4 and 12/8, drawn alone, leave at
// least one row of their ink's height empty between them. The sizes are the settings' limits of
// 25 and 250 %, one beside each (shown as the limit), and full and half size.
TEST_F(SpacedSystem, ATimeSignaturesDigitsStandApartAtEverySize)
{
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    const std::vector<Played> notes = {{0, 1920, 67}, {1920, 1920, 72}};
    for (const int16_t numerator : {int16_t(4), int16_t(12)}) {
        for (const int16_t size : {int16_t(24), int16_t(25), int16_t(26), int16_t(50), int16_t(100), int16_t(249),
                                   int16_t(250), int16_t(251)}) {
            SCOPED_TRACE(::testing::Message() << numerator << " beats, size " << size);
            if (score)
                score->release();
            score = nullptr;
            build({{notes, 0, 0, size}}, numerator, 2);
            score->pageContentWidth = 12000;
            layOutScore(*score);
            Voice* staff = score->firstStaff;
            El* sign = nullptr;
            for (El* e = staff->next; e && !e->isListEnd() && !sign; e = e->next)
                if (e->getKind() == kElTimeSign && !e->isHidden())
                    sign = e;
            ASSERT_NE(sign, nullptr);
            staff->y = 1600;
            score->zoomNum = 1;
            score->zoomDen = 2;
            const int32_t width = 900, height = (int32_t(staff->y) + 1600) / 2;
            score->visibleRect = ScRect{0, 0, width * 2, height * 2};
            score->pageContentHeight = std::max<int32_t>(score->pageContentHeight, height * 2);
            ScRect at;
            sign->getBounds(at, 1);
            staff->x = float(400 - at.left);
            const Ink ink = inkOf(*score, sign, width, height);
            ASSERT_GT(ink.box.height(), 2) << "the digits draw";
            // The rows of the ink's box that hold no ink, strictly between its top and bottom.
            int32_t empty = 0;
            for (int32_t y = ink.box.top + 1; y < ink.box.bottom; ++y) {
                bool inked = false;
                for (int32_t x = ink.box.left; x <= ink.box.right && !inked; ++x)
                    inked = ink.at(x, y);
                empty += inked ? 0 : 1;
            }
            EXPECT_GE(empty, 1) << "the upper digits touch the lower: ink rows " << ink.box.top << " to "
                                << ink.box.bottom;
        }
    }
    frame.viewFlags = 0;
}

// A bracket over three staves and a curly brace over the first two, both at their default
// distances on a page, as a choir bracket holds a piano's brace: drawn each alone, no pixel of
// the one lies within a pixel of the other's ink, and the bracket stands to the left.
TEST_F(SpacedSystem, ABracketAndACurlyBraceAtTheirDefaultDistancesStandApart)
{
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    std::vector<Played> quarters;
    for (int32_t t = 0; t < 2 * 1920; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters, quarters, quarters}, 4, 2);
    layOutScore(*score);
    // A page shows the groups its layout holds.
    MLayout* layout = score->layout.layout;
    ASSERT_NE(layout, nullptr);
    uint32_t brackets[4] = {}, braces[4] = {};
    setSlotBit(brackets, 0, true);
    setSlotBit(brackets, 5, true);
    setSlotBit(braces, 0, true);
    setSlotBit(braces, 3, true);
    for (int32_t i = 0; i < 4; ++i) {
        layout->bracketMask[i] = int32_t(brackets[i]);
        layout->braceMask[i] = int32_t(braces[i]);
    }
    placeSystemBraces(*score);
    Voice* staff = score->firstStaff;
    Brace* bracket = nullptr;
    Brace* curly = nullptr;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (auto* brace = dynamic_cast<Brace*>(e))
            (brace->isCurly() ? curly : bracket) = brace;
    ASSERT_TRUE(bracket && curly) << "both groups open on the first staff";
    EXPECT_EQ(bracket->lastSlot, 4);
    EXPECT_EQ(curly->lastSlot, 2);
    // A printed page's scale, about 150 dpi: a space of ten pixels.
    staff->x = 400;
    score->zoomNum = 1;
    score->zoomDen = 8;
    const int32_t width = 200, height = 600;
    score->visibleRect = ScRect{0, 0, width * 8, height * 8};
    score->pageContentHeight = std::max<int32_t>(score->pageContentHeight, height * 8);
    const Ink a = inkOf(*score, bracket, width, height);
    const Ink b = inkOf(*score, curly, width, height);
    ASSERT_GT(a.box.width(), 0) << "the bracket draws";
    ASSERT_GT(b.box.width(), 0) << "the brace draws";
    int32_t touching = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (a.at(x, y))
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        touching += y + dy >= 0 && y + dy < height && b.at(x + dx, y + dy) ? 1 : 0;
    EXPECT_EQ(touching, 0) << "bracket ink " << a.box.left << "," << a.box.top << " to " << a.box.right << ","
                           << a.box.bottom << " meets the brace's " << b.box.left << "," << b.box.top << " to "
                           << b.box.right << "," << b.box.bottom;
    EXPECT_LT(a.box.left, b.box.left) << "the bracket stands outside the brace";
    frame.viewFlags = 0;
}

} // namespace
} // namespace lumetra::test
