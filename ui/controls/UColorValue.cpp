/*
 * Keeps a colour as one integer, 0xRRGGBB, and lets controls show it, read it as text and pick it
 * with a click. Text is parsed into that integer and 16-bit components are packed into it, so the
 * low byte of a component does not survive the round trip. A swatch paints whatever its value
 * holds at that moment and reports a click by message to the value's owner. The two-row array
 * sends no message of its own: it writes the number of the clicked cell into its value.
 */
#include "ui/controls/UColorValue.h"

#include <cstdio>
#include <limits>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int32_t kCellValueMax = 0x7FFFFFFF;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int32_t digitOf(char c, int32_t base)
{
    int32_t d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    // A letter gives 10 or more, so base 10 refuses it here: 'a' is 10 in base 16 but -1 in base
    // 10. A character that matched no range is still -1 and passes through as such.
    return d < base ? d : -1;
}

} // namespace

// --- UColorValue ---------------------------------------------------------------------------

UColorValue::UColorValue() : UIntValue(0, kMaxColor) {}

void UColorValue::getString(CmStr& text) const
{
    // Room for '#', up to eight digits and the terminator: the format pads to six digits but does
    // not cut a longer number.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", unsigned(getValue()));
    text = buffer;
}

std::optional<int32_t> UColorValue::parse(std::string_view text)
{
    size_t i = 0;
    int32_t base = 10;
    // '#' counts only as the very first character. In " #FF" the space is skipped in base 10, '#'
    // is then no digit, and nothing is read; "# FF" reads as 255.
    if (!text.empty() && text[0] == '#') {
        base = 16;
        i = 1;
    }
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. "#0x1F" gives 31, while
    // "#0x" reads the 0, stops at the x and gives 0.
    if (base == 16 && i + 2 < text.size() + 0 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitOf(text[i + 2], 16) >= 0)
        i += 2;
    if (i >= text.size() || digitOf(text[i], base) < 0)
        return std::nullopt;
    // Read wide and saturate, as the C library's readers do.
    constexpr uint64_t kCap = uint64_t(1) << 33;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int32_t d = digitOf(text[i], base);
        if (d < 0)
            break;
        // The cap of 2^33 lies above both 32-bit limits, so saturation can still be seen below,
        // and it is small enough that the next multiplication by 16 cannot overflow 64 bits
        // however long the text is.
        magnitude = std::min<uint64_t>(magnitude * uint64_t(base) + uint64_t(d), kCap);
    }
    if (base == 16) {
        // The sign is applied to the bit pattern: "#-1" turns 1 into 0xFFFFFFFF and returns -1,
        // the same as "#FFFFFFFF".
        const uint32_t bits = uint32_t(std::min<uint64_t>(magnitude, 0xFFFFFFFFu));
        return int32_t(negative ? uint32_t(0u - bits) : bits);
    }
    // The sign goes on in 64 bits, before clamping, so both limits can be reached: "99999999999"
    // gives 2147483647 and "-99999999999" gives -2147483648.
    const int64_t signedValue = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return int32_t(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

void UColorValue::setString(const char* text)
{
    if (!text || !*text)
        return;
    const std::optional<int32_t> number = parse(text);
    // -1 is what a reader left unread reports, so it counts as nothing read.
    if (!number || *number == -1)
        return;
    changeValue(*number);
}

int32_t UColorValue::pack(const UColor& color)
{
    // Red 0x1234, green 0xABCD and blue 0x00FF pack to 0x12AB00.
    return int32_t((uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8));
}

void UColorValue::getColor(UColor& out) const
{
    // Each byte lands in the high half of its component and the low half stays 0: 0x123456 gives
    // 0x1200, 0x3400 and 0x5600. White therefore comes back as 0xFF00 in each component, not
    // 0xFFFF.
    const uint32_t v = uint32_t(getValue());
    out.red = uint16_t((v >> 8) & 0xFF00);
    out.green = uint16_t(v & 0xFF00);
    out.blue = uint16_t((v << 8) & 0xFFFF);
}

void UColorValue::setColor(const UColor& color) { setValue(pack(color)); }

// --- UColorCell ----------------------------------------------------------------------------

UColorCell::UColorCell() { setWantsFocus(true); }

UColorCell::UColorCell(const URect& frame, const UColor& color, int16_t flags)
    : UControl(frame, nullptr, 0, 0, kCellValueMax), cellFlags_(flags)
{
    getValue()->setValue(int32_t(color.getRGB()));
    setWantsFocus(true);
}

UColorCell::UColorCell(const URect& frame, UValue* value, int16_t flags)
    : UControl(frame, nullptr, value), cellFlags_(flags)
{
    setWantsFocus(true);
}

void UColorCell::setColor(const UColor& color) { getValue()->setValue(UColorValue::pack(color)); }

// The cell's value can be wider than a colour, so the bits above the low 24 are masked off first.
void UColorCell::getColor(UColor& out) const { out = UColor(uint32_t(getValue()->getValue()) & 0xFFFFFFu); }

void UColorCell::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    redraw();
}

bool UColorCell::handleMessage(FMessage* message)
{
    if (message && message->is("Wheel"))
        return false;
    return UControl::handleMessage(message);
}

void UColorCell::paint(UDrawPort& port)
{
    URect r;
    getLocalRect(r);
    // The bevel takes three pixels from each side, one for the outer frame and two for the rings,
    // so a cell 18 wide keeps 12 for its colour. Only the outer frame depends on the selection.
    if (cellFlags_ & kBevel) {
        port.setPenColor(selected_ ? UColor::kBlack : UColor::kGray30);
        port.frameRect(r);
        r.inset(1, 1);
        // Draws one ring, then shrinks r, which is captured by reference, so the next call draws
        // just inside the last. The right and bottom edges lie outside the rectangle, hence the -
        // 1 on those sides.
        auto corners = [&](int32_t upperLeft, int32_t lowerRight) {
            port.setPenColor(upperLeft);
            port.moveTo(UPoint(r.left, r.bottom - 1));
            port.lineTo(UPoint(r.left, r.top));
            port.lineTo(UPoint(r.right - 2, r.top));
            port.setPenColor(lowerRight);
            port.moveTo(UPoint(r.right - 1, r.top));
            port.lineTo(UPoint(r.right - 1, r.bottom - 1));
            port.lineTo(UPoint(r.left + 1, r.bottom - 1));
            r.inset(1, 1);
        };
        corners(UColor::kGray70, UColor::kWhite);
        corners(UColor::kGray90, UColor::kGray30);
    }
    UColor color;
    getColor(color);
    port.setBrush(UBrush(color));
    port.fillRect(r);
}

void UColorCell::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    paint(port);
}

bool UColorCell::update(const URect& area)
{
    if (!isShown())
        return true;
    // While updates are deferred the area is only marked for later. Otherwise the whole cell is
    // painted, whatever the area.
    if (isUpdateDeferred())
        return invalidate(area);
    if (cellFlags_ & kOffscreen) {
        UDrawPort port(this, new UOffscreen(this, area), &area, 0);
        port.focus();
        paint(port);
    } else {
        UDrawPort port(this);
        port.focus();
        paint(port);
    }
    return true;
}

bool UColorCell::onMouseDown(const UPoint&)
{
    // The owner hears of the click through a direct call with a message on this stack frame, so it
    // must take what it needs before returning. Without an owner the click is still used up.
    CmObject* owner = getValue()->getOwner();
    if (!owner)
        return true;
    FMessage message("ColorCell Selected");
    message.setObject("ColorCell", this, 0);
    if (cellFlags_ & kSelectOnly) {
        UController* controller = UController::getController();
        // 1 for a single click, or when there is no controller to ask; 0 for a double click. Cells
        // without kSelectOnly send no such entry.
        message.setInt("Select Only", controller && controller->isDoubleClick() ? 0 : 1);
    }
    owner->handleMessage(&message);
    return true;
}

// --- UColorCellArray -----------------------------------------------------------------------

int32_t UColorCellArray::cellAt(const UPoint& where) const
{
    if (cellWidth_ <= 0)
        return -1; // nothing set the width yet: no cell can be told apart
    // The lower half of the height is the second row. With cells 10 wide and a height of 20, the
    // point (35, 12) gives 16 + 3 = 19.
    return (where.y >= getHeight() / 2 ? kCellsPerRow : 0) + where.x / cellWidth_;
}

bool UColorCellArray::onMouseDown(const UPoint& where)
{
    const int32_t cell = cellAt(where);
    if (cell >= 0)
        getValue()->changeValue(cell);
    return true;
}

void registerColorValueClasses()
{
    registerClass<UColorValue>(UIntValue::classRecord(), &createDefaultInstance<UColorValue>);
    registerClass<UColorCell>(UControl::classRecord(), &createDefaultInstance<UColorCell>);
    registerClass<UColorCellArray>(UControl::classRecord(), &createDefaultInstance<UColorCellArray>);
}

} // namespace lumetra
