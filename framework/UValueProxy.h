#pragma once
// A value that stands for a switchable target value: controls bind to the proxy once and
// follow whichever value it is switched to. Value operations go to the target; without
// one the proxy gives fixed answers. Dependents register with the proxy, never with the
// target, and hear the target's changes through it.

#include "ui/controls/UValue.h"

namespace lumetra {

class UValueProxy : public UValue {
    LUMETRA_DECLARE_CLASS(UValueProxy, UValue)
public:
    explicit UValueProxy(UValue* target = nullptr);
    ~UValueProxy() override;

    // A new proxy with this one's flag word, tag and owner on the same target, with a
    // reference and a dependency of its own.
    CmObject* clone() const override;

    // Retains the new target and follows it; gives up the old one; then one deferred
    // change 1. Nothing happens for the current target.
    void setTarget(UValue* target);
    UValue* getTarget() const { return target_; }

    // The target's changes are relayed at once with the same hint; when the target goes
    // away the proxy forgets it.
    void update(CmObject* sender, int32_t hint) override;

    void setOwner(CmObject* owner, int32_t tag) override;
    void setTag(int32_t tag) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override;
    void setMin(int32_t min) override;
    int32_t getMax() const override;
    void setMax(int32_t max) override;
    int32_t limit(int32_t value) const override;
    float getNormalized() const override;
    void setNormalized(float normalized) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setNotifying(bool notifying) override;
    void setImmediateNotify(bool immediate) override;
    void decrement() override;
    void increment() override;
    void copyValue(UValue* other) override;
    void changeValue(int32_t value) override;
    void beginEdit() override;
    void endEdit() override;
    void setWantsEditBrackets(bool wants) override;
    bool wantsEditBrackets() const override;
    void setWheelSteps(bool steps) override;
    bool wheelSteps() const override;
    void changeValueUnlessEditing(int32_t value) override;
    bool isEditing() const override;
    void setEditing(bool editing) override;
    void getString(CmStr& text) const override;
    void getDisplayString(CmStr& text) const override;
    void setString(const char* text) override;
    void setType(int32_t type) override;
    int32_t getType() const override;

private:
    // Gives up the target; `dying` skips what must not touch a value in its destruction.
    void leaveTarget(bool dying);

    UValue* target_ = nullptr;
};

void registerValueProxyClass();

} // namespace lumetra
