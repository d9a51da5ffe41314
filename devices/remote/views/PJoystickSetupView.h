#pragma once
// The joystick's page of the "Device Setup" dialog: a row for the X and one for the Y axis
// with the value each drives, chosen by clicks as the generic remote's are: the device, then
// its channel (or the device itself), then the parameter. A row's parameter chosen, the axis
// drives that value at once.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PDeviceNode;
class PJoystickDevice;
class UMatrixView;
class UMenu;

class PJoystickTargetsDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PJoystickTargetsDef, UMatrixDef)
public:
    enum Column : int32_t { kAxis, kDevice, kChannel, kValue, kColumnCount };
    static constexpr int32_t kColumnWidths[kColumnCount] = {60, 120, 120, 100};
    // The channel choice that stands for the device itself.
    static constexpr int32_t kDeviceItself = -1;

    PJoystickTargetsDef() = default;
    explicit PJoystickTargetsDef(PJoystickDevice* joystick) : joystick_(joystick) {}

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    CmStr getCellText(int32_t column, int32_t row) const;
    // The cell's menu (the caller releases it); null where the cell has none.
    UMenu* makeMenu(int32_t column, int32_t row) const;
    // A choice of that menu by entry index (-1: dismissed changes nothing).
    void choose(int32_t column, int32_t row, int32_t index);

private:
    struct Choice {
        int32_t device = -1; // the studio's device index
        int32_t channel = kDeviceItself;
        int32_t tag = 0; // 0: none chosen
    };
    PDeviceNode* nodeOf(const Choice& choice) const;

    PJoystickDevice* joystick_ = nullptr; // the page's device outlives the page
    Choice choices_[2];
};

class PJoystickSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PJoystickSetupView, UView)
public:
    PJoystickSetupView() = default;
    explicit PJoystickSetupView(PJoystickDevice* joystick);
    UMatrixView* getTable() const { return table_; }
    bool handleMessage(FMessage* message) override;

private:
    UMatrixView* table_ = nullptr; // the only child
};

// The joystick's page beside the other remotes' pages.
void installJoystickPageMaker();
void registerJoystickSetupClasses();

} // namespace lumetra
