/*
 * Carries a program from start to end. The constructor names it and sets up messenger, window
 * server and controller; run() loads the translations, puts up schemes, splash and menu bar, and
 * then stays in the controller's loop. Menu commands and the command line come back as messages,
 * of which only a few are answered here. The current application, the version, the run mode, the
 * last time stamp, the About presenter and the skin services are file-wide, so they are shared and
 * not tied to one object. Skin work goes through optional callbacks, which are tested before they
 * are called.
 */
#include "ui/windows/UApplication.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "foundation/misc/UClipboard.h"
#include "platform/ui/TickClock.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowDragger.h"

namespace lumetra {

namespace {

UApplication* gApplication = nullptr;
// Never deleted, so the version can still be read while static objects are being destroyed.
std::string* gVersion = new std::string("Uninitialized");
std::string* gVersionInfo = new std::string;
int32_t gRunMode = -1;
// The newest stamp handed out or set; getUniqueTimeStamp() stays above it.
uint32_t gLastStamp = 0;
// In milliseconds, counted from the start of run() and not from the moment the splash appears.
int32_t gMinimumSplash = 8000;
UApplication::AboutPresenter gAboutPresenter = nullptr;
USkinServices gSkin;

UTranslatedString kApplication{"Application"};
UTranslatedString wNew{"New"};
UTranslatedString wOpen{"Open..."};
UTranslatedString wClose{"Close"};
UTranslatedString wSave{"Save"};
UTranslatedString wSaveAs{"Save As..."};
UTranslatedString wRevert{"Revert"};
UTranslatedString wFile{"File"};
UTranslatedString wEdit{"Edit"};
UTranslatedString wUndo{"Undo"};
UTranslatedString wRedo{"Redo"};
UTranslatedString wCut{"Cut"};
UTranslatedString wCopy{"Copy"};
UTranslatedString wPaste{"Paste"};
UTranslatedString wDeleteItem{"Delete"};
UTranslatedString wSelectAll{"Select All"};
UTranslatedString wSelectNone{"Select None"};
UTranslatedString kSkinNotFound{"Skin file '%s' not found!"};
UTranslatedString kSkinInvalid{"'%s' is no valid skin file for this application!"};
UTranslatedString kSkinParsingFailed{"Skin parsing failed"};
UTranslatedString kSkinContext{"Context:"};
UTranslatedString kNoSkinReader{"no skin reader is installed"};

// The translator's note alert goes through the alert service once an application runs.
class InteractiveTranslatorHost : public UTranslatorHost {
public:
    // The qualifier reaches the free function; the bare name would find this method and call it
    // without end.
    void showNoteAlert(const char* message) override { lumetra::showNoteAlert(message); }
};

// Made on first use and never deleted, so the translator cannot be left with a pointer to a
// destroyed host.
InteractiveTranslatorHost& interactiveHost()
{
    static InteractiveTranslatorHost* host = new InteractiveTranslatorHost;
    return *host;
}

// Puts the value in place of each %s and copies everything else, other percent signs included.
// "Skin file '%s' not found!" with "blue" gives "Skin file 'blue' not found!". The value is not
// scanned itself, so a %s in a file name stays as it is.
std::string format(const char* pattern, const char* value)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += value ? value : "";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Cuts blanks, tabs and line ends from both ends and keeps those inside: two blanks, "a b" and a
// line end have their first kept character at 2 and their last at 4, so three characters remain.
// Null or only blanks give an empty string.
std::string trimBlanks(const char* text)
{
    std::string s(text ? text : "");
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

UApplication::UApplication(uint32_t controllerMode, const char* name, bool option) : option_(option)
{
    // Null and empty names both fall back to the word "Application".
    setAppName(name && *name ? name : kApplication.getText());
    gApplication = this;
    // An earlier program's end closed the messenger to posts; this program posts again.
    FMessenger::restoreMessenger();
    UTranslator::setHost(&interactiveHost());
    // The program's window server: the one installed, else the one the host offers.
    ui::WindowServer::instance();
    controller_ = new UController(controllerMode);
    FHostClassEntry::registerPending();
}

UApplication::~UApplication()
{
    // Emptying the clipboard also empties the system clipboard.
    UClipboard::getClipboard().removeAllItems();
    // Before the messenger goes: the manager cancels its posted loads.
    if (gSkin.deleteSkinManager)
        gSkin.deleteSkinManager();
    // No peer messenger runs yet, so there is none to stop.
    FMessenger::clearMessenger();
    // Both may be null: run() can return before it makes a dragger, and hideAbout() has usually
    // taken the splash.
    if (dragger_)
        dragger_->release();
    dragger_ = nullptr;
    if (splash_)
        splash_->release();
    splash_ = nullptr;
    delete controller_;
    controller_ = nullptr;
    UTranslator::setHost(nullptr);
    // An application made after this one has taken the pointer over and must not lose it here.
    if (gApplication == this)
        gApplication = nullptr;
}

UApplication* UApplication::getApplication() { return gApplication; }

// --- Run ------------------------------------------------------------------------------------

void UApplication::run()
{
    // A quit asked for before the run skips everything: no splash, no start-up hooks, no loop.
    if (UController::isQuitRequested())
        return;
    // Comes before the menu bar is built, because the menus ask for their words at that moment.
    UTranslator::instance().load();
    createScheme();
    UScheme::initSchemes();
    // Taken before the splash is shown, so the time the start-up needs counts towards the minimum:
    // 3000 ms of it leave 5000 of the default 8000.
    const int32_t start = UController::getMilliseconds();
    showAbout(true);
    if (splash_)
        controller_->flushEvents();
    // initialize, then the start-up hooks; either failing takes the splash down.
    if (!FApplicationHost::start())
        return;
    // The bar is given to the controller first and the reference from its creation dropped after.
    // A null bar leaves the controller without one from here.
    if (UMenuBar* bar = createMenuBar()) {
        controller_->setMenuBar(bar);
        bar->release();
    }
    waitForSplash(start);
    dragger_ = createWindowDragger();
    controller_->run(this);
}

void UApplication::waitForSplash(int32_t start)
{
    // The start-up is done: the splash stays its minimum unless the user clicks, presses a
    // key or holds a button or modifier, or the program is told to end. The click or key
    // that ends it is taken here, so it acts on nothing behind the splash.
    const uint32_t step = ui::millisecondsToTicks(20);
    // With no splash up, the start-up goes on at once.
    while (splash_) {
        if (controller_->getMouseButtons() != 0 || controller_->getModifiers() != 0 || terminationPending() ||
            UController::getMilliseconds() - start > gMinimumSplash)
            return;
        // Fixed before the wait, so time the wait has used is not slept again. The signed
        // difference below also holds when the tick counter wraps: an end of 2 against a count of
        // 0xFFFFFFFF leaves 3 ticks.
        const uint32_t stepEnd = ui::TickCount() + step;
        ui::EventRecord event;
        if (ui::WindowServer::hasInstance() && ui::WaitNextEvent(ui::mDownMask | ui::keyDownMask, &event, step))
            return;
        // A backend whose wait passes on a clock of its own (the headless one's leaps at
        // once) would make this loop spin: the rest of the step is slept on the clock that
        // times the splash.
        if (int32_t(stepEnd - ui::TickCount()) > 0)
            ui::tickClock().sleepUntil(stepEnd);
    }
}

void UApplication::processStartupEvents()
{
    // From here on relative paths start at the bundle's contents folder.
    FNPath contents(controller_->getBundleContentsFolder());
    FNFileSystem::getNativeFileSystem().setCurrentFolder(&contents);
    hideAbout();
    if (!ui::WindowServer::hasInstance())
        return;
    // The events go into the controller's own record because dispatchEvent() takes no argument.
    // Only high-level events are fetched; mouse and key events stay queued for the loop.
    ui::EventRecord& event = UController::getEventRecord();
    while (ui::GetNextEvent(ui::highLevelEventMask, &event))
        controller_->dispatchEvent();
}

void UApplication::dispatchEvent() { controller_->waitAndDispatch(); }

void UApplication::serveIdleTasks() { controller_->updateQueuedMenuBars(); }

// --- Menus ------------------------------------------------------------------------------------

UMenuBar* UApplication::createMenuBar()
{
    UMenuBar* bar = new UMenuBar;
    const uint8_t command = UKeyCode::kCommand;

    UMenu* file = new UMenu(wFile.getText());
    file->addItem(wNew.getText(), kNew, UKeyCode('n', 0, command), this);
    file->addItem(wOpen.getText(), kOpen, UKeyCode('o', 0, command), this);
    file->addItem(wClose.getText(), kClose, UKeyCode('w', 0, command), this);
    file->addSeparator();
    file->addItem(wSave.getText(), kSave, UKeyCode('s', 0, command), this);
    file->addItem(wSaveAs.getText(), kSaveAs, UKeyCode(), this);
    file->addItem(wRevert.getText(), kRevert, UKeyCode(), this);
    bar->addMenu(file);
    // Kept for findMenuItem(), which answers null for the tags of this menu while the pointer is
    // unset. The same holds for the second menu.
    firstMenu_ = file;

    UMenu* edit = new UMenu(wEdit.getText(), UMenu::kNeverDisabled);
    // Undo and Redo start disabled and, unlike the other items, carry kNoUpdate.
    edit->addItem(wUndo.getText(), kUndo, UKeyCode('z', 0, command), this, UMenuItem::kNoUpdate)->setEnabled(false);
    edit->addItem(wRedo.getText(), kRedo, UKeyCode('y', 0, command), this, UMenuItem::kNoUpdate)->setEnabled(false);
    edit->addSeparator();
    edit->addItem(wCut.getText(), kCut, UKeyCode('x', 0, command), this);
    edit->addItem(wCopy.getText(), kCopy, UKeyCode('c', 0, command), this);
    edit->addItem(wPaste.getText(), kPaste, UKeyCode('v', 0, command), this);
    edit->addItem(wDeleteItem.getText(), kDelete, UKeyCode(0, UKeyCode::kDelete, 0), this);
    edit->addSeparator();
    edit->addItem(wSelectAll.getText(), kSelectAll, UKeyCode('a', 0, command), this);
    edit->addItem(wSelectNone.getText(), kSelectNone, UKeyCode(), this);
    bar->addMenu(edit);
    secondMenu_ = edit;
    return bar;
}

// Chooses the menu by the tag's range, so the order of the tags matters: a new Edit command is
// found only if its tag lies between kUndo and kSelectNone. About lives in the bar's fixed menu.
// An unknown tag or a menu not yet built gives null.
UMenuItem* UApplication::findMenuItem(int32_t tag)
{
    if (tag == kAbout) {
        UMenuBar* bar = controller_ ? controller_->getMenuBar() : nullptr;
        UMenu* fixed = bar ? bar->getFixedMenu() : nullptr;
        return fixed ? fixed->findItemByTag(tag) : nullptr;
    }
    if (tag >= kUndo && tag <= kSelectNone)
        return secondMenu_ ? secondMenu_->findItemByTag(tag) : nullptr;
    if (tag >= kNew && tag <= kQuit)
        return firstMenu_ ? firstMenu_->findItemByTag(tag) : nullptr;
    return nullptr;
}

bool UApplication::handleMenuKey(const UKeyCode& key)
{
    // While a modal dialog is up no menu key is taken, so no command acts behind it.
    UDesktop* desktop = UDesktop::getDesktop();
    if (desktop && desktop->getModalDialog())
        return false;
    // A key without a character is refused before the bar sees it.
    if (key.character == 0)
        return false;
    UMenuBar* bar = controller_ ? controller_->getMenuBar() : nullptr;
    return bar && bar->handleKey(key);
}

// --- Windows, schemes, skins ---------------------------------------------------------------------

void UApplication::unregisterWindowFactory(CmObject*)
{
    // There is no window manager yet, so no factory to remove.
}

bool UApplication::createScheme()
{
    // One scheme fills all three places; the reference from its creation is dropped once they are
    // set.
    UScheme* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    return true;
}

bool UApplication::loadUserInterface()
{
    // Without skin services there is nothing to reapply, which counts as success so that
    // loadSkin() can go on.
    if (gSkin.reapply)
        return gSkin.reapply();
    return true;
}

UView* UApplication::createSkinControl(UIControlElement*, UDescriptionClient*) { return nullptr; }

void UApplication::setSkinServices(const USkinServices& services) { gSkin = services; }

const USkinServices& UApplication::getSkinServices() { return gSkin; }

// Each check that fails returns before the next step, so the file is added and remembered only
// after it was found, accepted, parsed and applied.
bool UApplication::loadSkin(const FNPath& path)
{
    FNPath file(path);
    CmStr full;
    file.getFullPath(full);
    if (!FNFileSystem::getNativeFileSystem().exists(&file)) {
        showNoteAlert(format(kSkinNotFound.getText(), full.text()).c_str());
        return false;
    }
    // Asked only when both callbacks are there. A file is refused when neither accepts it; a known
    // skin is not examined further.
    if (gSkin.isKnownSkin && gSkin.isValidSkin && !gSkin.isKnownSkin(file) && !gSkin.isValidSkin(file)) {
        showNoteAlert(format(kSkinInvalid.getText(), file.getName()).c_str());
        return false;
    }
    std::string error;
    std::string context;
    // A missing reader is treated as a failed parse, with its own error text.
    const bool parsed = gSkin.loadSkinFile ? gSkin.loadSkinFile(file, error, context) : false;
    if (!parsed) {
        if (!gSkin.loadSkinFile)
            error = kNoSkinReader.getText();
        // An error "bad tag" and a context "button" give "Skin parsing failed: bad tag" and, on a
        // second line, "Context: button". Empty parts leave out their punctuation too.
        std::string message = kSkinParsingFailed.getText();
        if (!error.empty())
            message += ": " + error;
        if (!context.empty())
            message += std::string("\n") + kSkinContext.getText() + " " + context;
        showNoteAlert(message.c_str());
        return false;
    }
    if (gSkin.skinChanged)
        gSkin.skinChanged();
    if (!loadUserInterface())
        return false;
    if (gSkin.addSkin)
        gSkin.addSkin(file);
    // The settings get a path object of their own, since the local one ends with this call.
    FDefaultPool::setObject("UApplication", "LastSkinfile", new FNPath(file), 0);
    return true;
}

// --- Names ------------------------------------------------------------------------------------

const char* UApplication::getAppName() const { return UController::getAppName(); }

void UApplication::setAppName(const char* name) { UController::setAppName(name); }

// The pointer leads into the shared string and is good only until the next setVersion().
const char* UApplication::getVersion() const { return gVersion->c_str(); }

const char* UApplication::getVersionInfo() const { return gVersionInfo->c_str(); }

void UApplication::setVersion(const char* version, const char* info)
{
    *gVersion = version ? version : "";
    *gVersionInfo = info ? info : "";
}

void UApplication::setRunMode(int32_t mode) { gRunMode = mode; }

int32_t UApplication::getRunMode() const { return gRunMode; }

// --- Splash ------------------------------------------------------------------------------------

void UApplication::showAbout(bool splash)
{
    // A presenter takes over both uses. Without one the start shows nothing, and the About command
    // shows the program's name in a note.
    if (gAboutPresenter) {
        gAboutPresenter(*this, splash);
        return;
    }
    if (!splash)
        showNoteAlert(getAppName());
}

void UApplication::setAboutPresenter(AboutPresenter presenter) { gAboutPresenter = presenter; }

void UApplication::hideAbout()
{
    UWindow* window = splash_;
    // Cleared before the window closes, so a call that comes back in during the close finds no
    // splash and returns.
    splash_ = nullptr;
    if (!window)
        return;
    // The close sequence releases the window's own reference, which the splash held; the
    // splash goes even when something refuses the request.
    if (!window->requestClose())
        window->close();
}

CmObject* UApplication::createWindowDragger() { return new UWindowDragger; }

void UApplication::setSplash(UWindow* window)
{
    // The splash takes over the caller's reference without adding one. Setting the same window
    // again must therefore not release it, while another window, or null, lets the old one go.
    if (splash_ && splash_ != window)
        splash_->release();
    splash_ = window;
}

void UApplication::setMinimumSplashTime(int32_t ms) { gMinimumSplash = ms; }

int32_t UApplication::getMinimumSplashTime() { return gMinimumSplash; }

// --- Files -------------------------------------------------------------------------------------

bool UApplication::openFile(FNPath&) { return false; }

// True when at least one file was opened. A path that fails does not stop the ones after it, and
// items that are not paths are passed over.
bool UApplication::openFiles(CmLinkedList* paths)
{
    if (!paths)
        return false;
    bool any = false;
    std::unique_ptr<CmIterator> it(paths->newIterator());
    while (!it->isDone()) {
        CmObject* item = it->next();
        if (item && item->isA("FNPath") && openFile(*static_cast<FNPath*>(item)))
            any = true;
    }
    return any;
}

// --- Messages ----------------------------------------------------------------------------------

bool UApplication::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UController::kMenuCommandMessage)) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kAbout) {
            showAbout(false);
            return true;
        }
        // The command counts as handled even when canQuit() refuses, so nobody else acts on it.
        if (tag == kQuit) {
            if (canQuit())
                controller_->quit();
            return true;
        }
        return false;
    }
    if (message->isID(UController::kMenuEnableMessage)) {
        // Only the two commands answered above are enabled here; for others the answer is false.
        const int32_t tag = message->getInt("Tag");
        return tag == kQuit || tag == kAbout;
    }
    if (message->isID(UController::kCommandLineMessage)) {
        CmObject* object = message->getObject("CommandLine");
        if (object && object->isA("CmString")) {
            // The whole line is one path. Blanks are trimmed before the quotes go, so those inside
            // the quotes survive: "my notes.txt" in quotes with blanks around it becomes my
            // notes.txt.
            std::string text = trimBlanks(static_cast<CmString*>(object)->text());
            std::erase(text, '"');
            FNPath* path = new FNPath(text.c_str(), kPathFile);
            openFile(*path);
            path->release();
        }
        return true;
    }
    return false;
}

// --- Time stamps -------------------------------------------------------------------------------

uint32_t UApplication::getUniqueTimeStamp()
{
    const uint32_t seconds = uint32_t(std::time(nullptr));
    // Seconds and milliseconds come from different clocks, so the sum may fall behind an earlier
    // one.
    uint32_t t = seconds * 1000u + uint32_t(UController::getMilliseconds()) % 1000u;
    // Makes the stamps rise strictly: with 7500 handed out last, a computed 7200 or 7500 becomes
    // 7501.
    if (t <= gLastStamp)
        t = gLastStamp + 1u;
    gLastStamp = t;
    return t;
}

// The next stamp is above the one given here, so a program can go on from a stamp it has kept.
void UApplication::setLastTimeStamp(uint32_t stamp) { gLastStamp = stamp; }

void registerApplicationClasses()
{
    // No factories: an object made by class name from a file never becomes the
    // application, the controller or a menu of theirs.
    registerClass<UApplication>(FShared::classRecord(), nullptr);
    registerClass<UController>(CmObject::classRecord(), nullptr);
    registerClass<UMenuItem>(FShared::classRecord(), nullptr);
    registerClass<UMenu>(FShared::classRecord(), nullptr);
    registerClass<UMenuBar>(FShared::classRecord(), nullptr);
    // These two do get a factory and can be made by class name.
    registerClass<UContextMenu>(CmObject::classRecord(), &createDefaultInstance<UContextMenu>);
    registerClass<UTimer>(CmObject::classRecord(), &createDefaultInstance<UTimer>);
    // The skin file in use ("LastSkinfile") is read back from the settings.
    FDefaultPool::allowObjectClass("FNPath");
    registerKeyCodes();
    // PNG files written by the program name it in their "Software" text.
    PngFileHandler::setCreatorSource([](std::string& name, std::string& version) {
        // Asked for when needed and not stored now, so a name or version set later is the one
        // used. With no application running, the name is "Lumetra" and the version empty.
        const UApplication* application = UApplication::getApplication();
        name = application ? application->getAppName() : "Lumetra";
        version = application ? application->getVersion() : "";
    });
}

} // namespace lumetra
