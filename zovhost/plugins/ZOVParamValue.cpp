/*
 * Ties a numeric control value to one parameter of a plug-in instance, scaling between the
 * plug-in's 0 to 1 and the control's 0 to 32767. Reading goes from the instance through refresh,
 * and text goes to the plug-in first, with the base class's number handling as the fallback. The
 * instance pointer is not owned: registering as a dependent brings the update call that clears it
 * when the instance is destroyed.
 */
#include "zovhost/plugins/ZOVParamValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

ZOVParamValue::ZOVParamValue() : UFloatValue(0.0f, 1.0f) {}

ZOVParamValue::ZOVParamValue(ANEffect* effect, int32_t index)
    : UFloatValue(0.0f, 1.0f), effect_(effect), index_(index)
{
    if (effect_ != nullptr)
        effect_->addDependent(this);
    setWantsEditBrackets(true);
    setFloatMin(0.0f);
    setFloatMax(kScale);
    if (effect_ != nullptr)
        setFloatValue(effect_->getParameter(index_) * kScale);
}

ZOVParamValue::~ZOVParamValue()
{
    if (effect_ != nullptr)
        effect_->removeDependent(this);
}

CmObject* ZOVParamValue::clone() const
{
    // The default constructor leaves the copy without an instance and with index -1, so its text
    // is handled as a plain number. The range is set again because that constructor starts at 0 to
    // 1.
    auto* copy = new ZOVParamValue;
    copy->flags_ = flags_;
    copy->setWantsEditBrackets(true);
    copy->setFloatMin(0.0f);
    copy->setFloatMax(kScale);
    copy->setFloatValue(getFloatValue());
    copy->setPrecision(getPrecision());
    copy->setOwner(getOwner(), getTag());
    return copy;
}

void ZOVParamValue::refresh() { setFloatValue(effect_ != nullptr ? effect_->getParameter(index_) * kScale : 0.0f); }

void ZOVParamValue::getString(CmStr& text) const
{
    // A text for a temporary value (the value muted) is the plain number.
    if ((getFlags() & kMuted) != 0 || index_ == -1) {
        UFloatValue::getString(text);
        return;
    }
    if (effect_ == nullptr) {
        text = UTranslator::instance().translate("Undefined");
        return;
    }
    std::string display;
    effect_->getParamDisplay(index_, display);
    text = display.c_str();
}

void ZOVParamValue::setString(const char* text)
{
    if (index_ == -1) {
        UFloatValue::setString(text);
        return;
    }
    if (effect_ == nullptr)
        return;
    // The plug-in gets a writable copy cut to the buffer's size, not the caller's text.
    char buffer[ANEffect::kTextBuffer] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text != nullptr ? text : "");
    // A nonzero answer means the plug-in took the text, so its resulting value is read back
    // instead of parsing the text here.
    if (effect_->dispatch(effString2Parameter, index_, 0, buffer, 0.0f) != 0)
        refresh();
    else
        UFloatValue::setString(text);
}

void ZOVParamValue::update(CmObject* sender, int32_t hint)
{
    if (effect_ == nullptr || sender != static_cast<CmObject*>(effect_) || hint != kHintDestroyed)
        return;
    // The pointer is cleared before changed, so listeners that ask for the text in response
    // already find no instance. The destructor then has nothing left to unregister.
    setOwner(nullptr, getTag());
    effect_->removeDependent(this);
    effect_ = nullptr;
    changed(kHintChanged);
}

void registerZovParamValueClass()
{
    registerClass<ZOVParamValue>(UFloatValue::classRecord(), &createDefaultInstance<ZOVParamValue>);
}

} // namespace lumetra
