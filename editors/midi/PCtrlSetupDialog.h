#pragma once
// The controller menu setup: two lists ("In Menu" and "Hidden") between which controllers
// move; OK writes the choice into the program-wide controller menu set when it differs.

#include <cstdint>

#include "foundation/containers/CmBitSet.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class UStringList;

class PCtrlSetupDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PCtrlSetupDialog, UModalDialog)
public:
    static constexpr int32_t kWidth = 300, kHeight = 250;
    static constexpr uint32_t kStyle = 0x2000;
    static constexpr int32_t kListStyle = 0x1012;
    static constexpr int32_t kOkButtonTag = 1000, kCancelButtonTag = 1001;
    static constexpr int32_t kToMenuTag = 1002, kToHiddenTag = 1003;
    static constexpr const char* kHelpTopic = "midi/controller setup";

    // The registered factory: a dialog without a set.
    PCtrlSetupDialog();
    // The set is not owned; it is written on OK when the choice changed.
    explicit PCtrlSetupDialog(CmBitSet* menuSet);
    PCtrlSetupDialog(const PCtrlSetupDialog&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The selected rows of one list go to the other, from the last row to the first; both
    // stay in number order.
    void moveSelectedControllers(UStringList* from, UStringList* to, bool intoMenu);

    bool isChanged() const { return changed_; }
    const CmBitSet& getWorkingSet() const { return workingSet_; }
    UStringList* getInMenuList() const { return inMenuList_; }
    UStringList* getHiddenList() const { return hiddenList_; }

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    CmBitSet* menuSet_ = nullptr;
    CmBitSet workingSet_{128};
    UStringList* inMenuList_ = nullptr; // a child
    UStringList* hiddenList_ = nullptr; // a child
    bool changed_ = false;
};

void registerCtrlSetupDialogClasses();

} // namespace lumetra
