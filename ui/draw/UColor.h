#pragma once
// The colour value of the drawing layer: a palette index (-1 for plain RGB) and 16-bit
// red, green and blue, of which drawing uses the high bytes. An 8-bit component c is held
// as c << 8.
//
// The packed form is 0xRRGGBB from the high bytes. The program refers to 33 named colours
// by number (0 to 32); those numbers are stored by other code, so their order is fixed.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class CmStr;

namespace raster {
struct Rgb;
} // namespace raster

class UColor : public CmObject {
    LUMETRA_DECLARE_CLASS(UColor, CmObject)
public:
    enum : int32_t {
        kBlack = 0,
        kWhite = 1,
        kGray5 = 2,
        kGray10,
        kGray20,
        kGray30,
        kGray40,
        kGray50,
        kGray60,
        kGray70,
        kGray80,
        kGray90,
        kRed = 12,
        kLightRed,
        kDarkRed,
        kGreen = 15,
        kLightGreen,
        kDarkGreen,
        kBlue = 18,
        kLightBlue,
        kDarkBlue,
        kMagenta = 21,
        kLightMagenta,
        kDarkMagenta,
        kYellow = 24,
        kLightYellow,
        kDarkYellow,
        kOrange = 27,
        kLightOrange,
        kDarkOrange,
        kGold = 30,
        kBlack50 = 31,
        kBlack70 = 32,
        kNamedColorCount = 33,
    };

    int16_t index = -1;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    // Named colour 0 (black).
    UColor() = default;
    // The named colour n; a number outside 0..32 gives named colour 0.
    explicit UColor(int n) { setNamed(n); }
    // From a packed 0xRRGGBB value. A plain int literal such as 0xFF8000 picks the
    // named-colour constructor above: write packed values as uint32_t.
    explicit UColor(uint32_t rgb) { setRGB(rgb); }
    // From three 16-bit components.
    UColor(uint16_t r, uint16_t g, uint16_t b) : red(r), green(g), blue(b) {}
    // The blend a + t * (b - a) of each component, in single precision, truncated toward
    // zero (and held within 0..65535 for t outside 0..1).
    UColor(const UColor& a, const UColor& b, float t);
    UColor(const UColor&) = default;
    UColor& operator=(const UColor&) = default;
    CmObject* clone() const override { return new UColor(*this); }

    // Inline: drawing code sets named colours on every call.
    void setNamed(int n) { setRGB(getNamedRGB(n)); }
    void setRGB(uint32_t rgb)
    {
        index = -1;
        red = uint16_t((rgb >> 8) & 0xFF00);
        green = uint16_t(rgb & 0xFF00);
        blue = uint16_t((rgb << 8) & 0xFF00);
    }
    uint32_t getRGB() const
    {
        return uint32_t(red >> 8) << 16 | uint32_t(green & 0xFF00) | uint32_t(blue >> 8);
    }
    // The platform colour record, taken as it is.
    void setPlatformColor(const raster::Rgb& rgb);
    // The three components, or for a palette colour the entry of the standard colour
    // table of indexed screens.
    void getPlatformColor(raster::Rgb& out) const;

    // Equal palette indices and, for plain RGB colours, equal components. Two palette
    // colours with one index are equal whatever their components hold.
    bool operator==(const UColor& o) const
    {
        return index == o.index && (index >= 0 || (red == o.red && green == o.green && blue == o.blue));
    }
    bool operator!=(const UColor& o) const { return !(*this == o); }

    // Hue, lightness and saturation on a 0 to 255 scale; the palette index is kept.
    void setHLS(int32_t h, int32_t l, int32_t s);
    void getHLS(int32_t& h, int32_t& l, int32_t& s) const;
    // Hue, saturation and value on a 0 to 255 scale.
    void getHSV(int32_t& h, int32_t& s, int32_t& v) const;

    // "#RRGGBB" (exactly 7 characters) or a keyword, matched case-sensitively. False, and
    // the colour unchanged, for anything else or null.
    static bool fromString(const char* text, UColor& out);
    // The keyword of the first equal named colour, else "#RRGGBB" in upper case.
    static void toString(const UColor& color, CmStr& out);
    // The translated display name of named colour n; "Unknown Color" outside 0..32.
    static const char* getColorName(int n);
    // The keyword of named colour n; null outside 0..32.
    static const char* getColorKeyword(int n);
    // The packed value of named colour n; that of colour 0 outside 0..32.
    static uint32_t getNamedRGB(int n) { return kNamedColors_[isNamed(n) ? n : 0].rgb; }

    // Red, blue, green as uint16 each (in that order). Reading makes a plain RGB colour
    // and keeps the colour as it was when the values are not all there.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Red", "Green" and "Blue" as the 16-bit components; loading keeps the palette index
    // and any component that is missing.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    static bool isNamed(int n) { return n >= 0 && n < kNamedColorCount; }
    struct NamedColor {
        const char* keyword;
        uint32_t rgb;
    };
    static const NamedColor kNamedColors_[kNamedColorCount];
};

} // namespace lumetra
