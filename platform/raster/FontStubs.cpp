// The font libraries, opened by the first text drawn or font looked up rather than at every
// program's start: a command that draws nothing never maps them.
#include "platform/bundle/FLibraryStubs.h"

#define LUMETRA_FREETYPE_STUBS(X) \
    X(freetype, FT_Done_Face, nullptr) \
    X(freetype, FT_Done_FreeType, nullptr) \
    X(freetype, FT_Get_Char_Index, nullptr) \
    X(freetype, FT_GlyphSlot_Embolden, nullptr) \
    X(freetype, FT_GlyphSlot_Oblique, nullptr) \
    X(freetype, FT_Init_FreeType, nullptr) \
    X(freetype, FT_Load_Char, nullptr) \
    X(freetype, FT_New_Face, nullptr) \
    X(freetype, FT_Render_Glyph, nullptr) \
    X(freetype, FT_Set_Pixel_Sizes, nullptr)

#define LUMETRA_FONTCONFIG_STUBS(X) \
    X(fontconfig, FcConfigSubstitute, nullptr) \
    X(fontconfig, FcDefaultSubstitute, nullptr) \
    X(fontconfig, FcFontMatch, nullptr) \
    X(fontconfig, FcInit, nullptr) \
    X(fontconfig, FcPatternAddInteger, nullptr) \
    X(fontconfig, FcPatternAddString, nullptr) \
    X(fontconfig, FcPatternCreate, nullptr) \
    X(fontconfig, FcPatternDestroy, nullptr) \
    X(fontconfig, FcPatternGetInteger, nullptr) \
    X(fontconfig, FcPatternGetString, nullptr)

LUMETRA_LIBRARY_STUBS(freetype, "libfreetype.so.6", "the font library", LUMETRA_FREETYPE_STUBS)
LUMETRA_LIBRARY_STUBS(fontconfig, "libfontconfig.so.1", "the font configuration library", LUMETRA_FONTCONFIG_STUBS)
