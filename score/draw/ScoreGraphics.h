#pragma once
// The context of one score drawing pass: the score being drawn and the device it draws on
// (one reference held while the context lives). The size percent, line width and colour it
// found are given back when it goes, so that changes made while one element draws do not
// outlive it.

#include "score/draw/ScoreTransform.h"
#include "ui/draw/UColor.h"

#include <cstdint>

namespace lumetra {

class El;
class Score;
class UDrawDevice;
class Voice;
class URect;

class ScoreGraphics {
public:
    // The device of the score's view; the score model keeps none of its own.
    ScoreGraphics(Score* score, UDrawDevice* device);
    // The score of the first element from `element` back along its list that knows it (a
    // chord not marked 0x8000, a staff header, an insert list's owner); every staff list
    // starts with its header, so the walk ends there at the latest.
    static ScoreGraphics ofElement(El* element, UDrawDevice* device) { return {scoreOf(element), device}; }
    static ScoreGraphics ofStaff(Voice* staff, UDrawDevice* device);
    static Score* scoreOf(El* element);
    ScoreGraphics(const ScoreGraphics&) = delete;
    ScoreGraphics& operator=(const ScoreGraphics&) = delete;
    ~ScoreGraphics();

    Score* getScore() const { return score_; }
    UDrawDevice* getDevice() const { return device_; }
    bool isPrinting() const;

    // Whether a rectangle in score units can show in the device's clip; always while
    // printing.
    bool isRectVisible(const URect& rect) const;
    // Outside page mode only when forced; a width of 0 changes nothing.
    void setLineWidth(bool force, float width);
    // A one-pixel pen of the current colour and a black brush; thick lines are drawn as
    // several one-pixel lines.
    void applyPen(bool force, float width);
    // The line width in whole device pixels, at least 1, at the zoom (none: the current one).
    int16_t penThickness(const ScoreZoom* zoom = nullptr) const;
    int16_t penThicknessFor(const ScoreZoom* zoom, float width);
    void setSizePercent(int16_t percent) { ScoreTransform::state().sizePercent = percent; }
    int16_t getSizePercent() const { return ScoreTransform::state().sizePercent; }
    // 0 (and anything out of range) black, 1 white, 2 the named colour `value`, 3 unchanged,
    // 4 the voice colour of voice `value` (1 to 6); 2 and 4 only on screen with the score
    // setup's colour option.
    void setColorMode(int16_t mode, int16_t value);

    // The named colours of voices 1 to 6.
    static constexpr int kVoiceColors[6] = {20, 14, 17, 19, 13, 16};

private:
    bool colorsShown() const;

    Score* score_;
    int16_t savedPercent_;
    float savedLineWidth_;
    UColor savedColor_;
    UDrawDevice* device_;
};

} // namespace lumetra
