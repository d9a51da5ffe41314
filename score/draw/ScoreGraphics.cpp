/*
 * Keeps the context of one drawing pass on top of the drawing state shared through
 * ScoreTransform::state(). The constructor notes the size percent, line width and colour it finds
 * there and the destructor writes them back, so nested contexts must end in the reverse order of
 * their creation. In between, the setters change the shared state directly, and penThickness turns
 * it into device pixels at the moment a line is drawn.
 */
#include "score/draw/ScoreGraphics.h"

#include "score/elements/Chord.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/ScoreSeams.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

ScoreGraphics::ScoreGraphics(Score* score, UDrawDevice* device)
    : score_(score), savedPercent_(ScoreTransform::state().sizePercent),
      savedLineWidth_(ScoreTransform::state().lineWidth), savedColor_(ScoreTransform::state().currentColor),
      device_(device)
{
    if (device_)
        device_->retain();
}

ScoreGraphics ScoreGraphics::ofStaff(Voice* staff, UDrawDevice* device)
{
    return {staff ? staff->score : nullptr, device};
}

Score* ScoreGraphics::scoreOf(El* element)
{
    constexpr uint32_t kChordWithoutScore = 0x8000;
    for (El* e = element; e; e = e->prev) {
        switch (e->getKind()) {
        case kElChord:
            // A chord marked 0x8000 is passed over and the walk goes on to the element before it,
            // as it does for a chord or insert list with a null owner.
            if (!(e->flags & kChordWithoutScore))
                if (Voice* staff = static_cast<Chord*>(e)->staff)
                    return staff->score;
            break;
        case kElVoice: return static_cast<Voice*>(e)->score;
        case kElInsertList:
            if (Voice* owner = static_cast<InsertList*>(e)->owner)
                return owner->score;
            break;
        default: break;
        }
    }
    return nullptr;
}

ScoreGraphics::~ScoreGraphics()
{
    ScoreDrawState& s = ScoreTransform::state();
    s.sizePercent = savedPercent_;
    s.lineWidth = savedLineWidth_;
    s.currentColor = savedColor_;
    if (device_)
        device_->release();
}

bool ScoreGraphics::isPrinting() const
{
    return score_ && score_->mode && (score_->mode->viewFlags & ScoreFrameState::kPrinting);
}

bool ScoreGraphics::isRectVisible(const URect& rect) const
{
    if (isPrinting())
        return true;
    if (!device_)
        return false;
    URect clip;
    device_->getClipRect(clip);
    const ScoreDrawState& s = ScoreTransform::state();
    if (s.transformActive) {
        // The offset and origin come off before the inverse scaling, which brings the device clip
        // into the units of rect.
        clip.left = ScoreTransform::scaleInverse(clip.left - s.offset.x - s.origin.x);
        clip.right = ScoreTransform::scaleInverse(clip.right - s.offset.x - s.origin.x);
        clip.top = ScoreTransform::scaleInverse(clip.top - s.offset.y - s.origin.y);
        clip.bottom = ScoreTransform::scaleInverse(clip.bottom - s.offset.y - s.origin.y);
    }
    clip.right -= 1;
    clip.bottom -= 1;
    return rect.overlaps(clip);
}

void ScoreGraphics::setLineWidth(bool force, float width)
{
    if (!force && !(score_ && score_->pageMode()))
        return;
    if (width != 0.0f)
        ScoreTransform::state().lineWidth = width;
}

void ScoreGraphics::applyPen(bool force, float width)
{
    UPen pen(ScoreTransform::state().currentColor);
    // Runs before the device test, so the line width changes even without a device. The pen gets
    // only the colour; the width takes effect through penThickness.
    setLineWidth(force, width);
    if (!device_)
        return;
    device_->setPen(pen);
    UBrush brush(UColor::kBlack);
    brush.pattern = kPatternWhite;
    device_->setBrush(brush);
}

int16_t ScoreGraphics::penThickness(const ScoreZoom* zoom) const
{
    const ScoreDrawState& s = ScoreTransform::state();
    if (s.lineWidth == 0.0f)
        return 1;
    float w = s.lineWidth, unused = 0.0f;
    convertUnits(zoom ? *zoom : ScoreZoom{s.zoomNum, s.zoomDen}, kMeasurePoint, w, unused);
    if (s.sizePercent != 100)
        w = float(double(w * float(s.sizePercent)) / 100.0);
    if (w <= 1.0f)
        return 1;
    // Rounds to the nearest pixel with an exact half going down: 1.5 gives 1, 1.6 gives 2.
    return int16_t(w + 0.499999);
}

int16_t ScoreGraphics::penThicknessFor(const ScoreZoom* zoom, float width)
{
    ScoreDrawState& s = ScoreTransform::state();
    const float saved = s.lineWidth;
    // setLineWidth ignores a width of 0, so the old width is cleared first; a width of 0 then
    // gives thickness 1 instead of the thickness of the current line.
    s.lineWidth = 0.0f;
    setLineWidth(true, width);
    const int16_t thickness = penThickness(zoom);
    s.lineWidth = saved;
    return thickness;
}

bool ScoreGraphics::colorsShown() const
{
    return !isPrinting() && (ScoreSetup::global().options & ScoreSetup::kColorOption);
}

void ScoreGraphics::setColorMode(int16_t mode, int16_t value)
{
    UColor& color = ScoreTransform::state().currentColor;
    switch (mode) {
    case 1: color = UColor(int(UColor::kWhite)); break;
    case 2:
        // A value out of range, or colours not being shown, leaves the colour as it was rather
        // than making it black.
        if (colorsShown() && value >= 0 && value < UColor::kNamedColorCount)
            color = UColor(int(value));
        break;
    case 3: break;
    case 4:
        if (colorsShown() && value >= 1 && value <= 6)
            color = UColor(kVoiceColors[value - 1]);
        break;
    default: color = UColor(int(UColor::kBlack)); break;
    }
}

} // namespace lumetra
