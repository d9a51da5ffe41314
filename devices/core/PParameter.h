#pragma once
// A named handle on one value object of a device. Lists of parameters describe what a
// MIDI device, port or channel node offers; other objects depend on the parameter rather
// than on the value, and hear every change of the value as a change of the parameter. The
// parameter lets go of its value when the value is destroyed.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class UValue;

class PParameter : public FShared {
    LUMETRA_DECLARE_CLASS(PParameter, FShared)
public:
    // Becomes the value's dependent when there is one; the value is not counted.
    explicit PParameter(const char* name = nullptr, UValue* value = nullptr);
    PParameter& operator=(const PParameter&) = delete;
    ~PParameter() override;
    // Same name and value; the copy depends on the value as the original does, so that it
    // too forgets a destroyed value.
    CmObject* clone() const override { return new PParameter(*this); }

    const CmStr& getName() const { return name_; }
    UValue* getValue() const { return value_; }
    // -1 without a value.
    int32_t getTag() const;
    int32_t getIntValue() const;
    // Nothing without a value; else sets it and announces the parameter's change at once.
    void setIntValue(int32_t value);

    // Never equal without a value of its own; else the same name and tag (a missing value
    // counts as tag -1).
    bool isEqual(const CmObject* other) const override;
    void update(CmObject* sender, int32_t hint) override;

protected:
    PParameter(const PParameter& other);

private:
    void attach(UValue* value);

    CmStr name_;
    UValue* value_ = nullptr; // not counted
};

void registerParameterClasses();

} // namespace lumetra
