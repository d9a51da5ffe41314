#pragma once
// "Resolve Path-Names": the relative media paths that no active path filter resolves, with
// the tools to make a filter from one of them (derive a pattern, choose the folder it stands
// for) and the list of all filters to switch them on and off. Filters change at once on the
// process-wide list; Cancel keeps them.

#include "foundation/text/CmStr.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

#include <string>
#include <vector>

namespace lumetra {

class FNPath;
class FPath;
class FRelativePath;
class UIntValue;
class UMatrixView;
class UStringValue;
class UTextButton;
struct PPathFilterTable;

class PPathResolverDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PPathResolverDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x2801;
    enum Tag : int32_t {
        kOk = 1,
        kFileRow = 1000,
        kStripTop = 1002,
        kAscend = 1003,
        kChooseFolder = 1004,
        kAddFilter = 1005,
        kCopyProjectFiles = 1006,
        kCopyAllFiles = 1007,
        kAutoRename = 1008,
        kReuseFiles = 1009,
        kCheckEquality = 1010,
        kRemovePrepending = 1011,
        kField = 9999,
    };
    static constexpr int32_t kCheckMarkPicture = 8950;

    PPathResolverDialog() : PPathResolverDialog(nullptr, nullptr) {}
    // paths: not owned, outlive the dialog; folder: copied.
    PPathResolverDialog(const std::vector<FRelativePath*>* paths, const FPath* folder);
    ~PPathResolverDialog() override;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    void refreshUnresolved();
    void refreshFilters();

    // The pattern one folder level more general ("A/B/c.wav" -> "A/B/*" -> "A/*").
    static std::string ascend(const std::string& pattern);
    // What choosing a folder does once one was chosen (tag 1004 asks the user for it).
    void folderChosen(const FPath& folder);
    // Cell clicks of the two tables (column 0 only).
    void clickFile(int32_t row);
    void clickFilter(int32_t row);

    const std::vector<FRelativePath*>& getUnresolved() const { return unresolved_; }
    UStringValue* getPatternValue() const { return pattern_; }
    UStringValue* getFolderValue() const { return folder_; }
    UIntValue* getCheckValue(int32_t tag) const;
    int32_t getFolderButtonTag() const;
    UMatrixView* getFileTable() const { return fileTable_; }
    UMatrixView* getFilterTable() const { return filterTable_; }
    // Rows of the last redraw request of the file table, for the redraw bound.
    int32_t lastRedrawnRows() const { return lastRedrawn_; }
    bool isClosed() const { return closed_; }
    void close() override;

    // The filters the dialog adds live in one process-wide store (the list owns none).
    static void resetStoreForTesting();

private:
    void addFilter();
    void setProjectFilter(int32_t on);
    void setFolderButton(bool armed);

    const std::vector<FRelativePath*>* paths_;
    FNPath* start_;
    std::vector<FRelativePath*> unresolved_; // not owned
    UStringValue* pattern_ = nullptr;
    UStringValue* folder_ = nullptr;
    UIntValue* folderButtonValue_ = nullptr;
    UTextButton* folderButton_ = nullptr;
    std::vector<std::pair<int32_t, UIntValue*>> checks_;
    UMatrixView* fileTable_ = nullptr;
    UMatrixView* filterTable_ = nullptr;
    int32_t lastRedrawn_ = 0;
    bool closed_ = false;
};

// Opens the dialog modally over the paths, with the project folder as the start.
void runPathResolver(const std::vector<FRelativePath*>& paths, const FPath* projectFolder);

void registerPathResolverDialog();

} // namespace lumetra
