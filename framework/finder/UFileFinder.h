#pragma once
// The "Find File" search: UFileFinder walks folders depth first (a chosen folder, or every
// mounted volume), CmFileNameFilter matches names against a wildcard pattern built from
// what the user typed, CmFileTypeFilter by file type, and UFileFinderDef shows each found
// path's name, folder and size. Links are never walked nor listed.
//
// The walker hands out entries it reuses, so the finder keeps copies; the result list
// owns them and lets them go when the results are cleared or the finder goes.

#include "foundation/text/CmRegularExpression.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinder.h"

#include <vector>

namespace lumetra {

class CmContainer;
class FFileType;
class FNPath;
class ULabel;
class UStringValue;
class UValue;
class UControl;
struct FFileWalker;

class CmFileNameFilter : public CmObjectFilter {
    LUMETRA_DECLARE_CLASS(CmFileNameFilter, CmObjectFilter)
public:
    static constexpr int32_t kSearchFolderTag = 1001;
    static constexpr const char* kBasePathKey = "Finder Base Path";

    explicit CmFileNameFilter(const char* name = nullptr);
    CmFileNameFilter(const CmFileNameFilter&) = delete;
    CmFileNameFilter& operator=(const CmFileNameFilter&) = delete;
    ~CmFileNameFilter() override;
    CmObject* clone() const override { return nullptr; }

    bool accept(CmObject* object) override;
    const char* getTitle() override;
    UView* createOptionsView() override;
    void applyOptions(UView* optionsView, bool finished) override;
    using CmObjectFilter::update;
    void update(CmObject* sender, int32_t hint) override;

    UStringValue* getNameValue() const { return name_; }
    UValue* getCaseValue() const { return case_; }
    const CmRegularExpression& getMatcher() const { return matcher_; }
    // The folder searched (not retained for the caller); null for all volumes.
    FNPath* getSearchFolder() const { return folder_; }
    // Takes over the caller's reference; remembers it as "Finder Base Path".
    void setSearchFolder(FNPath* folder);
    ULabel* getFolderLabel() const { return folderLabel_; }

private:
    void showFolder();

    UStringValue* name_;
    UValue* case_;
    UControl* folderButton_ = nullptr; // the options view's, not counted
    ULabel* folderLabel_ = nullptr;     // the options view's, not counted
    UControl* nameField_ = nullptr;     // the options view's, not counted
    UControl* caseBox_ = nullptr;       // the options view's, not counted
    CmRegularExpression matcher_;
    FNPath* folder_ = nullptr; // counted
};

class CmFileTypeFilter : public CmObjectFilter {
    LUMETRA_DECLARE_CLASS(CmFileTypeFilter, CmObjectFilter)
public:
    // The types of the container (FFileType objects); they must outlive the filter.
    explicit CmFileTypeFilter(CmContainer* types = nullptr);
    CmObject* clone() const override { return nullptr; }
    void addType(const FFileType* type) { types_.push_back(type); }

    bool accept(CmObject* object) override;
    const char* getTitle() override;
    UView* createOptionsView() override { return nullptr; }

private:
    std::vector<const FFileType*> types_; // not owned
};

class UFileFinderDef : public UFinderDef {
    LUMETRA_DECLARE_CLASS(UFileFinderDef, UFinderDef)
public:
    UFileFinderDef() = default;
    explicit UFileFinderDef(UFinder* finder) : UFinderDef(finder) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
};

class UFileFinder : public UFinder {
    LUMETRA_DECLARE_CLASS(UFileFinder, UFinder)
public:
    static constexpr int32_t kAllVolumeKinds = 62;
    static constexpr int32_t kHardDisks = 2;

    // The finder takes over the caller's reference to the filter.
    explicit UFileFinder(CmObjectFilter* filter = nullptr);
    explicit UFileFinder(const char* name);
    ~UFileFinder() override;

    void beginSearch(CmObjectFilter* filter) override;
    void endSearch() override;
    CmObject* nextCandidate() override;
    bool addResult(CmObject* object) override;
    UFinderDef* createMatrixDef() override;
    UColumnList* createColumns() override;
    bool initDefaults() override { return true; }

private:
    FFileWalker* walker_ = nullptr;
};

void registerFileFinderClasses();

} // namespace lumetra
