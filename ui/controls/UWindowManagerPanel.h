#pragma once
// The layout organizer: a panel listing the named window layouts in a table, with
// buttons to create, remove and activate them, a check box that keeps the panel open
// after an activation ("Window Manager" / "Keep Open" in the settings), and names edited
// in place.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class UMatrixView;
class UValue;
class UWindowManagerPanel;

class ULayoutListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(ULayoutListDef, UMatrixDef)
public:
    static constexpr int32_t kNameTag = 1000;

    ULayoutListDef() = default;
    // The check box's value (not owned).
    void setKeepOpenValue(UValue* value) { keepOpen_ = value; }
    void setPanel(UWindowManagerPanel* panel) { panel_ = panel; }

    using UMatrixDef::update;
    // An edited name (tag 1000 + row) renames the layout.
    void update(CmObject* sender, int32_t hint) override;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool handleKey(const UKeyCode& key) override;
    const char* getRowText(int32_t row) override;

    void activateRow(int32_t row);
    void editName(const URect& cell, int32_t row);

private:
    bool keepsOpen() const;
    void closePanel();

    UValue* keepOpen_ = nullptr;
    UWindowManagerPanel* panel_ = nullptr;
};

class UWindowManagerPanel : public UPanel {
    LUMETRA_DECLARE_CLASS(UWindowManagerPanel, UPanel)
public:
    static constexpr uint32_t kStyle = 0x430D3;
    static constexpr int32_t kListStyle = 0x22101A;
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kRemoveTag = 10001;
    static constexpr int32_t kActivateTag = 10002;
    static constexpr int32_t kNewTag = 10005;
    static constexpr const char* kSettingsSection = "Window Manager";
    static constexpr const char* kKeepOpenKey = "Keep Open";

    // The complete panel, a dependent of the window manager.
    UWindowManagerPanel();
    // Stores the keep-open setting.
    ~UWindowManagerPanel() override;

    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;
    UMatrixView* getList() const { return list_; }
    UValue* getKeepOpenValue() const { return keepOpen_; }

private:
    void closeLater();

    UMatrixView* list_ = nullptr; // held by the view tree
    ULayoutListDef* definition_ = nullptr; // the list's
    UValue* keepOpen_ = nullptr;  // one reference
};

// Registers the classes and makes the panel the window manager's organizer.
void registerWindowManagerPanel();

} // namespace lumetra
