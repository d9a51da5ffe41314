/*
 * Paints a clip's waveform and an editable curve over it in one pass, with the clip view as a
 * child that the editor draws itself.
 */
#include "audio/fades/editors/PFadeCurveEditor.h"

#include "audio/fades/editors/PClipInterpolatorView.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {
// Follows all four edges when the editor is resized.
constexpr int16_t kFollowAllEdges = 0xF00;
} // namespace

PFadeCurveEditor::PFadeCurveEditor(const URect& frame, PAudioClip* clip, MInterpolator* curve, int32_t colour)
    : MCurveEditor(frame, curve, colour, kStyleFramed)
{
    setCurveFlags(int16_t(getCurveFlags() | kCreateOnClick));
    setMinimumPointCount(2);
    // A 300 by 100 frame gives the clip view the rectangle from 1, 0 to 299, 99.
    clipView_ = new PClipInterpolatorView(URect(1, 0, frame.getWidth() - 1, frame.getHeight() - 1), clip, curve);
    clipView_->setDrawnByOwner(true);
    clipView_->setSizeMode(kFollowAllEdges);
    addChild(clipView_);
}

void PFadeCurveEditor::draw(const URect&)
{
    UDrawPort port(this);
    drawFill(port);
    if (clipView_)
        clipView_->drawClip(port, URect(1, 0, getWidth() - 2, getHeight() - 1), 1);
    if (!copy_)
        return;
    // The curve and handles come last, since the waveform painted before them would otherwise
    // cover them.
    port.setPenColor(0);
    drawCurve(port);
    drawHandles(port);
}

void registerFadeCurveEditorClasses()
{
    registerClass<PFadeCurveEditor>(MCurveEditor::classRecord(), &createDefaultInstance<PFadeCurveEditor>, 0);
}

} // namespace lumetra
