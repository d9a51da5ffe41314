#pragma once
// PQuoravelTimeView: the Time Stretch dialog's window face over its setup. Every control
// edits the setup's control of the same name; after a change the view shows the setup's
// coupled values, ranges and enabled states again, ignoring the echoes of its own pushes.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class PQuoravelTimeSetup;
class UControl;
class UTextDisplay;
class UValue;

class PQuoravelTimeView : public UView {
    LUMETRA_DECLARE_CLASS(PQuoravelTimeView, UView)
public:
    static constexpr int32_t kWidth = 440;
    static constexpr int32_t kHeight = 306;
    // The "Set to Locators Range" button's tag; the bound controls take tags 0 and up.
    static constexpr int32_t kTagLocators = 100;

    PQuoravelTimeView() = default;
    // The setup is the dialog's, alive while the view is.
    explicit PQuoravelTimeView(PQuoravelTimeSetup* setup);
    ~PQuoravelTimeView() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "ValueTest": the setup takes the controls into the process.
    bool handleMessage(FMessage* message) override;

    // The value and control bound to the setup's control of that name, or null.
    UValue* getValueOf(const char* control) const;
    UControl* getControlOf(const char* control) const;
    UControl* getLocatorsButton() const { return locators_; }
    std::string getInputText(int32_t line) const;

private:
    struct Bound {
        const char* control = nullptr;
        UValue* value = nullptr;
        UControl* view = nullptr;
        int32_t kind = 0;
    };
    void bind(UView* parent, const char* control, int32_t kind, const URect& frame, const char* title,
              const char* unit, int32_t decimals);
    void showSetup();
    double barTicks() const;

    PQuoravelTimeSetup* setup_ = nullptr;
    std::vector<Bound> bound_;
    UControl* locators_ = nullptr;
    UValue* locatorsValue_ = nullptr;
    UTextDisplay* lines_[2] = {nullptr, nullptr};
    bool showing_ = false;
};

void registerTimeStretchViewClasses();

} // namespace lumetra
