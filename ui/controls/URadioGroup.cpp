#include "ui/controls/URadioGroup.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FClass.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/USwitch.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

namespace {

// The control children of a view, in child order.
std::vector<UControl*> controlChildren(const UView& view)
{
    std::vector<UView*> children;
    view.getChildren(children);
    std::vector<UControl*> out;
    for (UView* child : children)
        if (child->isA("UControl"))
            out.push_back(static_cast<UControl*>(child));
    return out;
}

// Every button bound to another value than the sender goes to its minimum; answers the
// index of the button bound to the sender, or -1.
int32_t exclude(const std::vector<UControl*>& buttons, const CmObject* sender)
{
    int32_t index = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->getValue() == sender)
            index = int32_t(i);
        else
            buttons[i]->setIntValue(buttons[i]->getMin());
    }
    return index;
}

// A value rose above its minimum: a button was turned on.
bool turnedOn(CmObject* sender)
{
    if (!sender || !sender->isA("UValue"))
        return false;
    auto* value = static_cast<UValue*>(sender);
    return value->getValue() > value->getMin();
}

void turnOnIfOff(UControl* button)
{
    if (button && button->getIntValue() == button->getMin())
        button->getValue()->changeValue(button->getMax());
}

} // namespace

// --- URadioGroup ---------------------------------------------------------------------------

URadioGroup::URadioGroup() : value_(0, 1) {}

URadioGroup::URadioGroup(const URect& frame) : UView(frame, nullptr), value_(0, 0) {}

URadioGroup::~URadioGroup()
{
    // The children's values may outlive the group: none may keep it as a dependent.
    followButtons(false);
    value_.removeDependent(this);
}

std::vector<UControl*> URadioGroup::buttons() const { return controlChildren(*this); }

UControl* URadioGroup::getButton(int32_t index) const
{
    const std::vector<UControl*> all = buttons();
    return index >= 0 && index < int32_t(all.size()) ? all[size_t(index)] : nullptr;
}

void URadioGroup::followButtons(bool follow)
{
    for (UControl* button : buttons()) {
        if (follow)
            button->getValue()->addDependent(this);
        else
            button->getValue()->removeDependent(this);
    }
    following_ = follow;
}

bool URadioGroup::addChild(UView* child)
{
    if (!child)
        return false;
    value_.setMax(value_.getMax() + 1);
    if (isInWindow() && child->isA("UControl"))
        static_cast<UControl*>(child)->getValue()->addDependent(this);
    return UView::addChild(child);
}

bool URadioGroup::removeChild(UView* child)
{
    if (!child)
        return false;
    value_.setMax(value_.getMax() - 1);
    if (isInWindow() && child->isA("UControl"))
        static_cast<UControl*>(child)->getValue()->removeDependent(this);
    return UView::removeChild(child);
}

void URadioGroup::onAttached(UView* parent)
{
    const std::vector<UControl*> all = buttons();
    for (size_t i = 0; i < all.size(); ++i) {
        if (keepsValue() && int32_t(i) == value_.getValue())
            all[i]->setIntValue(all[i]->getMax());
        all[i]->getValue()->addDependent(this);
    }
    following_ = true;
    if (keepsValue())
        value_.addDependent(this);
    UView::onAttached(parent);
}

void URadioGroup::onDetached(UView* parent)
{
    followButtons(false);
    value_.removeDependent(this);
    UView::onDetached(parent);
}

void URadioGroup::update(CmObject* sender, int32_t hint)
{
    if (sender == &value_) {
        if (!value_.isEnabled() || !keepsValue())
            return;
        turnOnIfOff(getButton(value_.getValue()));
        return;
    }
    if (hint == UValue::kHintDestroyed || !turnedOn(sender))
        return;
    const int32_t index = exclude(buttons(), sender);
    if (index >= 0 && keepsValue() && index != value_.getValue())
        value_.changeValue(index);
}

void URadioGroup::select(int32_t index)
{
    if (keepsValue()) {
        value_.setValue(index); // the buttons follow once the change is delivered
        return;
    }
    if (UControl* button = getButton(index))
        button->getValue()->changeValue(button->getMax());
}

int32_t URadioGroup::getSelected() const
{
    if (keepsValue())
        return value_.getValue();
    const std::vector<UControl*> all = buttons();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->getIntValue() != 0)
            return int32_t(i);
    return 0;
}

void URadioGroup::setGroupEnabled(bool enabled)
{
    if (value_.isEnabled() == enabled)
        return;
    const int32_t chosen = getSelected();
    const std::vector<UControl*> all = buttons();
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->setEnabled(enabled);
        if (!enabled)
            all[i]->setIntValue(all[i]->getMin());
        else if (int32_t(i) == chosen)
            all[i]->setIntValue(all[i]->getMax());
    }
    value_.setEnabled(enabled);
}

// --- URadioGroupControl --------------------------------------------------------------------

bool URadioGroupControl::isA(const char* name) const
{
    return name && std::strcmp(name, "UControl") != 0 && typeNames.isA(name);
}

URadioGroupControl::URadioGroupControl() : UControl(URect(), nullptr, nullptr)
{
    UValue* own = new UIntValue(0, 1);
    setValue(own);
    own->release();
}

URadioGroupControl::URadioGroupControl(const URect& frame, int16_t style, UValue* value, UBitmapCollection* bitmaps)
    : UControl(frame, nullptr, value), style_(style), bitmaps_(bitmaps)
{
    if (!value) {
        UValue* list = new UStringListValue();
        setValue(list);
        list->release(); // the control keeps the only reference
        return;
    }
    const int32_t count = value->getMax() + 1;
    if (count <= 0)
        return;
    const int32_t remembered = value->getValue();
    const bool sideBySide = style_ & kSideBySide;
    const int32_t step = (sideBySide ? frame.getWidth() : frame.getHeight()) / count;
    for (int32_t i = 0; i <= value->getMax() && i < kMaxValueChoices; ++i) {
        // Side by side each button is one step wide and as high as the control.
        URect r = sideBySide ? URect(0, 0, step, frame.getHeight()) : URect(0, 0, frame.getWidth(), step);
        r.offset(sideBySide ? i * step : 0, sideBySide ? 0 : i * step);
        value->setValue(i);
        CmStr text;
        value->getString(text);
        UControl* button = nullptr;
        UBitmap* bitmap = bitmaps_ ? bitmaps_->getBitmap(i) : nullptr;
        if (bitmap)
            button = new USwitch(URect(r.left, r.top, r.left + bitmap->getWidth(), r.top + bitmap->getHeight()),
                                 bitmap, USwitchBase::kToggle);
        else
            button = new URadioButton(r, nullptr, text.text());
        button->getValue()->addDependent(this);
        addChild(button);
    }
    value->setValue(remembered);
}

URadioGroupControl::~URadioGroupControl()
{
    for (UControl* button : buttons())
        button->getValue()->removeDependent(this);
}

std::vector<UControl*> URadioGroupControl::buttons() const { return controlChildren(*this); }

UControl* URadioGroupControl::getButton(int32_t index) const
{
    const std::vector<UControl*> all = buttons();
    return index >= 0 && index < int32_t(all.size()) ? all[size_t(index)] : nullptr;
}

void URadioGroupControl::update(CmObject* sender, int32_t hint)
{
    UValue* bound = getValue();
    if (sender == bound) {
        turnOnIfOff(getButton(bound->getValue()));
        return;
    }
    if (hint == UValue::kHintDestroyed) {
        for (UControl* button : buttons()) {
            if (button->getValue() == sender) {
                sender->removeDependent(this);
                removeChild(button);
                button->release();
                break;
            }
        }
        return;
    }
    if (!turnedOn(sender))
        return;
    const int32_t index = exclude(buttons(), sender);
    if (index >= 0 && index != bound->getValue())
        bound->changeValue(index);
}

// --- URadioValueGroup ----------------------------------------------------------------------

URadioValueGroup::~URadioValueGroup()
{
    for (UValue* value : values_) {
        value->removeDependent(this);
        value->release();
    }
    values_.clear();
}

void URadioValueGroup::append(UValue* value)
{
    if (!value || std::find(values_.begin(), values_.end(), value) != values_.end())
        return;
    value->retain();
    values_.push_back(value);
    value->addDependent(this);
}

void URadioValueGroup::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged)
        return;
    const auto it = std::find(values_.begin(), values_.end(), sender);
    if (it == values_.end() || (*it)->getValue() == 0)
        return;
    for (UValue* value : values_)
        if (value != sender)
            value->setValue(0);
}

void registerRadioGroupClasses()
{
    registerClass<URadioGroup>(UView::classRecord(), &createDefaultInstance<URadioGroup>);
    registerClass<URadioGroupControl>(UControl::classRecord(), &createDefaultInstance<URadioGroupControl>);
    registerClass<URadioValueGroup>(FShared::classRecord(), &createDefaultInstance<URadioValueGroup>);
}

} // namespace lumetra
