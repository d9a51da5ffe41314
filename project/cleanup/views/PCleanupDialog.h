#pragma once
// "Cleanup Lumetra Project Folders": the modal dialog over the project folder clean-up. The
// user picks a search folder (none: the home folder, shown as "Home"), starts the scan,
// sees the unreferenced files with their sizes and the disk space they take, and moves the
// selected ones to the trash. The scan runs on the main thread inside message 10002 and
// keeps the dialog answering between files; the dialog closes only while no scan runs.
#include "foundation/text/CmStr.h"
#include "project/cleanup/PCleanupScan.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace lumetra {

class FMessage;
class PCleanupDialog;
class UControl;
class UMatrixView;
class UStringValue;
class UTextDisplay;

// The result list's cells: the full path left aligned, the size right aligned (nothing for
// 0), each inset by 3 pixels; it keeps the row selection.
class PCleanupDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PCleanupDef, UMatrixDef)
public:
    static constexpr int32_t kInset = 3;
    explicit PCleanupDef(PCleanupDialog* dialog = nullptr) : dialog_(dialog) { }
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool selectRow(int32_t row) override;
    bool deselectRow(int32_t row) override;
    bool isRowSelected(int32_t row) override;
    const char* getRowText(int32_t row) override;

    const std::set<int32_t>& getSelection() const { return selected_; }
    void clearSelection() { selected_.clear(); }

private:
    PCleanupDialog* dialog_;
    std::set<int32_t> selected_;
};

class PCleanupDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PCleanupDialog, UModalDialog)
public:
    // Tags.
    static constexpr int32_t kCloseTag = -1;
    static constexpr int32_t kSelectAllTag = 1000;
    static constexpr int32_t kDeleteTag = 1001;
    static constexpr int32_t kStartTag = 1002;
    static constexpr int32_t kSearchFolderTag = 1003;
    // Messages to itself.
    static constexpr int32_t kHintMessage = 9999;
    static constexpr int32_t kStatusMessage = 10000;
    static constexpr int32_t kFinishedMessage = 10001;
    static constexpr int32_t kScanMessage = 10002;
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 480;
    static constexpr int32_t kPathWidth = 380;
    static constexpr int32_t kSizeWidth = 100;
    static constexpr uint32_t kStyle = 8192;

    // An empty folder: the home folder.
    explicit PCleanupDialog(const std::string& searchFolder = {});
    ~PCleanupDialog() override;
    CmObject* clone() const override { return nullptr; }

    const std::string& getSearchFolder() const { return searchFolder_; }
    // The folder's full path, or "Home" without one.
    const char* getSearchFolderText() const { return folderText_.text(); }
    void setSearchFolder(const std::string& folder);
    const char* getHintText() const;
    const char* getStatusText() const;
    bool isScanning() const { return scanning_; }
    const PCleanupScan& getScan() const { return *scan_; }
    UMatrixView* getMatrixView() const { return matrix_; }
    PCleanupDef* getDefinition() const { return def_; }
    UControl* getButton(int32_t tag) const;

    // What the buttons do (a press of the button's value comes here too).
    void start();
    void selectAll();
    void deleteSelected();
    void chooseSearchFolder();
    // The close button: cancels a running scan, else closes.
    void closeOrCancel();
    bool canClose() override { return !scanning_; }

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    // After the list's selection changed: the buttons and the disk space text follow.
    void selectionChanged();

private:
    void post(int32_t id, const char* text);
    void runScan();
    void finishScan();
    void showResults();
    void setText(UStringValue* value, UTextDisplay* display, const char* text);

    std::unique_ptr<PCleanupScan> scan_;
    std::string searchFolder_;
    CmStr folderText_;
    PCleanupDef* def_ = nullptr; // the matrix view's
    UMatrixView* matrix_ = nullptr; // a child
    UStringValue* folderValue_ = nullptr; // owned
    UStringValue* hintValue_ = nullptr; // owned
    UStringValue* statusValue_ = nullptr; // owned
    UTextDisplay* folderDisplay_ = nullptr;
    UTextDisplay* hintDisplay_ = nullptr;
    UTextDisplay* statusDisplay_ = nullptr;
    UControl* closeButton_ = nullptr;
    UControl* startButton_ = nullptr;
    UControl* selectAllButton_ = nullptr;
    UControl* deleteButton_ = nullptr;
    UControl* folderButton_ = nullptr;
    bool scanning_ = false;
};

// The classes, and the plug-in loading switch of the scan where stored plug-in processes
// exist.
void registerCleanupDialogClasses();
// Runs the dialog modally (the application's "Cleanup..." command after closing all
// windows).
void runCleanupDialog();

} // namespace lumetra
