#pragma once
// The colour picker: UColorSelector holds one colour and tells its dependents when it
// changes; UColorSelectorDialog is the modal dialog that edits it. The dialog keeps several
// views of one colour in step, each a value it owns under a tag: red, green and blue
// (0..255, tag 6), the brightness (the largest component, tag 5) with its slider (tag 4),
// the choice of a named colour (tag 3) and the colour as text (tag 7); OK (0), Apply (1)
// and Cancel (2). A reference colour at full brightness remembers the hue while the
// brightness goes to 0 and back.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UColor.h"

namespace lumetra {

class UColorCell;
class UColorValue;
class UControl;
class UIntValue;
class UValue;

class UColorSelector : public CmObject {
    LUMETRA_DECLARE_CLASS(UColorSelector, CmObject)
public:
    UColorSelector() = default;
    UColorSelector(const UColorSelector&) = delete;
    UColorSelector& operator=(const UColorSelector&) = delete;
    ~UColorSelector() override;
    CmObject* clone() const override { return nullptr; }

    const UColor& getColor() const { return color_; }
    // Copies the colour, then changed(1).
    void setColor(const UColor& color);

    // The start-up hook "UColorSelector": an empty settings section "UColorSelector" gets
    // the window's first place, (300, 300) as "Window Location".
    static bool initSettings();

private:
    UColor color_; // black
};

class UColorSelectorDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UColorSelectorDialog, UModalDialog)
public:
    enum Tag : int32_t {
        kOk = 0,
        kApply = 1,
        kCancel = 2,
        kStandardColor = 3,
        kBrightnessControl = 4,
        kBrightness = 5,
        kComponent = 6,
        kHex = 7,
    };
    static constexpr int32_t kWidth = 330;
    static constexpr int32_t kHeight = 250;
    static constexpr int32_t kCellSize = 18;

    // Values and controls without a server window (the class factory's dialog).
    UColorSelectorDialog();
    // The dialog's window titled "Color Selector" at the stored "Window Location", showing
    // the model's colour (the model is not retained and receives the result).
    explicit UColorSelectorDialog(UColorSelector* model);
    ~UColorSelectorDialog() override;

    // Opens the dialog on the model and runs it until it closes; true.
    static bool run(UColorSelector* model);

    UIntValue* getRed() const { return red_; }
    UIntValue* getGreen() const { return green_; }
    UIntValue* getBlue() const { return blue_; }
    UIntValue* getBrightness() const { return brightness_; }
    UIntValue* getStandardColor() const { return standardColor_; }
    UColorValue* getHex() const { return hex_; }
    UColorCell* getPreview() const { return preview_; }
    UControl* getBrightnessControl() const { return brightnessControl_; }
    UControl* getButton(int32_t tag) const;
    const UColor& getReference() const { return reference_; }
    // The colour of the three components, each 256 times its 8-bit value.
    UColor getComposedColor() const;

    using UModalDialog::update;
    // A user edit of one of the dialog's values, told apart by its tag.
    void update(CmObject* sender, int32_t hint) override;

private:
    void build();
    void setReference(const UColor& color);
    void rescale();
    void showColor(const UColor& color);
    void setComponents(const UColor& color);

    UColorSelector* model_ = nullptr;
    UColor reference_;
    UControl* brightnessControl_ = nullptr;
    UIntValue* brightness_ = nullptr;
    UIntValue* red_ = nullptr;
    UIntValue* green_ = nullptr;
    UIntValue* blue_ = nullptr;
    UIntValue* standardColor_ = nullptr;
    UColorValue* hex_ = nullptr;
    UColorCell* preview_ = nullptr;
    UControl* buttons_[3] = {};
};

void registerColorSelectorClasses();

} // namespace lumetra
