#pragma once
// The window manager: the one object that ties windows to layouts. It keeps the
// registered window factories, the named window layouts with the active one, the
// "Window Layouts" sub-menus of the Window menu and the "Window Layout" commands, stores
// the named layouts in "Window Layouts.xml" in the settings folder, offers the project
// document the capture and restore of its own layout, and holds the flags that windows
// consult while a layout works on them (restoring, layout in progress, layouts enabled).
//
// What lives above this library reaches it through hooks: the name dialog and the
// organizer (the controls layer) and the command manager's actions, keys and menu
// bindings (the framework).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FArchive;
class FAttributes;
class FMessage;
class UMenu;
class UMenuItem;
class UWindow;
class UWindowFactory;
class UWindowLayout;

class UWindowManager : public FShared {
    LUMETRA_DECLARE_CLASS(UWindowManager, FShared)
public:
    static constexpr uint16_t kRestoring = 1;
    static constexpr uint16_t kLayoutInProgress = 4;
    static constexpr uint16_t kLayoutsEnabled = 8;
    // What the manager's dependents hear: its layouts or menus changed, or it goes.
    static constexpr int32_t kChangedHint = 1;
    static constexpr int32_t kDestroyedHint = 2;

    // Menu tags.
    static constexpr int32_t kNewTag = 10005;
    static constexpr int32_t kOrganizeTag = 10006;
    static constexpr int32_t kRecaptureTag = 10004;
    static constexpr int32_t kFirstLayoutTag = 10007;
    static constexpr int32_t kMenuLayouts = 9;
    static constexpr int32_t kBinaryVersion = 1;
    static constexpr int32_t kMaxStoredLayouts = 1000;
    static constexpr const char* kCategory = "Window Layout";
    static constexpr const char* kFileName = "Window Layouts";
    static constexpr const char* kFileRoot = "Layouts";

    // One default key: character, virtual key, modifier bits.
    struct KeyRecord {
        const char* command;
        uint8_t character;
        uint8_t virtualKey;
        uint8_t modifiers;
    };
    static constexpr int32_t kKeyCount = 12;
    static const KeyRecord kKeyTable[kKeyCount];

    // What the layers above install.
    struct Hooks {
        // The name dialog run modally; true after OK (the layout then has the name typed).
        bool (*runNameDialog)(const char* title, UWindowLayout* layout) = nullptr;
        // A new organizer panel, not yet shown; it holds its own reference until it closes.
        UWindow* (*createOrganizer)() = nullptr;
        // The category and name of an action object; false when it is none.
        bool (*readAction)(CmObject* action, CmStr& category, CmStr& name) = nullptr;
        // Makes the manager a command target and registers the key table.
        void (*registerCommands)(UWindowManager* manager) = nullptr;
        // The manager goes: it is no command target any more.
        void (*unregisterCommands)(UWindowManager* manager) = nullptr;
        // Binds a menu item to a command of a category, so that it shows the command's key.
        void (*bindMenuItem)(UMenuItem* item, const char* category, const char* command) = nullptr;
    };
    static void setHooks(const Hooks& hooks);
    static const Hooks& getHooks();

    // The process-wide manager, made on first use.
    static UWindowManager* getInstance();
    // The manager when one exists; never makes one.
    static UWindowManager* findInstance();
    // Deletes the manager (the application does when it goes; tests between cases) and
    // clears the layouts-initialised switch.
    static void destroyInstance();

    UWindowManager();
    ~UWindowManager() override;
    UWindowManager(const UWindowManager&) = delete;
    UWindowManager& operator=(const UWindowManager&) = delete;

    // --- Flags (on the process-wide manager) ----------------------------------------------
    static bool isLayoutInProgress();
    static void setLayoutInProgress(bool on);
    // While set, showing a window does not activate it and the focus does not move.
    static bool isRestoring();
    static void setRestoring(bool on);
    bool areLayoutsEnabled() const { return flags_ & kLayoutsEnabled; }
    uint16_t getFlags() const { return flags_; }

    // --- Factories ------------------------------------------------------------------------
    void addFactory(UWindowFactory* factory);
    void removeFactory(UWindowFactory* factory);
    UWindowFactory* findFactory(UWindow* window) const;
    UWindowFactory* findFactoryById(const char* id) const;
    int32_t countFactories() const { return int32_t(factories_.size()); }

    // --- Named layouts --------------------------------------------------------------------
    int32_t getLayoutCount() const { return int32_t(layouts_.size()); }
    UWindowLayout* getLayout(int32_t index) const;
    int32_t indexOfLayout(const UWindowLayout* layout) const;
    // "Not found" (translated) without a layout at the index.
    const char* getLayoutName(int32_t index) const;
    int32_t getActiveLayoutIndex() const { return indexOfLayout(active_); }
    UWindowLayout* getActiveLayout() const { return active_; }
    void setActiveLayout(UWindowLayout* layout);
    // -1 when cancelled, 1 after an interactive creation, else the new layout's index.
    int32_t newLayout(bool interactive);
    bool recaptureLayout();
    bool activateLayout(int32_t index);
    bool renameLayout(int32_t index, const char* name);
    bool removeLayout(int32_t index);
    void openOrganizer();

    // --- Menus and commands ---------------------------------------------------------------
    // Once: makes the manager and registers its commands.
    static void initLayouts();
    static bool areLayoutsInitialised();
    // A new "Window Layouts" menu (one reference for the caller), kept and rebuilt with
    // the others.
    UMenu* createLayoutMenu();
    void removeLayoutMenu(UMenu* menu);
    void buildLayoutMenu(UMenu* menu);
    void updateLayoutMenus();
    int32_t countLayoutMenus() const { return int32_t(menus_.size()); }
    // 1002 with a layout tag and 2000 with a "Window Layout" action; refused (answer -1)
    // while no project is open.
    bool handleMessage(FMessage* message) override;
    // A "Window Layout" command by name: -1 refused, 1 handled.
    int32_t performCommand(const char* name);
    void enableLayouts();
    void disableLayouts();

    // --- A project's own layout -----------------------------------------------------------
    // A new layout (the caller's reference) of the windows on screen.
    UWindowLayout* captureCurrentLayout(CmObject* context);
    void beginLayoutRestore();
    bool restoreMainWindow(UWindow* window, CmObject* context, CmObject* layout);
    bool applyStoredLayout(CmObject* context, CmObject* layout);
    // The layout list of older project files and the index of the project's layout; the
    // layout at that index (the caller's reference) or null.
    UWindowLayout* readLegacyLayouts(FArchive& archive);

    // --- Stored forms ---------------------------------------------------------------------
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& record) override;
    bool loadAttributes(FAttributes& record) override;
    int16_t getKeptValue() const { return kept_; }
    // Why the last read or load refused; empty after one that succeeded.
    const std::string& getReadFailure() const { return failure_; }

    static void loadLayoutsHook();
    static void saveLayoutsHook();

private:
    void deleteLayouts();
    // The binary layout list into `into` (emptied first); false on a damaged list.
    bool readLayoutList(FArchive& archive, std::vector<UWindowLayout*>& into);

    uint16_t flags_ = 0;
    int16_t kept_ = -1;
    std::vector<UWindowLayout*> layouts_;   // owned, menu order
    std::vector<UWindowFactory*> factories_; // one reference each
    std::vector<UMenu*> menus_;             // one reference each
    UWindowLayout* active_ = nullptr;
    std::string failure_;
    bool registered_ = false; // a command target of the command manager
};

void registerWindowManagerClasses();

} // namespace lumetra
