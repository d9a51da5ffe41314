// The device's rows talk to the device: the switch puts the channel into the mixer or takes
// it out and then shows what the device settled on (off again when the mixer had no room);
// the edit renames the channel's mixer channel.

#include "zovhost/rewire/SvRewireWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UColor.h"
#include "ui/skin/USkinBitmap.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

namespace lumetra {

namespace {

// "bmRewireTitle", "bmRewireRow", "bmRewireActive", from the start-up hook to the shut-down hook.
UBitmap* gBitmaps[3] = {};
// The order is the index that art() takes: 0 for the title, 1 for a row's background and 2 for the
// switch.
constexpr const char* kBitmapNames[3] = {"bmRewireTitle", "bmRewireRow", "bmRewireActive"};

} // namespace

bool SvRewireWindow::loadBitmaps()
{
    // Only empty places are filled, so a repeated call from art() neither leaks a bitmap nor
    // replaces one that is in use.
    for (int n = 0; n < 3; ++n)
        if (!gBitmaps[n])
            gBitmaps[n] = new USkinBitmap(kBitmapNames[n]);
    return true;
}

namespace {

// A window made after the shut-down hook (a program started again in the same process)
// loads them again.
UBitmap* art(int n)
{
    if (!gBitmaps[n])
        SvRewireWindow::loadBitmaps();
    return editor_support::drawable(gBitmaps[n]);
}

} // namespace

bool SvRewireWindow::releaseBitmaps()
{
    editor_support::releaseBitmaps(gBitmaps, 3);
    return true;
}

// --- Row ------------------------------------------------------------------------------------------

SvRewireRow::SvRewireRow(const URect& frame, ZOVReWireDevice* device, int32_t channel)
    : UImage(frame, art(1)), device_(device), channel_(channel)
{
    // The array index is also the tag: 0 is the switch and 1 the name. The row becomes the owner
    // of both so that their changes arrive in update().
    values_[0] = new UIntValue(0, 1);
    values_[1] = new UStringValue("");
    for (int32_t tag = 0; tag < 2; ++tag)
        values_[tag]->setOwner(this, tag);
    values_[0]->setValue(device_->isChannelActive(channel_) ? 1 : 0);
    std::string name;
    device_->getChannelDisplayName(channel_, name);
    static_cast<UStringValue*>(values_[1])->setText(name.c_str());

    switch_ = new USwitch(URect(127, 3, 185, 61), values_[0], art(2), kSwitchMode);
    addChild(switch_);
    std::string own;
    // The label shows the device's own name for the channel, which stays the same. The edit beside
    // it starts with the mixer channel's name if there is one.
    device_->getChannelName(channel_, own);
    auto* label = new ULabel(URect(6, 2, 125, 18), own.c_str(), 1, 1);
    label->setFont(editor_support::schemeFont(2, 1));
    addChild(label);
    edit_ = new UTextEdit(URect(191, 2, 338, 18), 0, values_[1], "", 0);
    edit_->setFont(editor_support::schemeFont(2, 1));
    edit_->setTextBrush(UBrush(UColor(0)));
    addChild(edit_);
}

SvRewireRow::~SvRewireRow()
{
    for (UValue*& value : values_)
        if (value) {
            // A control may hold the value longer than the row lives, so the owner is cleared
            // before the release and a late change cannot call into a destroyed row.
            value->setOwner(nullptr, value->getTag());
            value->release();
            value = nullptr;
        }
}

void SvRewireRow::refresh()
{
    // If this comes back through update(), the device finds the channel already in that state and
    // returns at once.
    values_[0]->setValue(device_->isChannelActive(channel_) ? 1 : 0);
    std::string name;
    device_->getChannelDisplayName(channel_, name);
    static_cast<UStringValue*>(values_[1])->setString(name.c_str());
}

void SvRewireRow::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Hint 2 and senders other than the row's two values are left to the base class.
    if (!value || hint == 2 || (value != values_[0] && value != values_[1])) {
        UImage::update(sender, hint);
        return;
    }
    if (value == values_[1]) {
        device_->renameChannel(channel_, static_cast<UStringValue*>(value)->getText().text());
        return;
    }
    if (value->getValue() != 0)
        device_->activateChannel(channel_);
    else
        device_->deactivateChannel(channel_);
    const int32_t actual = device_->isChannelActive(channel_) ? 1 : 0;
    // Setting the value just when it differs ends the exchange: a switch put back to 0 asks at
    // most for an inactive channel to be switched off, which does nothing.
    if (value->getValue() != actual)
        value->setValue(actual);
}

// --- Window ------------------------------------------------------------------------------------------

SvRewireWindow::SvRewireWindow(ZOVReWireDevice* device)
    : UDocWindow(URect(150, 150, 490 + editor_support::scrollBarWidth(), 178), kStyle,
                 device ? device->getName().text() : ""),
      device_(device), scrollBarWidth_(editor_support::scrollBarWidth())
{
    if (device_) {
        device_->retain();
        // As a dependent the window hears the device's changed(1). That is how the second row of a
        // stereo pair follows when the first is switched or renamed.
        device_->addDependent(this);
    }
    build();
}

SvRewireWindow::~SvRewireWindow()
{
    if (device_) {
        // The window leaves the list of dependents first, because the release may destroy the
        // device.
        device_->removeDependent(this);
        device_->release();
    }
}

void SvRewireWindow::build()
{
    rowCount_ = device_ ? device_->getAudioChannelCount() : 0;
    std::vector<UView*> children;
    // The children are copied into a list of their own, so that removing them does not disturb the
    // loop.
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    const int32_t w = scrollBarWidth_;
    if (UBitmap* title = art(0))
        addChild(new UImage(URect(0, 0, SvRewireRow::kWidth, kTitleHeight), title));
    auto* column = new URowColumn(URect(0, 0, SvRewireRow::kWidth + w, SvRewireRow::kHeight * rowCount_),
                                  URowColumn::kColumn | URowColumn::kNoAutoSize);
    // Layout waits until all rows are in, instead of running again for each one.
    column->setLayoutSuspended(true);
    for (int32_t i = 0; i < rowCount_; ++i)
        column->addChild(new SvRewireRow(URect(0, SvRewireRow::kHeight * i, SvRewireRow::kWidth, SvRewireRow::kHeight * (i + 1)),
                                         device_, i));
    column->setLayoutSuspended(false);
    column_ = column;
    // At most 16 rows show at first and the rest scroll. Twenty channels give 28 + 19 * 16 = 332
    // in height, two give 28 + 19 * 2 = 66.
    const int32_t visible = kTitleHeight + SvRewireRow::kHeight * std::min(rowCount_, kVisibleRows);
    auto* scroll = new UScrollView(URect(0, kTitleHeight, SvRewireRow::kWidth + w, visible), UScrollView::kVerticalBar, column, 16);
    scroll->setScrollUnits(0, SvRewireRow::kHeight);
    addChild(scroll);
    scroll->setSizeMode(int16_t(0xF00));
    // Both corners have the same width, so the window can be resized in height only, from the bare
    // title to the title with all its rows.
    setSizeLimits(URect(SvRewireRow::kWidth + w, kTitleHeight, SvRewireRow::kWidth + w,
                        kTitleHeight + SvRewireRow::kHeight * rowCount_));
    setStandardState(URect(0, 0, 0, SvRewireRow::kHeight * rowCount_));
    setSize(UPoint(SvRewireRow::kWidth + w, visible));
}

SvRewireRow* SvRewireWindow::getRow(int32_t n) const
{
    if (!column_)
        return nullptr;
    std::vector<UView*> rows;
    column_->getChildren(rows);
    // The rows were added in channel order, so the position among the column's children is the
    // channel number.
    return n >= 0 && size_t(n) < rows.size() ? dynamic_cast<SvRewireRow*>(rows[size_t(n)]) : nullptr;
}

void SvRewireWindow::update(CmObject* sender, int32_t hint)
{
    // The test for a null sender matters in a window without a device, where null would otherwise
    // equal device_.
    if (sender && sender == device_) {
        for (int32_t i = 0; i < rowCount_; ++i)
            if (SvRewireRow* row = getRow(i))
                row->refresh();
        return;
    }
    UDocWindow::update(sender, hint);
}

void registerSvRewireWindowClasses()
{
    registerClass<SvRewireRow>(UImage::classRecord(), &createDefaultInstance<SvRewireRow>);
    registerClass<SvRewireWindow>(UDocWindow::classRecord(), &createDefaultInstance<SvRewireWindow>);
    static FInitializer start(&SvRewireWindow::loadBitmaps, "SvRewireWindow", nullptr, FHookScope::kProgram);
    static FTerminator stop(&SvRewireWindow::releaseBitmaps, "SvRewireWindow", FHookScope::kProgram);
    // The device makes its panel through this function and so needs no knowledge of the window
    // class.
    ZOVReWireDevice::setPanelFactory([](ZOVReWireDevice* device) -> UView* { return new SvRewireWindow(device); });
}

} // namespace lumetra
