#include "ui/controls/UProgressBar.h"

#include <cstdio>

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

UProgressBar::UProgressBar() = default;

UProgressBar::UProgressBar(const URect& frame, uint32_t flags) : UControl(frame, nullptr, nullptr), displayFlags_(flags)
{
    updateBounds();
}

void UProgressBar::setText(const char* label)
{
    text_ = label ? label : "";
    if (getWindow()) {
        URect all;
        getLocalRect(all);
        update(all);
    }
}

float UProgressBar::getShownFraction(CmStr& text) const
{
    text = "";
    const UValue* value = getValue();
    if (!value || value->getMin() == value->getMax() || !value->isEnabled())
        return -1.0f;
    const float fraction = value->getNormalized();
    std::string shown = text_.text();
    if (!(displayFlags_ & kNoPercentage)) {
        char percent[32];
        std::snprintf(percent, sizeof percent, text_.isEmpty() ? "%d %%" : " (%d %%)", int(100.0f * fraction));
        shown += percent;
    }
    text = shown.c_str();
    return fraction;
}

void UProgressBar::draw(const URect&)
{
    UScheme* scheme = &controlScheme(*this);
    UDrawPort port(this);
    URect rect;
    getLocalRect(rect);
    CmStr text;
    const float fraction = getShownFraction(text);
    scheme->drawDefaultValueBar(&port, rect, fraction, text.isEmpty() ? nullptr : text.text());
}

bool UProgressBar::drawBackground(const URect& area)
{
    if (!(displayFlags_ & kFramed))
        return UControl::drawBackground(area);
    UScheme* scheme = &controlScheme(*this);
    UDrawPort port(this);
    port.focus();
    // The frame draws in frame coordinates, where the bounds begin two pixels in.
    URect around = bounds_;
    around.inset(-2, -2);
    draw3DFrame(scheme, &port, around, false);
    return true;
}

bool UProgressBar::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred()) {
        invalidate(area);
        return true;
    }
    draw(area);
    return true;
}

void UProgressBar::updateBounds()
{
    UControl::updateBounds();
    if (displayFlags_ & kFramed)
        bounds_.inset(2, 2);
}

void registerProgressBarClasses()
{
    registerClass<UProgressBar>(UControl::classRecord(), &createDefaultInstance<UProgressBar>);
}

} // namespace lumetra
