#pragma once
// A stand-in value that a strip's one control binds to while the channel switches it
// between its volume and its pan: every number operation goes to the X target, and with a
// Y target too the text shows both positions. The targets are borrowed: the owner keeps
// them alive and retargets the proxy.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVPanVolumeValue : public UValue {
    LUMETRA_DECLARE_CLASS(ZOVPanVolumeValue, UValue)
public:
    ZOVPanVolumeValue() = default;
    CmObject* clone() const override;

    void setTargets(UValue* x, UValue* y)
    {
        x_ = x;
        y_ = y;
    }
    UValue* getXTarget() const { return x_; }
    UValue* getYTarget() const { return y_; }

    // To the X target; 0 or nothing without one.
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override;
    int32_t getMax() const override;
    void setNotifying(bool notifying) override;
    // X's value ± 256.
    void decrement() override;
    void increment() override;
    void changeValue(int32_t value) override;
    void beginEdit() override;
    void endEdit() override;
    bool isEditing() const override;

    // Both positions ("L n R n "…) with a Y target; X's text without; "" without either.
    void getString(CmStr& text) const override;
    void setString(const char* text) override;

private:
    UValue* x_ = nullptr; // borrowed
    UValue* y_ = nullptr; // borrowed
};

void registerPanVolumeValueClasses();

} // namespace lumetra
