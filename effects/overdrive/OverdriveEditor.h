#pragma once
// The overdrive's editor: four knobs, two sliders, six number fields, the speaker switch, the
// style menu with the button that opens it, the about box, and the drive display, a sketch of
// the sound from the current settings that can be dragged to set the drive.

#include "effects/framework/editor/CEditorBasis.h"
#include "effects/framework/gui/CCurve.h"
#include "effects/framework/gui/COptionMenu.h"

namespace overdrive {

// The drive line's slope per style: step = 1 - drive x factor.
extern const float strFactoryStyleList[6];

class OverdriveEditor : public CEditorBasis {
public:
    static constexpr int kDisplayPoints = 185;

    OverdriveEditor(ZovEffect* effect, COpcodesBasis* table);
    ~OverdriveEditor() override;

    intptr_t open(void* window) override;
    void close() override;
    void setParameter(int32_t index, float value) override;
    void setParamArray(int32_t, void*, int32_t, unsigned long) override {}
    void valueChanged(CDrawContext* context, CControl* control) override;
    void stringConvert(float value, char* text, int tag) override;

    using CEditorBasis::addAnimKnob;
    using CEditorBasis::addEditDisplay;
    using CEditorBasis::addOnOffButton;
    virtual void addOnOffButton(COnOffButton** slot, CRect size, int tag, CBitmap* bitmap);
    virtual void addEditDisplay(CNumberEdit** slot, CRect size, int tag, int param, CBitmap* bitmap);
    virtual void addAnimKnob(CAnimKnob** slot, CRect size, int tag, CBitmap* bitmap, CPoint offset);
    // Recomputes the drive display from the table and hands it to the curve.
    virtual void updateDisplay();

    // The controls while the window is open (none while it is closed), by parameter index.
    CAnimKnob* knob(int param) const { return param >= 0 && param < 4 ? knobs[param] : nullptr; }
    CVerticalSlider* slider(int param) const { return param == 4 || param == 5 ? sliders[param - 4] : nullptr; }
    CNumberEdit* field(int param) const { return param >= 0 && param < 6 ? fields[param] : nullptr; }
    COnOffButton* speakerSwitch() const { return speaker; }
    COnOffButton* styleButton() const { return menuButton; }
    COptionMenu* styleMenu() const { return menu; }
    CCurve* driveCurve() const { return curve; }
    const float* displayBuffer() const { return display; }

private:
    void forgetControls();

    CAnimKnob* knobs[4] = {};
    CVerticalSlider* sliders[2] = {};
    CNumberEdit* fields[6] = {};
    COnOffButton* speaker = nullptr;
    COnOffButton* menuButton = nullptr;
    COptionMenu* menu = nullptr;
    CCurve* curve = nullptr;
    float display[kDisplayPoints] = {};
};

}  // namespace overdrive
