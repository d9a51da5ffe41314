#pragma once
// The text attributes that views hand to a draw device: one of eight standard fonts (or a
// named platform font), size, style, whether text is drawn opaque, and the colour. A
// device turns them into platform text settings only when text is drawn or measured.
//
// Standard font ids: 0 system, 1 application, 2 sans-serif, 3 monospaced, 4 serif,
// 5 symbol, 6 music notation, 7 chord symbols. Under a Japanese user interface ("jp")
// ids 0 to 4 use the platform's Japanese font.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UColor.h"

namespace lumetra {

class UBitmap;

class UFont : public CmObject {
    LUMETRA_DECLARE_CLASS(UFont, CmObject)
public:
    enum : int32_t {
        kSystemFont = 0,
        kApplicationFont,
        kSansSerifFont,
        kMonospacedFont,
        kSerifFont,
        kSymbolFont,
        kNotationFont,
        kChordSymbolFont,
        kStandardFontCount,
    };
    // Style bits.
    enum : int16_t { kBold = 1, kItalic = 2, kUnderline = 4 };
    // Text mode 1 paints the glyph cells in the background colour; any other is transparent.
    enum : int16_t { kTransparent = 0, kOpaque = 1 };

    int32_t size = 12;
    int16_t style = 0;
    int16_t mode = kTransparent;
    float factor = 1.0f; // kept with the font; the devices do not apply it
    UColor color;
    int16_t fontNumber = 0; // the platform's font family number
    CmStr name;

    // Size 12, plain, transparent, the system font without a name.
    UFont() = default;
    // A standard font (setFontId), black.
    UFont(int32_t id, int32_t size, int16_t style = 0, int16_t mode = kTransparent, float factor = 1.0f);
    // A platform font by number and name, black.
    UFont(int16_t number, const char* name, int32_t size, int16_t style, int16_t mode, float factor);
    UFont(const UFont&) = default;
    UFont& operator=(const UFont&) = default;
    CmObject* clone() const override { return new UFont(*this); }

    // Number and name from the standard table (the Japanese one under "jp"); an id
    // outside 0..7 counts as 0.
    void setFontId(int32_t id);
    // The standard id whose lookup name equals the name exactly, or -1.
    static int32_t findFontId(const char* name);

    void setSize(int32_t s) { size = s; }
    void setStyle(int16_t s) { style = s; }
    void addStyle(int16_t s) { style = int16_t(style | s); }
    void setMode(int16_t m) { mode = m; }
    int16_t getMode() const { return mode; }
    // Palette index and components.
    void setColor(const UColor& c) { color = c; }
    const UColor& getColor() const { return color; }
    // The empty text without a name.
    const char* getName() const { return name.text(); }

    // A font is not stored: both write and read nothing and succeed.
    bool read(FArchive&) override { return true; }
    bool write(FArchive&) override { return true; }

    // Start-up: the platform's numbers of the notation and chord-symbol fonts for ids 6
    // and 7 in both tables (the system font when one is not installed).
    static void lookupNotationFonts();
    // The family number and name a standard id gives under the standard or the Japanese
    // table.
    static int16_t getTableNumber(int32_t id, bool japanese);
    static const char* getTableName(int32_t id, bool japanese);

    // Whether the user interface is Japanese: the translator's language, unless a test
    // pinned a code (null unpins).
    static bool isJapanese();
    static void setLanguageForTests(const char* code);
};

// A font drawn from a bitmap: kept and copied, never drawn by the program.
class UBitmapFont : public FShared {
    LUMETRA_DECLARE_CLASS(UBitmapFont, FShared)
public:
    static constexpr int32_t kGlyphTableSize = 1024;

    UBitmapFont();
    // Shares the glyph bitmap.
    UBitmapFont(const UBitmapFont& other);
    UBitmapFont& operator=(const UBitmapFont&) = delete;
    ~UBitmapFont() override;
    CmObject* clone() const override { return new UBitmapFont(*this); }

    void setGlyphBitmap(UBitmap* bitmap);
    UBitmap* getGlyphBitmap() const { return glyphs_; }

    int32_t values[4] = {0, 0, 0, 0};
    uint8_t glyphTable[kGlyphTableSize] = {};

private:
    UBitmap* glyphs_ = nullptr;
};

void registerFontClasses();

} // namespace lumetra
