#pragma once
// Page-group banks: remote banks that own a list of page groups and keep one current. The
// current group decides the layer the remote uses (its current page's), what the display's
// information and name rows show, which rows the two display lines show and how wide the
// cells are. The page keys ("Page Top", "Page Bottom", "Page Down", "Page Up") and a
// group's name arrive as layer selections.

#include "devices/remote/PUniRemoteBank.h"

#include <cstdint>

namespace lumetra {

class PDeviceNode;
class PPageGroupCore;
class PUniRemote;
class UValue;

// The four-row display of a surface with page groups, as its remote keeps it.
class PPageGroupDisplay {
public:
    virtual ~PPageGroupDisplay() = default;
    virtual void clearRow(int32_t row) = 0;
    virtual void writeText(const char* text, int32_t row, int32_t column, int32_t length) = 0;
    virtual void setRowShown(int32_t line, int32_t row) = 0;
    virtual void setCellLayout(const uint8_t* layout) = 0;
    // The row line 0 showed before it was switched to the value row; -1 none.
    virtual void setSavedRow(int32_t row) = 0;
    // The group last selected by name.
    virtual void setCurrentGroupName(const char* name) = 0;
};

struct PPageGroupBankFamily {
    int32_t rowWidth;   // characters of a display row
    int32_t dialColumn; // row 3 column of dial d: dialColumn × d
    int32_t nullTag;    // the remote's value that binds a dial to nothing
    bool clearsWithSpaces; // a row is cleared by writing spaces over it, not by the remote
};
extern const PPageGroupBankFamily kKestraneBankFamily;
extern const PPageGroupBankFamily kGenericBankFamily;

struct PLedEntry {
    const char* name;
    int32_t code;
};

// What both families' banks share.
class PPageGroupBank : public PUniRemoteBank {
public:
    static constexpr const char* kPageTop = "Page Top";
    static constexpr const char* kPageBottom = "Page Bottom";
    static constexpr const char* kPageDown = "Page Down";
    static constexpr const char* kPageUp = "Page Up";
    // A builder's marker for addDialEntries: the dial and its touch bind the null value.
    static constexpr uint32_t kNullDialFlag = 0x10000000;
    static constexpr uint32_t kTouchFlag = 0x1000;
    static constexpr int32_t kRemoteDevice = 1;
    static constexpr int32_t kSelectionDevice = 2;
    static constexpr int32_t kInfoRow = 2;
    static constexpr int32_t kNameRow = 3;
    static constexpr int32_t kFirstDialParameterTag = 4113;

    // The remote is not retained; the display is the remote's own when it has one.
    PPageGroupBank(const PPageGroupBankFamily& family, PUniRemote* remote, PUniRemoteControlMap* map);
    ~PPageGroupBank() override;
    CmObject* clone() const override { return nullptr; }

    bool didActivate() override;
    bool activate() override;
    bool deactivate() override;
    bool selectLayer(const char* name) override;
    virtual int32_t allowsValueRow(int32_t dial);
    virtual const PLedEntry* getLedTable(int32_t& count);

    PDeviceNode* getSelectedChannel() const;
    UValue* findValue(int32_t tag, int32_t device, int32_t channel) const;
    bool getValueName(int32_t tag, int32_t device, int32_t channel, CmStr& out) const;
    bool getValueText(int32_t tag, int32_t device, int32_t channel, CmStr& out, int32_t maxLength) const;
    void showPageGroup(PPageGroupCore* group, bool clear);
    void refreshNameRow();
    bool handleGroupKey(const char* name);
    void addDialLayer(const char* layer, int32_t tag, int32_t device, uint32_t flags);
    void addDialEntries(const char* layer, int32_t dial, int32_t tag, int32_t channel, int32_t device, uint32_t flags);
    // Entries whose layer or control the bank does not know are dropped.
    void addCommandOnLayer(const char* layer, const char* control, const char* category, const char* action,
                           uint32_t flags);
    void addCommand(const char* control, const char* category, const char* action, uint32_t flags);
    void addValueOnLayer(const char* layer, const char* control, int32_t tag, int32_t channel, int32_t device,
                         uint32_t flags);
    void addValue(const char* control, int32_t tag, int32_t channel, int32_t device, uint32_t flags);

    // Takes the group over; it belongs to this bank from now on.
    bool addPageGroup(PPageGroupCore* group);
    int32_t getPageGroupCount() const { return pageGroups_.getCount(); }
    PPageGroupCore* getPageGroup(int32_t index) const;
    PPageGroupCore* getCurrentGroup() const { return getPageGroup(currentGroup_); }
    int32_t getCurrentGroupIndex() const { return currentGroup_; }
    void setCurrentGroup(int32_t index) { currentGroup_ = index; }
    PUniRemote* getRemote() const { return remote_; }
    const PPageGroupBankFamily& getFamily() const { return family_; }

protected:
    // Adds the entry or deletes it.
    void placeOnLayer(const char* layer, const char* control, PUniDescription* entry);
    void place(const char* control, PUniDescription* entry);

private:
    PPageGroupDisplay* display() const;
    void clearRow(int32_t row) const;

    CmArray pageGroups_{16, 16}; // owned
    int32_t currentGroup_ = -1;
    PUniRemote* remote_ = nullptr; // the owner
    const PPageGroupBankFamily& family_;
    bool showingPage_ = false;
};

// The maker's controller's banks.
class PKestraneRemoteBank : public PPageGroupBank {
    LUMETRA_DECLARE_CLASS(PKestraneRemoteBank, PUniRemoteBank)
public:
    explicit PKestraneRemoteBank(PUniRemote* remote = nullptr, PUniRemoteControlMap* map = nullptr)
        : PPageGroupBank(kKestraneBankFamily, remote, map)
    {
    }
};

// The generic family's banks (the fader surfaces').
class PPageGroupRemoteBank : public PPageGroupBank {
    LUMETRA_DECLARE_CLASS(PPageGroupRemoteBank, PUniRemoteBank)
public:
    explicit PPageGroupRemoteBank(PUniRemote* remote = nullptr, PUniRemoteControlMap* map = nullptr)
        : PPageGroupBank(kGenericBankFamily, remote, map)
    {
    }
};

void registerPageGroupBankClasses();

} // namespace lumetra
