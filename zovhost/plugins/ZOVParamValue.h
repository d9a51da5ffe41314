#pragma once
// The value of one plug-in parameter as controls see it: a float from 0 to 32767 (the
// plug-in's 0-1 times 32767) whose text is the plug-in's own display. It follows its
// instance as a dependent and keeps working as a plain number once the instance is gone.

#include <cstdint>

#include "ui/controls/UValue.h"

namespace lumetra {

class ANEffect;

class ZOVParamValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(ZOVParamValue, UFloatValue)
public:
    static constexpr float kScale = 32767.0f;

    // What the class factory makes: range 0-1, no instance, parameter -1.
    ZOVParamValue();
    // A parameter's value: range 0-32767, the plug-in's current value, edit brackets
    // wanted, a dependent of the instance.
    ZOVParamValue(ANEffect* effect, int32_t index);
    ~ZOVParamValue() override;

    // A detached copy: flags, tag, owner, value and precision; no instance.
    CmObject* clone() const override;

    ANEffect* getEffect() const { return effect_; }
    int32_t getParameterIndex() const { return index_; }
    // Takes the plug-in's value again (0 without an instance).
    void refresh();

    void getString(CmStr& text) const override;
    void setString(const char* text) override;
    void update(CmObject* sender, int32_t hint) override;

private:
    ANEffect* effect_ = nullptr;
    int32_t index_ = -1;
};

void registerZovParamValueClass();

} // namespace lumetra
