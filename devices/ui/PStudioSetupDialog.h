#pragma once
// The modal "Device Setup" dialog: the studio's listed devices on the left, the shown
// device's own setup page on a "Setup" tab, and an "Add/Remove" tab that adds devices of
// the registered device classes and removes listed ones. The page's changes are applied
// by "Apply" or OK; closing the dialog saves the studio setup and the settings file.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class PDevice;
class PStudio;
class UControl;
class UMultiPane;
class UStringList;
class UView;

class PStudioSetupDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PStudioSetupDialog, UModalDialog)
public:
    static constexpr int32_t kResetAllTag = 1000;
    static constexpr int32_t kApplyTag = 1001;
    static constexpr int32_t kResetTag = 1002;
    static constexpr int32_t kAddTag = 1003;
    static constexpr int32_t kRemoveTag = 1004;
    static constexpr int32_t kDevicesTag = 1005;
    static constexpr int32_t kClassesTag = 1006;
    // The setup page a device answers for this dialog.
    static constexpr int32_t kPageKind = 101;
    // The page's own change hint for "I am going away".
    static constexpr int32_t kHintPageGone = 2;
    // The devices list's right edge.
    static constexpr int32_t kListRight = 220;
    static constexpr const char* kDeviceCategory = "Device Class";
    static constexpr const char* kHelpPrefix = "studio setup/";

    // Over the studio global (the class factory's dialog).
    PStudioSetupDialog();
    explicit PStudioSetupDialog(PStudio* studio);
    ~PStudioSetupDialog() override;

    // The one open dialog, or null.
    static PStudioSetupDialog* getOpenDialog();
    // The row chosen last, kept from one dialog to the next.
    static int32_t getRememberedRow();
    static void setRememberedRow(int32_t row);

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // Shows the device's page (none for null); the dialog grows to fit it.
    void showDevice(PDevice* device);
    // Grows the dialog, its tabs and pages; never shrinks.
    void grow(int32_t dw, int32_t dh);
    void rebuildDeviceList();

    PDevice* getShownDevice() const { return device_; }
    UView* getPage() const { return page_; }
    UView* getPageHolder() const { return pageHolder_; }
    UMultiPane* getPanes() const { return panes_; }
    UStringList* getDeviceList() const { return deviceList_; }
    UStringList* getClassList() const { return classList_; }
    UControl* getApplyButton() const { return applyButton_; }
    UControl* getResetButton() const { return resetButton_; }
    UControl* getResetAllButton() const { return resetAllButton_; }
    UControl* getAddButton() const { return addButton_; }
    UControl* getRemoveButton() const { return removeButton_; }
    int32_t getClassIndex() const { return classIndex_; }
    bool isModified() const { return modified_; }
    // The help topic of the shown device ("" without one).
    const CmStr& getDeviceHelpTopic() const { return deviceHelpTopic_; }

private:
    // The page buttons: Add and Remove stay at the bottom left.
    UControl* makePageButton(const URect& at, const char* title, int32_t tag);
    void dropPage();
    void setApplyEnabled(bool on);
    void addChosenClass();
    void removeSelected();
    PDevice* deviceOfRow(int32_t row) const;
    // Runs a reset while windows may close during the modal loop.
    template <class Reset>
    void withClosingAllowed(Reset reset);

    PStudio* studio_ = nullptr; // followed, not counted
    PDevice* device_ = nullptr; // listed in the studio, not counted
    int32_t classIndex_ = -1;
    UView* page_ = nullptr; // counted while shown
    UMultiPane* panes_ = nullptr;
    UView* setupPage_ = nullptr;
    UView* pageHolder_ = nullptr;
    UView* addRemovePage_ = nullptr;
    UStringList* deviceList_ = nullptr;
    UStringList* classList_ = nullptr;
    UControl* applyButton_ = nullptr;
    UControl* resetButton_ = nullptr;
    UControl* resetAllButton_ = nullptr;
    UControl* addButton_ = nullptr;
    UControl* removeButton_ = nullptr;
    CmStr deviceHelpTopic_;
    bool modified_ = false;
};

void registerStudioSetupDialogClasses();

} // namespace lumetra
