#pragma once
// The twin-tap delay's tap display: draws both echo taps with their repeats (TapDisplay.h) and
// lets the user drag a tap, moving the curve's x (time) and y (pan) values; a drag that starts
// in the upper half edits echo 1, one in the lower half echo 2.

#include "effects/framework/gui/CCurve.h"
#include "effects/twindelay/TapDisplay.h"

namespace twindelay {

class TwGraphics : public CCurve {
public:
    TwGraphics(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    virtual void setFeedback(float percent);
    virtual void setTempoMulti1(float multiplier);
    virtual void setTempoMulti2(float multiplier);
    virtual void setPan1(float percent);
    virtual void setPan2(float percent);

    // What the last reading of a drag moved (TapDrag::kMovedX, kMovedY); both outside a drag.
    int getMoved() const { return moved; }

    float getFeedback() const { return feedback; }
    float getTempoMulti1() const { return tempoMulti1; }
    float getTempoMulti2() const { return tempoMulti2; }
    float getPan1() const { return pan1; }
    float getPan2() const { return pan2; }

private:
    float feedback = 50.0f;
    float tempoMulti1 = 1.0f;
    float tempoMulti2 = 1.0f;
    float pan1 = 0.0f;
    float pan2 = 0.0f;
    int moved = TapDrag::kMovedX | TapDrag::kMovedY;
};

}  // namespace twindelay
