/*
 * Supplies the program's colours and metrics from two constant tables indexed by element and
 * metric number. initColors copies the colour table into the pens and brushes, and both initColors
 * and initFonts finish by colouring the fonts, so the font colours are right whichever of them ran
 * last.
 */
#include "project/app/SorvaneScheme.h"

#include "foundation/object/FClass.h"

#include <iterator>

namespace lumetra {

namespace {

constexpr int32_t kElementColors[] = {
    4, 3, 1, 8, 1, 10, 0, 4, 9, 0,   // 0-9
    3, 10, 3, 7, 7, 7, 0, 9, 3, 3,   // 10-19
    16, 12, 0, 0, 4, 0, 20, 1, 25, 0, // 20-29
    4, 0, 0, 0, 0,                    // 30-34
};
// Ties the table's length to the element list: a new element without a colour stops the build.
// Order is not checked.
static_assert(std::size(kElementColors) == SchemeElement::kCount);

constexpr int32_t kMetrics[] = {8, 24, 80, 20, 80, 2, 15, 14, 20, 20, 2, 2, 23, 50, 3};
static_assert(std::size(kMetrics) == SchemeMetric::kCount);

constexpr int32_t kGray10 = 3;
constexpr int32_t kGray50 = 7;

} // namespace

// Gives -1 outside the table, whereas metric gives 0.
int32_t SorvaneScheme::elementColor(int32_t n)
{
    return n >= 0 && n < int32_t(std::size(kElementColors)) ? kElementColors[n] : -1;
}

int32_t SorvaneScheme::metric(int32_t n) { return n >= 0 && n < int32_t(std::size(kMetrics)) ? kMetrics[n] : 0; }

// Copies the pens, brushes and fonts as they are now, including later changes; metrics are
// constant and need no copy.
CmObject* SorvaneScheme::clone() const
{
    auto* copy = new SorvaneScheme;
    for (int32_t n = 0; n < SchemeElement::kCount; ++n) {
        copy->pens_[n] = pens_[n];
        copy->brushes_[n] = brushes_[n];
    }
    for (int32_t n = 0; n < SchemeFont::kCount; ++n)
        copy->fonts_[n] = fonts_[n];
    return copy;
}

int32_t SorvaneScheme::getMetric(int32_t n) { return metric(n); }

void SorvaneScheme::initColors()
{
    for (int32_t n = 0; n < SchemeElement::kCount; ++n) {
        const UColor color(kElementColors[n]);
        pens_[n].color = color;
        brushes_[n].color = color;
    }
    // The frame texture (picture 12000) does not ship: the brush is its tint, plain.
    brushes_[kTextureBrush].setBitmapPattern(nullptr);
    // Must follow the loop, which has just given this brush its table colour.
    brushes_[kTextureBrush].color = UColor(kGray50);
    applyFontColors();
}

void SorvaneScheme::initFonts()
{
    UScheme::initFonts();
    applyFontColors();
}

void SorvaneScheme::applyFontColors()
{
    // In this order: fonts 0, 2, 3, 1, then 4 to 9.
    fonts_[0].setColor(getColor(22));
    fonts_[2].setColor(UColor(kGray10));
    fonts_[3].setColor(getColor(16));
    fonts_[1].setColor(getColor(16));
    // Element 10 has number 3 in the table, the same as kGray10.
    fonts_[4].setColor(getColor(10));
    fonts_[5].setColor(getColor(10));
    fonts_[6].setColor(getColor(10));
    fonts_[7].setColor(getColor(22));
    fonts_[8].setColor(getColor(22));
    fonts_[9].setColor(getColor(25));
}

void registerSorvaneScheme()
{
    registerClass<SorvaneScheme>(UScheme::classRecord(), &createDefaultInstance<SorvaneScheme>);
}

} // namespace lumetra
