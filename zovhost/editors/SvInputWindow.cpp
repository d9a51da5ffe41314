// The inputs window's rows talk to the host bus model: the switch activates or deactivates
// its pair and then shows what the model settled on; an emptied name keeps the old one.

#include "zovhost/editors/SvInputWindow.h"

#include <string>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/USkinBitmap.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

using editor_support::scrollBarWidth;

// "bmInputRow" and "bmInputActive", from the "SvInputWindow" start-up hook to its shut-down hook.
UBitmap* gRowBitmaps[2] = {};

bool loadInputWindowBitmaps()
{
    // Filled only while empty, so a second run makes no duplicates. Rows test both bitmaps through
    // drawable and can be built while these are null.
    if (gRowBitmaps[0] == nullptr)
        gRowBitmaps[0] = new USkinBitmap("bmInputRow");
    if (gRowBitmaps[1] == nullptr)
        gRowBitmaps[1] = new USkinBitmap("bmInputActive");
    return true;
}

bool releaseInputWindowBitmaps()
{
    editor_support::releaseBitmaps(gRowBitmaps, 2);
    return true;
}

UFont rowFont(int32_t colour) { return editor_support::schemeFont(2, colour); }

// Without a driver name the channel's number counted from 1 is shown, so channel 4 reads "5".
std::string portName(AHostBusses* busses, int32_t channel)
{
    CmStr text;
    if (busses == nullptr || !busses->getInputDriverName(channel, text, false))
        return std::to_string(channel + 1);
    return text.text();
}

// Empty when there is no bus model or the channel has no name. The row uses it both to fill its
// edits and to restore a name the user emptied.
std::string userName(AHostBusses* busses, int32_t channel)
{
    CmStr text;
    if (busses == nullptr || !busses->getInputName(channel, text))
        return {};
    return text.text();
}

} // namespace

// --- SvInputRow --------------------------------------------------------------------------

SvInputRow::SvInputRow(const URect& frame, int32_t firstChannel) : UView(frame, "SvInputRow"), channel_(firstChannel)
{
    AHostBusses* busses = AHostBusses::get();
    const int32_t s = scrollBarWidth();
    // The tag equals the index in values_: 0 is the pair's on/off value, 1 the name of channel_
    // and 2 the name of channel_ + 1. Only index 0 is a UIntValue, which is what makes the casts
    // to UStringValue below valid.
    for (int32_t tag = 0; tag < 3; ++tag) {
        values_[tag] = tag == 0 ? static_cast<UValue*>(new UIntValue(0, 1)) : new UStringValue("");
        values_[tag]->setOwner(this, tag);
    }
    values_[0]->setValue(busses != nullptr && busses->isInputActive(channel_) ? 1 : 0);
    static_cast<UStringValue*>(values_[1])->setText(userName(busses, channel_).c_str());
    static_cast<UStringValue*>(values_[2])->setText(userName(busses, channel_ + 1).c_str());

    if (UBitmap* row = editor_support::drawable(gRowBitmaps[0]))
        addChild(new UImage(URect(0, 0, getWidth(), getHeight()), row));
    switch_ = new USwitch(URect(201, 12, 228, 39), values_[0], editor_support::drawable(gRowBitmaps[1]), 513);
    addChild(switch_);
    const UFont labels = rowFont(0);
    for (int32_t n = 0; n < 2; ++n) {
        // The two labels lie 18 apart: the first spans 4 to 19 and the second 22 to 37, within the
        // row height of 41.
        auto* label = new ULabel(URect(9, 4 + 18 * n, 199, 19 + 18 * n), portName(busses, channel_ + n).c_str(), 1, 0);
        label->setFont(labels);
        addChild(label);
    }
    const UFont edits = rowFont(1);
    // The edits give up the scroll bar's width at the right, as the row itself does in buildRows.
    // With a bar of 16 they end at 400 in a row 414 wide.
    first_ = new UTextEdit(URect(244, 5, 244 + 172 - s, 20), 1, values_[1], "", 0);
    second_ = new UTextEdit(URect(244, 21, 244 + 172 - s, 36), 1, values_[2], "", 0);
    for (UTextEdit* edit : {first_, second_}) {
        edit->setFont(edits);
        addChild(edit);
    }
}

SvInputRow::~SvInputRow()
{
    for (UValue*& value : values_)
        if (value != nullptr) {
            // The owner is cleared before the release, so a value that a control might still hold
            // cannot call a destroyed row. The tag is kept.
            value->setOwner(nullptr, value->getTag());
            value->release();
            value = nullptr;
        }
}

void SvInputRow::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    AHostBusses* busses = AHostBusses::get();
    // A hint of 2, a sender that is not one of the row's three values, and a missing bus model are
    // all left to the base class.
    if (hint == 2 || value == nullptr || busses == nullptr ||
        (value != values_[0] && value != values_[1] && value != values_[2])) {
        UView::update(sender, hint);
        return;
    }
    if (value == values_[1] || value == values_[2]) {
        // In the row that starts at channel 6, the first edit names channel 6 and the second
        // channel 7.
        const int32_t channel = channel_ + (value == values_[1] ? 0 : 1);
        const std::string text = static_cast<UStringValue*>(value)->getText().text();
        if (!text.empty())
            busses->setInputName(channel, text.c_str());
        else // an emptied name keeps the one the channel had
            static_cast<UStringValue*>(value)->setString(userName(busses, channel).c_str());
        return;
    }
    if (value->getValue() != 0)
        busses->activateInputPair(channel_);
    else
        busses->deactivateInputPair(channel_, false);
    busses->commit(false);
    // The state is read back only after the commit, so that the switch shows the result and not
    // the request. The value is set only if the two differ.
    const int32_t actual = busses->isInputActive(channel_) ? 1 : 0;
    if (value->getValue() != actual)
        value->setValue(actual);
    // The mixer is told last, when the new state of the inputs has been committed.
    ZOVMixerDevice::inputsChanged();
}

// --- SvInputWindow -----------------------------------------------------------------------

namespace {
SvInputWindow* gOpen = nullptr;
} // namespace

SvInputWindow::SvInputWindow()
    : UBaseView(URect(100, 100, 580, 176), kWindowStyle, UTranslator::instance().translate("ZOV Inputs"))
{
    buildRows();
    // Only the first window is recorded; one built while another is open leaves the pointer alone.
    if (gOpen == nullptr)
        gOpen = this;
}

SvInputWindow::~SvInputWindow()
{
    // The test keeps a window that was never recorded from clearing the pointer to the one that
    // is.
    if (gOpen == this)
        gOpen = nullptr;
}

SvInputWindow* SvInputWindow::getOpen() { return gOpen; }

// Serves the first build as well as later ones: it empties the window, sizes it for the present
// number of inputs and fills it again. Pointers to rows obtained earlier must not be used after
// it.
void SvInputWindow::buildRows()
{
    AHostBusses* busses = AHostBusses::get();
    inputCount_ = busses != nullptr ? busses->getInputCount() : 0;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    // Each row takes two inputs, so 8 inputs give 4 rows and a height of 26 + 41 * 4 = 190. The
    // division rounds down, and without a bus model only the title remains.
    const int32_t rows = inputCount_ / 2;
    const int32_t height = kTitleHeight + SvInputRow::kHeight * rows;
    // Left and top are kept, so a rebuild changes the size but does not move the window.
    setFrame(URect(getFrame().left, getFrame().top, getFrame().left + kWidth, getFrame().top + height), false);
    addChild(new UFrame(URect(0, 0, kWidth, kTitleHeight), 0, nullptr));
    // The plain frame is there in any case; the title picture is added only when the skin has one
    // with pixels.
    if (UBitmap* title = editor_support::drawable(editor_support::currentSkinBitmap("bmInputTitle")))
        addChild(new UImage(URect(0, 0, kWidth, kTitleHeight), title));
    const int32_t s = scrollBarWidth();
    auto* column = new URowColumn(URect(0, 0, kWidth - s, SvInputRow::kHeight * rows), URowColumn::kColumn | URowColumn::kNoAutoSize);
    // Layout is held back while the rows go in, since each one already has its final place.
    column->setLayoutSuspended(true);
    // Row k starts at channel 2 * k: row 3 holds channels 6 and 7 and spans 123 to 164 in the
    // column.
    for (int32_t k = 0; k < rows; ++k)
        column->addChild(new SvInputRow(URect(0, k * SvInputRow::kHeight, kWidth - s, (k + 1) * SvInputRow::kHeight), 2 * k));
    column->setLayoutSuspended(false);
    // The scroll view has the full width, while the column is narrower by the bar's width, so the
    // bar does not cover the name edits.
    auto* scroll = new UScrollView(URect(0, kTitleHeight, kWidth, height), UScrollView::kVerticalBar, column, 16);
    scroll->setScrollUnits(0, SvInputRow::kHeight);
    addChild(scroll);
    scroll->setSizeMode(int16_t(0xF00));
    // The width has equal lower and upper limits, and the height may go from the title alone up to
    // all rows, beyond which there is nothing to show.
    setSizeLimits(URect(kWidth, kTitleHeight, kWidth, height));
    setContentSize(UPoint(kWidth, height));
}

int32_t SvInputWindow::getRowCount() const
{
    // Counts by asking for rows until getRow answers null, so it follows the views actually
    // present and not inputCount_.
    int32_t n = 0;
    while (getRow(n) != nullptr)
        ++n;
    return n;
}

SvInputRow* SvInputWindow::getRow(int32_t n) const
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (auto* scroll = dynamic_cast<UScrollView*>(child)) {
            std::vector<UView*> rows;
            if (UView* content = scroll->getContentView())
                content->getChildren(rows);
            // A negative n is refused before the cast, which would turn it into a huge index. Only
            // the first scroll view found is searched, which is the one buildRows added.
            return n >= 0 && size_t(n) < rows.size() ? dynamic_cast<SvInputRow*>(rows[size_t(n)]) : nullptr;
        }
    return nullptr;
}

void registerSvInputWindow()
{
    registerClass<SvInputRow>(UView::classRecord(), &createDefaultInstance<SvInputRow>);
    registerClass<SvInputWindow>(UBaseView::classRecord(), &createDefaultInstance<SvInputWindow>);
    // Function statics, so calling this again adds no second pair of hooks.
    static FInitializer start(&loadInputWindowBitmaps, "SvInputWindow", nullptr, FHookScope::kProgram);
    static FTerminator stop(&releaseInputWindowBitmaps, "SvInputWindow", FHookScope::kProgram);
}

} // namespace lumetra
