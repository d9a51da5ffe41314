#pragma once
// The curve editor of the fade panel: the clip's waveform, scaled by the curve, under the
// curve and its handles.

#include "audio/fades/views/MCurveView.h"

namespace lumetra {

class PAudioClip;
class PClipInterpolatorView;

class PFadeCurveEditor : public MCurveEditor {
    LUMETRA_DECLARE_CLASS(PFadeCurveEditor, MCurveEditor)
public:
    // Without clip or curve (the class factory's).
    PFadeCurveEditor() = default;
    // Framed in black, a click beside the curve adds a point, at least two points; the clip
    // view fills the frame but its outer columns and follows every edge.
    PFadeCurveEditor(const URect& frame, PAudioClip* clip, MInterpolator* curve, int32_t colour);
    // A new editor as the factory makes it: a copy cannot share the children and the copy.
    CmObject* clone() const override { return new PFadeCurveEditor(); }

    PClipInterpolatorView* getClipView() const { return clipView_; }

    // White background and frame, the scaled waveform, then the curve and its handles.
    void draw(const URect& area) override;

private:
    PClipInterpolatorView* clipView_ = nullptr; // a child
};

void registerFadeCurveEditorClasses();

} // namespace lumetra
