#pragma once
// The colour set editor: a modal dialog from the skin in which the user edits one colour
// set while a second, basic set is offered to pick from. The skin's elements get two grids
// ("BasicColors", "CustomColors"), the sets' names, the chosen-colour cell, the hue wheel
// and the lightness bar as custom views, and ten values by name: "red", "green", "blue"
// (tag 14518), "hue", "sat", "lum" (14519) and the buttons "apply", "reset", "insert",
// "remove" (14514-14517). Every edit goes to a working copy of the set; OK puts the copy's
// colours into the edited set as one change, Cancel drops it.

#include <cstdint>

#include "ui/skin/UDialogController.h"

namespace lumetra {

class CmStr;
class UColor;
class UColorCell;
class UColorSet;
class UColorSetController;
class UIntValue;
class ULumSelector;
class URoundSelector;
class UValue;

class UColorSetupController : public UDialogController {
    LUMETRA_DECLARE_CLASS(UColorSetupController, UDialogController)
public:
    static constexpr int32_t kApplyTag = 14514;
    static constexpr int32_t kResetTag = 14515;
    static constexpr int32_t kInsertTag = 14516;
    static constexpr int32_t kRemoveTag = 14517;
    static constexpr int32_t kRgbTag = 14518;
    static constexpr int32_t kHlsTag = 14519;

    // The registry's controller: no sets.
    UColorSetupController() = default;
    // Retains the sets (none as basic set makes the standard colours) and edits a clone of
    // the set.
    UColorSetupController(UColorSet* basicSet, UColorSet* set, const char* descriptionName);
    ~UColorSetupController() override;

    // "Standard Colors": the named colours 0 to 29 under their names. One reference for the
    // caller.
    static UColorSet* createStandardSet();

    // "<set name> Setup", or "Color Setup" for a set without a name, translated.
    void getTitle(CmStr& text) const;
    bool isAccepted() const { return accepted_; }
    UColorSet* getBasicSet() const { return basicSet_; }
    UColorSet* getCustomSet() const { return customSet_; }
    UColorSet* getWorkingSet() const { return workingSet_; }
    UColorSetController* getBasicGrid() const { return basicGrid_; }
    UColorSetController* getCustomGrid() const { return customGrid_; }
    UColorCell* getChosenCell() const { return chosenCell_; }
    URoundSelector* getWheel() const { return wheel_; }
    ULumSelector* getBar() const { return bar_; }

    // The dialog from the description; its views are forgotten when it is gone.
    bool createDialog(uint32_t style, const char* title) override;
    // The colour in the chosen-colour cell, the six values, the bar and the wheel.
    void showColor(const UColor& color);

    // The value of one of the ten names, made on first request; none for another name.
    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // The buttons and values by tag; OK and Cancel end the dialog.
    void update(CmObject* sender, int32_t hint) override;
    // "ColorCell Selected" shows the picked colour; "HLS Change" follows the wheel or bar.
    bool handleMessage(FMessage* message) override;

private:
    UIntValue* intValue(UIntValue*& slot, int32_t initial, int32_t tag);
    UValue* buttonValue(UValue*& slot, int32_t tag, bool enabled);
    UView* buildGrid(UColorSetController*& grid, UColorSet* set, UIElement* element);
    void accept();
    void apply();
    void reset();
    void insert();
    void remove();
    void rgbChanged();
    void hlsChanged();
    // The index brought within the working set; shown when selecting it changed the
    // selection.
    void reselect(int32_t index);
    // The colour selector on the edited set's colour at the index.
    void selectColor(int32_t index);
    void setRgbValues(uint32_t rgb);
    void showHls(int32_t hue, int32_t lum, int32_t sat);

    UColorCell* chosenCell_ = nullptr; // the dialog's views: not owned
    ULumSelector* bar_ = nullptr;
    URoundSelector* wheel_ = nullptr;
    UColorSet* basicSet_ = nullptr;
    UColorSetController* basicGrid_ = nullptr;
    UColorSet* customSet_ = nullptr;
    UColorSet* workingSet_ = nullptr;
    UColorSetController* customGrid_ = nullptr;
    bool accepted_ = false;
    UIntValue* red_ = nullptr;
    UIntValue* green_ = nullptr;
    UIntValue* blue_ = nullptr;
    UIntValue* hue_ = nullptr;
    UIntValue* sat_ = nullptr;
    UIntValue* lum_ = nullptr;
    UValue* apply_ = nullptr;
    UValue* reset_ = nullptr;
    UValue* insert_ = nullptr;
    UValue* remove_ = nullptr;
};

void registerColorSetupControllerClasses();

} // namespace lumetra
