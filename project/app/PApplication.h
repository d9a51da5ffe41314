#pragma once
// The program's application object: it creates the process-wide services that outlive
// every project (studio, transport, open projects, the default worker), installs the
// program's scheme, loads the skin and the settings, drives the program's part of the
// start-up (components, devices, the "DockIcon" question), shows the splash and the about
// box, forwards the project calls to PProjectFiles, builds the menu bar and answers the
// commands that belong to no window. Destroying it saves the device list and the settings
// and takes the services down in a fixed order.
//
// `lumetra PROJECT... [--screenshot FILE]` hands the projects to open (and the screenshot
// to take once the first project window is drawn) before run.

#include "framework/application/GApplication.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FWorkerThread;
class PArrangement;
class PProjectFilterHandler;
class PStudio;
class ScoreMenu;
class UWindow;

class PApplication : public GApplication {
    LUMETRA_DECLARE_CLASS(PApplication, GApplication)
public:
    static constexpr const char* kName = "Lumetra Kiv";
    // The folder name of the settings and data, which lumetra-cli shares.
    static constexpr const char* kFolderName = "Lumetra";
    static constexpr const char* kVersionText = "Version 1.0.10";
    static constexpr const char* kVersionInfo = "110";
    static constexpr const char* kBuildDate = "Feb 20 2006";
    static constexpr uint32_t kCreator = 0x42724C75; // 'BrLu'
    static constexpr const char* kSkinWord = "tolvarine";
    static constexpr int32_t kMaximumUndo = 10;
    static constexpr const char* kStartupPrefix = "Initializing: ";
    static constexpr uint32_t kAllButMaximumUndo = ~uint32_t(GApplication::kPrefMaximumUndo);
    // The studio's hints that its panel list changed.
    static constexpr int32_t kPanelsAdded = 102;
    static constexpr int32_t kPanelsRemoved = 103;

    PApplication();
    ~PApplication() override;
    static PApplication* get();

    // Raises the soft open-files limit to min(10240, hard limit); failures are ignored.
    static void raiseOpenFileLimit();
    // SIGINT, SIGTERM and SIGHUP quit the program at its next idle pass without asking (a
    // splash still up ends at once): the settings are saved, the projects on disk stay as
    // they are.
    static void catchTerminationSignals();
    // The first of those signals that arrived, 0 while none did.
    static int terminationSignal();
    // As if none had arrived (tests).
    static void resetTerminationSignal();
    // The start-up hook "PApplication".
    static bool startupHook();

    // --- what the program asks for before run
    void setStartupProjects(std::vector<std::string> paths) { startupProjects_ = std::move(paths); }
    // Written once the first project window has been drawn; then the program quits.
    void setScreenshotPath(std::string path) { screenshotPath_ = std::move(path); }
    // 0, or 1 when a screenshot was asked for and could not be written, or a project given
    // on the command line could not be opened.
    int exitCode() const { return exitCode_; }

    // Quits without asking any window whether to save: unsaved changes are dropped and no
    // file is written but the settings (a termination signal, a finished screenshot).
    void quitWithoutAsking();

    // --- UApplication and GApplication
    bool handleMessage(FMessage* message) override;
    void processStartupEvents() override;
    bool initialize() override;
    void setActive(bool active) override;
    UMenuBar* createMenuBar() override;
    // The project filters' items in the File menu's Import and Export submenus.
    void addProjectFilterItems();
    // Audio > Plug-ins: the installed effects for offline processing, once the devices
    // started the plug-in manager.
    void addPlugInProcessItems();
    bool createScheme() override;
    bool canQuit() override;
    // A termination signal arrived.
    bool terminationPending() const override;
    // Each pass of every loop, a modal run's too: a termination signal quits, and cancels the
    // dialog that holds the loop.
    void serveIdleTasks() override;
    void showAbout(bool splash) override;
    void hideAbout() override;
    void showStartupMessage(const char* text) override;
    bool openFile(FNPath& path) override;
    bool canOpenFile(const FNPath& path) override;
    void knobModeChanged(int32_t mode) override { setKnobMode(mode); }
    GDocument* newDocument(CmObject* documentTemplate) override;
    GDocument* openDocument(FNPath* path, bool readAgain) override;
    bool saveDocument(GDocument* document, FPath* path) override;
    GDocument* getActiveDocument() override;
    void getDocumentFileTypes(bool withSibling, CmContainer& list) override;
    FFileType& getDocumentFileType() override;
    void addDocumentClasses(FClassAllowList& list) override;
    using GApplication::update;
    void update(CmObject* sender, int32_t hint) override;

    // --- the program's own
    void setKnobMode(int32_t mode);
    PArrangement* newProject(bool noTemplateDialog);
    PArrangement* openProject(FNPath* path, bool skipAlreadyOpen);
    bool saveProject(PArrangement* document, FNPath* path);

    UMenu* getDevicesMenu() const { return devicesMenu_; }
    ScoreMenu* getScoreMenu() const { return scoreMenu_; }
    void rebuildDevicesMenu();
    PStudio* getStudio() const { return studio_; }
    // The splash's status line ("Initializing: " and the step); empty without a splash.
    const std::string& getStartupStatus() const { return startupStatus_; }
    // Every status line the splash showed, in order (tests).
    const std::vector<std::string>& getStartupHistory() const { return startupHistory_; }
    // Whether the device list was read from the settings in this start.
    bool loadedDeviceList() const { return loadedDeviceList_; }
    // Whether the skin could not be loaded and the start-up was stopped.
    bool skinFailed() const { return skinFailed_; }
    // The about box or splash while it is open, and its text lines top to bottom. The
    // about box runs modally from showAbout(false) until a click or Esc closes it.
    UWindow* getAboutWindow() const { return aboutBox_ ? aboutBox_ : about_; }
    std::vector<std::string> getAboutLines() const;

    // The web addresses the Help and Upgrades items opened (tests; headless they are
    // only recorded).
    static const std::vector<std::string>& getOpenedLinks();

private:
    bool handleTag(int32_t tag);
    // Whether the Help or Upgrades tag opens a web page.
    static bool opensPage(int32_t tag);
    // 1 handled or available, -1 refused or not available, 0 not the application's.
    int32_t handleAction(FMessage* message, class GAction* action, bool perform);
    int32_t frameworkAnswer(FMessage* message);
    int32_t saveAsTemplate();
    int32_t importMidiFile();
    // "Import Lumetra Song" (kind 0) and "Import Lumetra Arrangement" (kind 1).
    int32_t importOldSong(int32_t kind);
    // The file read into a new project by the filter, in a project folder the user
    // chooses; false when the file cannot be opened.
    bool openFileAsProject(const std::string& file, class UFileFilter& filter);
    // "Import Lumetra Part": a part file chosen by the user read into the active project.
    int32_t importOldPart();
    // The part file read into the active project; false when it cannot be opened.
    bool importPartFile(const std::string& file);
    // "Import Lumetra Mixer Map": the maps of a file the user chooses become MIDI devices.
    int32_t importMixerMap();
    // The file's maps installed with the MIDI device manager; false when the file cannot be
    // opened or its chunks are damaged (the alert says so).
    bool importMixerMapFile(const std::string& file);
    int32_t cleanup();
    // "Open URL": the typed URL's file fetched into the Downloads folder and opened.
    int32_t openUrl();
    void openStartupProjects();
    // The skin the settings name as the last one loaded, when it is not the program's own.
    void loadChosenSkin();
    // MIDI on the backend the audio device implies (JACK's beside JACK's audio), looked at
    // again whenever the engine's driver changed (a server found while the program runs).
    void followAudioWithMidi();
    void takeScreenshotWhenDrawn();
    void runAboutBox();
    friend class PIdleWatch;

    PStudio* studio_ = nullptr;
    FWorkerThread* worker_ = nullptr;
    PProjectFilterHandler* filterHandler_ = nullptr;
    UMenu* devicesMenu_ = nullptr;
    // The receiver of the score editor's menu actions, a command target from start-up on.
    ScoreMenu* scoreMenu_ = nullptr;
    UWindow* about_ = nullptr;    // the splash
    UWindow* aboutBox_ = nullptr; // while its modal run lasts
    CmObject* aboutStatus_ = nullptr; // the splash's status label
    CmObject* idleWatch_ = nullptr;
    std::string midiFollowsDriver_; // the driver the MIDI backend was last chosen for
    std::vector<std::string> startupProjects_;
    std::string screenshotPath_;
    std::string startupStatus_;
    std::vector<std::string> startupHistory_;
    int exitCode_ = 0;
    bool settingsApplied_ = false;
    bool loadedDeviceList_ = false;
    bool skinFailed_ = false;
    bool quitWithoutAsking_ = false;
};

} // namespace lumetra
