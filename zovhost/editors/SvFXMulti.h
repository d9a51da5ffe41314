#pragma once
// The compact control row of one effect: on/off, name, an editor button, the program's
// name and number and the program/bank file menu.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class ANEffect;
class ULabel;
class USwitch;
class UValue;

class SvFXMulti : public UView {
    LUMETRA_DECLARE_CLASS(SvFXMulti, UView)
public:
    static constexpr int32_t kWidth = 285;
    // The row's background and the edit button's icon (picture resources).
    static constexpr int32_t kBackgroundPicture = 18721;
    static constexpr int32_t kEditPicture = 18611;
    static constexpr int32_t kHeight = 40;
    static constexpr int32_t kEditTag = 1000;

    SvFXMulti() = default;
    explicit SvFXMulti(ANEffect* effect);
    ~SvFXMulti() override;
    CmObject* clone() const override { return nullptr; }

    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    void updateProgramLabel();
    ULabel* getProgramLabel() const { return program_; }
    USwitch* getOnOff() const { return onOff_; }
    USwitch* getEditButton() const { return edit_; }
    ANEffect* getEffect() const { return effect_; }

private:
    void forget();

    ANEffect* effect_ = nullptr;
    UValue* onOffValue_ = nullptr;
    UValue* nameValue_ = nullptr;
    UValue* editValue_ = nullptr;
    USwitch* onOff_ = nullptr;
    USwitch* edit_ = nullptr;
    ULabel* program_ = nullptr;
};

void registerSvFXMulti();

} // namespace lumetra
