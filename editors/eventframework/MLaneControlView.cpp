/*
 * Builds an event lane's control column and carries its mute switch through to the parts. The
 * constructor reads the name and mute state from the first context of the unit, then gives each
 * switch a value object owned by the view under its own tag. A click changes the value, the value
 * reports to update, and update passes the mute state to the time edit controller. Copies of a
 * view share the same two values, so their lifetime rests on reference counts.
 */
#include "editors/eventframework/MLaneControlView.h"

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"

namespace lumetra {

namespace {

UBitmap* skinBitmap(const char* name)
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin ? skin->findBitmap(name) : nullptr;
}

} // namespace

MLaneControlView::MLaneControlView(const URect& rect, MEditUnitController* unit) : PLaneControlView(rect, unit)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : 8;
    UFont font;
    if (scheme) {
        font = scheme->getFont(5);
        font.setColor(scheme->getColor(10));
    }

    // These defaults stay when there is no unit, no time controller, no context or no part: the
    // label is then empty and the mute switch starts off.
    const char* name = "";
    bool muted = false;
    if (unit && unit->getTimeController()) {
        const CmLinkedList contexts = unit->getContextList();
        auto* first = contexts.isEmpty() ? nullptr : static_cast<MEditContext*>(contexts.at(0));
        if (MEvent* part = first ? first->getPartEvent() : nullptr) {
            name = part->getName();
            muted = part->isMuted();
        }
    }
    auto* label = new ULabel(URect(kLabelLeft, 0, 0, kHeight), name, 0x01, 0);
    label->setFont(font);
    addChild(label);
    label->sizeToChildren(0, 0);

    mute_ = new UValue;
    mute_->setOwner(this, kMuteTag);
    mute_->setValue(muted ? 1 : 0);
    solo_ = new UValue;
    solo_->setOwner(this, kSoloTag);

    // Solo stands left of mute, one margin apart. With the fallback margin of 8, solo runs from 8
    // to 37 and mute from 45 to 74, which clears the label at 90. A larger scheme metric moves
    // both switches towards the label.
    auto* soloSwitch = new USwitch(URect(m, kSwitchTop, m + kSwitchWidth, kSwitchBottom), solo_,
                                   skinBitmap("bmSoloButton"), kSwitchMode);
    addChild(soloSwitch);
    auto* muteSwitch = new USwitch(URect(2 * m + kSwitchWidth, kSwitchTop, 2 * m + 2 * kSwitchWidth, kSwitchBottom),
                                   mute_, skinBitmap("bmMuteButton"), kSwitchMode);
    addChild(muteSwitch);
}

// The values keep the original view as their owner. A view made by the default constructor has
// none, hence the null test.
MLaneControlView::MLaneControlView(const MLaneControlView& other)
    : PLaneControlView(other), mute_(other.mute_), solo_(other.solo_)
{
    for (UValue* value : {mute_, solo_})
        if (value)
            value->retain();
}

MLaneControlView::~MLaneControlView()
{
    for (UValue** value : {&mute_, &solo_}) {
        if (*value) {
            // A copy may still hold the value, so the owner is cleared before the release, or the
            // value would go on pointing at a destroyed view. A copy that dies first is not the
            // owner and leaves the link alone.
            if ((*value)->getOwner() == this)
                (*value)->setOwner(nullptr, (*value)->getTag());
            (*value)->release();
            *value = nullptr;
        }
    }
}

void MLaneControlView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == mute_) {
        auto* unit = dynamic_cast<MEditUnitController*>(getUnit());
        if (MTimeEditController* controller = unit ? unit->getTimeController() : nullptr)
            controller->setPartsMuted(unit, mute_->getValue() > 0);
        return;
    }
    // What soloing one lane should do is not settled; the editor-wide solo is "Solo Editor".
    if (sender && sender == solo_)
        return;
    PLaneControlView::update(sender, hint);
}

void registerLaneControlViewClass()
{
    registerClass<MLaneControlView>(PLaneControlView::classRecord(), &createDefaultInstance<MLaneControlView>);
}

} // namespace lumetra
