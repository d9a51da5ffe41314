#pragma once
// The value that picks one of the ZOV mixer's sets in a menu: 0 .. count - 1, or with the
// leading "EDIT" entry 0 .. count (0 is "EDIT", v the set v - 1).

#include "ui/controls/UValue.h"

namespace lumetra {

class ZovMixerSetValue : public UIntValue {
public:
    static inline constinit FTypeNames typeNames{"ZovMixerSetValue", &UIntValue::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }

    explicit ZovMixerSetValue(bool leadingEdit = false);
    CmObject* clone() const override { return nullptr; }

    // The range follows the sets of the process-wide ZOV mixer (none: 0 .. 0).
    void updateRange();
    bool hasLeadingEdit() const { return leadingEdit_; }
    // "EDIT", a set's title, or "???" when there is no such set.
    void getString(CmStr& text) const override;

private:
    bool leadingEdit_;
};

void registerMixerSetValueClasses();

} // namespace lumetra
