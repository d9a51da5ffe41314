/*
 * Builds a modal dialog around one time control and turns button tags into a result. The control
 * edits a time value that the caller reads after the dialog closes. The dialog counts as cancelled
 * from the start, and only a confirming tag in update changes that.
 */
#include "project/pool/PGetTimeDialog.h"

#include "project/pool/PoolMetrics.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

PGetTimeDialog::PGetTimeDialog(const TTime* time, const char* title)
    : UModalDialog(URect(0, 0, kWidth, 5 * poolMetric(1)), kStyle, title)
{
    const int32_t m = poolMetric(0), h1 = poolMetric(1), h3 = poolMetric(3);
    auto* frame = new UFrame(URect(m, m, getWidth() - m, getHeight() - h1 - 2 * m), kFrameStyle, nullptr);
    frame->setSizeMode(int16_t(UView::kSizeModeMask));
    addChild(frame);

    URect at;
    frame->getLocalRect(at);
    at.inset(m, m);
    // Centres the control vertically: in an area 60 high with h3 at 20, top moves down 30 - 10 =
    // 20 and 20 remain below.
    at.top += at.getHeight() / 2 - h3 / 2;
    at.bottom = at.top + h3;
    at.right = at.left + kControlWidth;

    timeValue_ = time ? new TTimeValue(*time, true) : new TTimeValue();
    control_ = new TTimeControl(at, 1, timeValue_, tr("Position"), kControlInset);
    control_->setAlignment(0);
    control_->selectSegment(0);
    frame->addChild(control_);
    setFocusView(control_);
    // The control holds the value from here on.
    timeValue_->release();

    addOkCancelButtons(kOkTag, kCancelTag);
}

void PGetTimeDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Senders that are not values belong to the base class.
    if (!value)
        return UModalDialog::update(sender, hint);
    switch (value->getTag()) {
    case kCancelTag:
        close();
        break;
    // Tag 0 confirms just like the OK button. The flag is set before close, so it already holds
    // the result when the dialog goes.
    case 0:
    case kOkTag:
        cancelled_ = false;
        close();
        break;
    default:
        break;
    }
}

void registerGetTimeDialogClasses()
{
    registerClass<PGetTimeDialog>(UModalDialog::classRecord(), &createDefaultInstance<PGetTimeDialog>);
}

} // namespace lumetra
