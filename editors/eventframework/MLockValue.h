#pragma once
// The lock set of events as a value: 1 position, 2 size, 4 all other edits. The event info
// lines, the inspectors and the "Standard Lock" preference bind their controls to it.

#include <cstdint>

#include "ui/controls/UValue.h"

namespace lumetra {

class MEvent;

class MLockValue : public UValue {
    LUMETRA_DECLARE_CLASS(MLockValue, UValue)
public:
    static constexpr int32_t kPosition = 1;
    static constexpr int32_t kSize = 2;
    static constexpr int32_t kOther = 4;
    static constexpr int32_t kAll = kPosition | kSize | kOther;

    // allowNone: the empty set is a value; otherwise at least the position is locked.
    explicit MLockValue(bool allowNone = true);
    CmObject* clone() const override;

    void setValue(int32_t bits) override;
    int32_t getValue() const override { return bits_; }
    int32_t getMin() const override { return allowNone_ ? 0 : kPosition; }
    int32_t getMax() const override { return kAll; }
    void getString(CmStr& text) const override;
    bool allowsNone() const { return allowNone_; }

    // The event's three lock flags as bits, through setValue.
    void setFromEvent(const MEvent& event);
    // The event flag word's lock bits for a lock set.
    static uint16_t toEventFlags(int32_t bits);

protected:
    MLockValue(const MLockValue& other);

private:
    int32_t bits_ = 0;
    bool allowNone_ = true;
};

void registerLockValueClass();

} // namespace lumetra
