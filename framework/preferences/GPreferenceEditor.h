#pragma once
// The preferences dialog: the tree of pages on the left (folders and page preferences),
// the selected page on the right (one control per item of a folder, or the page a page
// preference builds), and Apply, Defaults, OK and Cancel. Pages are built on first
// selection and kept while the dialog lives; the last shown page is remembered.

#include <cstdint>
#include <map>
#include <vector>

#include "ui/controls/UDialog.h"

namespace lumetra {

class GPreference;
class GTree;
class GTreeEntry;
class GTreeListScrollView;
class GTreeListView;
class UFrame;
class UTextDisplay;

class GPreferenceEditor : public UModalDialog {
    LUMETRA_DECLARE_CLASS(GPreferenceEditor, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x420F2;
    static constexpr int32_t kWidth = 550;
    static constexpr int32_t kHeight = 350;
    static constexpr int32_t kTreeWidth = 180;
    static constexpr int32_t kTitleHeight = 25;
    static constexpr int32_t kTagApply = 1000;
    static constexpr int32_t kTagDefaults = 1001;
    static constexpr const char* kSection = "PreferenceEditor";
    static constexpr const char* kFocusKey = "FocusEntry";

    GPreferenceEditor() = default;
    // Index -1 shows the remembered page; an index beyond the pages shows the first.
    GPreferenceEditor(GTree* tree, int32_t pageIndex);
    // Closes every editor and remembers the selected page.
    ~GPreferenceEditor() override;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    void apply();
    void resetShownPage();

    GTreeListView* getViewer() const { return viewer_; }
    GTreeListScrollView* getTreeView() const { return treeView_; }
    UFrame* getPageFrame() const { return pageFrame_; }
    UView* getCurrentPage() const { return page_; }
    UTextDisplay* getTitleDisplay() const { return title_; }
    const std::vector<GPreference*>& getEditedPreferences() const { return edited_; }
    // The page entries in order, as the page indices count them.
    std::vector<GTreeEntry*> pageEntries() const;

private:
    void showSelectedPage();
    UView* buildPage(GTreeEntry* entry);
    void noteEdited(GPreference* preference);

    GTree* tree_ = nullptr;
    GTreeListScrollView* treeView_ = nullptr;
    GTreeListView* viewer_ = nullptr;
    UFrame* pageFrame_ = nullptr;
    UView* page_ = nullptr;
    UTextDisplay* title_ = nullptr;
    std::map<GTreeEntry*, UView*> pages_;
    std::vector<GPreference*> edited_;
};

void registerPreferenceEditorClass();

} // namespace lumetra
