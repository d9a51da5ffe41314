#pragma once
// Colours in the value model. UColorValue holds 0xRRGGBB (the high byte of each 16-bit
// component) and reads and writes it as text: "#RRGGBB" out; in, '#' and hexadecimal
// digits, or decimal digits. UColorCell paints a swatch of its value's colour, with a
// bevelled frame that shows whether it is selected, and tells the value's owner of a click
// ("ColorCell Selected"). UColorCellArray turns a click on two rows of 16 cells into a cell
// number 0..31, the index of a named colour.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UColor;
class UDrawPort;

class UColorValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UColorValue, UIntValue)
public:
    static constexpr int32_t kMaxColor = 0xFFFFFF;

    UColorValue();
    CmObject* clone() const override { return clonesAs("UColorValue") ? new UColorValue(*this) : nullptr; }

    // "#%06X".
    void getString(CmStr& text) const override;
    // Empty or unreadable text changes nothing, and so does a text that reads as -1 (eight
    // hexadecimal F's); a number goes through changeValue, limited to 0..0xFFFFFF.
    void setString(const char* text) override;
    void getColor(UColor& out) const;
    // Dependents path only.
    void setColor(const UColor& color);

    // The number a text reads as: after '#' hexadecimal (an optional sign and "0x" are
    // taken), else decimal, after leading white space, up to the first character that is
    // no digit; the 32-bit pattern of what was read (hexadecimal saturates at 0xFFFFFFFF,
    // decimal at the 32-bit limits). Nothing when no digit could be read.
    static std::optional<int32_t> parse(std::string_view text);
    // 0xRRGGBB of the components' high bytes.
    static int32_t pack(const UColor& color);
};

class UColorCell : public UControl {
    LUMETRA_DECLARE_CLASS(UColorCell, UControl)
public:
    static constexpr int16_t kOffscreen = 0x01;
    static constexpr int16_t kBevel = 0x02;
    static constexpr int16_t kSelectOnly = 0x04;

    UColorCell();
    // A value 0..0x7FFFFFFF of its own set to the colour.
    UColorCell(const URect& frame, const UColor& color, int16_t flags);
    // Over the value (retained), which keeps its integer.
    UColorCell(const URect& frame, UValue* value, int16_t flags);

    void setColor(const UColor& color);
    void getColor(UColor& out) const;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    int16_t getCellFlags() const { return cellFlags_; }

    // The wheel is refused, so it never changes a colour.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

private:
    void paint(UDrawPort& port);

    bool selected_ = false;
    int16_t cellFlags_ = 0;
};

class UColorCellArray : public UControl {
    LUMETRA_DECLARE_CLASS(UColorCellArray, UControl)
public:
    static constexpr int32_t kCellsPerRow = 16;

    UColorCellArray() = default;
    UColorCellArray(const URect& frame, UValue* value, int32_t cellWidth) : UControl(frame, nullptr, value), cellWidth_(cellWidth) {}

    void setCellWidth(int32_t width) { cellWidth_ = width; }
    int32_t getCellWidth() const { return cellWidth_; }
    // The cell under the point; -1 while no cell width is set.
    int32_t cellAt(const UPoint& where) const;
    bool onMouseDown(const UPoint& where) override;

private:
    int32_t cellWidth_ = 0;
};

void registerColorValueClasses();

} // namespace lumetra
