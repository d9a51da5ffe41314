#pragma once
// The bridge through which a skin places preset controls: it answers the named values
// "store preset", "remove preset", "rename preset" (button values, made on first request)
// and "preset list" (the preset value), runs the command of a button that goes down, and
// makes the custom view of a "control" element of class "preset control": a preset option
// menu over the preset value.

#include "foundation/object/CmObject.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class UPresetListValue;
class UValue;

class UPresetControl : public CmObject, public UDescriptionClient {
public:
    // Takes over the caller's reference to the value.
    explicit UPresetControl(UPresetListValue* presetValue);
    UPresetControl(const UPresetControl&) = delete;
    UPresetControl& operator=(const UPresetControl&) = delete;
    // Releases the preset value and the button values it made.
    ~UPresetControl() override;

    // Plain objects: the owner deletes the control.
    using CmObject::release;
    using CmObject::retain;
    CmObject* getObject() override { return this; }
    using CmObject::handleMessage;
    bool handleMessage(FMessage* message) override { return CmObject::handleMessage(message); }

    // Not retained for the caller; null for any other name.
    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;

    // A button value that went down runs its command.
    void update(CmObject* sender, int32_t hint) override;

    UPresetListValue* getPresetValue() const { return presetValue_; }

private:
    UValue* buttonValue(UValue*& slot);

    UPresetListValue* presetValue_;
    UValue* storeValue_ = nullptr;
    UValue* removeValue_ = nullptr;
    UValue* renameValue_ = nullptr;
};

} // namespace lumetra
