#pragma once
// Score texts: the font a text style asks for (its size in units, scaled by the staff or the
// symbol size as its flags say), the box of a text in score units with its frame, and the
// drawing of a text at its baseline or inside a box with its alignment and frame.

#include <cstdint>

namespace lumetra {

class Score;
class ScoreGraphics;
class UFont;
class URect;
struct ScTextStyle;

// Style bits of a text style.
enum ScTextStyleBits : int16_t {
    kTextRight = 0x0100,
    kTextCentred = 0x0200,
    kTextOval = 0x4000,
};
constexpr int16_t kTextBox = int16_t(0x8000);
// Flag bits of a text style.
enum ScTextFlagBits : int16_t {
    kTextNoDescent = 0x0001,
    kTextSymbolScaled = 0x0002,
    kTextNeverScaled = 0x0008,
    kTextScoreScaled = 0x0020,
};

// `score` may be absent: the text is then never scaled.
void makeScoreFont(const ScTextStyle& style, UFont& font, const Score* score);
void setTextFont(ScoreGraphics& ctx, const ScTextStyle& style);
// Relative to the baseline start: left 0, right the width, top the ascent above, bottom the
// descent and leading below (0 without descent), grown by a frame.
void measureScoreText(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, URect& rect);
void measureStyleText(ScoreGraphics& ctx, const ScTextStyle& style, URect& rect);
// Aligned in the box, or inside its frame; answers the text's width.
int16_t drawTextBox(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, const URect& box);
int16_t drawStyleTextBox(ScoreGraphics& ctx, const ScTextStyle& style, const URect& box);
void drawTextAt(ScoreGraphics& ctx, const ScTextStyle& style, const char* text, int32_t x, int32_t y);
// One character of the device's font.
void drawScoreChar(ScoreGraphics& ctx, int16_t code, int32_t x, int32_t y, int32_t dx = 0);

} // namespace lumetra
