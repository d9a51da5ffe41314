#pragma once
// Commands: the user-visible handle of one action, named by a category and a name, with a
// display name for menus and editors and the default keys the key tables gave it.
// Executing one builds an action of that category and name and performs it; whoever
// handles the action does the work. A macro command runs its members one after the other
// and records the undoable actions they perform as one undo step.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "ui/windows/UKeyCode.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FIDSet;

class GCommand : public CmObject {
    LUMETRA_DECLARE_CLASS(GCommand, CmObject)
public:
    // Message 1002 runs the command; 1003 asks whether it is enabled.
    static constexpr uint32_t kMenuChosen = 1002;
    static constexpr uint32_t kMenuEnable = 1003;

    // No texts, no identity, no keys.
    GCommand() = default;
    // The display name is the translated name; the key becomes a default key.
    GCommand(const char* category, const char* name, const UKeyCode& key);
    // The display name is the given one, or the translated name when none is given.
    GCommand(const char* category, const char* name, const char* displayName);
    GCommand(const GCommand& other) = default;
    GCommand& operator=(const GCommand&) = delete;

    CmObject* clone() const override { return new GCommand(*this); }

    const CmStr& getCategory() const { return category_; }
    const CmStr& getName() const { return name_; }
    const CmStr& getDisplayName() const { return displayName_; }
    // A macro renamed in place takes the new text as both.
    void setName(const char* name) { name_ = name ? name : ""; }
    void setDisplayName(const char* name) { displayName_ = name ? name : ""; }
    int32_t getIdentity() const { return identity_; }

    int32_t countKeys() const { return int32_t(keys_.size()); }
    // An all-zero key is ignored.
    void addKey(const UKeyCode& key);
    // The all-zero key outside the list.
    UKeyCode getKey(int32_t index) const;

    // 1002 executes with key 0 and answers 1; 1003 answers 1 when enabled, -1 when not;
    // others 0. Answers go through setMessageAnswer.
    bool handleMessage(FMessage* message) override;
    // A value object that turned non-zero runs the command.
    void update(CmObject* sender, int32_t hint) override;

    // -1 while a modal dialog is open; otherwise what performing the action answers. A
    // non-zero key (the packed key that was pressed) travels as "KeyCommand".
    virtual int32_t execute(int32_t key);
    virtual bool isEnabled();

    // The process-wide identities of commands.
    static FIDSet& getIdentities();

protected:
    CmStr category_;
    CmStr name_;
    CmStr displayName_;
    int32_t identity_ = 0;
    std::vector<UKeyCode> keys_;
};

class GMacroCommand : public GCommand {
    LUMETRA_DECLARE_CLASS(GMacroCommand, GCommand)
public:
    GMacroCommand() = default;
    // Category "Macro".
    GMacroCommand(const char* name, const char* displayName);
    // The same member objects.
    GMacroCommand(const GMacroCommand& other) = default;
    GMacroCommand& operator=(const GMacroCommand&) = delete;

    CmObject* clone() const override { return new GMacroCommand(*this); }

    // Members are not owned: each stays with its category.
    void addCommand(GCommand* command);
    void insertCommand(GCommand* command, int32_t index);
    void removeCommandAt(int32_t index);
    int32_t countCommands() const { return int32_t(members_.size()); }
    GCommand* getCommandAt(int32_t index) const;
    // Forgets every member that is this command (it is going away).
    void removeCommand(const GCommand* command);

    // The members run with the same key until one answers -1; their undoable actions
    // become one undo step described by the display name. 0 under a modal dialog or
    // without members.
    int32_t execute(int32_t key) override;
    // The first member's answer; false without members.
    bool isEnabled() override;

private:
    std::vector<GCommand*> members_;
};

// True while the desktop shows a modal dialog.
bool isModalDialogOpen();

void registerUserCommandClasses();

} // namespace lumetra
