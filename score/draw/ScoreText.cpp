/*
 * Turns a text style into a device font, measures text in score units and draws it at a baseline
 * or in a box. Measuring and drawing both build their font through makeScoreFont, so a measured
 * box belongs to the font that is drawn. Box drawing measures first, derives the baseline from the
 * result and then hands over to drawTextAt. Unit, zoom, colour and symbol percent come from shared
 * state, so they must not change between measuring and drawing.
 */
#include "score/draw/ScoreText.h"

#include "score/data/ScTextAttrib.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreLines.h"
#include "score/draw/ScoreSymbols.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/skin/UFontDesc.h"

namespace lumetra {

namespace {

// Index into the spacing set's widths, for the pen set before frames and texts are drawn.
constexpr int32_t kLinewText = 5;

const char* textOf(const ScTextStyle& style) { return style.text.text() ? style.text.text() : ""; }

int16_t unit() { return ScoreTransform::state().unit; }

} // namespace

// The size goes through three steps: style size times unit, then the percent, then the zoom. Size
// 20 at unit 4 is 80, at 75 percent 60, and at zoom 1/4 the font gets 15.
void makeScoreFont(const ScTextStyle& style, UFont& font, const Score* score)
{
    const int16_t savedPercent = SymbolSizeRecord::current().percent;
    bool scale = false;
    if (score) {
        if (style.flags & kTextSymbolScaled) {
            scale = true;
        } else if (style.flags & kTextScoreScaled) {
            // Borrows the shared record so that one formula below serves both percents; the saved
            // value must be put back before returning, or later symbols would change size.
            SymbolSizeRecord::current().percent = score->sizePercent;
            scale = true;
        } else {
            scale = !(style.flags & kTextNeverScaled) && score->sizePercent != 100;
        }
    }
    int16_t size = int16_t(style.size * unit());
    if (scale && SymbolSizeRecord::current().percent != 100)
        size = int16_t(size * SymbolSizeRecord::current().percent / 100);
    if (const UFontDesc* desc = fontDescAt(style.font))
        font = *desc;
    else
        font.setFontId(style.font);
    font.setStyle(style.style);
    font.setSize(ScoreTransform::scaleLength(size));
    font.setMode(0);
    font.setColor(ScoreTransform::state().currentColor);
    SymbolSizeRecord::current().percent = savedPercent;
}

void setTextFont(ScoreGraphics& ctx, const ScTextStyle& style)
{
    UFont font;
    makeScoreFont(style, font, ctx.getScore());
    if (UDrawDevice* device = ctx.getDevice())
        device->setFont(font);
}

// Also leaves the style's font set on the device, if there is one.
void measureScoreText(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, URect& rect)
{
    setTextFont(ctx, style);
    URect bounds(0, 0, 0, 0);
    int32_t metrics[4] = {0, 0, 0, 0};
    if (UDrawDevice* device = ctx.getDevice()) {
        device->getTextBounds(text ? text : "", bounds);
        device->getFontMetrics(metrics);
    } else {
        // Laid out before anything is drawn: the shared measuring device measures the font
        // the drawing will use.
        UFont font;
        makeScoreFont(style, font, ctx.getScore());
        measureText(font, text ? text : "", bounds);
        measureFontMetrics(font, metrics);
    }
    rect = URect(ScoreTransform::toScoreLength(bounds.left), ScoreTransform::toScoreLength(-metrics[0]),
                 ScoreTransform::toScoreLength(bounds.right), ScoreTransform::toScoreLength(metrics[1] + metrics[2]));
    // Done before the frame is added, so a framed text without descent still keeps the frame's
    // lower margin.
    if (style.flags & kTextNoDescent)
        rect.bottom = 0;
    if (style.style & kTextOval) {
        // Left stays 0, so the right edge takes both side margins: at unit 4 an oval adds 40 to
        // the width and 20 each above and below.
        rect.right += 10 * unit();
        rect.top -= 5 * unit();
        rect.bottom += 5 * unit();
    } else if (style.style & kTextBox) {
        rect.right += 6 * unit();
        rect.top -= 3 * unit();
        rect.bottom += 3 * unit();
    }
}

void measureStyleText(ScoreGraphics& ctx, const ScTextStyle& style, URect& rect)
{
    measureScoreText(ctx, style, textOf(style), rect);
}

// The width answered includes the frame's margins. Centring a width of 80 in a box of 200 shifts
// the text by 60; a text wider than the box gets a negative shift and starts left of it.
int16_t drawTextBox(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, const URect& box)
{
    ctx.applyPen(false, ScSpacingSet::global().widths[kLinewText]);
    URect r;
    measureScoreText(ctx, style, text, r);
    int32_t xOffset = 0;
    const int32_t boxWidth = box.right - box.left, width = r.right - r.left;
    if (style.style & kTextCentred)
        xOffset = (boxWidth - width) / 2;
    else if (style.style & kTextRight)
        xOffset = boxWidth - width;
    // A frame takes the place of the alignment.
    if (style.style & kTextOval) {
        if (UDrawDevice* device = ctx.getDevice())
            device->frameOval(URect(ScoreTransform::toDeviceX(box.left), ScoreTransform::toDeviceY(box.top),
                                    ScoreTransform::toDeviceX(box.right) + 1,
                                    ScoreTransform::toDeviceY(box.bottom) + 1));
        xOffset = 5 * unit();
    } else if (style.style & kTextBox) {
        frameRect(ctx, box);
        xOffset = 3 * unit();
    }
    // r.top is negative, so subtracting it puts the baseline below the box's top: top 100 and
    // r.top -48 give 148.
    drawTextAt(ctx, style, text, box.left + xOffset, box.top - r.top);
    return int16_t(width);
}

int16_t drawStyleTextBox(ScoreGraphics& ctx, const ScTextStyle& style, const URect& box)
{
    return drawTextBox(ctx, style, textOf(style), box);
}

void drawTextAt(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, int32_t x, int32_t y)
{
    UDrawDevice* device = ctx.getDevice();
    if (!device)
        return;
    UFont font;
    makeScoreFont(style, font, ctx.getScore());
    device->setFont(font);
    const UPoint at(ScoreTransform::toDeviceX(x), ScoreTransform::toDeviceY(y));
    ctx.applyPen(false, ScSpacingSet::global().widths[kLinewText]);
    device->drawText(text ? text : "", at);
}

// Uses whatever font the device holds, so set it first. x and dx are rounded separately: 3 and 3
// at zoom 1/5 give 2 pixels, where 6 would give 1.
void drawScoreChar(ScoreGraphics& ctx, int16_t code, int32_t x, int32_t y, int32_t dx)
{
    if (UDrawDevice* device = ctx.getDevice())
        device->drawChar(char(code), UPoint(ScoreTransform::toDeviceX(x, dx), ScoreTransform::toDeviceY(y)));
}

} // namespace lumetra
