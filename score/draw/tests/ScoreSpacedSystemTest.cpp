// A system spaced, beamed and stacked as the score lays it out, drawn through the drawing
// layer: notes with accidentals, beams and stems, rests, clefs, keys and bar lines.

#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreTransform.h"
#include "score/elements/Chord.h"
#include "score/model/Voice.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
} // namespace lumetra::test
