/*
 * Builds the settings page from the stored video settings and writes them back when an "Apply"
 * message arrives. The controls report to the view under tags, and update() sorts the reports into
 * output_ and frameOffset_, which stay in memory until apply() stores them. The window size is not
 * kept here: apply() reads it from the radio group. After storing, apply() has the device size its
 * display and attach its output afresh.
 */
#include "project/tracks/video/QTVideoSetupView.h"

#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UMenu.h"

#include <algorithm>

namespace lumetra {

namespace {
UTranslatedString kVideoWindow{"Video Window"};
UTranslatedString kBigSize{"Big Size"};
UTranslatedString kSmallSize{"Small Size"};
UTranslatedString kTinySize{"Tiny Size"};
UTranslatedString kVideoOutput{"Video Output"};
UTranslatedString kOutputs{"Outputs"};
UTranslatedString kFrameOffset{"Frame Offset"};

constexpr int32_t kMargin = 10;
constexpr int32_t kRow = 20;
constexpr int32_t kMenuWidth = 150;
constexpr int32_t kLabelInset = 80;
constexpr int32_t kValueWidth = 60;
// A frame with its title.
constexpr int32_t kTitledFrame = 2;
// What a titled frame takes around its client area.
constexpr int32_t kFrameExtra = 30;
constexpr int32_t kInside = 4;
} // namespace

QTVideoSetupView::QTVideoSetupView(QTVideoPlayer* device)
    : UView(URect(kWidth, kHeight), "Video Player"), device_(device)
{
    // Worked through, the layout is 250 - 2 * 10 = 230 across; the size frame runs from 10 to 10 +
    // 60 + 30 = 100, the output frame from 110 to 160, and the offset box starts at 170.
    const int32_t inner = kWidth - 2 * kMargin;
    // The window sizes.
    auto* sizeFrame = new UFrame(URect(kMargin, kMargin, kWidth - kMargin, kMargin + 3 * kRow + kFrameExtra),
                                 kTitledFrame, kVideoWindow.getText());
    sizes_ = new URadioGroup(URect(kMargin, kInside, inner - kMargin, kInside + 3 * kRow));
    // The order is part of the stored format: 0 is big, 1 small, 2 tiny, and the selected number
    // is what apply() saves.
    for (int32_t i = 0; i < 3; ++i) {
        const char* text = (i == 0 ? kBigSize : i == 1 ? kSmallSize : kTinySize).getText();
        auto* value = new UValue;
        sizes_->addChild(new URadioButton(URect(0, i * kRow, inner - 2 * kMargin, (i + 1) * kRow), value, text));
        value->release();
    }
    sizes_->setOwner(this, kSizeTag);
    // A stored number outside the three buttons is pulled to the nearest one: 7 selects the last,
    // -3 the first.
    sizes_->select(std::clamp(QTVideoPlayer::getSetting(QTVideoPlayer::kWindowSizeKey, 0), 0, 2));
    sizeFrame->addChild(sizes_);
    addChild(sizeFrame);

    // The outputs: the window only, as no video output devices exist here.
    const int32_t outputTop = sizeFrame->getFrame().bottom + kMargin;
    auto* outputFrame = new UFrame(URect(kMargin, outputTop, kWidth - kMargin, outputTop + kRow + kFrameExtra),
                                   kTitledFrame, kVideoOutput.getText());
    auto* menu = new UMenu(kOutputs.getText());
    menu->appendItem(QTVideoPlayer::kOnscreenWindow, 0);
    outputs_ = new UOptionMenu(URect(kMargin, kInside, kMargin + kMenuWidth, kInside + kRow),
                               UTextDisplay::kFramed | UTextDisplay::kFixedFrame, menu, kOutputs.getText(), 0, false);
    menu->release();
    outputs_->getValue()->setOwner(this, kOutputsTag);
    outputFrame->addChild(outputs_);
    addChild(outputFrame);
    // The menu offers this one output, so the stored name is not read back.
    output_ = QTVideoPlayer::kOnscreenWindow;

    // A missing setting gives 0, and a stored 150 comes in as 100, the most the control accepts.
    frameOffset_ = std::clamp(QTVideoPlayer::getSetting(QTVideoPlayer::kFrameOffsetKey, 0), 0, kFrameOffsetMax);
    const int32_t offsetTop = outputFrame->getFrame().bottom + kMargin;
    auto* offset = new UIntValue(0, kFrameOffsetMax);
    // Set before the view becomes the owner, so loading the stored offset happens without the view
    // in that role.
    offset->setValue(frameOffset_);
    offset->setOwner(this, kFrameOffsetTag);
    offsetBox_ = new UValueBox(URect(kMargin, offsetTop, kMargin + kLabelInset + kValueWidth, offsetTop + kRow),
                               UTextDisplay::kFramed | UTextDisplay::kBoxAtRight, offset, kFrameOffset.getText(),
                               kLabelInset);
    offset->release();
    addChild(offsetBox_);
}

void QTVideoSetupView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint != UValue::kHintChanged)
        return UView::update(sender, hint);
    switch (value->getTag()) {
    case kOutputsTag:
        // outputs_ is null in a default-made view and until the constructor has built the menu,
        // and an index without an item leaves the last output in place.
        if (UMenu* menu = outputs_ ? outputs_->getMenu() : nullptr)
            if (UMenuItem* item = menu->getItem(value->getValue()))
                output_ = item->getTitle().c_str();
        break;
    case kFrameOffsetTag:
        frameOffset_ = value->getValue();
        break;
    // The size group lands here: nothing is copied, as apply() asks the group itself.
    default:
        break;
    }
    // Sent for unlisted tags too, so dependents also hear of a new window size.
    changed(UValue::kHintChanged);
}

bool QTVideoSetupView::handleMessage(FMessage* message)
{
    if (message && message->is("Apply")) {
        apply();
        return true;
    }
    return false;
}

void QTVideoSetupView::apply()
{
    // Stored before the device is touched, so a device call that reads the settings finds the new
    // ones. Without a device the page still saves.
    FDefaultPool::setString(QTVideoPlayer::kSection, QTVideoPlayer::kOutputKey, output_.text());
    FDefaultPool::setInt(QTVideoPlayer::kSection, QTVideoPlayer::kWindowSizeKey, sizes_->getSelected());
    FDefaultPool::setInt(QTVideoPlayer::kSection, QTVideoPlayer::kFrameOffsetKey, frameOffset_);
    if (!device_)
        return;
    device_->sizeDisplay();
    // Detached first, so that the attach after it starts without the previous output.
    device_->detachOutput();
    device_->attachOutput();
}

void registerVideoSetupViewClasses()
{
    registerClass<QTVideoSetupView>(UView::classRecord(), &createDefaultInstance<QTVideoSetupView>);
}

} // namespace lumetra
