#pragma once
// Menu entries, menus and the menu bar as the application builds them: each item has a
// title, a tag (the "Tag" of menu messages 1002 and 1003), a key equivalent, flags, an
// optional sub-menu and a target that the messages go to (the application when none).
// A bar that is installed shows its menus in the window server's menu bar.
//
// This is the data model the application base needs; item states follow the targets'
// answers to message 1003 at each update.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

class UBitmap;
class UMenu;
class UMenuBar;

class UMenuItem : public FShared {
    LUMETRA_DECLARE_CLASS(UMenuItem, FShared)
public:
    // Left out of the update pass: it keeps the state it is given.
    static constexpr uint32_t kNoUpdate = 4;
    // The title of a separator.
    static constexpr const char* kSeparator = "~-~";
    // Longer titles are cut to their first kCutTitle characters and "...".
    static constexpr size_t kMaxTitle = 100;
    static constexpr size_t kCutTitle = 96;

    UMenuItem() = default;
    UMenuItem(const char* title, int32_t tag, const UKeyCode& key = UKeyCode(), CmObject* target = nullptr,
              uint32_t flags = 0);
    ~UMenuItem() override;

    const std::string& getTitle() const { return title_; }
    // A null title leaves the title; the server's copy shows the new one at once.
    void setTitle(const char* title);
    // A title as an entry holds it (the 100-character rule).
    static std::string limitTitle(const char* title);
    int32_t getTag() const { return tag_; }
    const UKeyCode& getKey() const { return key_; }
    // Stores the key and shows it in the server's copy at once.
    void setKey(const UKeyCode& key);
    // The menu glyph of a named key (ui::kMenu...Glyph), 0 for a key without one.
    static uint8_t getMenuGlyph(uint8_t namedKey);
    // The server's modifier set of key modifiers: no-Command unless Command is among them.
    static uint8_t getMenuModifiers(uint8_t modifiers);
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    bool isSeparator() const { return title_ == kSeparator; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Shown with a check mark.
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    // Not retained: the target outlives its items.
    CmObject* getTarget() const { return target_; }
    void setTarget(CmObject* target) { target_ = target; }
    // Shown before the title (retained; null for none). A bitmap resource loads from the
    // program's store when first drawn.
    UBitmap* getIcon() const { return icon_; }
    void setIcon(UBitmap* icon);
    // One reference held.
    UMenu* getSubMenu() const { return subMenu_; }
    // The menu that holds the entry; null while it is in none.
    UMenu* getMenu() const { return menu_; }
    void setSubMenu(UMenu* menu);

    // Whether the entry is to be enabled: the target (the application without one) is
    // asked with message 1003 and only the answer 1 enables (a handled message without an
    // answer of its own counts as 1); an entry without target that opens a sub-menu
    // answers the sub-menu's update pass.
    bool update();
    // The update pass of one entry: update(), except that entries flagged kNoUpdate and
    // separators keep their state and an entry opening a sub-menu is not disabled here.
    void updateEnabled();
    // Highlights the menu's title for 100 ms, then message 1002 to the target; the target's
    // answer.
    bool execute();
    // The key-equivalent rule: the entry has a character, the characters are equal in
    // lower case, and the named keys and the modifiers are equal.
    static bool keyMatches(const UKeyCode& entry, const UKeyCode& key);

private:
    friend class UMenu;
    std::string title_;
    int32_t tag_ = 0;
    UKeyCode key_;
    uint32_t flags_ = 0;
    bool enabled_ = true;
    bool checked_ = false;
    CmObject* target_ = nullptr;
    UMenu* subMenu_ = nullptr;
    UBitmap* icon_ = nullptr;
    UMenu* menu_ = nullptr; // the menu that holds the item
};

class UMenu : public FShared {
    LUMETRA_DECLARE_CLASS(UMenu, FShared)
public:
    // Flags: the update pass leaves the menu's own state alone; never disabled as a whole;
    // enabled; blocked (a modal loop runs).
    static constexpr uint32_t kKeepState = 0x2;
    static constexpr uint32_t kNeverDisabled = 0x4;
    static constexpr uint32_t kEnabled = 0x8;
    static constexpr uint32_t kBlocked = 0x20;
    // Menu IDs are the lowest free bit of a set that grows 256 bits at a time, plus 10.
    static constexpr int32_t kFirstMenuID = 10;
    static constexpr int32_t kMenuIDGrowth = 256;

    // The flags without kKeepState, with kEnabled.
    explicit UMenu(const char* title = nullptr, uint32_t flags = 0);
    ~UMenu() override;
    // A plain UMenu (a window menu's windows are not carried over) with its own menu ID and
    // copies of the entries and sub-menus; null while the menu is shown, since the server's
    // menu under its number cannot have two owners, or when a sub-menu cannot be copied.
    CmObject* clone() const override;

    const std::string& getTitle() const { return title_; }
    // A null title leaves the title; a shown menu shows the new one at once.
    void setTitle(const char* title);
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    // The menu's own ID, taken when it is made and freed with it (0 when none was left).
    int16_t getMenuID() const { return menuID_; }
    // The server's menu number (the menu ID) while the menu is shown; 0 otherwise.
    int16_t getIdentity() const { return identity_; }
    // The menu the server shows under this identity; null when none.
    static UMenu* findShownMenu(int16_t identity);
    // IDs in use (tests, benchmarks).
    static int32_t takeMenuID();
    static void freeMenuID(int32_t id);
    // False when a kNeverDisabled menu is asked to disable; otherwise sets kEnabled and
    // enables or disables the entry that opens the menu.
    bool setEnabled(bool enabled);
    bool isEnabled() const { return (flags_ & kEnabled) != 0; }
    void setBlocked(bool blocked);
    // The entry that opens this menu, or null.
    UMenuItem* getParentItem() const { return parentItem_; }
    bool isInMenuBar() const { return inBar_; }

    // Takes over the caller's reference.
    UMenuItem* addItem(UMenuItem* item);
    UMenuItem* addItem(const char* title, int32_t tag, const UKeyCode& key = UKeyCode(), CmObject* target = nullptr,
                       uint32_t flags = 0);
    // A new entry with no key and the icon (retained; may be null); null (and no entry)
    // for a null title.
    UMenuItem* appendItem(const char* title, int32_t tag, CmObject* target = nullptr, UBitmap* icon = nullptr);
    void addSeparator();
    // An item titled title that opens the menu; takes over the caller's reference to it.
    UMenuItem* appendSubMenu(const char* title, UMenu* menu);
    // Takes over the caller's reference; the item becomes item `number` (from 1). A
    // number outside 1..count appends.
    UMenuItem* insertItem(UMenuItem* item, int32_t number);
    // Takes the entry out (the server's copy too) and releases it; false when the menu does
    // not hold it.
    bool removeItem(UMenuItem* item);
    // Releases every item; the server's copy empties with it.
    void removeAllItems();
    int32_t countItems() const { return int32_t(items_.size()); }
    // The entry at index (from 0); null outside 0..count - 1.
    UMenuItem* getItem(int32_t index) const;
    // The entry the server numbers `number` (from 1); null outside 1..count.
    UMenuItem* getItemByNumber(int32_t number) const { return getItem(number - 1); }
    // The first item with the tag, searching sub-menus too; null when none.
    UMenuItem* findItemByTag(int32_t tag) const;
    // The first item whose key equivalent matches the key (UMenuItem::keyMatches),
    // searching the sub-menus of entries in entry order; enabled states are not consulted.
    UMenuItem* findItemByKey(const UKeyCode& key) const;
    // The first matching entry executes; false when none.
    bool handleKey(const UKeyCode& key);
    // A choice the server reported: entry `number` (from 1) executes when the menu is shown
    // under the identity, else each sub-menu is asked in entry order; false when none did.
    bool executeSelection(int16_t identity, int32_t number);

    // The update pass: a blocked menu answers false and a keep-state menu its enabled
    // flag, asking no entry; otherwise every entry is updated, and a menu outside the
    // menu bar is enabled exactly when it has entries. Answers the enabled flag.
    bool updateItems();
    void update() { updateItems(); }

    // The server's copy: made on install, dropped on remove.
    void install(int16_t beforeIdentity);
    void remove();
    // Shows an item's state in the server's copy.
    void showItem(const UMenuItem* item);

    // Opens the menu as a pop-up with its top-left corner at the screen point and tracks
    // it until the user chooses or dismisses it; a chosen item executes (message 1002 to
    // its target). Answers the item chosen, or null (also without a window server).
    UMenuItem* popUp(int32_t left, int32_t top);
    // The same at a global point with entry `marked` (from 0; -1 none) checked and under
    // the mouse. The point is kept within the rect of its screen, whose bottom is raised
    // by the menu's height + 6 (by 72 when the menu is as tall as the rect): the pane
    // opens whole above the screen's bottom. A chosen entry's tag goes to `tag` (when
    // given) and the entry executes; the cursor is the arrow afterwards. Answers the
    // chosen entry's index in its menu, or -1 (also for an empty menu).
    int32_t popUp(const UPoint& where, int32_t marked, int32_t* tag);
    // Where popUp puts a menu of that height for a point on a screen of that rect.
    static UPoint placePopUp(const UPoint& where, const URect& screen, int32_t height);

private:
    // This menu or one of its sub-menus shown under the identity; null when none.
    const UMenu* findByIdentity(int16_t identity) const;
    // Gives the sub-menu of an entry added while this menu is shown its server copy.
    void installSubMenuOf(UMenuItem& item);

    friend class UMenuBar;
    friend class UMenuItem;
    std::string title_;
    uint32_t flags_ = 0;
    std::vector<UMenuItem*> items_;
    int16_t menuID_ = 0;
    int16_t identity_ = 0;
    UMenuItem* parentItem_ = nullptr;
    bool inBar_ = false;
};

class UWindow;

// The "Window" menu: its command entries, then one entry per window (tag -995, the window
// as target). Windows beyond the tenth wait in the overflow list for a free entry. It has
// no class name of its own.
class UWindowMenu : public UMenu {
public:
    // At most this many window entries; the others wait in the overflow list.
    static constexpr int32_t kMaxWindowEntries = 10;

    explicit UWindowMenu(const char* title) : UMenu(title) { setFlags(getFlags() | kKeepState); }

    // The entries before the window entries, recorded when the menu is built.
    int32_t getFixedCount() const { return fixedCount_; }
    // Not owning; in order.
    const std::vector<UWindow*>& getOverflow() const { return overflow_; }
    // The window's own entry; null when it has none.
    UMenuItem* findWindowItem(const UWindow* window) const;
    int32_t countWindowItems() const;

private:
    friend class UMenuBar;
    std::vector<UWindow*> overflow_;
    int32_t fixedCount_ = 0;
};

// What the window menu asks of the parts that come later: the windows browser (a dialog in
// mode 0, a window in mode 1, kept out of tiling and cascading while open) and the window
// layouts. Unset entries leave "Windows..." without effect and the layouts out.
struct UWindowMenuHooks {
    void (*runWindowsBrowserDialog)() = nullptr;
    void (*showWindowsBrowserWindow)() = nullptr;
    UWindow* (*findWindowsBrowserWindow)() = nullptr;
    void (*registerLayoutCommands)() = nullptr;
    UMenu* (*createLayoutMenu)() = nullptr; // one reference for the caller
};

class UMenuBar : public FShared {
    LUMETRA_DECLARE_CLASS(UMenuBar, FShared)
public:
    // Its menus are in the server's menu bar.
    static constexpr uint32_t kInstalled = 1;
    // Queued for an enabled-state update (UController::invalidateMenus).
    static constexpr uint32_t kUpdatePending = 2;
    // The window menu's tags.
    static constexpr int32_t kCascade = -992;
    static constexpr int32_t kTileVertically = -993;
    static constexpr int32_t kTileHorizontally = -994;
    static constexpr int32_t kWindowEntry = -995;
    static constexpr int32_t kWindowsBrowser = -996;
    static constexpr int32_t kClose = -997;
    static constexpr int32_t kCloseAll = -998;
    static constexpr int32_t kRestoreAll = -999;
    static constexpr int32_t kMinimizeAll = -1000;
    // Directions of UDesktop::tileWindows.
    static constexpr int32_t kTileHorizontal = 0;
    static constexpr int32_t kTileVertical = 1;

    // Brings the application menu (About, tag 16, and Quit, tag 7).
    UMenuBar();
    ~UMenuBar() override;

    UMenu* getApplicationMenu() const { return applicationMenu_; }
    // Takes over the caller's reference.
    void addMenu(UMenu* menu);
    int32_t countMenus() const { return int32_t(menus_.size()); }
    UMenu* getMenu(int32_t index) const;
    // The menu shown under this server identity; null when none.
    UMenu* findMenuByIdentity(int16_t identity) const;
    // The fixed menu (none until added); takes over the caller's reference.
    void addFixedMenu(UMenu* menu);
    UMenu* getFixedMenu() const { return fixedMenu_; }
    UMenuItem* findItemByTag(int32_t tag) const;

    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }

    bool isInstalled() const { return (flags_ & kInstalled) != 0; }
    void install();
    void remove();
    // Refreshes every item's enabled state; clears kUpdatePending.
    void update();
    // While blocked (a modal loop or session runs), no key or choice reaches an item and
    // the update pass leaves every menu disabled.
    void setBlocked(bool blocked);
    bool isBlocked() const { return blocked_; }
    // The first entry, in bar order, whose key equivalent matches the key executes, enabled
    // or not; false when none.
    bool handleKey(const UKeyCode& key);
    // A choice from the server's menu: the controller's standard items first, then, on an
    // installed bar, each menu in bar order until one executes the entry.
    bool handleMenuSelect(int16_t identity, int32_t item);

    // --- the window menu
    // Builds and adds the "Window" menu; false when the bar has one already.
    bool buildWindowMenu(bool withLayouts);
    UWindowMenu* getWindowMenu() const { return windowMenu_; }
    // A window's entry comes, goes and follows its name (the windows call these).
    void addWindowItem(UWindow* window);
    void removeWindowItem(UWindow* window);
    void updateWindowItem(UWindow* window);
    // The window menu's commands (message 1002 with its tags); false for anything else and
    // on a bar without window menu.
    bool handleMessage(FMessage* message) override;
    static void setWindowMenuHooks(const UWindowMenuHooks& hooks);
    static const UWindowMenuHooks& getWindowMenuHooks();

private:
    std::vector<UMenu*> allMenus() const;
    // The windows with an entry, in menu order.
    std::vector<UWindow*> listedWindows() const;

    UMenu* applicationMenu_;
    std::vector<UMenu*> menus_;
    UMenu* fixedMenu_ = nullptr;
    UWindowMenu* windowMenu_ = nullptr; // one of menus_
    // The document windows front to back when Minimize All last ran: a minimised window
    // leaves the desktop's front while the screen keeps its place, and Restore All puts the
    // desktop's order back to match. Compared with the windows still open, never followed.
    std::vector<const UWindow*> orderBeforeMinimizing_;
    uint32_t flags_ = 0;
    bool blocked_ = false;
};

} // namespace lumetra
