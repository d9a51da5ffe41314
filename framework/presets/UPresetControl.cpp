/*
 * Connects the named controls of a skin to one preset value. The button values it hands out have
 * this object as owner, so a press comes back through update, which forwards it to the preset
 * value. The option menu and the "preset list" name share that same preset value.
 */
#include "framework/presets/UPresetControl.h"

#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/controls/USkinTemplates.h"
#include "foundation/text/CmStr.h"

#include <cstring>

namespace lumetra {

UPresetControl::UPresetControl(UPresetListValue* presetValue) : presetValue_(presetValue) {}

UPresetControl::~UPresetControl()
{
    for (UValue* value : {storeValue_, removeValue_, renameValue_})
        if (value) {
            // Another holder may keep the value alive after this release, so the owner is cleared
            // first and no notice can reach a deleted control.
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (presetValue_)
        presetValue_->release();
}

UValue* UPresetControl::buttonValue(UValue*& slot)
{
    // One value is kept per slot, because update recognizes a command by comparing the sender's
    // pointer with the slots.
    if (!slot) {
        slot = new UValue();
        slot->setOwner(this, 0);
    }
    return slot;
}

UValue* UPresetControl::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "store preset") == 0)
        return buttonValue(storeValue_);
    if (std::strcmp(name, "remove preset") == 0)
        return buttonValue(removeValue_);
    if (std::strcmp(name, "rename preset") == 0)
        return buttonValue(renameValue_);
    if (std::strcmp(name, "preset list") == 0)
        return presetValue_;
    return nullptr;
}

UView* UPresetControl::createCustomView(UIElement* element, UIDescription*)
{
    CmStr className;
    if (!getSkinControlClass(element, className) || std::strcmp(className.text(), "preset control") != 0)
        return nullptr;
    return new UPresetOptionMenu(getSkinControlRect(element), 1, presetValue_);
}

void UPresetControl::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender || !presetValue_)
        return;
    // Only a nonzero value runs a command, so the button's return to 0 does nothing.
    if (sender == storeValue_ && storeValue_->getValue() != 0)
        presetValue_->storePreset();
    else if (sender == removeValue_ && removeValue_->getValue() != 0)
        presetValue_->removePreset();
    else if (sender == renameValue_ && renameValue_->getValue() != 0)
        presetValue_->renamePreset();
}

} // namespace lumetra
