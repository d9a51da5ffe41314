// The Pitch Shift dialog's "Envelope" page and its curve editor.
#include "audio/processing/views/PQuoravelPitchView.h"

#include "audio/editing/views/PAudioClipViewer.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// Lets the user shape a pitch curve over the clip's waveform and hands the result to the pitch
// process. The page edits its own copy of the process's curve, and the editor works on that same
// copy. A drag, a typed value or a reset changes the curve and comes back through update(), which
// publishes a fresh clone to the process and shows the chosen point as semitones and cents. The
// idle pass polls the process for its position and asks for the waveform again. The range does not
// change the curve, only how many semitones its height stands for.
constexpr int32_t kRow = 20;
constexpr int32_t kEditorHeight = 170;
constexpr int32_t kBackground = 1;
constexpr int32_t kGridColour = 7;
constexpr int32_t kPositionColour = 5;
constexpr int32_t kSquare = 2;
constexpr int32_t kSpline = 0;
constexpr int32_t kLinear = 1;

int32_t roundToPixel(double value) { return int32_t(std::lround(value)); }

} // namespace

// ---- QvCurveEditor

QvCurveEditor::QvCurveEditor(const URect& frame, MInterpolator* model, PQuoravelPitchProcess* process)
    : MCurveEditor(frame, model, kBackground, kStyleFramed)
{
    // The viewer is not a child view: draw() paints its waveform, onResized() keeps its size in
    // step and the destructor releases it. Without a process it has no source, and draw() then
    // skips the waveform.
    clip_ = new PAudioClipViewer(URect(0, 0, frame.getWidth(), frame.getHeight()), process ? process->getSource() : nullptr);
    if (process) {
        clip_->setStartFrame(process->getStart());
        clip_->setFrameCount(process->getLength());
    }
}

QvCurveEditor::~QvCurveEditor()
{
    if (clip_)
        clip_->release();
}

void QvCurveEditor::setGridLines(int32_t count)
{
    if (count == gridLines_)
        return;
    gridLines_ = std::max(0, count);
    if (isInWindow())
        invalidateAll();
}

void QvCurveEditor::setPosition(int64_t position, int64_t maximum)
{
    // The idle pass calls this over and over, so an unchanged position must not cause a redraw. A
    // hidden editor still stores the new values for its next draw.
    if (position == position_ && maximum == maximum_)
        return;
    position_ = position;
    maximum_ = maximum;
    if (isInWindow() && isShown())
        redrawNow();
}

void QvCurveEditor::retryWaveform()
{
    // The clip's image may still be in the making when the editor first draws: it draws
    // again until the peaks are there, for a while.
    if (!clip_ || !clip_->getClip() || clip_->hasPeaks() || waveformRetries_ <= 0 || !isInWindow() || !isShown())
        return;
    // Each attempt uses up one retry, so a clip whose peaks never arrive does not keep the editor
    // redrawing for good. Passes while the editor is hidden cost nothing, as the test above
    // returns first.
    --waveformRetries_;
    redrawNow();
}

void QvCurveEditor::onResized(const URect& oldBounds)
{
    MCurveEditor::onResized(oldBounds);
    if (clip_)
        clip_->setFrame(URect(0, 0, getWidth(), getHeight()), false);
}

// Paints from back to front: fill, waveform, grid, curve with its handles, position line. The
// order matters, since a later layer covers an earlier one.
void QvCurveEditor::draw(const URect& area)
{
    UDrawPort port(this);
    drawFill(port);
    const int32_t w = getWidth(), h = getHeight();
    if (clip_ && clip_->getClip())
        clip_->drawWaveform(port, URect(0, 0, w, h), 0);
    port.setPenColor(kGridColour);
    for (int32_t i = 1; i <= gridLines_; ++i) {
        // Splits the height into one band more than there are lines: with a height of 170 and 3
        // lines they lie at 42, 85 and 127.
        const int32_t y = i * h / (gridLines_ + 1);
        port.moveTo(UPoint(1, y));
        port.lineTo(UPoint(w - 2, y));
    }
    (void)area;
    if (copy_) {
        port.setPenColor(0);
        drawCurve(port);
        if (curveFlags_ & kDrawHandles) {
            const int32_t count = copy_->getPointCount();
            // Without the end point flag the first and last points get no handle, so the loop runs
            // from 1 to count - 2.
            const bool ends = curveFlags_ & kEndPointHandles;
            for (int32_t i = ends ? 0 : 1; i < (ends ? count : count - 1); ++i) {
                const MPoint* p = copy_->getPoint(i);
                // The points of copy_ are used as pixels here, with y counted up from the bottom,
                // while the view counts down from the top.
                const int32_t px = roundToPixel(p->x), py = roundToPixel(h - p->y);
                const URect square(px - kSquare, py - kSquare, px + kSquare + 1, py + kSquare + 1);
                // The chosen point is filled, the others are only framed.
                if (i == dragIndex_) {
                    port.setBrushColor(0);
                    port.fillRect(square);
                } else {
                    port.frameRect(square);
                }
            }
        }
    }
    // Only while a run is under way (outside one the position is 0).
    if (position_ > 0 && maximum_ > 0) {
        // Position 50 of 200 in a view 402 wide gives 0.25 and so x = 100. The clamp keeps a
        // position past the maximum inside the frame.
        const double at = std::clamp(double(position_) / double(maximum_), 0.0, 1.0);
        const int32_t x = int32_t((w - 2) * at);
        port.setPenColor(kPositionColour);
        port.moveTo(UPoint(x, 1));
        port.lineTo(UPoint(x, h - 2));
    }
}

// ---- PQuoravelPitchView2

PQuoravelPitchView2::PQuoravelPitchView2(PQuoravelPitchProcess* process) : PQuoravelPitchPage(tr("Envelope"), process)
{
    // getCurve() hands over a reference that has to be released here. The page clones the curve,
    // so that its edits reach the process only through publish().
    MInterpolator* shared = process ? process->getCurve() : nullptr;
    MInterpolator* own = shared ? static_cast<MInterpolator*>(shared->clone()) : new MLinearInterpolator;
    if (shared)
        shared->release();
    else
        own->setRanges(0.0, 1.0, 0.0, 1.0);
    // From here on curve_ keeps the curve alive. The page drops its own reference but goes on
    // using the pointer below.
    curve_.set(own, this);
    own->release();

    editor_ = new QvCurveEditor(URect(0, 0, kWidth, kEditorHeight), own, process);
    editor_->setEndPointMode(MCurveEditor::kEndPointsMoveVertically);
    editor_->addDependent(this);
    addChild(editor_);

    int32_t top = kEditorHeight + 4;
    const int32_t third = kWidth / 3;
    auto* reset = new UIntValue(0, 1);
    reset->setOwner(this, kPitchReset);
    values_[kPitchReset] = reset;
    auto* resetButton = new UTextButton(URect(0, top, third - 4, top + kRow), 0, reset, tr("Reset"));
    controls_[kPitchReset] = resetButton;
    addChild(resetButton);
    static const char* const kinds[] = {"Spline", "Linear", nullptr};
    auto* kind = new UStringListValue(kinds);
    kind->setValue(own->isA("MFramedSpline") ? kSpline : kLinear);
    kind->setOwner(this, kPitchCurveKind);
    values_[kPitchCurveKind] = kind;
    // Two switches side by side, named in their tool tips.
    auto* kindSwitches = new URadioGroupControl(URect(third, top, 2 * third - 4, top + kRow), URadioGroupControl::kSideBySide,
                                                kind, nullptr);
    const char* const tips[] = {"Spline Interpolation", "Linear Interpolation"};
    for (int32_t i = 0; i < 2; ++i)
        if (UControl* button = kindSwitches->getButton(i))
            button->setToolTip(tr(tips[i]));
    controls_[kPitchCurveKind] = kindSwitches;
    addChild(kindSwitches);
    // Without a process the range is 1 semitone. A stored range is brought into 1 to 16, the
    // limits of the box.
    const int32_t r = std::clamp(process ? process->getCurveRange() : 1, 1, 16);
    addInt(this, kPitchRange, 1, 16, r);
    addBox(this, kPitchRange, URect(2 * third, top, kWidth, top + kRow), tr("Range:"), tr("Semitones"), 50);
    top += kRow + 4;
    addInt(this, kPitchTranspose, -r, r, 0);
    addBox(this, kPitchTranspose, URect(0, top, third - 4, top + kRow), tr("Transpose:"), tr("Semitones"), 70);
    addInt(this, kPitchFineTune, -99, 99, 0);
    addBox(this, kPitchFineTune, URect(third, top, 2 * third - 4, top + kRow), tr("Fine Tune"), tr("cents"), 60);
    addInt(this, kPitchFineTuneSlider, -99, 99, 0);
    addSlider(this, kPitchFineTuneSlider, URect(2 * third, top + 2, kWidth, top + kRow - 2));
    // A range of r semitones either way spans 2r bands, which need 2r - 1 lines between them: r =
    // 2 gives 3 lines, the middle one at no shift.
    editor_->setGridLines(2 * r - 1);
    addModeRow(kModeTop);
    // Comes last, since it reads the range value and the editor's chosen point and writes to the
    // boxes made above.
    showPoint();
}

PQuoravelPitchView2::~PQuoravelPitchView2()
{
    if (editor_)
        editor_->removeDependent(this);
    curve_.set(nullptr, nullptr);
}

MInterpolator* PQuoravelPitchView2::getCurve() const { return dynamic_cast<MInterpolator*>(curve_.getPreset()); }

int32_t PQuoravelPitchView2::range() const { return values_[kPitchRange]->getValue(); }

void PQuoravelPitchView2::selectPoint(int32_t index)
{
    editor_->selectPoint(index);
    showPoint();
}

int32_t PQuoravelPitchView2::getSelectedPoint() const { return editor_->getDragIndex(); }

void PQuoravelPitchView2::onAttached(UView* parent)
{
    PQuoravelPitchPage::onAttached(parent);
    // The Transpose page forbids the preview while multi shift is on, so this page has to allow it
    // again when it comes up.
    if (process_ && isInWindow())
        process_->setPreviewAllowed(true);
    if (!idleRegistered_)
        if (UController* controller = UController::getController()) {
            // The flag pairs each registration with one removal in onDetached(). If there is no
            // controller yet, it stays false and the next attach tries again.
            controller->registerIdleView(this, true);
            idleRegistered_ = true;
        }
}

void PQuoravelPitchView2::onDetached(UView* parent)
{
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->registerIdleView(this, false);
    idleRegistered_ = false;
    PQuoravelPitchPage::onDetached(parent);
}

bool PQuoravelPitchView2::onIdle()
{
    if (process_)
        editor_->setPosition(process_->getPosition(), process_->getPositionMaximum());
    editor_->retryWaveform();
    return true;
}

void PQuoravelPitchView2::showPoint()
{
    MInterpolator* curve = getCurve();
    const MPoint* point = curve ? curve->getPoint(editor_->getDragIndex()) : nullptr;
    // With no point chosen the boxes keep what they last showed.
    if (!point)
        return;
    const int32_t r = range();
    const double v = curve->getValueAt(point->x);
    // Snapped to a millionth of a semitone first: a point just set to 7 semitones reads back
    // as 6.9999999..., which truncation would show as 6 and 99 cents.
    const double s =
        std::round(PQuoravelPitchProcess::curveSemitones(v, curve->getYMin(), curve->getYMax(), r) * 1e6) / 1e6;
    // Truncating towards zero gives both parts the same sign: -1.5 semitones shows as -1 and -50
    // cents, not as -2 and 50.
    const int32_t semitones = int32_t(std::trunc(s));
    // Rounded before it is truncated, so that 0.29 gives 29 cents even if the subtraction leaves
    // slightly less.
    const int32_t cents = int32_t(std::trunc(std::round((s - semitones) * 1e6) / 1e4));
    show(kPitchTranspose, semitones);
    show(kPitchFineTune, cents);
    show(kPitchFineTuneSlider, cents);
}

void PQuoravelPitchView2::movePoint()
{
    MInterpolator* curve = getCurve();
    const int32_t index = editor_->getDragIndex();
    const MPoint* point = curve ? curve->getPoint(index) : nullptr;
    if (!point)
        return;
    const double r = range();
    const double semitones = values_[kPitchTranspose]->getValue();
    const double cents = values_[kPitchFineTune]->getValue();
    // Maps -r to r semitones onto 0 to 1: with r = 2, 1 semitone and 50 cents give (1.5 + 2) / 4 =
    // 0.875.
    const double y = (semitones + cents / 100.0 + r) / (2.0 * r);
    // In the curve's own y range (0 to 1 unless a stored curve says otherwise).
    const double at = curve->getYMin() + y * (curve->getYMax() - curve->getYMin());
    // Only the height changes; the point keeps its x and so its place among the others.
    curve->movePoint(index, MPoint(point->x, at));
    curve->pointsChanged();
}

void PQuoravelPitchView2::reset()
{
    MInterpolator* curve = getCurve();
    if (!curve)
        return;
    const double low = curve->getYMin(), high = curve->getYMax();
    // The middle of the y range is a shift of 0, so the reset curve is flat and leaves the pitch
    // alone.
    const double middle = low + (high - low) * 0.5;
    const double left = curve->getXMin(), right = curve->getXMax();
    curve->removeAllPoints();
    curve->addPoint(MPoint(left, middle));
    if (curve->isA("MSpline"))
        curve->addPoint(MPoint(left + (right - left) * 0.5, middle));
    curve->addPoint(MPoint(right, middle));
    editor_->selectPoint(0);
    curve->pointsChanged();
}

void PQuoravelPitchView2::setKind(int32_t kind)
{
    MInterpolator* curve = getCurve();
    if (!curve)
        return;
    const char* wanted = kind == kSpline ? "MFramedSpline" : "MLinearInterpolator";
    // Choosing the kind already in use must not replace the curve.
    if (curve->isA(wanted))
        return;
    MInterpolator* made = kind == kSpline ? static_cast<MInterpolator*>(new MFramedSpline) : new MLinearInterpolator;
    made->copyPoints(*curve);
    made->setRanges(curve->getXMin(), curve->getXMax(), curve->getYMin(), curve->getYMax());
    // Runs before curve_ holds the new curve, so update() cannot yet know it as the page's own.
    // That is why publish() and showPoint() are called directly below.
    made->pointsChanged();
    // Every holder of the page's curve (the editor) takes the new one.
    curve_.applyTo(made, this);
    made->release();
    publish();
    showPoint();
}

void PQuoravelPitchView2::publish()
{
    MInterpolator* curve = getCurve();
    if (!process_ || !curve)
        return;
    // The process gets a clone, so a later drag cannot change the curve it is working with.
    auto* copy = static_cast<MInterpolator*>(curve->clone());
    process_->setCurve(copy);
    copy->release();
}

void PQuoravelPitchView2::update(CmObject* sender, int32_t hint)
{
    if (sender && (sender == curve_.getPreset() || sender == editor_)) {
        // The curve changed (a drag, a typed value, a reset): the process takes it whole.
        publish();
        showPoint();
        return;
    }
    PQuoravelPitchPage::update(sender, hint);
}

void PQuoravelPitchView2::valueChanged(int32_t tag, int32_t v)
{
    switch (tag) {
    case kPitchReset:
        setRestart();
        reset();
        break;
    case kPitchCurveKind: setKind(v); break;
    case kPitchRange:
        // The curve stays as it is and its points are read anew: a height of 0.75 is 6 semitones
        // at a range of 12, but 2 at a range of 4.
        values_[kPitchTranspose]->setMin(-v);
        values_[kPitchTranspose]->setMax(v);
        if (process_)
            process_->setCurveRange(v);
        editor_->setGridLines(2 * v - 1);
        showPoint();
        break;
    case kPitchTranspose: movePoint(); break;
    case kPitchFineTune:
    case kPitchFineTuneSlider:
        // The twin control must be set first: movePoint() reads the cents from the box alone, so a
        // move of the slider has to reach the box before it.
        show(tag == kPitchFineTune ? kPitchFineTuneSlider : kPitchFineTune, v);
        movePoint();
        break;
    default: break;
    }
}

void PQuoravelPitchView2::valueTest()
{
    PQuoravelPitchPage::valueTest();
    // Hands over the range only, as the curve was already published when it changed.
    if (process_)
        process_->setCurveRange(range());
}

} // namespace lumetra
