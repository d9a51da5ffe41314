#pragma once
// A view whose control children act as one set of radio buttons: when one is switched on
// (its value reaches its maximum), every other goes back to its minimum without telling
// its owner.

#include "ui/windows/UView.h"

namespace lumetra {

class UControl;

class URadioGroup : public UView {
    LUMETRA_DECLARE_CLASS(URadioGroup, UView)
public:
    URadioGroup() = default;
    explicit URadioGroup(const URect& frame) : UView(frame, nullptr) {}
    ~URadioGroup() override;

    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    // The first control child whose value is above its minimum; null when none is.
    UControl* getSelected() const;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void follow(UView* child, bool on);
    bool adjusting_ = false;
};

void registerRadioGroupClasses();

} // namespace lumetra
