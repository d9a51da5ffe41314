/*
 * Keeps the bounding boxes of the music symbols and draws the symbols as filled outlines.
 * ScoreSymbols::prepare turns the built-in table into gBase, the boxes at unit 16, builds the
 * glyphs from it and fills gTable, the boxes at the current unit. Measuring reads gTable through
 * entry and applies the symbol and staff percentages; drawing scales the unit-16 glyph by notation
 * size, percentage and zoom. A change of unit goes through followScoreUnit, which refills gTable
 * from gBase. The tables and the current size record are globals, so such a change reaches all
 * later calls.
 */
#include "score/draw/ScoreSymbols.h"

#include "score/draw/ScoreGraphics.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/Stems.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UGlyphOutline.h"

#include <algorithm>

namespace lumetra {

namespace {

// The unit the built-in boxes and the glyph outlines are expressed in; sizes at another unit are
// value × unit / 16.
constexpr int16_t kBaseUnit = 16;

// The position in the table is the symbol number, so rows can't be moved or inserted without
// renumbering. Codes don't follow the numbers: symbol 9 has code 41, symbol 10 has 94 and symbol
// 11 has 42.
constexpr ScSymbolEntry kBuiltIn[ScoreSymbols::kCount] = {
// Symbol number: character code, left, top, right, bottom at unit 16, before the start-up
// rounding of the right edges.
    {133, 0, -75, 235, 78}, {33, 0, -24, 48, 24}, {34, 0, -188, 141, 68}, {35, 0, -188, 76, 68}, // 0
    {36, 0, -144, 94, 146}, {37, 0, -56, 113, 56}, {38, 0, -134, 75, 134}, {39, 0, -48, 160, 48}, // 4
    {40, 0, -52, 117, 52}, {41, 0, -48, 115, 48}, {94, 0, -59, 119, 60}, {42, 0, 0, 120, 48}, // 8
    {43, 0, -48, 120, 0}, {44, 0, -106, 103, 190}, {45, 0, -30, 102, 148}, {46, 0, -28, 127, 244}, // 12
    {47, 0, -126, 154, 244}, {48, 0, -126, 181, 340}, {49, 0, -123, 203, 439}, {104, 0, 0, 92, 192}, // 16
    {50, 0, -288, 104, 0}, {51, 0, -336, 109, -22}, {52, 0, -359, 109, 26}, {53, 0, -359, 109, 97}, // 20
    {54, 0, -387, 110, 141}, {55, 0, -192, 104, 96}, {56, 0, -170, 109, 144}, {57, 0, -218, 109, 167}, // 24
    {58, 0, -289, 109, 167}, {59, 0, -375, 109, 167}, {60, 0, -81, 138, 86}, {61, 0, -77, 96, 84}, // 28
    {62, 0, -81, 131, 86}, {63, 0, -83, 124, 86}, {64, 0, -77, 126, 84}, {65, 0, -77, 116, 84}, // 32
    {66, 0, -81, 127, 86}, {67, 0, -82, 131, 86}, {68, 0, -81, 126, 86}, {69, 0, -81, 127, 86}, // 36
    {70, 0, -176, 301, 9}, {71, 0, -148, 152, 0}, {72, 0, -77, 77, 0}, {73, 0, -7, 115, 7}, // 40
    {74, 0, -71, 225, 83}, {75, 0, 0, 253, 135}, {76, 0, 0, 253, 135}, {77, 0, 0, 253, 135}, // 44
    {78, 0, -148, 115, 1}, {95, 0, -160, 88, 0}, {79, 0, -111, 460, 75}, {80, 0, -113, 315, 73}, // 48
    {81, 0, -113, 171, 73}, {82, 0, -113, 307, 73}, {83, 0, -174, 321, 74}, {84, 0, -174, 198, 74}, // 52
    {85, 0, -174, 300, 74}, {86, 0, -174, 403, 74}, {88, 0, -174, 284, 74}, {87, 0, -260, 198, 1}, // 56
    {89, 0, -103, 239, 0}, {90, 0, -160, 101, 0}, {91, 0, -96, 86, 6}, {92, 0, -108, 187, 107}, // 60
    {93, 0, -135, 253, 0}, {96, 0, -58, 115, 58}, {97, 0, -111, 127, 115}, {98, 0, -56, 115, 60}, // 64
    {99, 0, -46, 233, 51}, {100, 0, -162, 70, 0}, {101, 0, -66, 198, 98}, {102, 0, -135, 253, 0}, // 68
    {103, 0, -135, 253, 0}, {106, 0, -17, 34, 17}, {105, 0, -72, 48, 72}, {107, 0, -60, 119, 60}, // 72
    {108, 0, -58, 117, 59}, {109, 0, -59, 119, 60}, {134, 0, -58, 115, 58}, {110, 0, -52, 115, 52}, // 76
    {111, 0, -52, 115, 52}, {118, 0, -49, 122, 54}, {112, 0, -58, 115, 58}, {123, 0, -58, 115, 58}, // 80
    {113, 0, -58, 115, 58}, {114, 0, -58, 115, 58}, {115, 0, -60, 115, 44}, {116, 0, -60, 115, 44}, // 84
    {121, 0, -64, 65, 67}, {129, 0, -196, 234, 0}, {130, 0, -121, 183, 0}, {131, 0, -179, 183, -2}, // 88
    {132, 0, -239, 187, -1}, {119, 0, -96, 113, 94}, {120, 0, -37, 111, 45}, {135, 0, -138, 220, 0}, // 92
    {136, 0, -137, 271, 4}, {137, 0, -140, 216, 0}, {138, 0, -137, 269, 4}, {139, 0, -132, 99, 48}, // 96
    {140, 0, -132, 54, 48}, {141, 0, -101, 66, 102}, {142, 0, -39, 79, 39}, {143, 0, -94, 52, 94}, // 100
    {144, 0, -34, 112, 34}, {145, 0, -36, 82, 36}, {146, 0, -34, 81, 34}, {147, 0, -201, 73, 0}, // 104
    {148, 0, -235, 76, -16}, {149, 0, -251, 76, 18}, {150, 0, -251, 76, 68}, {221, 0, -279, 76, 90}, // 108
    {151, 0, -135, 73, 67}, {152, 0, -119, 76, 100}, {153, 0, -152, 76, 117}, {154, 0, -202, 76, 117}, // 112
    {222, 0, -263, 76, 110}, {155, 0, -319, 180, 188}, {156, 0, -260, 200, -30}, {157, 0, -147, 195, 147}, // 116
    {158, 0, -67, 162, 4}, {159, 0, -196, 336, 0}, {160, 0, -116, 177, 99}, {161, 0, -258, 195, 254}, // 120
    {162, 0, -211, 177, 193}, {124, 0, -160, 107, 0}, {125, 0, -160, 101, 0}, {126, 0, -160, 107, 0}, // 124
    {32, 0, 0, 0, 0}, {163, 0, -53, 134, 43}, {164, 0, -43, 134, 53}, {165, 0, -36, 73, 36}, // 128
    {166, 0, -36, 73, 36}, {167, 0, -214, 479, 33}, {168, 0, -214, 472, 33}, {169, 0, -97, 191, 99}, // 132
    {170, 0, -174, 230, 74}, {171, 0, -174, 300, 74}, {172, 0, 0, 191, 45}, {173, 0, 0, 191, 48}, // 136
    {174, 0, -89, 56, 96}, {175, 0, -90, 56, 95}, {176, 0, -168, 133, 17}, {177, 0, -172, 133, 0}, // 140
    {178, 0, 0, 192, 109}, {179, 0, -258, 258, 0}, {180, 0, 0, 258, 258}, {181, 0, -4, 202, 247}, // 144
    {182, 0, 0, 244, 328}, {185, 0, -22, 47, 22}, {186, 0, -22, 47, 22}, {187, 0, -29, 60, 30}, // 148
    {188, 0, -27, 45, 32}, {189, 0, -27, 64, 32}, {190, 0, -27, 83, 32}, {191, 0, -27, 83, 32}, // 152
    {192, 0, -27, 66, 32}, {193, 0, -27, 82, 32}, {194, 0, -27, 94, 32}, {195, 0, -27, 112, 32}, // 156
    {196, 0, -27, 100, 32}, {197, 0, -27, 82, 32}, {184, 0, -85, 108, 108}, {183, 0, -58, 117, 59}, // 160
    {198, 0, -54, 147, 54}, {199, 0, -54, 147, 54}, {200, 0, -54, 147, 54}, {201, 0, -54, 147, 54}, // 164
    {202, 0, -99, 230, 99}, {122, 0, -72, 50, 59}, {128, 0, -46, 9, 60}, {203, 0, -84, 83, 152}, // 168
    {204, 0, -25, 81, 118}, {205, 0, -22, 101, 195}, {206, 0, -102, 123, 195}, {207, 0, -102, 145, 272}, // 172
    {223, 0, -102, 166, 301}, {208, 0, -173, 364, 75}, {209, 0, -72, 115, 0}, {210, 0, -76, 115, -4}, // 176
    {211, 0, -131, 116, -1}, {212, 0, -137, 115, -1}, {213, 0, -147, 114, -4}, {214, 0, -142, 114, -1}, // 180
    {215, 0, -101, 127, 105}, {216, 0, -53, 199, 51}, {217, 0, -43, 162, 41}, {218, 0, -425, 237, 251}, // 184
    {219, 0, -284, 265, 22}, {220, 0, -196, 259, 196}, {224, 0, -53, 134, 43}, {225, 0, -43, 134, 53}, // 188
    {226, 0, -413, 247, 240}, {227, 0, -284, 265, -18}, {228, 0, -196, 259, 196}, {229, 0, -158, 45, 17}, // 192
    {230, 0, -165, 46, 17}, {231, 0, -197, 46, 17}, {232, 0, -229, 46, 17}, {233, 0, -17, 44, 161}, // 196
    {234, 0, -17, 46, 175}, {235, 0, -17, 46, 204}, {236, 0, -17, 46, 236}, {237, 0, -51, 86, 51}, // 200
    {238, 0, -174, 502, 74}, {239, 0, -113, 604, 75}, {240, 0, -174, 419, 75}, {241, 0, -174, 436, 74}, // 204
    {242, 0, -51, 91, 54}, {243, 0, -396, 175, 162}, {244, 0, -146, 183, 0}, {245, 0, -230, 183, -2}, // 208
    {246, 0, -316, 187, -1}, {247, 0, -128, 101, 0}, {248, 0, -128, 101, 0}, {249, 0, -174, 252, 74}, // 212
};


// The note heads of a staff space (whole, half, black and the drum map's shapes; not the
// slashes and square breve over two spaces, nor the small heads): their boxes are made one
// line distance tall about the head's line, so that their glyphs, which fill their boxes,
// touch the lines above and below, and stems that attach at a box's edge meet the ink.
constexpr int16_t kSpaceHeads[] = {7, 8, 9, 75, 76, 77, 79, 80, 81, 82, 83, 84, 85, 86, 87, 94, 163, 164, 165, 166, 167, 185, 186};
// Half the full-size line distance at unit 16 (a step of three units).
constexpr int16_t kHalfSpace = 3 * kBaseUnit;

// The table after the start-up rounding, at unit 16: every switch of the unit scales from it.
ScSymbolEntry gBase[ScoreSymbols::kCount];
// The boxes callers see, at the unit in ScoreTransform's state. They are derived from gBase and
// overwritten at each change of unit.
ScSymbolEntry gTable[ScoreSymbols::kCount];
// Tells entry and followScoreUnit whether gBase and gTable hold anything yet.
bool gPrepared = false;

// The symbol size percent times the size of the staff whose dimensions are current: a staff's
// settings size every symbol drawn or measured for it.
int32_t shownPercent()
{
    // The two percentages multiply: a symbol size of 80 on a staff of 75 gives 80 × 75 / 100 = 60.
    // Fractions are dropped.
    const int32_t staff = ScDimInfo::current()->percent;
    const int32_t own = SymbolSizeRecord::current().percent;
    return staff == 100 ? own : own * staff / 100;
}

int16_t percentOf(int32_t v)
{
    // Integer division cuts towards zero, so at 75 percent an edge of 235 becomes 176 and one of
    // -75 becomes -56.
    const int32_t p = shownPercent();
    return int16_t(p == 100 ? v : v * p / 100);
}

// Null stands for the base record. The pointer does not own its record, so whoever makes one
// current must keep it alive until another, or null, takes its place.
SymbolSizeRecord* gCurrentSize = nullptr;

} // namespace

int16_t ScoreSymbols::blackHeadWidth = 0;
int16_t ScoreSymbols::smallHeadWidth = 0;
int16_t ScoreSymbols::headWidthDelta[kHeadShapes] = {};
void SymbolSizeRecord::scale(URect& rect) const
{
    rect = URect(scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom));
}

void SymbolSizeRecord::rescaleFromBase(int16_t unit)
{
    // Proportional to the unit, so unit 8 gives half the base size. The lower limit of 1 keeps a
    // very small unit from giving size 0, at which drawSymbol would scale glyphs to nothing.
    notationSize = int16_t(std::max(1, kBaseNotationSize * unit / kBaseUnit));
}

SymbolSizeRecord& SymbolSizeRecord::base()
{
    static SymbolSizeRecord record;
    return record;
}

// Falls back to the base record, so callers can use the reference without testing for null.
SymbolSizeRecord& SymbolSizeRecord::current() { return gCurrentSize ? *gCurrentSize : base(); }

void SymbolSizeRecord::makeCurrent(SymbolSizeRecord* record) { gCurrentSize = record; }

bool ScoreSymbols::prepare()
{
    const int16_t unit = kBaseUnit;
    // Starts again from the constants each time, so a repeated call does not round or adjust
    // values that were already adjusted.
    std::copy(std::begin(kBuiltIn), std::end(kBuiltIn), gBase);
    // Right edges go to the nearest multiple of 16: 235 becomes 240 and 115 becomes 112. With left
    // edges at 0, the head widths below then divide by the unit without a remainder.
    for (ScSymbolEntry& e : gBase)
        e.right = int16_t((e.right + unit / 2) / unit * unit);
    // Symbol 8, built in from -52 to 52, ends up from -48 to 48. Only the height changes; the
    // rounded width stays.
    for (int16_t head : kSpaceHeads) {
        gBase[head].top = -kHalfSpace;
        gBase[head].bottom = kHalfSpace;
    }
    auto width = [](const ScSymbolEntry& e) { return int16_t(e.right - e.left); };
    // Head widths are kept in whole units, not in unit-16 coordinates: an edge rounded to 112
    // counts as 7.
    blackHeadWidth = int16_t(width(gBase[kBlackHead]) / unit);
    smallHeadWidth = int16_t(width(gBase[kSmallHead]) / unit);
    // The invisible head takes the black head's width, so the black head must be measured first,
    // and the change must come before the width differences and glyphs are made from gBase.
    gBase[kInvisibleHead].right = int16_t(gBase[kInvisibleHead].left + blackHeadWidth * unit);
    headWidthDelta[0] = headWidthDelta[1] = 0;
    // Shapes 0 and 1 are fixed at no difference; the others store how much wider, or narrower if
    // negative, their head is than the black one.
    for (int16_t i = 2; i < kHeadShapes; ++i)
        headWidthDelta[i] = int16_t(width(gBase[noteHeadRow(i).symbol]) / unit - blackHeadWidth);
    // Called once the boxes are final, because the outlines are made from them; an adjustment
    // further down would leave boxes and ink apart.
    buildScoreGlyphs(gBase);
    const int16_t current = ScoreTransform::state().unit;
    SymbolSizeRecord::base().rescaleFromBase(current);
    for (int16_t i = 0; i < kCount; ++i) {
        const ScSymbolEntry& b = gBase[i];
        // The product is computed as int and narrowed after the division. At unit 8 a top of -75
        // becomes -37, cut towards zero.
        gTable[i] = {b.code, int16_t(b.left * current / unit), int16_t(b.top * current / unit),
                     int16_t(b.right * current / unit), int16_t(b.bottom * current / unit)};
    }
    // Set last. Until then entry would call prepare again, which is why the steps above read gBase
    // directly.
    gPrepared = true;
    return true;
}

const ScSymbolEntry& ScoreSymbols::entry(int16_t symbol)
{
    if (!gPrepared)
        prepare();
    // An out-of-range number gets the first or last symbol's box, so functions that must reject
    // one test the range themselves. The reference points into gTable and shows new values after a
    // change of unit.
    return gTable[std::clamp<int16_t>(symbol, 0, kCount - 1)];
}

int16_t ScoreSymbols::headSymbol(int16_t shape) { return noteHeadRow(shape).symbol; }

int16_t symbolCode(int16_t symbol)
{
    // Without the range test, entry's clamping would answer with the code of another symbol.
    return symbol >= 0 && symbol < ScoreSymbols::kCount ? ScoreSymbols::entry(symbol).code : int16_t(0);
}

int16_t symbolIndex(int16_t code)
{
    // A linear search, since the codes are not in order; if a code occurred twice, the lower
    // symbol number would win. An unknown code gives -1, which symbolBounds and drawSymbol treat
    // as no symbol.
    for (int16_t i = 0; i < ScoreSymbols::kCount; ++i)
        if (ScoreSymbols::entry(i).code == code)
            return i;
    return -1;
}

int16_t symbolBounds(int16_t symbol, URect& rect)
{
    // An invalid symbol has width 0 and leaves the caller's rectangle as it was.
    if (symbol < 0 || symbol >= ScoreSymbols::kCount)
        return 0;
    const ScSymbolEntry& e = ScoreSymbols::entry(symbol);
    // Each edge is scaled by itself and the width taken from the results, so the returned width
    // fits the rectangle exactly.
    rect = URect(percentOf(e.left), percentOf(e.top), percentOf(e.right), percentOf(e.bottom));
    return int16_t(rect.right - rect.left);
}

int16_t drawSymbol(ScoreGraphics& ctx, int16_t symbol, int32_t x, int32_t y, int32_t dx)
{
    if (symbol < 0 || symbol >= ScoreSymbols::kCount)
        return 0;
    ctx.applyPen(false, 0.0f);
    const ScSymbolEntry& e = ScoreSymbols::entry(symbol);
    // Without a device nothing is drawn, but the width is still returned, so the same call can
    // serve to measure.
    if (UDrawDevice* device = ctx.getDevice()) {
        UBrush brush(ScoreTransform::state().currentColor);
        brush.mode = kDrawModeCopy;
        device->setBrush(brush);
        const ScoreDrawState& s = ScoreTransform::state();
        const SymbolSizeRecord& size = SymbolSizeRecord::current();
        // The outline exists only at unit 16, so the unit enters through the notation size. With
        // the base record at unit 32 and 50 percent shown, the factor is 2 × 0.5 = 1.
        float scale = float(size.notationSize) / float(SymbolSizeRecord::kBaseNotationSize) * float(shownPercent()) / 100.0f;
        // The zoom joins in only while the transform is active; at a zoom of 5/96 the factor above
        // is multiplied by 5 and divided by 96.
        if (s.transformActive)
            scale = scale * float(s.zoomNum) / float(s.zoomDen);
        device->fillGlyphPath(scoreGlyph(symbol), UPoint(ScoreTransform::toDeviceX(x, dx), ScoreTransform::toDeviceY(y)),
                              scale);
    }
    // The width is in score units with the percentage applied but not the zoom. Built-in left
    // edges are all 0, so it agrees with what symbolBounds returns.
    return percentOf(e.right - e.left);
}

bool setUnit(int16_t newUnit)
{
    // Refused only when both the drawing state and the score unit already have this value; if just
    // one lags behind, the call goes on and brings them together.
    if (newUnit <= 0 || (newUnit == ScoreTransform::state().unit && newUnit == int16_t(scoreUnit())))
        return false;
    setScoreUnit(uint16_t(newUnit));
    // Also where the drawing's follower is not registered (a test that never ran the table).
    followScoreUnit(uint16_t(newUnit));
    return true;
}

void followScoreUnit(uint16_t unit)
{
    // Must come before the unit is compared or changed: the refill below needs gBase, and prepare
    // builds gTable for the unit still in the state.
    if (!gPrepared)
        ScoreSymbols::prepare();
    ScoreDrawState& s = ScoreTransform::state();
    const auto newUnit = int16_t(unit);
    // The test is on the 16-bit signed value, so a unit above 32767 turns negative and is ignored.
    // An unchanged unit returns here, which makes a second call for the same change harmless.
    if (newUnit <= 0 || newUnit == s.unit)
        return;
    // One over the unit is the page scale, at which getPageRects gives 1.2 × unit score units per
    // point.
    s.pageScale = {1, newUnit};
    for (int16_t i = 0; i < ScoreSymbols::kCount; ++i) {
        // Scaling from gTable instead would pile up rounding: -75 at unit 5 is -23, and going back
        // to 16 from there would give -73.
        const ScSymbolEntry& b = gBase[i];
        gTable[i] = {b.code, int16_t(b.left * newUnit / kBaseUnit), int16_t(b.top * newUnit / kBaseUnit),
                     int16_t(b.right * newUnit / kBaseUnit), int16_t(b.bottom * newUnit / kBaseUnit)};
    }
    s.unit = newUnit;
    // A record made current earlier has a notation size chosen before the change, so it is dropped
    // in favour of the base record, which is rescaled next. Code that wants its own record must
    // make it current again.
    SymbolSizeRecord::makeCurrent(nullptr);
    SymbolSizeRecord::base().rescaleFromBase(newUnit);
}

} // namespace lumetra
