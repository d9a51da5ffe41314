/*
 * Fills a window with four time fields and two bar range controls whose values are fixed, so that
 * tests can work out where each pixel belongs. The constructor gives each value its text or
 * number, binds it to a control and adds the control to the window, while the tempo and signature
 * maps behind the musical values stay with the scene until it ends. Highlighting is a separate
 * step, because it moves the focus and so needs a controller. The subframe switch is shared by all
 * time values and goes back to 0 with the scene.
 */
#include "editors/eventframework/tests/ControlScene.h"

#include "editors/eventframework/PBarRange.h"
#include "editors/eventframework/TTimeControl.h"
#include "transport/TConstantMaps.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UView.h"

#include <vector>

namespace lumetra::testing {

struct ControlScene::Parts {
    TConstantTempoMap* tempo = new TConstantTempoMap();
    TConstantSignatureMap* fourFour = new TConstantSignatureMap(4, 4);
    std::vector<TTimeControl*> fields;
    ~Parts()
    {
        fourFour->release();
        tempo->release();
    }
};

ControlScene::ControlScene(UView* window) : parts_(std::make_unique<Parts>())
{
    TTimeValue::setShowSubframes(kShowSubframes);
    const TTimeDomain musical(parts_->tempo, parts_->fourFour);
    // Takes over the caller's reference to the value. Text and enabled state are therefore set
    // before the call; afterwards the value is reached through its field.
    auto add = [&](const URect& frame, uint32_t style, TTimeValue* value, uint8_t alignment) {
        auto* field = new TTimeControl(frame, style, value, nullptr, 0);
        field->setAlignment(alignment);
        value->release(); // the field holds it
        window->addChild(field);
        parts_->fields.push_back(field);
        return field;
    };
    auto* bars = new TTimeValue(musical, true);
    bars->setText("0012.03.02.100");
    add(kBarsFieldFrame, UTextDisplay::kFramed, bars, UTextDisplay::kAlignLeft);
    auto* timecode = new TTimeValue(TTimeDomain(kDomain25fps, 44100.0), false);
    timecode->setText("01:02:03:04:05");
    add(kTimecodeFieldFrame, UTextDisplay::kFramed, timecode, UTextDisplay::kAlignRight);
    auto* edited = new TTimeValue(musical, true);
    edited->setText("0003.02.01.000");
    // Style 0 means no frame, so the text starts at x 0 and the highlighted span follows from text
    // widths alone.
    highlighted = add(kHighlightFieldFrame, 0, edited, UTextDisplay::kAlignLeft);
    auto* disabled = new TTimeValue(musical, true);
    disabled->setText("0007.01.01.000");
    disabled->setEnabled(false);
    add(kDisabledFieldFrame, UTextDisplay::kFramed | UTextDisplay::kShowDisabled, disabled, UTextDisplay::kAlignLeft);

    auto* length = new UIntValue(0, 1920);
    barRange = new PBarRange(kBarRangeFrame, PBarRange::kFramed | PBarRange::kRangeMenu, length, PBarRange::kBar, nullptr);
    length->setValue(480);
    length->release();
    window->addChild(barRange);
    auto* quiet = new UIntValue(0, 1920);
    quietBarRange = new PBarRange(kQuietBarRangeFrame, 0, quiet, PBarRange::kBar, nullptr);
    quiet->setValue(960);
    quiet->setEnabled(false);
    quiet->release();
    window->addChild(quietBarRange);
}

ControlScene::~ControlScene() { TTimeValue::setShowSubframes(0); }

void ControlScene::highlight()
{
    // The focus comes first, since it puts the field into segment mode, in which the highlight
    // follows the selection. Index 1 is the second segment, the "02" of "0003.02.01.000".
    if (UController* controller = UController::getController())
        controller->setFocusView(highlighted);
    highlighted->selectSegment(1);
}

} // namespace lumetra::testing
