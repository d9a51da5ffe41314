#pragma once
// The attributes that lines and fills are drawn with: pens and brushes. Both are values
// copied into the draw device; the draw devices keep their alpha but do not apply it.

#include "ui/draw/UColor.h"

#include <cstdint>

namespace lumetra {

// Transfer modes of pens and brushes; any other value draws as copy.
enum : uint16_t { kDrawModeCopy = 0, kDrawModeOr = 1, kDrawModeXor = 2 };
// Pattern codes; any other value frames and fills as solid. Lines drawn with any pattern
// but solid are dotted.
enum : uint16_t {
    kPatternSolid = 0,
    kPatternWhite = 1,
    kPatternGray = 2,
    kPatternLightGray = 3,
    kPatternDarkGray = 4,
};

class UPen : public CmObject {
    LUMETRA_DECLARE_CLASS(UPen, CmObject)
public:
    uint16_t mode = kDrawModeCopy;
    uint16_t pattern = kPatternSolid;
    int32_t width = 1; // width and height of the pen, in pixels
    UColor color;
    float alpha = 1.0f;
    bool flag = false; // kept and stored with the pen; no drawing reads it

    UPen() = default;
    // Named colour n, or the colour, with the other defaults.
    explicit UPen(int namedColor) : color(namedColor) {}
    explicit UPen(const UColor& c) : color(c) {}
    UPen(const UPen&) = default;
    UPen& operator=(const UPen&) = default;
    CmObject* clone() const override { return new UPen(*this); }

    // The colour (its own form), mode int16, pattern int16, width int32, alpha float and
    // the flag as a 16-bit boolean. Reading keeps the pen as it was when values are missing.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
};

class UBrush : public CmObject {
    LUMETRA_DECLARE_CLASS(UBrush, CmObject)
public:
    uint16_t mode = kDrawModeCopy;
    uint16_t pattern = kPatternWhite; // also the background (erase) pattern of the device
    UColor color{UColor::kWhite};

    // Named colour 1, mode copy, pattern white, no bitmap, alpha 1.
    UBrush() = default;
    explicit UBrush(int namedColor) : color(namedColor) {}
    explicit UBrush(const UColor& c) : color(c) {}
    // Fills tile the bitmap (a reference-counted bitmap, retained); the colour is black.
    explicit UBrush(CmObject* bitmap);
    // Copies colour, mode, pattern and the bitmap (retained); alpha starts at 1.
    UBrush(const UBrush& other);
    // Copies colour, mode, pattern, alpha and the bitmap.
    UBrush& operator=(const UBrush& other);
    // Releases the bitmap.
    ~UBrush() override;
    // The copy with the alpha too.
    CmObject* clone() const override
    {
        auto* copy = new UBrush(*this);
        copy->alpha = alpha;
        return copy;
    }

    const UColor& getColor() const { return color; }
    // Releases the old bitmap and retains the new one (or none).
    void setBitmapPattern(CmObject* bitmap);
    CmObject* getBitmapPattern() const { return bitmapPattern_; }

    // The colour, mode int16, pattern int16 and alpha float; the bitmap is not stored.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The colour as the member "Color", and the integers "Mode" and "Pattern" and the
    // float "Alpha".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    float alpha = 1.0f;

private:
    CmObject* bitmapPattern_ = nullptr;
};

} // namespace lumetra
