// The key and clef preview: a short staff with the chosen clef and key in a framed box with
// its title, drawn from a staff's own key and clef elements, which are as they were after it.
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/KeyClefPreview.h"
#include "score/draw/tests/ScoreDrawFixture.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

class KeyClefPreview : public ScoreDrawing {
protected:
    void SetUp() override
    {
        ScoreDrawing::SetUp();
        staff = score->firstStaff;
        clef = new Clef;
        clef->x = 300;
        clef->insertBefore(staff->lastElement());
        key = new Key;
        key->x = 420;
        key->key = 1;
        key->transpose = kNoTranspose;
        key->insertBefore(staff->lastElement());
    }
    Voice* staff = nullptr;
    Clef* clef = nullptr;
    Key* key = nullptr;
};

// Treble clef with two sharps titled, bass clef with three flats untitled, side by side.
TEST_F(KeyClefPreview, TheClefAndKeyOnTheirStaffInTheFramedBox)
{
    auto* bitmap = new UBitmap(UPoint(380, 90));
    bitmap->fillColor(UColor(UColor::kGray50));
    auto* page = new UOffscreen(bitmap);
    // The spacing the preview borrows for the key is a fresh settings object's.
    int16_t& keyGap = ScSpacingSet::global().distances[17];
    const int16_t savedGap = keyGap;
    keyGap = int16_t(savedGap * 3);
    drawKeyClefPreview(*page, URect(6, 6, 176, 84), *staff, kClefTreble, 2, "Violin");
    drawKeyClefPreview(*page, URect(196, 6, 366, 84), *staff, kClefBass, 11, nullptr);
    EXPECT_EQ(keyGap, savedGap * 3);
    keyGap = savedGap;
    // The elements are given back as they were.
    EXPECT_EQ(clef->kind, 0);
    EXPECT_EQ(clef->x, 300.0f);
    EXPECT_EQ(key->key, 1);
    EXPECT_EQ(key->clef, 0);
    EXPECT_EQ(key->x, 420.0f);
    EXPECT_EQ(staff->x, 40.0f);
    EXPECT_EQ(staff->y, 200.0f);
    EXPECT_EQ(ScoreTransform::state().zoomNum, 1);
    EXPECT_EQ(ScoreTransform::state().offset.x, 0);
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-key-clef-preview");
    page->release();
    bitmap->release();
}

// A list without a clef draws the staff and the key, which is given back as it was.
TEST_F(KeyClefPreview, WhatTheListLacksIsLeftOut)
{
    auto* bitmap = new UBitmap(UPoint(180, 90));
    auto* page = new UOffscreen(bitmap);
    clef->unlinkAndDelete();
    clef = nullptr;
    drawKeyClefPreview(*page, URect(0, 0, 170, 80), *staff, kClefAlto, 3, "Viola");
    EXPECT_EQ(key->clef, 0);
    EXPECT_EQ(key->key, 1);
    page->release();
    bitmap->release();
}

} // namespace
} // namespace lumetra::test
