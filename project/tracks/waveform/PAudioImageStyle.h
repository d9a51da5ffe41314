#pragma once
// How a waveform is drawn: the pens and colours of the waveform and its grid lines, the
// vertical zoom, an optional gain curve and the style flags; and the lanes a rectangle
// gives the channels (one horizontal lane per channel, at most eight).

#include "ui/draw/UDrawAttributes.h"

#include <cstdint>

namespace lumetra {

class MInterpolator;
class URect;

struct PAudioImageStyle {
    enum Flags : int32_t {
        kZeroLines = 0x01,
        kHalfLevelLines = 0x02,
        kSeparators = 0x04,
        kSampleDots = 0x08,
        kOutline = 0x10,
        // With kOutline: filled columns with a black outline; alone it changes nothing.
        kFilledOutline = 0x20,
    };

    // The scale and flags given, the rest the defaults.
    PAudioImageStyle(int32_t styleFlags, double verticalScale);

    bool isOutline() const { return (styleFlags & (kOutline | kFilledOutline)) == kOutline; }
    bool isFilledOutline() const { return (styleFlags & (kOutline | kFilledOutline)) == (kOutline | kFilledOutline); }

    UPen pen;                            // the waveform: black, copy, solid, width 1
    UColor lineColor;                    // the zero lines: black
    int32_t halfLevelColor = UColor::kGray50;
    int32_t separatorColor = UColor::kBlack;
    int32_t dotColor = UColor::kBlue;    // the brush of sample dots
    double verticalScale;                // 1.0 full scale; 0 or less draws no waveform
    int32_t verticalOffset = 0;          // pixels added to every lane centre
    MInterpolator* gainCurve = nullptr;  // not owned; its value at a column's x scales it
    int32_t styleFlags;
};

// The lanes of a rectangle for n channels: height h = (bottom - top) / n, half height
// h / 2, lane c from top + h·c for h rows, its centre h / 2 below that plus the offset.
struct PAudioImageLanes {
    static constexpr int32_t kMaxLanes = 8;

    PAudioImageLanes(const URect& rect, int32_t channels, int32_t verticalOffset);

    int32_t laneTop(int32_t lane) const { return top + height * lane; }
    int32_t centre(int32_t lane) const { return laneTop(lane) + half + offset; }
    // Strictly between the lane's top edge and its bottom edge.
    bool isInside(int32_t lane, int32_t y) const { return y > laneTop(lane) && y < laneTop(lane) + height; }
    // The lane's pixels: from left to right inclusive.
    URect laneRect(int32_t lane) const;

    int32_t count;
    int32_t height;
    int32_t half;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t offset;
};

} // namespace lumetra
