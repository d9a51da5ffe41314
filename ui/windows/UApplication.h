#pragma once
// The base of the one application object: it names the application, makes the event
// controller, runs the start-up (translations, drawing schemes, splash, the
// application's own initialisation, the start-up hooks, the menu bar) and then the
// controller's run loop until the user quits. It builds the "File" and "Edit" menus,
// answers Quit and About, receives files to open and loads skin files.
//
// It is the application host of the foundation: initialize, hideSplash, dispatchEvent and
// serveIdleTasks are its share of FApplicationHost's start and run-loop step.

#include <cstdint>
#include <string>

#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FShared.h"
#include "persistence/files/FPath.h"

namespace lumetra {

class CmLinkedList;
class FMessage;
class UController;
class UMenu;
class UMenuBar;
class UDescriptionClient;
class UIControlElement;
class UMenuItem;
class UView;
class UWindow;

// What the skin layer does for UApplication::loadSkin. Until it fills these in, a skin
// file cannot be parsed, and loadSkin reports that.
struct USkinServices {
    // The skin manager's questions; null: there is no skin manager.
    bool (*isKnownSkin)(const FNPath& path) = nullptr;
    bool (*isValidSkin)(const FNPath& path) = nullptr;
    void (*addSkin)(const FNPath& path) = nullptr;
    // Deletes the skin manager; the application's destructor calls it.
    void (*deleteSkinManager)() = nullptr;
    // Parses the file into the current skin description; on failure the error and context
    // texts (either may stay empty). Null: no skin reader.
    bool (*loadSkinFile)(const FNPath& path, std::string& error, std::string& context) = nullptr;
    // Preloads the description's resources and tells the skin listeners.
    void (*skinChanged)() = nullptr;
    // Applies the current description again to the view trees built from it.
    bool (*reapply)() = nullptr;
};

class UApplication : public FShared, public FApplicationHost {
    LUMETRA_DECLARE_CLASS(UApplication, FShared)
public:
    // Standard menu tags.
    enum Tag : int32_t {
        kNew = 1,
        kOpen = 2,
        kClose = 3,
        kSave = 4,
        kSaveAs = 5,
        kRevert = 6,
        kQuit = 7,
        kUndo = 8,
        kRedo = 9,
        kCut = 10,
        kCopy = 11,
        kPaste = 12,
        kDelete = 13,
        kSelectAll = 14,
        kSelectNone = 15,
        kAbout = 16,
    };

    // Becomes the process-wide application and makes the controller (the process-wide
    // controller), then runs the host-class registrations queued while the program loaded.
    // Without a name the application is called by the translated "Application".
    explicit UApplication(uint32_t controllerMode = 0, const char* name = nullptr, bool option = false);
    UApplication(const UApplication&) = delete;
    UApplication& operator=(const UApplication&) = delete;
    // Empties the clipboard, stops message delivery, deletes the controller (which runs
    // the shut-down hooks) and clears the process-wide application.
    ~UApplication() override;

    static UApplication* getApplication();
    UController* getController() const { return controller_; }

    // --- The life of the application ----------------------------------------------------------
    virtual void run();
    virtual void processStartupEvents();
    // The application's own initialisation; the base answers whether the start-up goes on
    // (false once setStartupAborted was called). An override ends with the base's answer.
    bool initialize() override { return !startupAborted_; }
    void setStartupAborted(bool aborted) { startupAborted_ = aborted; }
    bool isStartupAborted() const { return startupAborted_; }
    virtual void setActive(bool active) { active_ = active; }
    virtual bool isActive() const { return active_; }

    // --- Menus ----------------------------------------------------------------------------------
    // One reference for the caller (run hands it to the controller).
    virtual UMenuBar* createMenuBar();
    virtual UMenuItem* findMenuItem(int32_t tag);
    virtual UMenu* getFirstStandardMenu() const { return firstMenu_; }
    virtual UMenu* getSecondStandardMenu() const { return secondMenu_; }
    virtual bool handleMenuKey(const struct UKeyCode& key);

    // --- Windows, schemes and skins ---------------------------------------------------------------
    virtual void unregisterWindowFactory(CmObject* factory);
    virtual bool createScheme();
    virtual bool loadUserInterface();
    // Further controls a skin's "control" element may name; none here.
    virtual UView* createSkinControl(UIControlElement* element, UDescriptionClient* client);
    // The window dragger (a UWindowDragger), made once when the run starts.
    virtual CmObject* createWindowDragger();
    virtual bool canQuit() { return true; }
    void setSkinPath(const FNPath& path) { skinPath_ = path; }
    const FNPath& getSkinPath() const { return skinPath_; }
    bool loadSkin(const FNPath& path);
    static void setSkinServices(const USkinServices& services);
    static const USkinServices& getSkinServices();

    // --- Names and versions -------------------------------------------------------------------------
    virtual const char* getAppName() const;
    virtual void setAppName(const char* name);
    virtual const char* getVersion() const;
    virtual const char* getVersionInfo() const;
    virtual void setVersion(const char* version, const char* info);
    virtual void setRunMode(int32_t mode);
    virtual int32_t getRunMode() const;
    virtual uint32_t getCreatorCode() const { return 0x3F3F3F3Fu; } // '????'

    // --- Splash and about box ----------------------------------------------------------------------
    // The installed presenter builds and shows the splash (handing it to setSplash) or the
    // about box. Without one, the base shows the application's name in a note alert for the
    // about box and nothing for the splash. A subclass that shows a window of its own hands
    // it to setSplash.
    virtual void showAbout(bool splash);
    using AboutPresenter = void (*)(UApplication& application, bool splash);
    // Installed by the library that holds the about box; null removes it.
    static void setAboutPresenter(AboutPresenter presenter);
    virtual void hideAbout();
    virtual void showStartupMessage(const char*) {}
    // Takes over the caller's reference.
    void setSplash(UWindow* window);
    UWindow* getSplash() const { return splash_; }
    // How long a shown splash stays at least (8000 ms unless set).
    static void setMinimumSplashTime(int32_t ms);
    static int32_t getMinimumSplashTime();
    // True once the program has been told to end (a termination signal): the splash then
    // keeps the start no longer, so the program quits as promptly as it does later.
    virtual bool terminationPending() const { return false; }

    // --- Files ----------------------------------------------------------------------------------------
    virtual bool openFile(FNPath& path);
    // openFile for every path of the list in order; true when one answered true.
    virtual bool openFiles(CmLinkedList* paths);
    virtual bool canOpenFile(const FNPath&) { return false; }

    bool handleMessage(FMessage* message) override;

    // Seconds since 1970 × 1000 plus the millisecond clock modulo 1000, always above the
    // last answer (unsigned 32-bit, wrapping).
    static uint32_t getUniqueTimeStamp();
    // Tests: the last stamp.
    static void setLastTimeStamp(uint32_t stamp);

    // FApplicationHost: the splash goes when the start ends early; one event; the menu
    // bars queued for an update.
    void hideSplash() override { hideAbout(); }
    void dispatchEvent() override;
    void serveIdleTasks() override;

    bool getOption() const { return option_; }

private:
    // After the start-up: until the minimum splash time has passed since `start`, or a
    // click, a key, a held button, a held modifier or a pending termination ends it.
    void waitForSplash(int32_t start);

    bool active_ = false;
    bool startupAborted_ = false;
    bool option_;
    FNPath skinPath_;
    UMenu* firstMenu_ = nullptr;
    UMenu* secondMenu_ = nullptr;
    UWindow* splash_ = nullptr;
    UController* controller_ = nullptr;
    CmObject* dragger_ = nullptr;
};

// Registers UApplication, UController and the menu classes (made only by the program, so
// not by name) and UTimer (by name a timer without receiver), and places the key codes'
// start-up hook.
void registerApplicationClasses();

} // namespace lumetra
