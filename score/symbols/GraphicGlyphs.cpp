/*
 * Answers questions about a graphic mark's code from constant tables and range tests, and fills
 * the palette with the graphic symbols. One table pairs codes with characters and is searched from
 * its start in either direction; a second lists the palette's entries, which carry their
 * characters directly. The ladder works in two steps: ladderPosition turns a code into a step, and
 * ladderCharacter turns a step into a character. Apart from the palette, nothing here changes any
 * state.
 */
#include "score/symbols/GraphicGlyphs.h"

#include "score/data/ScSymbolPalette.h"

#include <algorithm>
#include <iterator>

namespace lumetra {

namespace {

// Sorted by code but with gaps (50 to 53, 75 and 127 are absent), so an index cannot be worked out
// from a code. Codes 81 and 125 hold -1 and -2 in place of a character, so character(81) looks
// like a miss although the entry exists.
constexpr GraphicGlyph kGlyphs[GraphicGlyphs::kCount] = {
    {23, 125},  {24, 126},  {25, 127},  {26, 7},    {27, 8},    {28, 9},    {29, 104},  {30, 105},  {31, 106},
    {32, 131},  {33, 132},  {34, 133},  {35, 134},  {36, 136},  {37, 137},  {38, 0},    {39, 183},  {40, 180},
    {41, 40},   {42, 41},   {43, 42},   {44, 43},   {45, 44},   {46, 45},   {47, 46},   {48, 47},   {49, 48},
    {54, 50},   {55, 51},   {56, 52},   {57, 53},   {58, 54},   {59, 55},   {60, 56},   {61, 57},   {62, 59},
    {63, 58},   {64, 60},   {65, 61},   {66, 62},   {67, 63},   {68, 64},   {69, 10},   {70, 49},   {71, 65},
    {72, 66},   {73, 67},   {74, 68},   {76, 70},   {77, 71},   {78, 72},   {79, 73},   {80, 123},  {81, -1},
    {82, 140},  {83, 141},  {84, 181},  {85, 170},  {86, 169},  {87, 88},   {88, 121},  {89, 89},   {90, 90},
    {91, 91},   {92, 92},   {93, 80},   {94, 81},   {95, 83},   {96, 84},   {97, 85},   {98, 138},  {99, 139},
    {100, 13},  {101, 14},  {102, 15},  {103, 16},  {104, 17},  {105, 5},   {106, 4},   {107, 6},   {108, 3},
    {109, 2},   {110, 102}, {111, 101}, {112, 103}, {113, 100}, {114, 99},  {115, 87},  {116, 86},  {117, 144},
    {118, 145}, {119, 146}, {120, 147}, {121, 148}, {122, 177}, {123, 178}, {124, 179}, {125, -2},  {126, 182},
    {128, 195}, {129, 196}, {130, 199}, {131, 200}, {132, 201}, {133, 202}, {134, 203}, {135, 204}, {136, 205},
    {137, 206}, {138, 207}, {139, 210}, {140, 211}, {141, 212}, {142, 213}, {143, 214}, {144, 215}, {145, 197},
    {146, 198},
};

// (upper, lower)
constexpr int16_t kVariantPairs[8][2] = {{68, 46}, {77, 48}, {78, 47}, {128, 130}, {129, 131}, {145, 132}, {146, 133},
                                         {142, 143}};

// Indexed by ladder step. Steps 1 to 8 hold the characters of codes 54 to 61 and the ends those of
// codes 136 and 135, so the order must agree with ladderPosition.
constexpr int16_t kLadder[GraphicGlyphs::kLadderSteps] = {205, 50, 51, 52, 53, 54, 55, 56, 57, 204};

// A glyph number alone does not identify an entry: 8504 is listed in groups 5, 6 and 7.
struct PaletteEntry {
    int16_t group;
    int16_t glyph;
    int16_t character;
};

// In the palette's order; group 1 attaches to notes.
constexpr PaletteEntry kSymbols[] = {
    {1, 8700, 73},  {1, 8701, 43},  {1, 8702, 213}, {1, 8703, 203}, {1, 8704, 42},  {1, 8705, 49},  {1, 8706, 48},
    {1, 8707, 65},  {1, 8708, 66},  {1, 8944, 210}, {1, 8945, 211}, {1, 8946, 212}, {1, 8712, 131}, {1, 8713, 132},
    {1, 8714, 125}, {1, 8715, 126}, {1, 8716, 127}, {1, 8717, 88},  {1, 8718, 169}, {1, 8724, 64},  {1, 8725, 71},
    {1, 8726, 72},  {1, 8727, 10},  {1, 8728, 67},  {1, 8733, 145}, {1, 8734, 146}, {1, 8735, 147}, {1, 8736, 148},
    {1, 8737, 144}, {1, 8825, 178}, {1, 8824, 179}, {1, 8826, 182}, {1, 8828, 183}, {1, 8827, 180}, {1, 8829, 181},
    {1, 8902, 195}, {1, 8903, 196}, {1, 8904, 197}, {1, 8905, 198},
    {2, 8913, 205}, {2, 8567, 50},  {2, 8568, 51},  {2, 8569, 52},  {2, 8570, 53},  {2, 8571, 54},  {2, 8572, 55},
    {2, 8573, 56},  {2, 8574, 57},  {2, 8912, 204}, {2, 8949, 215}, {2, 8575, 58},  {2, 8914, 206}, {2, 8576, 136},
    {2, 8823, 177}, {2, 8577, 137}, {2, 8915, 207},
    {3, 8730, 70},
    {5, 8722, 89},  {5, 8723, 121}, {5, 8504, 59},  {5, 8505, 63},  {5, 8506, 123},
    {4, 8800, 7},   {4, 8801, 8},   {4, 8802, 9},   {4, 8803, 104}, {4, 8804, 105}, {4, 8805, 106}, {4, 8806, 5},
    {4, 8807, 4},   {4, 8808, 6},   {4, 8809, 3},   {4, 8810, 2},   {4, 8811, 102}, {4, 8812, 101}, {4, 8813, 103},
    {4, 8814, 100}, {4, 8815, 99},  {4, 8816, 138}, {4, 8817, 139}, {4, 8818, 13},  {4, 8819, 14},  {4, 8820, 15},
    {4, 8821, 16},  {4, 8822, 17},
    {6, 8504, 59},  {6, 8505, 63},
    {7, 8504, 59},  {7, 8505, 63},
};
// The array takes its size from the list, so this catches an entry dropped or added by mistake.
static_assert(std::size(kSymbols) == 89);

constexpr int16_t kAttachedPlacement = -32768;

} // namespace

const GraphicGlyph* GraphicGlyphs::table() { return kGlyphs; }

int16_t GraphicGlyphs::character(int32_t code)
{
    for (const GraphicGlyph& g : kGlyphs)
        if (g.code == code)
            return g.character;
    return -1;
}

// Asking for -1 finds code 81, whose entry holds that value, and not a miss.
int16_t GraphicGlyphs::codeOf(int32_t character)
{
    for (const GraphicGlyph& g : kGlyphs)
        if (g.character == character)
            return g.code;
    return -1;
}

int8_t GraphicGlyphs::defaultSize(int32_t code)
{
    const auto* end = std::end(kGlyphs);
    // Looks for the entry itself instead of testing character for -1, so code 81 gets 0 and not
    // 48.
    return std::find_if(std::begin(kGlyphs), end, [code](const GraphicGlyph& g) { return g.code == code; }) == end
               ? kDefaultSize
               : int8_t(0);
}

int16_t GraphicGlyphs::characterAt(int32_t code, bool belowMiddle)
{
    // Either code selects the pair, and the position alone picks the side: 68 and 46 both give
    // character 64, or 45 below the middle.
    for (const auto& pair : kVariantPairs)
        if (pair[0] == code || pair[1] == code)
            return character(pair[belowMiddle ? 1 : 0]);
    return character(code);
}

int16_t GraphicGlyphs::ladderPosition(int32_t code)
{
    // Code 54 is step 1 and code 61 step 8; the two ends have codes outside this run.
    if (code >= 54 && code <= 61)
        return int16_t(code - 53);
    if (code == 136)
        return 0;
    if (code == 135)
        return 9;
    return -1;
}

int16_t GraphicGlyphs::ladderCharacter(int32_t position)
{
    return position >= 0 && position < kLadderSteps ? kLadder[position] : int16_t(-1);
}

int16_t GraphicGlyphs::layer(int32_t code)
{
    if (code >= 117 && code <= 119)
        return 0;
    if (code == 120 || code == 121)
        return 3;
    // Codes without a rule land here, those outside the table included.
    return 2;
}

bool GraphicGlyphs::hasOwnPlacement(int32_t code) { return (code >= 90 && code <= 92) || (code >= 139 && code <= 141); }

void registerGraphicSymbols()
{
    static const bool added = [] {
        for (const PaletteEntry& e : kSymbols)
            ScSymbolPalette::instance().addSymbol(
                new ScGraficSymbol(e.glyph, e.group, e.group == 1 ? kAttachedPlacement : int16_t(0), 0, e.character));
        return true;
    }();
    (void)added;
}

} // namespace lumetra
