#pragma once
// The resolution of a score exported as a picture: a text field and a pop-up of the usual
// resolutions over the process-wide value (dots per inch, 72 to 2400), made by class name
// for a user-interface description (a skin's `<control class="UExportView">`). The view also
// owns the value of the export switch, which a switch beside it in the description shows.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class UOptionMenu;
class UStringValue;
class UTextEdit;
class UValue;

class UExportView : public UView {
    LUMETRA_DECLARE_CLASS(UExportView, UView)
public:
    static constexpr int16_t kMinResolution = 72;
    static constexpr int16_t kMaxResolution = 2400;
    static constexpr int32_t kRowCount = 9;
    // The values' tags: the export switch, the pop-up, the text field.
    enum : int32_t { kSwitchTag = 0, kMenuTag = 1, kFieldTag = 2 };

    // 250 × 52 with the field and the pop-up.
    UExportView();
    UExportView(const UExportView&) = delete;
    ~UExportView() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide resolution (starts at 72) and export switch (starts off).
    static int16_t& exportResolution();
    static bool& exportSwitch();
    // The rows' resolutions in order; the first row whose resolution is not below the value
    // (the last for a larger one).
    static int16_t rowResolution(int32_t row);
    static int32_t rowFor(int32_t resolution);
    // A typed text as a resolution: a decimal number within 72 .. 2400, anything else 72.
    static int16_t parseResolution(const char* text);

    // Hint 1 of a value the view owns: the switch, a chosen row or a typed resolution.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    UTextEdit* getField() const { return field_; }
    // The export switch's value (tag 0), for a switch of the description to show.
    UValue* getSwitchValue() const { return switch_; }
    UOptionMenu* getMenu() const { return menu_; }

private:
    void showResolution();

    UTextEdit* field_ = nullptr; // a child
    UOptionMenu* menu_ = nullptr; // a child
    UStringValue* text_ = nullptr; // retained
    UValue* switch_ = nullptr;     // retained
};

void registerScoreExportViewClasses();

} // namespace lumetra
