// The controls that value preferences make for the preferences dialog, one per kind.

#include "framework/GPreference.h"

#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

int32_t gLabelWidth = GPreferenceValue::kLabelWidth;

constexpr uint32_t kEditStyle = 1;
constexpr uint32_t kOptionMenuStyle = 0x2001;
constexpr uint32_t kValueBoxStyle = 1;
constexpr int32_t kSliderKind = 5;
constexpr int32_t kSliderStyle = 0x208;
constexpr uint32_t kSliderTextStyle = 0x202;
constexpr int32_t kSmallLabel = 20;
constexpr int32_t kSliderLeft = 20;
constexpr int32_t kSliderRightInset = 26;
constexpr int32_t kMaxGap = 3;
constexpr int32_t kNameGap = 10;
constexpr int32_t kFramedTitleStyle = 3;
constexpr int32_t kLeftAligned = 1;
constexpr int32_t kRightAligned = 2;

UTranslatedString kMin{"min"};
UTranslatedString kMax{"max"};

UScheme& schemeOrStandard(UScheme*& made)
{
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return *scheme;
    made = new UScheme();
    return *made;
}

UView* makeSlider(UScheme& scheme, const URect& rect, UValue* value, const char* name)
{
    UView* slider = scheme.createControl(kSliderKind, rect, kSliderStyle, value, name);
    if (!slider)
        slider = new UControl(rect, name, value);
    return slider;
}

UView* sliderRow(UScheme& scheme, const URect& rect, UValue* value, const char* name)
{
    const int32_t h = rect.getHeight();
    UFont font = scheme.getFont(3);
    font.setColor(scheme.getBrush(16).color);
    auto* row = new UView(rect, "");
    auto* low = new ULabel(URect(0, 0, kSmallLabel, h), kMin.getText(), kRightAligned, 0);
    low->setFont(font);
    low->sizeToChildren(0, 0);
    row->addChild(low);
    UView* slider = makeSlider(scheme, URect(kSliderLeft, 0, 2 * gLabelWidth - kSliderRightInset, h), value, "");
    row->addChild(slider);
    const int32_t maxLeft = slider->getFrame().right + kMaxGap;
    auto* high = new ULabel(URect(maxLeft, 0, maxLeft + kSmallLabel, h), kMax.getText(), kLeftAligned, 0);
    high->setFont(font);
    high->sizeToChildren(0, 0);
    row->addChild(high);
    const int32_t nameLeft = high->getFrame().right + kNameGap;
    if (nameLeft < rect.getWidth())
        row->addChild(new ULabel(URect(nameLeft, 0, rect.getWidth(), h), name, kLeftAligned, 0));
    row->sizeToChildren(0, 0);
    return row;
}

UView* framedSlider(UScheme& scheme, const URect& rect, UValue* value, const char* name)
{
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t h = rect.getHeight();
    auto* frame = new UFrame(URect(0, 0, rect.getWidth(), rect.getHeight()), kFramedTitleStyle, name);
    URect at(0, 0, 2 * gLabelWidth, h);
    at.offset(m, m);
    frame->addChild(makeSlider(scheme, at, value, ""));
    at.offset(0, h);
    frame->addChild(new UTextDisplay(at, kSliderTextStyle, value, "", 0));
    frame->sizeToChildren(m, 0);
    auto* holder = new UView(rect, "");
    holder->addChild(frame);
    holder->sizeToChildren(0, 0);
    return holder;
}

UView* liveButton(UScheme& scheme, const URect& rect, UValue* value, const char* name)
{
    const int32_t width = std::max(scheme.getMetric(SchemeMetric::kButtonWidth),
                                   2 * scheme.getMetric(SchemeMetric::kMargin) + measureTextWidth(scheme.getFont(1), name));
    const URect at(rect.left, rect.top, rect.left + width, rect.top + scheme.getMetric(SchemeMetric::kButtonHeight));
    UView* button = scheme.createControl(0, at, 0, value, name);
    if (!button)
        button = new UControl(at, name, value);
    return button;
}

bool startPreferenceValue()
{
    gLabelWidth = UTranslator::instance().isLanguage("jp") ? GPreferenceValue::kJapaneseLabelWidth
                                                           : GPreferenceValue::kLabelWidth;
    return true;
}

} // namespace

int32_t GPreferenceValue::getLabelWidth() { return gLabelWidth; }

void GPreferenceValue::setLabelWidth(int32_t width) { gLabelWidth = width; }

void registerPreferenceValueHook()
{
    static FInitializer hook(&startPreferenceValue, "GPreferenceValue");
    (void)hook;
}

CmObject* GPreferenceValue::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (kind_ < 0 || kind_ > kLiveKind)
        return nullptr;
    prepareEditValue();
    if (!edit_)
        return nullptr;
    UScheme* made = nullptr;
    UScheme& scheme = schemeOrStandard(made);
    const URect rect(left, top, right, bottom);
    const char* name = getName().text();
    UView* control = nullptr;
    switch (kind_) {
    case 0:
        control = new UCheckBox(rect, edit_, name);
        break;
    case 1: {
        auto* edit = new UTextEdit(rect, kEditStyle, edit_, name, 2 * gLabelWidth);
        if (!unit_.isEmpty())
            edit->setName(unit_.text());
        control = edit;
        break;
    }
    case 2:
        control = new UOptionMenu(rect, kOptionMenuStyle, edit_, name, 2 * gLabelWidth);
        break;
    case 3: {
        auto* box = new UValueBox(rect, kValueBoxStyle, edit_, name, gLabelWidth);
        if (!unit_.isEmpty())
            box->setName(unit_.text());
        control = box;
        break;
    }
    case 4:
        control = sliderRow(scheme, rect, edit_, name);
        break;
    case 5:
        control = framedSlider(scheme, rect, edit_, name);
        break;
    default:
        control = liveButton(scheme, rect, edit_, name);
        break;
    }
    if (made)
        made->release();
    return control;
}

} // namespace lumetra
