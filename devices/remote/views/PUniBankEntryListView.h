#pragma once
// The generic remote's bank table: one row per control with what the shown bank makes it
// drive (device, channel or command category, parameter or action, flags). A click on a
// cell pops up the choices that fit the row's entry. Below the table a menu picks the
// bank (the remote's current one is shown), "Rename" names it in a field over the menu,
// "Add" appends an empty bank and shows it, "Delete" removes the shown one.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PDevice;
class PUniDescription;
class PUniRemote;
class PUniRemoteBank;
class UControl;
class UMatrixView;
class UMenu;
class UOptionMenu;
class UStringValue;
class UTextEdit;
class UValue;

class PUniBankEntryListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PUniBankEntryListDef, UMatrixDef)
public:
    enum Column : int32_t { kName, kDevice, kChannel, kValue, kFlags, kColumnCount };
    static constexpr int32_t kColumnWidths[kColumnCount] = {80, 120, 100, 100, 80};
    // The device the bank table never offers.
    static constexpr const char* kHiddenDevice = "DOR Uvevuviviz";

    PUniBankEntryListDef() = default;
    // Watches the remote and its bank number; shows the remote's current bank.
    explicit PUniBankEntryListDef(PUniRemote* remote);
    ~PUniBankEntryListDef() override;

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;

    // The remote's bank at the bank number, looked up each time: a bank removed while
    // shown is never drawn from.
    PUniRemoteBank* getBank() const;
    PUniDescription* getEntry(int32_t row) const;
    CmStr getCellText(int32_t column, int32_t row) const;
    // The cell's menu (the caller releases it); null where the cell has none.
    UMenu* makeMenu(int32_t column, int32_t row) const;
    // A choice of that menu by entry index (-1: dismissed changes nothing).
    void choose(int32_t column, int32_t row, int32_t index);
    void forgetRemote();

    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    // The studio's devices the device menu lists, in its order.
    static bool isOffered(const PDevice* device);
    void chooseDevice(int32_t row, int32_t index);
    void chooseChannel(int32_t row, int32_t index);
    void chooseValue(int32_t row, int32_t index);
    void chooseFlag(int32_t row, int32_t index);
    // The new entry takes the row's shown place; false (and released) when it cannot.
    bool replaceEntry(int32_t row, PUniDescription* entry);
    void bankChanged();

    PUniRemote* remote_ = nullptr;    // not owned: watched
    UValue* bankValue_ = nullptr;     // the remote's: watched
};

class PUniBankEntryListView : public UView {
    LUMETRA_DECLARE_CLASS(PUniBankEntryListView, UView)
public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 240;
    static constexpr int32_t kHeaderHeight = 16;
    static constexpr int32_t kButtonHeight = 20;
    static constexpr int32_t kMenuWidth = 160;
    static constexpr int32_t kMargin = 4;
    enum Button : int32_t { kRenameTag = 1, kAddTag, kDeleteTag, kNameFieldTag };

    PUniBankEntryListView() : PUniBankEntryListView(nullptr) {}
    explicit PUniBankEntryListView(PUniRemote* remote);
    ~PUniBankEntryListView() override;

    UMatrixView* getTable() const { return table_; }
    PUniBankEntryListDef* getDefinition() const { return definition_; }
    UOptionMenu* getBankMenu() const { return bankMenu_; }
    UControl* getButton(Button which) const;
    UTextEdit* getNameField() const { return nameField_; }

    void rename();
    void addBank();
    void deleteBank();
    // "Apply" is answered: every choice is kept as it is made.
    bool handleMessage(FMessage* message) override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void forgetRemote();
    // Watches the bank at the bank number, the rows following its entries.
    void followBank();
    void closeNameField();

    PUniRemote* remote_ = nullptr;      // watched
    UValue* bankValue_ = nullptr;       // the remote's: watched
    PUniRemoteBank* bank_ = nullptr;    // watched
    UMatrixView* table_ = nullptr;
    PUniBankEntryListDef* definition_ = nullptr; // owned by the table
    UOptionMenu* bankMenu_ = nullptr;
    UControl* rename_ = nullptr;
    UControl* add_ = nullptr;
    UControl* delete_ = nullptr;
    UTextEdit* nameField_ = nullptr;    // a child while renaming
    UStringValue* nameValue_ = nullptr; // owned
};

void registerBankEntryListClasses();

} // namespace lumetra
