/*
 * Builds the view of a PNG handler's options and ties its check box to the handler's interlace
 * flag. The maker is installed as a callback and creates a value for the handler it is given. That
 * value reads the flag once, when built, and writes it back each time it is set.
 */
#include "ui/controls/UImageOptions.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

UTranslatedString kPngName{"Portable Network Graphics"};
UTranslatedString kInterlaced{"Interlaced"};

CmObject* makePngOptions(PngFileHandler& handler)
{
    UScheme* scheme = &currentControlScheme();
    const int32_t m = scheme->getMetric(0);
    // With a margin of 5 the frame starts as 160 × 30 and the box spans 5 to 155 across and 5 to
    // 25 down.
    auto* frame = new UFrame(URect(0, 0, 150 + 2 * m, 20 + 2 * m), 3, kPngName.getText());
    auto* option = new UInterlaceValue(&handler);
    // Without a box the frame is still returned; a box the frame refuses has no parent to release
    // it.
    if (UView* box = scheme->createControl(2, URect(m, m, m + 150, m + 20), 0, option, kInterlaced.getText()))
        if (!frame->addChild(box))
            box->release();
    option->release(); // the check box holds it
    frame->sizeToChildren(m, m);
    return frame;
}

} // namespace

UInterlaceValue::UInterlaceValue(PngFileHandler* handler) : UIntValue(0, 1), handler_(handler)
{
    if (handler_ && handler_->isInterlaced())
        UIntValue::setValue(1);
}

void UInterlaceValue::setValue(int32_t value)
{
    UIntValue::setValue(value);
    // Reads the value back instead of using the argument, so the handler gets what the base class
    // stored.
    if (handler_)
        handler_->setInterlaced(getValue() != 0);
}

void registerImageOptionViews()
{
    registerClass<UInterlaceValue>(UIntValue::classRecord(), &createDefaultInstance<UInterlaceValue>);
    PngFileHandler::setOptionsViewMaker(&makePngOptions);
}

} // namespace lumetra
