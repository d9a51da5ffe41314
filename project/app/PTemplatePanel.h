#pragma once
// The new-project panel "New Project": "Empty" and the project templates found in up to
// three folders named "templates" (the bundle's Contents, the settings folder, the data
// folder, in that order), of which the user picks one and confirms with OK.

#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class FNPath;
class PRowList;

class PTemplateList : public UView {
    LUMETRA_DECLARE_CLASS(PTemplateList, UView)
public:
    // Row 0 "Empty", then every project file of the template folders, selected row 0.
    explicit PTemplateList(const URect& frame);
    ~PTemplateList() override;

    // The folders looked at, in order (those that are considered, existing or not).
    static std::vector<std::string> templateFolders();

    PRowList* getList() const { return list_; }
    // The template files of rows 1 on, in row order.
    const std::vector<FNPath*>& getPaths() const { return paths_; }
    // The arrow keys move the selection at once.
    bool onMouseEnter(const UPoint& where) override;

private:
    PRowList* list_;
    std::vector<FNPath*> paths_; // owned
};

class POpenTemplatePanel : public UModalDialog {
    LUMETRA_DECLARE_CLASS(POpenTemplatePanel, UModalDialog)
public:
    static const URect kFrame;
    static constexpr uint32_t kStyle = 0x420F2;

    POpenTemplatePanel();
    ~POpenTemplatePanel() override;

    using UModalDialog::update;
    // OK (tag 1) and Cancel (tag -1).
    void update(CmObject* sender, int32_t hint) override;
    // None for "Empty" or no selection; otherwise a new path (the caller's) of the first
    // selected template row.
    FNPath* getSelectedTemplate() const;
    bool isCancelled() const { return cancelled_ != 0; }
    PTemplateList* getTemplateList() const { return templates_; }

private:
    PTemplateList* templates_;
    uint8_t cancelled_ = 1;
};

// Runs the panel modally: nullopt when cancelled, an empty text for "Empty", else the
// chosen template's path.
std::optional<std::string> chooseProjectTemplate();

} // namespace lumetra
