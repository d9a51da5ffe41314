/*
 * Builds a framed preset panel and turns its button presses into calls on the preset value. Both
 * constructors end in build, which sizes the view from the scheme's metrics, then creates the
 * frame, the option menu and the two buttons inside it. Each button has a value owned by the view,
 * whose tag tells update what was pressed. update takes the preset value from the option menu, so
 * the panel keeps no pointer of its own to it.
 */
#include "framework/presets/UPresetView.h"

#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
UTranslatedString presetsText{"Presets"};
UTranslatedString storeText{"Store"};
} // namespace

UPresetView::Layout UPresetView::layout(int32_t m0, int32_t m1, int32_t m3, bool horizontal)
{
    Layout out{};
    if (horizontal) {
        // With metrics 8 and 24 the panel is 280 by 52: menu from 8 to 96, store from 104 to 182,
        // remove from 190 to 268.
        out.width = 4 * m0 + 248;
        out.height = m0 + 20 + m1;
        out.menu = URect(m0, 0, m0 + 88, m1);
        out.store = URect(2 * m0 + 88, 0, 2 * m0 + 166, m1);
        out.remove = out.store;
        out.remove.offset(m0 + 78, 0);
        return out;
    }
    out.width = 100;
    // Metrics 8, 24 and 20 give 20 + 48 + 30 + 8 = 106; the gap below is then 38 / 3 = 12, so the
    // buttons start at 32 and 68.
    out.height = m3 + 2 * m1 + 30 + m0;
    const int32_t half = m0 / 2;
    out.menu = URect(half, 0, half + out.width - m0, m3);
    // The gap between the rows, of the frame's height that the rows leave.
    const int32_t gap = (out.height - m3 - 2 * m1) / 3;
    out.store = URect(out.menu.left, out.menu.top + m3 + gap, out.menu.right, out.menu.top + m3 + gap + m1);
    out.remove = out.store;
    out.remove.offset(0, m1 + gap);
    return out;
}

UPresetView::UPresetView(const URect& rect, FShared* preset, const char* listName, bool horizontal)
{
    auto* value = new UPresetListValue(preset, FPresetPool::getFileList(listName, false), UPresetListValue::kKindObjects);
    build(rect, value, horizontal);
    // The option menu holds its own reference by now, so the constructor's can go.
    value->release();
}

UPresetView::UPresetView(const URect& rect, UPresetListValue* value, bool horizontal) { build(rect, value, horizontal); }

UView* UPresetView::makeButton(const URect& rect, const char* title, int32_t tag)
{
    auto* value = new UValue();
    // Owner and tag route the button's changes to update.
    value->setOwner(this, tag);
    // Outside any window the standard metrics and factories serve.
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    UView* button = scheme->createControl(0, rect, 0, value, title);
    if (!button)
        button = new UControl(rect, title, value);
    value->release();
    // The frame keeps the one reference.
    frameView_->addChild(button);
    return button;
}

void UPresetView::build(const URect& rect, UPresetListValue* value, bool horizontal)
{
    // Made without a frame, the view is not visible until it says so: a window would never
    // draw the panel.
    setFlag(kVisible, true);
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const Layout at = layout(scheme->getMetric(SchemeMetric::kMargin), scheme->getMetric(SchemeMetric::kButtonHeight),
                             scheme->getMetric(SchemeMetric::kDataFieldHeight), horizontal);
    setFrame(URect(rect.left, rect.top, rect.left + at.width, rect.top + at.height), false);
    // The frame must exist before makeButton runs, since the buttons are added to it.
    frameView_ = new UFrame(URect(0, 0, at.width, at.height), 3, presetsText.getText());
    addChild(frameView_);
    optionMenu_ = new UPresetOptionMenu(at.menu, 1, value);
    frameView_->addChild(optionMenu_);
    store_ = makeButton(at.store, storeText.getText(), kStoreTag);
    remove_ = makeButton(at.remove, standardWords::Remove.getText(), kRemoveTag);
}

void UPresetView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender || !sender->isA("UValue") || !optionMenu_)
        return;
    UValue* menuValue = optionMenu_->getValue();
    if (!menuValue || !menuValue->isA("UPresetListValue"))
        return;
    auto* button = static_cast<UValue*>(sender);
    auto* presets = static_cast<UPresetListValue*>(menuValue);
    // A press makes the value non-zero and acts; the return to 0 must not store or remove a second
    // time.
    if (button->getValue() == 0)
        return;
    if (button->getTag() == kStoreTag)
        presets->storePreset();
    else if (button->getTag() == kRemoveTag)
        presets->removePreset();
}

void registerPresetViewClasses()
{
    // No factory is given: the class has no default constructor.
    registerClass<UPresetView>(UView::classRecord(), nullptr);
}

} // namespace lumetra
