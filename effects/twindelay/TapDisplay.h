#pragma once
// The geometry of the twin-tap delay's tap display and the mapping of a drag over it. Tap 1
// hangs from the top and tap 2 stands on the bottom; a tap's horizontal place shows its tempo
// multiplier (18 pixels a step), the length of its bar its pan position, and its repeats
// (every 9 pixels, shrinking linearly with less feedback) the feedback.

#include "effects/framework/gui/CDrawContext.h"

namespace twindelay {

inline constexpr CColor kTap1Color{145, 227, 238, 0};
inline constexpr CColor kTap2Color{56, 127, 177, 0};

struct TapShape {
    static constexpr int kMaxRepeats = 20;
    CRect bar;
    CRect cap;
    int repeats = 0;               // lines that are drawn
    CPoint from[kMaxRepeats];      // each line from here ...
    CPoint to[kMaxRepeats];        // ... to here
};

struct TapPicture {
    TapShape tap1;
    TapShape tap2;
};

// Both taps from the plain values: feedback in percent, multipliers from 1, pans -100..100.
TapPicture tapPicture(float feedback, float tempoMulti1, float tempoMulti2, float pan1, float pan2);
// Draws them: bars and caps filled, repeats as lines, each tap in its colour.
void drawTaps(CDrawContext* context, const TapPicture& picture);

// What the display shows as a tap's multiplier: the whole TmpSync while synced, else the
// started seconds of the free time (1000 ms is multiplier 1, 1010 ms multiplier 2).
float tempoMulti(bool synced, float tmpSync, float timeMs);

// The time a display x (0..1) stands for: x + 0.05 up to 1, with x below 0.05 spread linearly
// over 0 .. 0.1.
float tapTime(float x);

// The display y that stands for an echo's pan (percent): 0.501 .. 1 for echo 1, whose pan
// host value is 2 - 2y, and 0 .. 0.5 for echo 2, whose pan host value is 1 - 2y.
float panY(int echo, float pan);

// One drag over the display. The first reading fixes the half it edits: from the lower half
// y stays within 0 .. 0.5, from the upper half within 0.501 .. 1, so a drag keeps editing
// the echo it started on.
class TapDrag {
public:
    enum : int { kMovedX = 1, kMovedY = 2 };

    // A mouse reading relative to the display's top left. Alt keeps x (the time), control y
    // (the pan). When y is kept from the start, it takes the y of the pressed echo's pan
    // (echoY[0] for the upper half, echoY[1] for the lower), so the drag still edits the echo
    // it started on. Answers which of x and y changed.
    int read(int h, int v, int width, int height, bool alt, bool control, const float echoY[2], float& x, float& y);
    bool upperHalf() const { return upper_; }

private:
    bool started_ = false;
    bool upper_ = false;
};

}  // namespace twindelay
