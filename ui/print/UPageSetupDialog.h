#pragma once
// The page setup dialog: the paper and orientation as an option menu, and the program's
// margin items, addressed by number as tags: 1..4 the top, left, bottom and right margin
// fields, 5..8 the unit radio buttons (inches, centimetres, millimetres, points), 9 the
// button that sets the printer's minimum margins.
//
// The margins are the printer's process-wide ones, in hundredths of a millimetre; the
// fields show and take them in the chosen unit (0.039375 inch per millimetre, 72 points
// per inch). A field whose text the user did not change keeps its margin exactly;
// Cancel restores the margins from before the dialog.

#include "platform/print/PrintSession.h"
#include "ui/controls/UDialog.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra {

class UStringListValue;
class UStringValue;
class UTextButton;
class UTextEdit;
class UIntValue;
class URadioButton;
class UOptionMenu;

namespace pagesetup {

constexpr int32_t kMaxFieldText = 31;

// Points of hundredths of a millimetre, and hundredths of whole points.
float pointsOfHundredths(int32_t hundredths);
int32_t hundredthsOfPoints(int32_t points);
// The field's text of a length in points in the unit (0 in, 1 cm, 2 mm, 3 pt; any other
// value inches).
std::string textOfPoints(float points, int32_t unit);
// A typed text in points: the number it starts with, read in the C locale (0 without one).
float pointsOfText(const std::string& text, int32_t unit);
// The printer's smallest margins in points at 72 dpi (top, left, bottom, right).
std::array<int16_t, 4> minimumMargins(const print::PageFormat& format);

} // namespace pagesetup

class UPageSetupDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UPageSetupDialog, UModalDialog)
public:
    static constexpr int32_t kPaperTag = 10;

    UPageSetupDialog();
    explicit UPageSetupDialog(const print::PageFormat& format);
    ~UPageSetupDialog() override;

    // The dialog modally; true when accepted (the format then holds the choice).
    static bool run(print::PageFormat& format);

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // The item procedure for an item number.
    void hit(int32_t item);
    // Takes the fields' texts into the margins.
    void readMarginFields();
    void showMarginFields();

    bool isConfirmed() const { return result_ == 1; }
    const print::PageFormat& getFormat() const { return format_; }
    int32_t getUnit() const { return unit_; }
    UTextEdit* getField(int32_t index) const { return fields_[size_t(index)]; }
    URadioButton* getUnitButton(int32_t index) const { return radios_[size_t(index)]; }
    UTextButton* getMinimumButton() const { return minimum_; }
    UOptionMenu* getPaperMenu() const { return paperMenu_; }
    const std::array<float, 4>& getMarginPoints() const { return points_; }
    const std::array<int16_t, 4>& getMinimumMargins() const { return minimum16_; }
    std::string fieldText(int32_t index) const;

    // The process-wide unit (not stored in the settings).
    static int32_t& marginUnit();

private:
    void applyPaperChoice();
    int32_t& marginOf(int32_t field) const;

    print::PageFormat format_;
    std::array<UTextEdit*, 4> fields_{};
    std::array<UStringValue*, 4> fieldValues_{};
    std::array<std::string, 4> shown_;
    std::array<URadioButton*, 4> radios_{};
    std::array<UIntValue*, 4> radioValues_{};
    UTextButton* minimum_ = nullptr;
    UIntValue* minimumValue_ = nullptr;
    UOptionMenu* paperMenu_ = nullptr;
    UStringListValue* paperValue_ = nullptr;
    std::array<float, 4> points_{};
    std::array<int16_t, 4> minimum16_{};
    int32_t unit_ = 0;
    int32_t result_ = 0;
    bool updating_ = false;
};

void registerPageSetupDialog();

} // namespace lumetra
