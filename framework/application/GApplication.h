#pragma once
// The framework's application: the toolkit's application base with the open documents,
// the processor that Undo and Redo act on, the preference manager, File and Edit menus
// bound to commands, the actions of the "File" and "Edit" categories, documents opened
// and saved as object archives, the recent-documents menus, the start-up action, auto
// save and the application's own settings and preferences. Keys go to the command
// manager. The program's application derives from it and supplies its documents.
//
// It is the framework's application hooks while it exists: actions reach it last, and
// documents enter its list.

#include "framework/GApplicationHooks.h"
#include "ui/windows/UApplication.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CmContainer;
class FClassAllowList;
class FFileType;
class FPath;
class GActionProcessorBase;
class GDocument;
class GPreferenceManager;
class UValue;

class GApplication : public UApplication, public GApplicationHooks {
    LUMETRA_DECLARE_CLASS(GApplication, UApplication)
public:
    static constexpr const char* kSection = "GApplication";
    static constexpr int32_t kDefaultAutoSaveInterval = 600000;

    // Start-up actions, as the "On Startup" preference lists them.
    enum StartupAction : int32_t {
        kDoNothing = 0,
        kOpenLastProject = 1,
        kOpenDefaultProject = 2,
        kShowOpenDialog = 3,
        kShowTemplateDialog = 4,
        kShowOpenOptions = 5,
    };

    // The tags of the preference entries, which syncPreference tells apart.
    enum PreferenceTag : int32_t {
        kTagShowTips = 1000,
        kTagMaximumUndo = 1001,
        kTagAutoSave = 1002,
        kTagAutoSaveInterval = 1003,
        kTagStartupAction = 1004,
        kTagKnobMode = 1005,
        kTagDragDelay = 1006,
        kTagSliderMode = 1007,
        kTagFileExtension = 1008,
    };

    // The bits of addPreferences.
    enum PreferenceBits : uint32_t {
        kPrefKnobMode = 1,
        kPrefShowTips = 2,
        kPrefMaximumUndo = 4,
        kPrefAutoSave = 8,
        kPrefStartup = 16,
        kPrefDragDelay = 32,
        kPrefSliderMode = 64,
        // Any of these adds the file-extension entry.
        kPrefFileExtensionAny = 16 | 32 | 64 | 128 | 256 | 512,
    };

    // Makes the global action processor (current from now on) and the preference
    // manager, and becomes the framework's application hooks.
    explicit GApplication(uint32_t flags = 0, const char* name = nullptr);
    GApplication(const GApplication&) = delete;
    GApplication& operator=(const GApplication&) = delete;
    // Leaves the idle receivers and the hooks, and releases the preference manager.
    ~GApplication() override;

    // The one application while it exists, else null.
    static GApplication* instance();

    // --- The toolkit application's operations ---------------------------------------------
    bool handleMessage(FMessage* message) override;
    // The stored auto-save settings and start-up action, the pending start-up events,
    // the recent menus, then the start-up action when no document is open.
    void processStartupEvents() override;
    // The standard menus with their items bound to commands, and "Key Commands...".
    UMenuBar* createMenuBar() override;
    UMenuBar* buildMenus() { return createMenuBar(); }
    // Forgets a recent menu or a macro menu; anything else goes to the base.
    void unregisterWindowFactory(CmObject* factory) override;
    // A file whose type is one of the document types for opening.
    bool openFile(FNPath& path) override;
    bool canOpenFile(const FNPath& path) override;
    // The command manager decides.
    bool handleMenuKey(const UKeyCode& key) override;
    // Each document window, front to back, is asked to close as "File"/"Close" asks it
    // (its owner saves, discards or refuses); the first that stays open stops the quit.
    // The windows that agreed are closed, so a second question asks nothing again.
    bool canQuit() override;
    bool handleKeyCommand(const UKeyCode& key) { return handleMenuKey(key); }

    // --- Document operations: the program's application replaces them ---------------------------
    virtual void knobModeChanged(int32_t) {}
    // Creates nothing here.
    virtual GDocument* newDocument(CmObject* documentTemplate);
    // Asks for a file when the path is null. The document is not retained for the caller.
    virtual GDocument* openDocument(FNPath* path, bool readAgain);
    // False, with the reason in getLastSaveError, when the document could not be saved;
    // the old file then stays as it was and the document stays modified.
    virtual bool saveDocument(GDocument* document, FPath* path);
    virtual GDocument* getActiveDocument() { return nullptr; }
    // Appends the document types (not retained by the list's mode) to the list.
    virtual void getDocumentFileTypes(bool forOpening, CmContainer& list);
    // An empty type, made on first use.
    virtual FFileType& getDocumentFileType();
    // The classes that an opened document file may create; "GDocument" is always allowed.
    virtual void addDocumentClasses(FClassAllowList& list);
    const std::string& getLastSaveError() const { return lastSaveError_; }
    // The root object of a document file when it is a "GDocument" of an allowed class,
    // else null; the caller holds the reference.
    static GDocument* readDocument(FNPath* path, const FClassAllowList& allowed);

    // --- Menus ---------------------------------------------------------------------------------------
    // The item of the command (its display name as title unless one is given) at the
    // index, or appended for -1; one reference stays with the menu.
    virtual UMenuItem* appendCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                         int32_t index, int32_t tag = 0);
    virtual void bindMenuItem(UMenuItem* item, const char* category, const char* name,
                              const char* displayName = nullptr);
    virtual void bindMenuItemByTag(UMenu* menu, int32_t tag, const char* category, const char* name);
    // A recent-documents menu placed in the File menu; the bar holds it.
    virtual UMenu* createRecentMenu(const char* title);
    UMenu* addRecentMenu(const char* title) { return createRecentMenu(title); }
    virtual bool addRecentDocument(FNPath* path);
    // The menu, or every recent menu for null.
    virtual void updateRecentMenu(UMenu* menu);
    int32_t countRecentMenus() const { return int32_t(recentMenus_.size()); }
    void updateEditMenus();
    // The bar's Undo (tag 8) and Redo (tag 9) items from the processor.
    void updateUndoRedoItems(UMenuBar* menuBar, GActionProcessorBase* processor);

    // --- Settings -------------------------------------------------------------------------------------
    void setAutoSave(bool on);
    bool isAutoSave() const { return autoSave_; }
    void setAutoSaveInterval(int32_t ms) { autoSaveInterval_ = ms; }
    int32_t getAutoSaveInterval() const { return autoSaveInterval_; }
    // When auto save was switched on or last performed (the controller's clock).
    int32_t getLastAutoSave() const { return lastAutoSave_; }
    void setLastAutoSave(int32_t ms) { lastAutoSave_ = ms; }
    void setStartupAction(int32_t action) { startupAction_ = action; }
    int32_t getStartupAction() const { return startupAction_; }

    // The start-up hook "GApplication": the key table, the recent list as a saved object
    // and the defaults of the section.
    static bool registerDefaults();
    // The File, Edit and Navigate commands with their default keys.
    static void registerGenericKeyTable();
    // The settings save hook.
    static void saveSettings();
    void addPreferences(uint32_t flags);
    void addGeneralPreferences(uint32_t flags) { addPreferences(flags); }
    // The change callback of every entry: direction 0 fills the value, any other takes it.
    static void syncPreference(UValue* value, int32_t direction);

    // --- The framework's hooks ----------------------------------------------------------------------
    CmObject* getFrontPanel() const override;
    CmObject* getFrontDocumentWindow() const override;
    CmObject* getApplication() const override { return const_cast<GApplication*>(this); }

private:
    // The "File" and "Edit" actions; false for any other.
    bool handleAction(FMessage* message, bool perform);
    int32_t performSave(bool newVersion);
    int32_t performSaveAs();
    int32_t performRevert();
    // The save-file selector; a path for the caller (one reference), or null.
    FNPath* selectFileToSave(const FNPath* proposed);
    void runStartupAction(int32_t action);
    void handleStartupMessage(FMessage* message);
    void reportSaveFailure();
    // Saves under a new path; a failed save leaves the document its previous path.
    void saveDocumentTo(GDocument* document, FNPath* path);

    std::vector<UMenu*> recentMenus_;
    GPreferenceManager* preferences_ = nullptr;
    int32_t lastAutoSave_ = 0;
    bool autoSave_ = false;
    int32_t autoSaveInterval_ = kDefaultAutoSaveInterval;
    int32_t startupAction_ = kDoNothing;
    std::string lastSaveError_;
};

void registerApplicationFrameworkClasses();

} // namespace lumetra
