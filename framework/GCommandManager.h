#pragma once
// The one registry of the user commands of the application: commands grouped into
// categories, the key assignments that bind keys to commands, the assignments read for
// commands that were not registered yet, the menus that list the macros and the command
// targets to which performed actions are offered.
//
// Keys are compared by their packed form (UKeyCode::toInt), with an upper-case letter
// taken as its lower case. The first assignment of a key wins; the current key of a
// command is its last assignment in list order.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "framework/GModel.h"
#include "ui/windows/UKeyCode.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class GCommand;
class GMacroCommand;
class UMenu;

// A-Z to a-z; nothing else changes, whatever the locale.
UKeyCode lowerCaseKey(const UKeyCode& key);

class GCommandCategory : public CmObject {
    LUMETRA_DECLARE_CLASS(GCommandCategory, CmObject)
public:
    explicit GCommandCategory(const char* name = nullptr) : name_(name) {}
    // The name and clones of the commands.
    GCommandCategory(const GCommandCategory& other);
    GCommandCategory& operator=(const GCommandCategory&) = delete;
    ~GCommandCategory() override;

    CmObject* clone() const override { return new GCommandCategory(*this); }

    const CmStr& getName() const { return name_; }
    // Takes over the command.
    void addCommand(GCommand* command);
    GCommand* getCommandAt(int32_t index) const;
    int32_t countCommands() const { return int32_t(commands_.size()); }
    const std::vector<GCommand*>& getCommands() const { return commands_; }
    // Takes the command out without releasing it; false when it is not here.
    bool takeCommand(GCommand* command);

private:
    CmStr name_;
    std::vector<GCommand*> commands_;
};

class GKeyCommand : public FShared {
    LUMETRA_DECLARE_CLASS(GKeyCommand, FShared)
public:
    // Empty key and texts (what a binary record is read into).
    GKeyCommand() = default;
    // The key with an upper-case letter lower-cased.
    GKeyCommand(const char* category, const char* command, const UKeyCode& key);
    GKeyCommand(const GKeyCommand& other) = default;
    GKeyCommand& operator=(const GKeyCommand&) = delete;

    CmObject* clone() const override { return new GKeyCommand(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    const UKeyCode& getKey() const { return key_; }
    int32_t getPackedKey() const { return packedKey_; }
    const CmStr& getCategory() const { return category_; }
    const CmStr& getCommand() const { return command_; }
    bool is(const char* category, const char* command) const;
    void setCategory(const char* category) { category_ = CmStr(category); }

    // One binary record: category, name, character, virtual key, modifiers. The stored
    // key is kept as it is (an upper-case letter stays upper case).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // Texts longer than this (zero byte included) are refused by read.
    static constexpr int32_t kMaxTextLength = 10000;

private:
    UKeyCode key_;
    int32_t packedKey_ = 0;
    CmStr category_;
    CmStr command_;
};

// One row of a static key table: category, name and default key (letters upper case).
struct GKeyTableEntry {
    const char* category;
    const char* name;
    UKeyCode key;
};

class GCommandManager : public GModel {
    LUMETRA_DECLARE_CLASS(GCommandManager, GModel)
public:
    static constexpr const char* kMacroCategory = "Macro";
    // The commands that choose an editor's tool: the edit controllers answer this category.
    static constexpr const char* kToolCategory = "Tool";
    // The change announced after a load.
    static constexpr int32_t kHintLoaded = 1;

    GCommandManager();
    GCommandManager(const GCommandManager& other);
    GCommandManager& operator=(const GCommandManager&) = delete;
    ~GCommandManager() override;

    CmObject* clone() const override { return new GCommandManager(*this); }

    // The process-wide manager, made on first use and never destroyed. Its commands are
    // registered once a process; its key assignments and macros are the program's.
    static GCommandManager& instance();
    // Tests: empties the process-wide manager.
    static void reset();
    // A program's end: the assignments go back to the registered default keys, as a process
    // with no key commands file of its own has them, and the macros the program made or read
    // go, so that the next program starts from its own key commands file alone.
    void restoreDefaults();

    // Kind 0 runs the key command editor on this manager modally and releases it: null.
    UView* createView(int32_t kind) override;

    // --- Registration and lookup ---------------------------------------------------------
    GCommand* registerKeyTable(const GKeyTableEntry* table, int32_t count);
    GCommand* findOrCreateCommand(const char* category, const char* name, const UKeyCode& key);
    GCommand* getCommand(const char* category, const char* name, const char* displayName = nullptr);
    // With a key the display name is the translated name; without, the given one.
    GCommand* createCommand(const char* category, const char* name, const UKeyCode* key,
                            const char* displayName = nullptr);
    // Takes over the command, files it and applies its pending assignments.
    GCommand* addCommand(GCommand* command);
    // Null when "Macro"/name is a plain command.
    GMacroCommand* getMacro(const char* name, const char* displayName = nullptr);
    void removeCommand(const char* category, const char* name);
    GCommandCategory* findCategory(const char* name) const;
    GCommand* findCommand(const char* category, const char* name) const;
    // The category a stored assignment belongs to now: key command files of earlier versions
    // file the tool commands under "None".
    const char* currentCategory(const char* stored, const char* name) const;
    GCommandCategory* addCategory(const char* name);
    int32_t countCategories() const { return int32_t(categories_.size()); }
    int32_t getCategoryCount() const { return countCategories(); }
    GCommandCategory* getCategoryAt(int32_t index) const;

    // --- Key assignments ---------------------------------------------------------------------
    // True when nothing was added (no key, or the key is held already).
    bool assignKey(const char* category, const char* name, const UKeyCode& key);
    // Appends the first assignment of the key (unretained); true when there was one.
    bool findAssignmentByKey(const UKeyCode& key, std::vector<GKeyCommand*>& list) const;
    bool removeAssignmentByKey(const UKeyCode& key);
    bool collectAssignments(const char* category, const char* name, std::vector<GKeyCommand*>& list) const;
    bool collectPendingAssignments(const char* category, const char* name, std::vector<GKeyCommand*>& list) const;
    bool removeAllAssignments();
    // Removes and releases every assignment of the command.
    void removeAssignments(const char* category, const char* name);
    // The key of the command's last assignment; the empty key when it has none.
    UKeyCode getCurrentKey(const char* category, const char* name) const;
    // Takes over the assignment (appended at the end).
    void appendAssignment(GKeyCommand* assignment);
    void appendPendingAssignment(GKeyCommand* assignment);
    const std::vector<GKeyCommand*>& getAssignments() const { return assignments_; }
    const std::vector<GKeyCommand*>& getPendingAssignments() const { return pending_; }

    // Executes the command of the first assignment of the key; true whenever one matched.
    bool handleKey(const UKeyCode& key);

    // --- Command targets ---------------------------------------------------------------------
    void addCommandTarget(CmObject* target);
    void removeCommandTarget(CmObject* target);
    const std::vector<CmObject*>& getCommandTargets() const { return targets_; }

    // --- Menus -------------------------------------------------------------------------------
    // Every command item of the application's and the windows' menu bars shows its
    // command's current key.
    void updateMenuKeys();
    void setMenuKey(GCommand* command, const UKeyCode& key);
    // One item per macro, with its current key.
    void fillMacroMenu(UMenu* menu);
    void updateMacroMenus();
    // Not retained; the caller removes it before it goes away.
    void addMacroMenu(UMenu* menu);
    void removeMacroMenu(UMenu* menu);

    bool areMacrosEnabled() const { return macrosEnabled_ != 0; }
    void setMacrosEnabled(bool enabled) { macrosEnabled_ = enabled ? 1 : 0; }

    // --- Persistence ---------------------------------------------------------------------
    // The binary key commands file.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The XML key commands file.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool saveKeyAssignments(FAttributes& attributes);
    bool saveMacros(FAttributes& attributes);
    bool loadKeyAssignments(FAttributes& attributes);
    bool loadMacros(FAttributes& attributes);

private:
    void clearAll();
    static void releaseAll(std::vector<GKeyCommand*>& list);
    // Keeps a registered default key (once) for restoreDefaults.
    void noteDefault(const char* category, const char* name, const UKeyCode& key);

    // The default keys in the order they were registered: replayed, the same keys win.
    struct DefaultKey {
        CmStr category;
        CmStr name;
        UKeyCode key;
        // The lower-case key packed, compared first: the start registers hundreds of keys.
        int32_t packed;
    };
    std::vector<DefaultKey> defaults_;

    std::vector<CmObject*> targets_;
    std::vector<GCommandCategory*> categories_;
    std::vector<UMenu*> macroMenus_;
    std::vector<GKeyCommand*> assignments_;
    std::vector<GKeyCommand*> pending_;
    uint8_t macrosEnabled_ = 1;
};

void registerCommandManagerClasses();

} // namespace lumetra
