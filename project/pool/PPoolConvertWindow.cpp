/*
 * Copies a model's convert settings into controls once, at construction, and writes them back when
 * OK arrives. The constructor lays the controls out top to bottom, each placed from the one
 * before. Button presses come in through update, which for OK runs apply, then the model's press,
 * then close. The model may be null: the controls then start from fallback values and nothing is
 * written back.
 */
#include "project/pool/PPoolConvertWindow.h"

#include "project/pool/PoolMetrics.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/PPoolImportOptions.h"
#include "project/pool/PAudioFormatSelector.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {


// Adds up the layout from top to bottom and must change together with the constructor. With m =
// 10, poolMetric(3) = 18 and poolMetric(1) = 20 it gives kHeight + 88.
int32_t heightFor()
{
    const int32_t m = poolMetric(0);
    return m + PAudioFormatSelector::kHeight + m + poolMetric(3) + 2 * m + poolMetric(1) + m;
}

} // namespace

PPoolConvertWindow::PPoolConvertWindow(PPoolConvertOptionsDialog* model)
    : UModalDialog(URect(0, 0, PAudioFormatSelector::kWidth + 2 * poolMetric(0), heightFor()), kStyleAdded,
                   model ? model->getTitle().c_str() : nullptr),
      model_(model)
{
    const int32_t m = poolMetric(0);
    using D = PPoolConvertOptionsDialog;
    // This list and the copies it owns end with the constructor, so the pointer given to the
    // selector is good only until then.
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeOwned);
    if (model_)
        for (const FFileType& type : model_->getFileTypes())
            types.addLast(new FFileType(type));
    const double rate = model_ ? model_->getSampleRate() : -1.0;
    const int32_t channels = model_ ? model_->getChannels() : -1;
    const int32_t width = model_ ? model_->getSampleWidth() : -1;
    const int16_t format = model_ ? int16_t(model_->getFileFormat()) : int16_t(-1);
    selector_ = new PAudioFormatSelector(m, m, -1, channels, width, 0, &types, format, rate);
    addChild(selector_);

    auto* menu = new UMenu("No Title");
    const char* const* texts = D::getReplaceOptionTexts();
    // The option value indexes the texts, and the upper bound is inclusive.
    for (int32_t i = D::kNewFiles; i <= D::kNewAndReplaceInPool; ++i)
        menu->appendItem(tr(texts[i]), 0);
    const int32_t top = selector_->getFrame().bottom + m;
    options_ = new UOptionMenu(URect(m, top, m + kMenuWidth, top + poolMetric(3)), PAudioFormatSelector::kMenuStyle, menu,
                               tr(D::kOptions), kLabelWidth, false);
    // Gives up the creating reference; from here the option menu's own hold keeps the menu alive.
    menu->release();
    PAudioFormatSelector::choose(options_, model_ ? model_->getReplaceOption() : D::kNewFiles);
    addChild(options_);
    addOkCancelButtons(kOkTag, kCancelTag);
}

void PPoolConvertWindow::apply()
{
    if (!model_)
        return;
    using D = PPoolConvertOptionsDialog;
    model_->setValue(D::kRate, selector_->getSampleRate());
    model_->setValue(D::kWidth, selector_->getSampleWidth());
    model_->setValue(D::kChannels, selector_->getChannels());
    model_->setValue(D::kFileFormat, selector_->getFileTypeIndex());
    model_->setValue(D::kOptions, PAudioFormatSelector::chosenItem(options_));
}

void PPoolConvertWindow::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    // A UValue with another tag stops here and does not reach the base class.
    switch (value->getTag()) {
    case kOkTag:
        apply();
        if (model_)
            model_->press(kOkTag);
        close();
        break;
    case kCancelTag:
        if (model_)
            model_->press(kCancelTag);
        close();
        break;
    default:
        break;
    }
}

void registerPoolConvertWindowClasses()
{
    registerClass<PPoolConvertWindow>(UModalDialog::classRecord(), &createDefaultInstance<PPoolConvertWindow>);
}

} // namespace lumetra
