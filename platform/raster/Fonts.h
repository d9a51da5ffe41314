#pragma once
// Font families, metrics and glyphs: FreeType with fontconfig, over DejaVu fonts, and a
// built-in bitmap test font.
//
// Families are numbered by a fixed table; number 0 is the system font. The classic
// family names map to DejaVu Sans, Sans Mono and Serif; a name the table does not know
// answers 0. Family kTestFontFamily is the built-in test font, whose metrics are fixed
// (below) so that tests do not depend on the FreeType version; in test-font mode every
// family draws and measures with it.
//
// Test font at size s (s <= 0 means 12): ascent 3s/4, descent s - ascent, leading
// s/12, every character s/2 wide (at least 1, one more when bold); every character but
// the space draws as a solid box one pixel narrower than its width, from the ascent line
// down to the baseline. At 12: ascent 9, descent 3, leading 1, width 6.
//
// Without anti-aliasing, glyphs of 8 px and less are auto-hinted: the fonts' own hints
// merge letters there ("S" with "8" in bold 7 px). Sizes are in pixels (one point is one pixel); sizes above kMaxFontSize draw at that
// size, so that no call can ask for glyphs of gigabytes. Texts are Mac Roman bytes.
//
// The glyph and face cache is the raster core's only process-wide state; it is guarded
// by a lock, made on first use and kept until the program ends or the plug-in bundle that
// holds this copy is unloaded (resetFontCache empties it, for tests, while nothing else
// draws).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::raster {

enum TextFace : uint8_t { kFaceBold = 1, kFaceItalic = 2, kFaceUnderline = 4 };

struct FontSpec {
    int16_t family = 0;
    int16_t size = 12;
    uint8_t face = 0; // TextFace bits
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct FontInfo {
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t widMax = 0;
    int16_t leading = 0;
};

inline constexpr int16_t kSystemFontFamily = 0;
inline constexpr int16_t kMaxFontSize = 1024;
extern const int16_t kTestFontFamily;

// --- the family registry
// The number of a family by name (ASCII case ignored); 0 for an unknown name.
int16_t fontNumber(std::string_view name);
// The name of a family number; "" for an unknown number.
std::string fontName(int16_t number);
// Every family name, in number order.
std::vector<std::string> fontFamilies();

// --- measuring (at most the first 255 characters)
FontInfo fontInfo(const FontSpec& spec);
// Saturated to the signed 16-bit range.
int16_t textWidth(const FontSpec& spec, std::string_view macRoman);

// --- rendering switches
// Text flags: bit 2 draws glyphs anti-aliased; the other bits are kept and read back.
// Sets the flags and answers the previous ones; 0xFFFFFFFF only reads them.
uint32_t swapTextFlags(uint32_t flags);
inline constexpr uint32_t kTextFlagAntialias = 2;
void setTestFontMode(bool on);
bool testFontMode();
void resetFontCache();
// Frees every cached face, glyph and the FreeType library, keeping the switches; text loads
// them again when next drawn. A plug-in bundle calls it before it can be unloaded, because
// its own copy of the cache would be lost with it.
void releaseFonts();

// --- glyphs, for the port's text drawing
struct Glyph {
    int16_t left = 0;    // from the pen to the first column
    int16_t top = 0;     // from the baseline up to the first row
    int16_t width = 0;
    int16_t height = 0;
    int16_t advance = 0;
    uint32_t index = 0; // the glyph's number in its font file; 0 for the test font
    std::vector<uint8_t> coverage; // width × height, 0..255, rows top first
};

struct PlacedGlyph {
    const Glyph* glyph; // stays valid until resetFontCache
    int32_t x;          // pen offset from the start of the text
};

// Lays out at most 255 characters; answers the width (not saturated).
int32_t layoutText(const FontSpec& spec, std::string_view macRoman, std::vector<PlacedGlyph>& out,
                   FontInfo* info = nullptr);

// Where a family's glyphs come from at a style, for a writer that sets the text itself (a PDF
// page): the font file and its face index, and the styles FreeType makes up because the file
// has none. No file: the built-in test font (every family in test-font mode).
struct FontSource {
    std::string file;
    int32_t index = 0;
    bool synthBold = false;
    bool synthItalic = false;
    friend bool operator==(const FontSource&, const FontSource&) = default;
};
FontSource fontSource(const FontSpec& spec);
// The slant of a made-up italic: x moves right by this much of the height going up.
inline constexpr double kSyntheticSlant = 0x0366A / 65536.0;

// The Unicode character of a Mac Roman byte.
char32_t macRomanToUnicode(uint8_t byte);

} // namespace lumetra::raster
