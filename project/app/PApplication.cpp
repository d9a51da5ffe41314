#include "project/app/PApplication.h"
#include "project/app/PAppFolders.h"

#include "foundation/misc/UConverter.h"
#include "persistence/files/FFileType.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"

#include "audio/fades/MFadeModifier.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "devices/midi/PRemote.h"
#include "engine/EngineCalls.h"
#include "platform/midi/MidiServices.h"
#include "devices/transport/TransportDevice.h"
#include "zovhost/deck/ZOVDeckRecording.h"
#include "zovhost/deck/ZOVJackTransport.h"
#include "zovhost/rewire/ZOVReWireDevice.h"
#include "foundation/components/FComponentScanner.h"
#include "framework/GHostCallbacks.h"
#include "framework/skins/GPlugHostContext.h"
#include "project/projectfilter/PProjectFilterHandler.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/trees/GHTMLBrowser.h"
#include "framework/skins/GPluginsView.h"
#include "framework/skins/GSkinPreference.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "foundation/threads/FWorkerThread.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GDocument.h"
#include "framework/GCommandManager.h"
#include "framework/preferences/GEditModifiers.h"
#include "framework/preferences/GPreferenceManager.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "foundation/object/FArchive.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/host/FHostContext.h"
#include "platform/dialogs/Alerts.h"
#include "platform/raster/Png.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PAppKeyTable.h"
#include "project/app/PMissingFilesPanel.h"
#include "project/app/PTemplatePanel.h"
#include "project/app/SorvaneScheme.h"
#include "project/cli/CliAlerts.h"
#include "project/cli/ProgramStart.h"
#include "project/browser/PArrExplorer.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/PLumetraEventImageScheme.h"
#include "editors/timeview/PTimeEditController.h"
#include "project/document/PProjectFiles.h"
#include "score/ui/ScoreMenu.h"
#include "project/projectfilter/PFilterInterfaces.h"
#include "ui/skin/UIDescription.h"
#include "transport/TGTransport.h"
#include "network/FUrlHttpHandler.h"
#include "network/NMessenger.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/panels/UAboutDialog.h"
#include "ui/skin/FSkinManager.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/controls/UPlugView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "zovhost/plugins/AFxManager.h"

#include <sys/resource.h>


#include <algorithm>
#include <atomic>
#include <csignal>

#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

PApplication* gApplication = nullptr;

UTranslatedString kBackupDescription{"Lumetra Project Backup File"};
UTranslatedString kPlugInsFolder{"Plug-ins"};
UTranslatedString kProjectFiltersPage{"Project Filters"};
UTranslatedString kProjectDescription{"Lumetra Project File"};
UTranslatedString kSiblingDescription{"Sorvane Project File"};
UTranslatedString kCacheDescription{"Lumetra Cache File"};
UTranslatedString kResources{"Resources"};
UTranslatedString kDefaultValues{"Default Values"};
UTranslatedString kHelpSystem{"Help System"};
UTranslatedString kComponents{"Components"};
UTranslatedString kDevices{"Devices"};
UTranslatedString kSplashTitle{"Initializing Lumetra Kiv..."};
UTranslatedString kAboutTitle{"About Lumetra Kiv"};
UTranslatedString kBuild{" Build "};
UTranslatedString kBuiltOn{" - Built on "};

// Where the skin loader keeps the skin file in use.
constexpr const char* kLastSkinSection = "UApplication";
constexpr const char* kLastSkinKey = "LastSkinfile";

// The project window's "Export" commands: the filter of that name exports the document;
// without one, whether the user left the filter switched on.
bool exportThroughFilter(PArrangement* document, const char* filterName)
{
    PProjectFilterHandler* handler = PProjectFilterHandler::getInstance();
    if (!document)
        return handler && PProjectFilterHandler::isSwitchedOn(filterName);
    return handler && handler->exportProject(filterName, document);
}

// The project window of a document; none.
UWindow* projectWindowOf(PArrangement* document)
{
    return document ? PProjectWindowFactory::projectWindowOf(document->getRoot()) : nullptr;
}

// The browser showing the project comes to the front, else a new one on the project window's
// time scale floats attached to the project window.
UWindow* openProjectBrowser(PArrangement* document)
{
    MRoot* root = document->getRoot();
    if (PArrExplorer* open = PArrExplorer::findFor(root)) {
        open->show();
        open->bringToFront();
        return open;
    }
    UWindow* project = projectWindowOf(document);
    PArrangeController* controller = project ? PProjectWindowFactory::arrangeControllerOf(project) : nullptr;
    PTimeEditController* editor = controller ? controller->getTimeEditController() : nullptr;
    PArrExplorer* browser = PArrExplorer::openFor(root, editor ? editor->getTimeScale() : nullptr);
    if (!browser)
        return nullptr;
    if (project)
        project->attachWindow(browser);
    browser->show();
    browser->bringToFront();
    return browser;
}

// The project window (kind 0) is the project window controller's, the browser (kind 1) the
// project browser; the windows showing a
// document hear its activation.
class AppArrangementHooks : public PDeviceSetupHooks {
public:
    CmObject* createWindow(PArrangement* document, int32_t kind) override
    {
        if (!document || !UController::getController())
            return nullptr;
        if (kind == 0)
            return PArrangeController::createProjectWindow(document);
        if (kind != 1)
            return nullptr;
        return openProjectBrowser(document);
    }
    void tellWindow(PArrangement* document, const char* message) override
    {
        UWindow* window = projectWindowOf(document);
        if (!window || !message)
            return;
        FMessage* note = new FMessage(message);
        window->handleMessage(note);
        note->release();
    }
};

class AppProjectFilesHooks : public PProjectFilesHooks {
public:
    std::optional<std::string> chooseTemplate() override;
    // A project whose window was closed gets a new one.
    void bringToFront(PArrangement* document) override
    {
        UWindow* window = projectWindowOf(document);
        if (!window && document)
            window = dynamic_cast<UWindow*>(document->createWindow(0));
        if (window) {
            window->show();
            window->bringToFront();
        }
    }
    void showWindow(PArrangement*, CmObject* window) override
    {
        if (auto* shown = dynamic_cast<UWindow*>(window)) {
            shown->show();
            shown->bringToFront();
        }
    }
    void stopAutoSaveTimer() override
    {
        if (PApplication* application = PApplication::get())
            application->setAutoSave(false);
    }
};

AppArrangementHooks gArrangementHooks;
AppProjectFilesHooks gProjectFilesHooks;

// The studio's modifier questions answered by the event controller.
class ControllerModifiers : public PModifierSource {
public:
    uint32_t getModifiers() override
    {
        UController* controller = UController::getController();
        return controller ? controller->getModifiers() : 0;
    }
    uint32_t getLastModifiers() override { return getModifiers(); }
};

ControllerModifiers gModifiers;

// The loop's passes at their full rate while the transport moves (the position display,
// the project window's cursor and the panel follow it), while the deck follows JACK's
// transport, which its idle pass reads, and while a remote is active.
bool transportMoves()
{
    const int32_t state = gTransport().getPlayState();
    if (state == TGTransport::kStarting || state == TGTransport::kRunning)
        return true;
    const TransportDevice* device = TransportDevice::getTransportDevice();
    if (device && (device->isForwarding() || device->isRewinding()))
        return true;
    // A MIDI remote's events wait in its queue for the idle pass, a joystick is read there.
    return ZOVJackTransport::instance().following() || PRemote::anyActive();
}

// The name-and-password dialog of http URLs that ask for one; shown by the main thread
// when it delivers the handler's request.
bool askHttpCredentials(const char* title, CmStr& name, CmStr& password)
{
    return UCommonDialog::askNameAndPassword(title, "", nullptr, nullptr, name, password);
}

} // namespace

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<int> gTerminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onTerminationSignal(int signal)
{
    int none = 0;
    gTerminationSignal.compare_exchange_strong(none, signal);
}

// How long a screenshot waits for the waveforms its window shows to be made.
constexpr int32_t kWaveformWaitMs = 10000;
constexpr int32_t kWaveformPassMs = 33; // two ticks

} // namespace

// On every idle pass, from the start-up on: a screenshot asked for is taken once the start-up
// is done and the first project window has been drawn, and then the program quits; nobody
// answers a dialog that holds the loop meanwhile: it is cancelled as Esc cancels it. (A
// termination signal is served by serveIdleTasks, the same way.)
class PIdleWatch : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        PApplication* application = PApplication::get();
        if (!application)
            return false;
        const bool terminating = gTerminationSignal.load() != 0;
        if (!terminating && !application->screenshotPath_.empty())
            cancelModalDialog(application->getController());
        if (!terminating && startupDone && !application->screenshotPath_.empty() && !screenshotTaken)
            application->takeScreenshotWhenDrawn();
        if (startupDone)
            application->followAudioWithMidi();
        return false;
    }
    static void cancelModalDialog(UController* controller)
    {
        UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
        UWindow* dialog = desktop ? desktop->getModalDialog() : nullptr;
        // A progress display is no question: it ends with its work.
        if (!dialog || !dialog->isA("UModalDialog") || !dialog->canClose())
            return;
        if (!dialog->requestClose() && desktop->getModalDialog() == dialog)
            dialog->close();
    }
    int32_t quietPasses = 0;
    int32_t drawnPasses = 0;
    int32_t waveformWaitStart = -1; // when the screenshot began to wait for waveforms, in ms
    bool waveformWaitOver = false;
    bool startupDone = false;
    bool screenshotTaken = false;
};

void PApplication::catchTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int PApplication::terminationSignal() { return gTerminationSignal.load(); }

void PApplication::resetTerminationSignal() { gTerminationSignal.store(0); }

bool PApplication::terminationPending() const { return terminationSignal() != 0; }

void PApplication::serveIdleTasks()
{
    GApplication::serveIdleTasks();
    if (!terminationPending())
        return;
    // On every pass of every loop, an alert's too, whose run blocks the idle passes. The
    // settings are saved on the way out, the projects are not; a quit's question cancelled
    // below refuses that quit, and the next pass quits without asking.
    quitWithoutAsking();
    PIdleWatch::cancelModalDialog(getController());
}

namespace {
// A project filter's window around its own view; the owner it names answers the template's
// values when it is one.
int32_t openComponentWindow(const char* title, const char* templateName, void* view, void* owner)
{
    void* found = nullptr;
    auto* unknown = static_cast<CmUnknownInterface*>(owner);
    if (!unknown || unknown->queryInterface(kPlugValueOwnerIID, &found) != kCmResultOk)
        found = nullptr;
    auto* values = static_cast<UPlugValueOwner*>(found);
    const int32_t result = runComponentWindow(title, templateName, static_cast<UPlugViewInterface*>(view), values);
    if (values)
        values->release();
    return result;
}
} // namespace

// --- The application -------------------------------------------------------------------------

namespace {
// Runs before the base class's controller looks for its folders.
const char* nameAfterFolders(const char* name)
{
    FApplicationHost::setFolderName(PApplication::kFolderName);
    const PAppFolderMove move = moveEarlierFolders(name, PApplication::kFolderName);
    for (const std::string& entry : move.moved)
        std::fprintf(stderr, "lumetra: an earlier build's file is now at %s\n", entry.c_str());
    for (const std::string& entry : move.kept)
        std::fprintf(stderr, "lumetra: left %s where it was: the shared folder has one of that name\n",
                     entry.c_str());
    return name;
}
} // namespace

PApplication::PApplication() : GApplication(0, nameAfterFolders(kName))
{
    gApplication = this;
    // The process-wide objects, in this order.
    studio_ = new PStudio();
    (void)gTransport();
    (void)MProject::instance();
    worker_ = new FWorkerThread();
    // Every file the program creates carries the program's creator.
    FNFileSystem::getNativeFileSystem().setCreatorCode(kCreator);
    setVersion(kVersionText, kVersionInfo);
    UIWizard::instance().addSymbol(kSkinWord);
    GCommandManager::instance().setMacrosEnabled(false);
    scoreMenu_ = new ScoreMenu();
    GCommandManager::instance().addCommandTarget(scoreMenu_);

    PArrangement::setHooks(&gArrangementHooks);
    FUrlHttpHandler::setCredentialsPrompt(&askHttpCredentials);
    PProjectFiles::instance().setHooks(&gProjectFilesHooks);
    installAppPoolHooks(true);
    PModifierSource::set(&gModifiers);
    installDeckTrackLimits(true);
    // The one broker of project filters; its start-up hook lets it hear of the components.
    filterHandler_ = new PProjectFilterHandler;
    PProjectFilterHandler::setInstance(filterHandler_);
    FHostServices services;
    services.applicationName = &hostGetApplicationName;
    services.applicationVersion = &hostGetApplicationVersion;
    services.applicationVersionInfo = &hostGetApplicationVersionInfo;
    services.applicationFolder = &hostGetApplicationFolderSized;
    services.settings = []() -> void* { return GPlugSettings::instance().getInterface(); };
    services.openWindow = &openComponentWindow;
    services.createViewHost = []() -> void* { return UPlugViewHost::create(); };
    services.idle = [] {
        if (UController* controller = UController::getController())
            controller->idle();
    };
    setHostServices(services);
    PArrangeController::setProjectFilterHandler(&exportThroughFilter);
}

void PApplication::followAudioWithMidi()
{
    // With the audio on JACK the MIDI ports are JACK's too, unless LUMETRA_MIDI_BACKEND
    // chose otherwise; the MIDI system, opened on the other backend while the deck found its
    // driver, opens again on JACK's.
    char driver[33] = {};
    if (!engineGetCurrentDriverName(driver))
        driver[0] = '\0';
    if (midiFollowsDriver_ == driver)
        return;
    const bool wasOnJack = midiFollowsDriver_ == "JACK";
    midiFollowsDriver_ = driver;
    const bool onJack = std::strcmp(driver, "JACK") == 0;
    midi::Backend* before = midi::currentBackend();
    midi::setImpliedBackendName(onJack ? "jack" : "");
    POSXMidi* system = POSXMidi::getGlobal();
    if (midi::currentBackend() == before || !system || !system->isConnected())
        return;
    // The ports close on the backend they were opened on: closed on the next one, the first
    // would keep their connections and deliver what comes in to sockets that are gone.
    midi::setImpliedBackendName(wasOnJack ? "jack" : "");
    system->deactivatePorts(false);
    midi::setImpliedBackendName(onJack ? "jack" : "");
    system->activatePorts();
}

PApplication::~PApplication()
{
    PArrangeController::setProjectFilterHandler(nullptr);
    setHostServices(FHostServices());
    delete filterHandler_;
    filterHandler_ = nullptr;
    UController::setBusyHook(nullptr);
    // Nothing listens for peers once the program goes; the messenger itself lives on until
    // the shut-down hooks.
    if (NMessenger* messenger = NMessenger::getMessenger())
        messenger->stop();
    FUrlHttpHandler::setCredentialsPrompt(nullptr);
    if (idleWatch_) {
        if (UController* controller = getController())
            controller->removeIdleReceiver(idleWatch_);
        idleWatch_->release();
        idleWatch_ = nullptr;
    }
    hideAbout();
    GHTMLBrowser::deleteHelpBrowser();
    // 1. The undo history.
    if (GActionProcessorBase* processor = GApplicationHooks::get().getGlobalActionProcessor())
        processor->clear();
    // 2. and 3. The device list into the settings, then the settings file, written only
    // when it was read well.
    if (studio_)
        studio_->saveSetup();
    if (settingsApplied_ && !FDefaultPool::save())
        std::fprintf(stderr, "lumetra: the settings could not be saved\n");
    FDefaultPool::close();
    // The projects still open are the program's: they go before the studio they play on, as
    // a closed project goes, so that none outlives its program's devices.
    while (GApplicationHooks::get().countDocuments() > 0) {
        GDocument* document = GApplicationHooks::get().getDocument(GApplicationHooks::get().countDocuments() - 1);
        GApplicationHooks::get().removeDocument(document);
        document->release();
    }
    // 4. The studio.
    if (studio_) {
        studio_->removeDependent(this);
        studio_->deactivate();
        studio_->clear();
        delete studio_;
        studio_ = nullptr;
    }
    midi::setImpliedBackendName("");
    // 5. and 6. The open projects stay a process-wide list; the worker ends.
    if (worker_)
        worker_->terminate();
    worker_ = nullptr;
    // The fade completions the worker left (its cancelled renders among them) are this
    // program's, as is their place among its idle receivers.
    MFadeModifier::instance().endProgram();
    installDeckTrackLimits(false);
    PModifierSource::set(nullptr);
    installAppPoolHooks(false);
    PProjectFiles::instance().setHooks(nullptr);
    PArrangement::setHooks(nullptr);
    if (devicesMenu_)
        devicesMenu_->release();
    devicesMenu_ = nullptr;
    if (scoreMenu_) {
        GCommandManager::instance().removeCommandTarget(scoreMenu_);
        scoreMenu_->release();
        scoreMenu_ = nullptr;
    }
    if (gApplication == this)
        gApplication = nullptr;
}

PApplication* PApplication::get() { return gApplication; }

void PApplication::raiseOpenFileLimit()
{
    // The soft limit goes to 10240, or to the hard limit where that is lower (setting a
    // soft limit above the hard one would fail and leave the limit where it was).
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    rlim_t wanted = 10240;
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
        wanted = limit.rlim_max;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool PApplication::startupHook()
{
    const_cast<FFileType&>(programFileType(FProgramType::kProjectBackup)).setDescription(kBackupDescription.getText());
    const_cast<FFileType&>(programFileType(FProgramType::kLumetraProject)).setDescription(kProjectDescription.getText());
    const_cast<FFileType&>(programFileType(FProgramType::kSorvaneProject)).setDescription(kSiblingDescription.getText());
    const_cast<FFileType&>(programFileType(FProgramType::kCacheFile)).setDescription(kCacheDescription.getText());
    registerAppKeyTable();
    // The device browser has no menu item; its command exists so that the Key Commands
    // editor can give it a key.
    GCommandManager::instance().getCommand("Devices", "Open Device Browser");
    if (!FFileType::findType("lpr"))
        FFileType::registerType(programFileType(FProgramType::kLumetraProject));
    if (GApplication* application = GApplication::instance())
        application->addPreferences(kAllButMaximumUndo);
    GSkinPreference::addToPreferences();
    // The components the program runs, on a page of their own: each can be switched off.
    if (GPreferenceManager* preferences = GPreferenceManager::getInstance()) {
        auto* filters = new GPluginsPreference;
        filters->setCategory(kProjectFilterCategory);
        filters->setName(kProjectFiltersPage.getText());
        const char* path[] = {kPlugInsFolder.getText(), nullptr};
        preferences->addPreference(filters, path, nullptr);
    }
    GActionProcessor::setMaxUndo(kMaximumUndo);
    // Peers are heard only when the settings ask for it: the listeners stay off otherwise.
    if (NMessenger* messenger = NMessenger::getMessenger())
        messenger->startFromSettings();
    return true;
}

bool PApplication::createScheme()
{
    auto* scheme = new SorvaneScheme;
    auto* fallback = new UScheme;
    UScheme::setSchemes(scheme, scheme, fallback);
    scheme->release();
    fallback->release();
    return true;
}

bool PApplication::initialize()
{
    if (isStartupAborted())
        return false;
    showStartupMessage(kResources.getText());
    // Before the first skin: the loader asks it whether a skin is for this application,
    // and the skin preference page lists its skins.
    FSkinManager::createInstance();
    // The help browser that link views hand their links to.
    GHTMLBrowser::createHelpBrowser();
    // The skin is this program's: one that a program before it in the process loaded is not,
    // and without a skin of its own the program draws in the plain look.
    if (UIWizard::exists())
        UIWizard::instance().setDescription(nullptr);
    UController* controller = getController();
    FNPath resources(controller->getBundleContentsFolder());
    resources.descend("Resources", kPathFolder);
    FNPath skin("skin.brf", resources, kPathFile);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (files.exists(&skin)) {
        setSkinPath(skin);
        if (!loadSkin(skin)) {
            // Its alert said why; the program ends as failed.
            skinFailed_ = true;
            exitCode_ = 1;
            controller->quit();
        }
    } else {
        // The development layout: the source tree five levels above the build's Contents.
        FNPath development(controller->getBundleContentsFolder());
        for (int i = 0; i < 5; ++i)
            development.ascend();
        development.descend("resource", kPathFolder);
        development.descend("lumetra", kPathFolder);
        FNPath xml("skin.xml", development, kPathFile);
        setSkinPath(xml);
        // Not acted on when it fails; a tree without one is no error worth an alert.
        if (files.exists(&xml))
            (void)loadSkin(xml);
    }

    // From here on every time view draws its events in the program's look, with the skin's
    // colours and icons.
    MEventImageScheme::setScheme(new PLumetraEventImageScheme());

    // The tool modifiers' page and their defaults.
    GEditModifierPool::enablePreferencePage();
    GEditModifierPool& modifiers = GEditModifierPool::getGlobal();
    GEditModifiers* dragDrop = modifiers.findGroup("Drag & Drop");
    if (!dragDrop) {
        dragDrop = new GEditModifiers("Drag & Drop");
        modifiers.addGroup(dragDrop);
    }
    dragDrop->addEntry("Copy", UKeyCode::kOption);
    dragDrop->addEntry("Shared Copy", UKeyCode::kShift | UKeyCode::kOption);
    dragDrop->addEntry("Constraint Direction", UKeyCode::kCommand);
    GEditModifiers* selectTool = modifiers.findGroup("Select Tool");
    if (!selectTool) {
        selectTool = new GEditModifiers("Select Tool");
        modifiers.addGroup(selectTool);
    }
    selectTool->addEntry("Slip Event", UKeyCode::kOption | UKeyCode::kCommand);

    showStartupMessage(kDefaultValues.getText());
    // The skin loaded above named itself in a section of its own, which would shadow the
    // file's section of that name (read sections go behind those that exist).
    if (FDefaults* own = FDefaultPool::getSection(kLastSkinSection, 0, false)) {
        own->setObject(kLastSkinKey, nullptr);
        if (own->isEmpty())
            FDefaultPool::removeSection(kLastSkinSection, 0);
    }
    // The settings file the command line reads.
    FDefaultPool::load("Defaults", kFolderName, 1);
    loadChosenSkin();
    // As lumetra-cli starts: the mixer before the start-up hooks make the deck.
    startMixerBeforeHooks();
    return GApplication::initialize();
}

void PApplication::loadChosenSkin()
{
    // The skin loader keeps the last skin it loaded in the settings, so the skin the user
    // chose on the skin page is the one every later start loads; one that is gone since, or
    // that fails (its alert says why), leaves the program's own skin in force.
    if (skinFailed_)
        return;
    const FNPath own(getSkinPath());
    auto* chosen = dynamic_cast<FNPath*>(FDefaultPool::getObject(kLastSkinSection, kLastSkinKey, "FNPath", 0));
    if (!chosen) {
        FDefaultPool::setObject(kLastSkinSection, kLastSkinKey, new FNPath(own), 0);
        return;
    }
    FNPath wanted(*chosen);
    if (wanted.nativePath() == own.nativePath())
        return;
    // Only a skin the skin page offers (one of the skins folders'): the own skin of another
    // copy of the program, which an earlier start may have named, is not this one's.
    FSkinManager* skins = FSkinManager::getInstance();
    if (skins)
        skins->scanSkins();
    if (!skins || !FNFileSystem::getNativeFileSystem().exists(&wanted) || !skins->isKnownSkin(&wanted)) {
        FDefaultPool::setObject(kLastSkinSection, kLastSkinKey, new FNPath(own), 0);
        return;
    }
    if (loadSkin(wanted))
        setSkinPath(wanted);
    else
        // The settings keep naming the program's own skin.
        FDefaultPool::setObject(kLastSkinSection, kLastSkinKey, new FNPath(own), 0);
}

void PApplication::processStartupEvents()
{
    // A skin that could not be loaded asked the loop to end: nothing more starts.
    if (skinFailed_) {
        GApplication::hideAbout();
        return;
    }
    UController* controller = getController();
    // Before anything that may hold the loop in a dialog.
    idleWatch_ = new PIdleWatch;
    controller->addIdleReceiver(idleWatch_);
    UController::setBusyHook(&transportMoves);
    showStartupMessage(kHelpSystem.getText());
    // Without a map file the help still exists: help buttons and F1 then open nothing.
    UOnlineHelp::load();
    // The settings' saved objects, now that every saver is known. Only settings applied
    // whole are saved at the end: a file whose saved objects could not be read stays as it
    // was (a first start, without a file, applies and saves).
    settingsApplied_ = FDefaultPool::applyLoaded();

    showStartupMessage(kComponents.getText());
    FComponentScanner::instance().scan();
    addProjectFilterItems();

    showStartupMessage(kDevices.getText());
    studio_->addDependent(this);
    // Shift alone (no other modifier) starts without the stored device list.
    const uint32_t held = controller ? controller->getModifiers() & 0x0F : 0;
    loadedDeviceList_ = held != UKeyCode::kShift;
    if (loadedDeviceList_)
        studio_->restoreSetup();
    for (int32_t i = 0; i < studio_->getDeviceCount(); ++i)
        if (PDevice* device = studio_->getDevice(i))
            showStartupMessage(device->getName().text());
    studio_->activate();
    // A JACK server the setup names, not running yet, is taken once it answers.
    if (ZOVDeckEngineStatus* status = ZOVDeckEngineStatus::get())
        status->findStoredDevice(true);
    addPlugInProcessItems();
    followAudioWithMidi();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->dispatch();

    // The projects named on the command line, before the framework's start-up action
    // (which runs only when no document is open).
    openStartupProjects();
    GApplication::processStartupEvents();

    // No Dock here: the question is never asked, but "DockIcon" keeps its meaning.
    int32_t dock = 0;
    if (!FDefaultPool::lookupInt("Application", "DockIcon", dock))
        FDefaultPool::setInt("Application", "DockIcon", 1);

    static_cast<PIdleWatch*>(idleWatch_)->startupDone = true;
}

void PApplication::openStartupProjects()
{
    for (const std::string& given : startupProjects_) {
        auto* path = new FNPath(given.c_str(), kPathFile);
        PArrangement* document = openProject(path, false);
        path->release();
        if (!document) {
            // The reason is a text of the application's encoding; the terminal reads UTF-8.
            const std::string reason = cli::outputText(PProjectFiles::instance().lastOpenOutcome().reason);
            std::fprintf(stderr, "lumetra: the project \"%s\" could not be opened: %s\n", given.c_str(), reason.c_str());
            exitCode_ = 1;
        }
    }
}

void PApplication::takeScreenshotWhenDrawn()
{
    UController* controller = getController();
    UWindow* drawn = nullptr;
    for (UWindow* window : controller->getDesktop()->getWindows(UDesktop::kDocumentPlane))
        if (window->isShown() && PProjectWindowFactory::arrangeControllerOf(window))
            drawn = window;
    auto* receiver = static_cast<PIdleWatch*>(idleWatch_);
    if (!drawn && receiver->quietPasses++ > 2) {
        std::fprintf(stderr, "lumetra: --screenshot waits for a project window, and none was opened\n");
        exitCode_ = 1;
        quitWithoutAsking();
        return;
    }
    // Drawn, and one whole pass later still nothing to draw; the waveforms it showed while
    // they were being made are done and drawn too (a row draws again once its image is), for
    // at most kWaveformWaitMs.
    bool waveformsPending = false;
    if (drawn && !receiver->waveformWaitOver && PAudioEventImage::countAllAwaitedImages() > 0) {
        const int32_t now = UController::getMilliseconds();
        if (receiver->waveformWaitStart < 0)
            receiver->waveformWaitStart = now;
        waveformsPending = now - receiver->waveformWaitStart < kWaveformWaitMs;
        if (waveformsPending) {
            // The images come from a worker thread, whose progress wakes nothing on the
            // headless backend (its clock leaps through each wait): look again every two ticks,
            // so the wait spans as many passes as the worker may need.
            if (UController* controller = UController::getController())
                controller->wantPassWithin(
                    std::min<int32_t>(kWaveformPassMs, kWaveformWaitMs - (now - receiver->waveformWaitStart)));
        } else {
            receiver->waveformWaitOver = true;
            std::fprintf(stderr, "lumetra: --screenshot shows waveforms that were not made within %d s\n",
                         kWaveformWaitMs / 1000);
        }
    }
    if (!drawn || !drawn->getInvalidArea().isEmpty() || waveformsPending) {
        receiver->drawnPasses = 0;
        return;
    }
    if (++receiver->drawnPasses < 2)
        return;
    ui::WindowServer& server = ui::WindowServer::instance();
    server.drawMenuBar();
    server.flush();
    // The PNG writer writes beside the target and renames only a whole file over it.
    std::string error;
    bool written = false;
    if (auto* sdl = dynamic_cast<ui::SdlBackend*>(&server.backend())) {
        // What the host window shows, read back from it.
        raster::PixelMap shot(1, 1, 32);
        written = sdl->readBack(shot) && raster::writePng(shot, screenshotPath_, false, &error);
    } else {
        written = raster::writePng(server.composite(), screenshotPath_, false, &error);
    }
    if (!written) {
        std::fprintf(stderr, "lumetra: the screenshot \"%s\" could not be written%s%s\n", screenshotPath_.c_str(),
                     error.empty() ? "" : ": ", error.c_str());
        exitCode_ = 1;
    }
    receiver->screenshotTaken = true;
    quitWithoutAsking();
}

void PApplication::setActive(bool active)
{
    if (studio_) {
        if (active)
            studio_->resumeDevices(true);
        else
            studio_->suspendDevices(true);
    }
    GApplication::setActive(active);
}

bool PApplication::canQuit()
{
    // A device whose own program still runs holds the quit before any document is asked.
    return quitWithoutAsking_ || (ZOVReWireDevice::canQuitAll() && GApplication::canQuit());
}

void PApplication::quitWithoutAsking()
{
    quitWithoutAsking_ = true;
    if (UController* controller = getController())
        controller->quit();
}

void PApplication::setKnobMode(int32_t mode)
{
    // The effects hear it as the ZOV 2 "set edit knob mode" call.
    if (AFxManager* manager = AFxManager::get())
        manager->setKnobMode(mode);
}

// --- Splash and about box ------------------------------------------------------------------------

namespace {

// "Version 1.0.10", the about box's " Build 110", then " - Built on Feb 20 2006".
std::string versionLine(bool withBuild)
{
    std::string line = PApplication::kVersionText;
    if (withBuild)
        line += std::string(kBuild.getText()) + PApplication::kVersionInfo;
    return line + kBuiltOn.getText() + PApplication::kBuildDate;
}

// The version line's font: the scheme's font 2 at size 12.
UFont versionFont(UFont font)
{
    font.fontNumber = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getFont(2).fontNumber : font.fontNumber;
    font.size = 12;
    return font;
}

constexpr int32_t kVersionInset = 15, kVersionHeight = 25;

} // namespace

void PApplication::showAbout(bool splash)
{
    hideAbout();
    if (!splash) {
        runAboutBox();
        return;
    }
    const URect frame(0, 0, 420, 160);
    auto* dialog = new UDialog(frame, 0, kSplashTitle.getText());
    dialog->centerOnScreen();
    // Pictures 1000 and 1001 do not ship: the texts stand alone.
    auto* version = new ULabel(URect(kVersionInset, 0, frame.getWidth() - kVersionInset, kVersionHeight),
                               versionLine(false).c_str(), 0x01, 0);
    version->setFont(versionFont(version->getFont()));
    dialog->addChild(version);
    if (splash) {
        const URect area(12, 7, frame.getWidth() - 12, frame.getHeight() - 7);
        auto* status = new ULabel(URect(area.left, area.bottom - 25, area.right, area.bottom), kStartupPrefix, 0x01, 0);
        if (UScheme* scheme = UScheme::getCurrentScheme())
            status->setFont(scheme->getFont(5));
        dialog->addChild(status);
        aboutStatus_ = status;
        startupStatus_ = kStartupPrefix;
    }
    dialog->show();
    about_ = dialog;
    if (splash) {
        dialog->retain();
        setSplash(dialog);
    }
}

void PApplication::runAboutBox()
{
    // The about picture does not ship: the plain box with the application's name, as wide
    // as the version line needs in its font.
    auto* box = new UAboutDialog(false, kAboutTitle.getText(), UAboutDialog::kAboutPicture, false);
    const std::string line = versionLine(true);
    const UFont font = versionFont(UFont());
    box->growTo(measureTextWidth(font, line.c_str()) + 2 * kVersionInset + 2, box->getHeight());
    box->addLabel(URect(kVersionInset, 0, box->getWidth() - kVersionInset, kVersionHeight), line.c_str(), font, 0x01);
    // A click or Esc ends its modal run, and the box releases itself.
    aboutBox_ = box;
    box->present();
    aboutBox_ = nullptr;
}

std::vector<std::string> PApplication::getAboutLines() const
{
    std::vector<std::string> lines;
    UWindow* about = getAboutWindow();
    if (!about)
        return lines;
    std::vector<UView*> children;
    about->getChildren(children);
    for (UView* child : children)
        if (child->isA("ULabel"))
            lines.emplace_back(child->getName().isEmpty() ? "" : child->getName().text());
    return lines;
}

void PApplication::hideAbout()
{
    // The about box's modal run ends; the box releases itself when it has.
    if (aboutBox_)
        aboutBox_->close();
    if (about_) {
        UWindow* about = about_;
        about_ = nullptr;
        aboutStatus_ = nullptr;
        about->hide();
        if (getSplash() == about)
            GApplication::hideAbout();
        about->release();
    }
    GApplication::hideAbout();
}

void PApplication::showStartupMessage(const char* text)
{
    std::string status = kStartupPrefix;
    if (text && *text)
        status += text;
    startupHistory_.push_back(status);
    if (!aboutStatus_)
        return;
    startupStatus_ = status;
    static_cast<ULabel*>(aboutStatus_)->setName(status.c_str());
    if (UController* controller = getController())
        controller->flushEvents();
}

// --- Projects -------------------------------------------------------------------------------------

PArrangement* PApplication::newProject(bool noTemplateDialog)
{
    return PProjectFiles::instance().newProject(noTemplateDialog);
}

PArrangement* PApplication::openProject(FNPath* path, bool skipAlreadyOpen)
{
    return PProjectFiles::instance().openProject(path, skipAlreadyOpen);
}

bool PApplication::saveProject(PArrangement* document, FNPath* path)
{
    return PProjectFiles::instance().saveProject(document, path);
}

namespace {

// The older generation's song or arrangement filter the converter lists for the file's
// extension, or none.
PLumetraSongFilter* songFilterFor(const FNPath& path)
{
    CmStr extension;
    if (!path.getExtension(extension) || !extension.text()[0])
        return nullptr;
    const FFileType* type = FFileType::findType(extension.text());
    if (!type)
        return nullptr;
    return dynamic_cast<PLumetraSongFilter*>(UConverter::getConverter().findFileFilterForClass("MRoot", type));
}

} // namespace

bool PApplication::openFile(FNPath& path)
{
    if (CmStr extension; path.getExtension(extension) && extension.text()[0]) {
        const FFileType* type = FFileType::findType(extension.text());
        if (type && type->isEqual(PLumetraMixmapFilter::fileType()))
            return importMixerMapFile(path.nativePath());
    }
    if (PLumetraSongFilter* listed = songFilterFor(path)) {
        // A part file goes into the active project; without one there is nowhere to put it.
        if (listed->getKind() == PLumetraSongFilter::kPart)
            return MProject::instance().getActiveRoot() && importPartFile(path.nativePath());
        // A filter of its own for each import: the listed ones stay as they are.
        auto* filter = new PLumetraSongFilter(listed->getKind());
        const bool opened = openFileAsProject(path.nativePath(), *filter);
        filter->release();
        return opened;
    }
    FNPath copy(path);
    if (PProjectFiles::instance().canOpenFile(&copy))
        return PProjectFiles::instance().openFile(&path);
    // The project filters after the document types: the first whose type matches.
    if (filterHandler_) {
        const int32_t index = filterHandler_->findImportFor(path);
        if (index >= 0)
            return filterHandler_->importFile(filterHandler_->getImportNames()[size_t(index)].c_str(), &path);
    }
    return PProjectFiles::instance().openFile(&path);
}

bool PApplication::canOpenFile(const FNPath& path)
{
    if (const PLumetraSongFilter* listed = songFilterFor(path))
        return listed->getKind() != PLumetraSongFilter::kPart || MProject::instance().getActiveRoot();
    FNPath copy(path);
    if (PProjectFiles::instance().canOpenFile(&copy))
        return true;
    return filterHandler_ && filterHandler_->findImportFor(path) >= 0;
}

GDocument* PApplication::newDocument(CmObject*) { return newProject(false); }

GDocument* PApplication::openDocument(FNPath* path, bool readAgain) { return openProject(path, readAgain); }

bool PApplication::saveDocument(GDocument* document, FPath* path)
{
    auto* project = dynamic_cast<PArrangement*>(document);
    if (!project)
        return GApplication::saveDocument(document, path);
    return saveProject(project, dynamic_cast<FNPath*>(path));
}

GDocument* PApplication::getActiveDocument()
{
    UController* controller = getController();
    if (controller && controller->getDesktop())
        for (UWindow* window : controller->getDesktop()->getWindows(UDesktop::kDocumentPlane))
            if (PArrangeController* project = PProjectWindowFactory::arrangeControllerOf(window);
                project && project->getDocument())
                return project->getDocument();
    MRoot* root = MProject::instance().getActiveRoot();
    return root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr;
}

void PApplication::getDocumentFileTypes(bool withSibling, CmContainer& list)
{
    list.add(const_cast<FFileType*>(&programFileType(FProgramType::kLumetraProject)));
    if (withSibling)
        list.add(const_cast<FFileType*>(&programFileType(FProgramType::kSorvaneProject)));
}

FFileType& PApplication::getDocumentFileType()
{
    return const_cast<FFileType&>(PProjectFiles::getDocumentFileType());
}

void PApplication::addDocumentClasses(FClassAllowList& list)
{
    GApplication::addDocumentClasses(list);
    list.add("PArrangement");
}

void PApplication::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == studio_ && devicesMenu_ && (hint == kPanelsAdded || hint == kPanelsRemoved))
        rebuildDevicesMenu();
}

namespace {

std::optional<std::string> AppProjectFilesHooks::chooseTemplate() { return chooseProjectTemplate(); }

} // namespace

void registerApplicationClass()
{
    registerClass<PApplication>(GApplication::classRecord(), nullptr);
    static FInitializer hook(&PApplication::startupHook, "PApplication", nullptr, FHookScope::kProgram);
    // The panner's pictures follow the skin of the moment, which owns them.
    AOpSurroundView::setBitmapSource([](const char* name) -> UBitmap* {
        UIDescription* skin = UIWizard::instance().getDescription();
        return skin ? skin->findBitmap(name, true) : nullptr;
    });
    installSurroundFactory();
}

} // namespace lumetra
