#include "framework/application/GApplication.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/GDocument.h"
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/archives/FSimpleArchive.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/Alerts.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lumetra {

namespace {

GApplication* theApplication = nullptr;

constexpr uint8_t kCmd = UKeyCode::kCommand;
constexpr uint8_t kShift = UKeyCode::kShift;
constexpr uint8_t kOpt = UKeyCode::kOption;

const GKeyTableEntry kKeyTable[] = {
    {"File", "New", UKeyCode('N', 0, kCmd)},
    {"File", "Open", UKeyCode('O', 0, kCmd)},
    {"File", "Close", UKeyCode('W', 0, kCmd)},
    {"File", "Save", UKeyCode('S', 0, kCmd)},
    {"File", "Save New Version", UKeyCode('S', 0, kCmd | kOpt)},
    {"File", "Save As", UKeyCode('S', 0, kCmd | kShift)},
    {"File", "Revert", UKeyCode()},
    {"File", "Quit", UKeyCode('Q', 0, kCmd)},
    // Where Linux programs have it: Ctrl+, .
    {"File", "Preferences", UKeyCode(',', 0, kCmd)},
    {"File", "Key Commands", UKeyCode()},
    {"Edit", "Undo", UKeyCode('Z', 0, kCmd)},
    {"Edit", "Redo", UKeyCode('Z', 0, kCmd | kShift)},
    {"Edit", "History", UKeyCode()},
    {"Edit", "Cut", UKeyCode('X', 0, kCmd)},
    {"Edit", "Copy", UKeyCode('C', 0, kCmd)},
    {"Edit", "Paste", UKeyCode('V', 0, kCmd)},
    {"Edit", "Delete", UKeyCode(0, UKeyCode::kDelete, 0)},
    {"Edit", "Delete", UKeyCode(0, UKeyCode::kBack, 0)},
    {"Edit", "Select All", UKeyCode('A', 0, kCmd)},
    {"Edit", "Select None", UKeyCode('A', 0, kCmd | kShift)},
    {"Navigate", "Left", UKeyCode(0, UKeyCode::kLeft, 0)},
    {"Navigate", "Right", UKeyCode(0, UKeyCode::kRight, 0)},
    {"Navigate", "Up", UKeyCode(0, UKeyCode::kUp, 0)},
    {"Navigate", "Down", UKeyCode(0, UKeyCode::kDown, 0)},
    {"Navigate", "Add Left", UKeyCode(0, UKeyCode::kLeft, kShift)},
    {"Navigate", "Add Right", UKeyCode(0, UKeyCode::kRight, kShift)},
    {"Navigate", "Add Up", UKeyCode(0, UKeyCode::kUp, kShift)},
    {"Navigate", "Add Down", UKeyCode(0, UKeyCode::kDown, kShift)},
};

UTranslatedString wUndo{"Undo"};
UTranslatedString wRedo{"Redo"};
UTranslatedString wSaveAsTitle{"Save As"};
UTranslatedString wOpenTitle{"Open"};
UTranslatedString wKeyCommandsItem{"Key Commands..."};
UTranslatedString wRevertQuestion{"Revert to the previously saved version?"};
UTranslatedString wRevert{"Revert"};
UTranslatedString wCancel{"Cancel"};
UTranslatedString wSaveFailed{"The project could not be saved, because:\n"};

bool same(const CmStr& text, const char* literal) { return std::strcmp(text.text(), literal) == 0; }

// Answers a value other than 1 to the action protocol.
bool answer(FMessage* message, int32_t value)
{
    setMessageAnswer(message, value);
    return true;
}

// The item shows the key of the command's last assignment, a letter in upper case.
void showCurrentKey(UMenuItem* item, const char* category, const char* name)
{
    UKeyCode key = GCommandManager::instance().getCurrentKey(category, name);
    if (key.character >= 'a' && key.character <= 'z')
        key.character = int8_t(key.character - 'a' + 'A');
    if (key.character || key.virtualKey)
        item->setKey(key);
}

class BusyCursor {
public:
    BusyCursor() : previous_(UController::isBusyCursorForced()) { UController::setBusyCursorForced(true); }
    ~BusyCursor() { UController::setBusyCursorForced(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool previous_;
};

// The start folder of the open selector and the folder remembered after it.
constexpr const char* kProjectDefaultKey = "Project";

} // namespace

GApplication::GApplication(uint32_t flags, const char* name) : UApplication(flags, name)
{
    theApplication = this;
    GApplicationHooks::install(this);
    // Process-wide targets (whose start-up hooks run once a process) answer every
    // application of the process, not only the first.
    for (CmObject* target : GCommandManager::instance().getCommandTargets())
        addCommandTarget(target);
    getGlobalActionProcessor();
    preferences_ = GPreferenceManager::createInstance();
    GRecentDocumentPaths::instance().setApplication(this);
}

GApplication::~GApplication()
{
    // Edit-menu updates and start-up actions may still wait for this receiver.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (UController* controller = getController())
        controller->removeIdleReceiver(this);
    for (UMenu* menu : recentMenus_)
        menu->release();
    recentMenus_.clear();
    if (GRecentDocumentPaths::instance().getApplication() == this)
        GRecentDocumentPaths::instance().setApplication(nullptr);
    if (preferences_)
        preferences_->release();
    if (&GApplicationHooks::get() == this)
        GApplicationHooks::install(nullptr);
    if (theApplication == this)
        theApplication = nullptr;
}

GApplication* GApplication::instance() { return theApplication; }

void GApplication::registerGenericKeyTable()
{
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
}

// --- The framework's hooks ---------------------------------------------------------------------

CmObject* GApplication::getFrontPanel() const
{
    UController* controller = getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (desktop)
        if (UWindow* panel = desktop->getFrontPanel())
            return panel;
    return GApplicationHooks::getFrontPanel();
}

CmObject* GApplication::getFrontDocumentWindow() const
{
    UController* controller = getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (desktop)
        if (UWindow* window = desktop->getFrontDocumentWindow())
            return window;
    return GApplicationHooks::getFrontDocumentWindow();
}

// --- Messages and actions ----------------------------------------------------------------------

bool GApplication::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("UpdateEditMenus")) {
        updateEditMenus();
        return true;
    }
    if (message->is("StartupAction")) {
        handleStartupMessage(message);
        return true;
    }
    if ((message->isID(kActionPerform) || message->isID(kActionQuery)) && handleAction(message, message->isID(kActionPerform)))
        return true;
    return UApplication::handleMessage(message);
}

void GApplication::handleStartupMessage(FMessage* message)
{
    const int32_t type = message->getInt("Type");
    if (type == 0) {
        newDocument(nullptr);
        return;
    }
    if (type != 1)
        return;
    CmObject* object = message->getObject("Path");
    FNPath* path = object && object->isA("FNPath") ? static_cast<FNPath*>(object->clone()) : nullptr;
    openDocument(path, false);
    if (path)
        path->release();
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        auto* next = new FMessage("StartupAction");
        next->setInt("Type", 2);
        messenger->post(this, next);
        messenger->skipNextDispatch();
    }
}

bool GApplication::handleAction(FMessage* message, bool perform)
{
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction"))
        return false;
    auto* action = static_cast<GAction*>(object);
    const bool file = same(action->getCategory(), "File");
    if (!file && !same(action->getCategory(), "Edit"))
        return false;
    const CmStr& name = action->getName();
    GDocument* document = nullptr;
    if (file) {
        if (same(name, "New")) {
            if (perform)
                newDocument(nullptr);
            return true;
        }
        if (same(name, "Open")) {
            if (!perform)
                return true;
            BusyCursor busy;
            openDocument(nullptr, false);
            return answer(message, -1);
        }
        if (same(name, "Close")) {
            UController* controller = getController();
            UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
            UWindow* window = desktop ? desktop->getFrontDocumentWindow() : nullptr;
            if (!perform)
                return answer(message, window ? 1 : -1);
            if (window)
                window->requestClose();
            return answer(message, -1);
        }
        if (same(name, "Save") || same(name, "Save New Version")) {
            document = getActiveDocument();
            if (!perform)
                return answer(message, document && document->isModified() ? 1 : -1);
            return answer(message, performSave(same(name, "Save New Version")));
        }
        if (same(name, "Save As")) {
            if (!perform)
                return answer(message, getActiveDocument() ? 1 : -1);
            return answer(message, performSaveAs());
        }
        if (same(name, "Revert")) {
            document = getActiveDocument();
            if (!perform)
                return answer(message, document && document->getPath() ? 1 : -1);
            return answer(message, performRevert());
        }
        if (same(name, "Preferences")) {
            if (perform && preferences_)
                preferences_->showEditor(nullptr);
            return true;
        }
        if (same(name, "Key Commands")) {
            // The manager runs the editor modally and keeps no view.
            if (perform)
                if (UView* view = GCommandManager::instance().createView(0))
                    view->release();
            return true;
        }
        if (same(name, "Quit")) {
            if (perform && canQuit())
                if (UController* controller = getController())
                    controller->quit();
            return true;
        }
        return false;
    }
    if (same(name, "Undo") || same(name, "Redo")) {
        if (perform) {
            GActionProcessorBase* processor = getActionProcessor();
            if (same(name, "Undo"))
                processor->undo();
            else
                processor->redo();
        }
        return true;
    }
    return false;
}

int32_t GApplication::performSave(bool newVersion)
{
    GDocument* document = getActiveDocument();
    if (!document || (!document->isModified() && !newVersion))
        return 1;
    FNPath* path = document->getPath();
    if (path) {
        path->retain();
        if (newVersion) {
            // A numbered copy beside the old file: the old version stays on disk.
            auto* version = static_cast<FNPath*>(path->clone());
            path->release();
            version->makeUniqueName();
            path = version;
        }
    } else {
        FNPath proposed;
        if (document->getDefaultPath(proposed) && !document->getName().isEmpty())
            proposed.descend(document->getName().text(), kPathFile);
        path = selectFileToSave(&proposed);
        if (!path)
            return 1;
    }
    saveDocumentTo(document, path);
    path->release();
    return 1;
}

int32_t GApplication::performSaveAs()
{
    GDocument* document = getActiveDocument();
    if (!document)
        return -1;
    FNPath proposed;
    if (!document->getDefaultPath(proposed))
        proposed = FNPath();
    FNPath* path = selectFileToSave(&proposed);
    if (!path)
        return -1;
    saveDocumentTo(document, path);
    path->release();
    return 1;
}

void GApplication::saveDocumentTo(GDocument* document, FNPath* path)
{
    FNPath* previous = document->getPath();
    if (previous)
        previous->retain();
    document->setPath(path);
    if (!saveDocument(document, nullptr)) {
        // The document keeps the file it came from, so nothing points at a file that
        // was never written.
        document->setPath(previous);
        reportSaveFailure();
    }
    if (previous)
        previous->release();
}

int32_t GApplication::performRevert()
{
    GDocument* document = getActiveDocument();
    FNPath* path = document ? document->getPath() : nullptr;
    if (!path)
        return -1;
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::caution;
    request.message = wRevertQuestion.getText();
    request.buttons = {wRevert.getText(), wCancel.getText()};
    if (dialogs::alertBackend().run(request).button != 1)
        return -1;
    BusyCursor busy;
    path->retain();
    if (openDocument(path, true))
        document->closeWindow();
    path->release();
    return -1;
}

void GApplication::reportSaveFailure()
{
    std::string text = wSaveFailed.getText();
    text += lastSaveError_.empty() ? "The file could not be written." : lastSaveError_;
    showNoteAlert(text.c_str());
}

FNPath* GApplication::selectFileToSave(const FNPath* proposed)
{
    CmLinkedList types;
    getDocumentFileTypes(false, types);
    FPath* chosen = FNFileSystem::getNativeFileSystem().chooseSaveFile(
        wSaveAsTitle.getText(), &types, 0, proposed && proposed->getName()[0] ? const_cast<FNPath*>(proposed) : nullptr,
        nullptr, nullptr, 0, 0);
    if (!chosen)
        return nullptr;
    if (!chosen->isA("FNPath")) {
        chosen->release();
        return nullptr;
    }
    return static_cast<FNPath*>(chosen);
}

// --- Documents ---------------------------------------------------------------------------------

GDocument* GApplication::newDocument(CmObject*) { return nullptr; }

void GApplication::addDocumentClasses(FClassAllowList& list) { list.add("GDocument"); }

GDocument* GApplication::readDocument(FNPath* path, const FClassAllowList& allowed)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FStream* stream = path ? files.openFile(path, kOpenForReading) : nullptr;
    if (!stream)
        return nullptr;
    // The file may come from anyone: only the allowed classes are made, and the root's
    // class is checked before it is created.
    FSimpleArchive archive(stream, false);
    archive.setClassFilter(&allowed);
    CmObject* root = archive.readObject("GDocument", true);
    GDocument* document = nullptr;
    if (root && root->isA("GDocument") && archive.getError() == 0)
        document = static_cast<GDocument*>(root);
    else if (root)
        root->release();
    files.closeFile(stream);
    return document;
}

GDocument* GApplication::openDocument(FNPath* path, bool readAgain)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!path) {
        FNPath start(kPathFolder);
        const bool haveStart = start.loadDefault(kProjectDefaultKey);
        CmLinkedList types;
        getDocumentFileTypes(true, types);
        FPath* chosen = files.chooseFile(wOpenTitle.getText(), &types, 0, haveStart ? &start : nullptr, nullptr, 0, 0);
        if (!chosen)
            return nullptr;
        if (!chosen->isA("FNPath")) {
            chosen->release();
            return nullptr;
        }
        path = static_cast<FNPath*>(chosen);
        path->storeAsDefault(kProjectDefaultKey);
        if (!readAgain)
            for (int32_t i = 0; i < countDocuments(); ++i) {
                GDocument* open = getDocument(i);
                if (open && open->getPath() && open->getPath()->isSamePath(*path)) {
                    path->release();
                    return open;
                }
            }
    } else {
        // The document keeps a path of its own: the caller's may live on its stack.
        path = static_cast<FNPath*>(path->clone());
    }

    FClassAllowList allowed{};
    addDocumentClasses(allowed);
    GDocument* document = readDocument(path, allowed);
    if (document)
        document->setPath(path);
    path->release();
    if (!document)
        return nullptr;
    if (!document->isValid()) {
        document->release();
        return nullptr;
    }
    if (UView* view = document->createView(0))
        view->release();
    if (FNPath* stored = document->getPath())
        addRecentDocument(stored);
    return document;
}

bool GApplication::saveDocument(GDocument* document, FPath* path)
{
    lastSaveError_.clear();
    if (!document)
        return false;
    FNPath* target = path && path->isA("FNPath") ? static_cast<FNPath*>(path) : document->getPath();
    if (!target) {
        lastSaveError_ = "The document has no file.";
        return false;
    }
    FNFileSystem::getNativeFileSystem().createFolder(target);
    const bool saved = saveSettingsFile(
        target->nativePath(),
        [&](FStream& stream) {
            FSimpleArchive archive(&stream, true);
            return archive.writeObject(document, true) && archive.getError() == 0;
        },
        &lastSaveError_);
    if (!saved)
        return false;
    lastSaveError_.clear();
    if (!path && document->getPath())
        addRecentDocument(document->getPath());
    document->clearModified();
    return true;
}

void GApplication::getDocumentFileTypes(bool, CmContainer& list) { list.add(&getDocumentFileType()); }

FFileType& GApplication::getDocumentFileType()
{
    // Never destroyed: type lists hand it around without owning it.
    static FFileType* type = new FFileType();
    return *type;
}

bool GApplication::openFile(FNPath& path)
{
    CmLinkedList types;
    getDocumentFileTypes(true, types);
    for (int32_t i = 0; i < types.getCount(); ++i) {
        CmObject* element = types.at(i);
        if (element && element->isA("FFileType") && static_cast<FFileType*>(element)->matches(const_cast<FNPath&>(path).getFileType()))
            return openDocument(&path, false) != nullptr;
    }
    return false;
}

bool GApplication::canOpenFile(const FNPath& path)
{
    CmLinkedList types;
    getDocumentFileTypes(true, types);
    for (int32_t i = 0; i < types.getCount(); ++i) {
        CmObject* element = types.at(i);
        if (element && element->isA("FFileType") && static_cast<FFileType*>(element)->matches(const_cast<FNPath&>(path).getFileType()))
            return true;
    }
    return false;
}

bool GApplication::handleMenuKey(const UKeyCode& key) { return GCommandManager::instance().handleKey(key); }

bool GApplication::canQuit()
{
    if (!UApplication::canQuit())
        return false;
    UController* controller = getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (!desktop)
        return true;
    // Asked one at a time from the plane as it stands: closing one window may close the
    // windows attached to it. The asked ones are only compared, never touched again. The
    // splash is no document to ask: the start-up takes it down, and closed here as well it
    // would be closed twice.
    std::vector<const UWindow*> asked{getSplash()};
    for (;;) {
        UWindow* next = nullptr;
        for (UWindow* window : desktop->getWindows(UDesktop::kDocumentPlane))
            if (std::find(asked.begin(), asked.end(), window) == asked.end()) {
                next = window;
                break;
            }
        if (!next)
            return true;
        asked.push_back(next);
        if (!next->requestClose())
            return false;
    }
}

// --- Menus -------------------------------------------------------------------------------------

UMenuBar* GApplication::createMenuBar()
{
    UMenuBar* bar = UApplication::createMenuBar();
    UMenu* file = getFirstStandardMenu();
    UMenu* edit = getSecondStandardMenu();
    static const char* const kFileNames[] = {"New", "Open", "Close", "Save", "Save As", "Revert"};
    for (int32_t tag = kNew; tag <= kRevert; ++tag)
        bindMenuItemByTag(file, tag, "File", kFileNames[tag - kNew]);
    static const char* const kEditNames[] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All", "Select None"};
    for (int32_t tag = kUndo; tag <= kSelectNone; ++tag)
        bindMenuItemByTag(edit, tag, "Edit", kEditNames[tag - kUndo]);
    if (file) {
        int32_t after = file->countItems();
        for (int32_t number = 1; number <= file->countItems(); ++number)
            if (file->getItemByNumber(number)->getTag() == kRevert) {
                after = number;
                break;
            }
        appendCommandItem(file, "File", "Key Commands", wKeyCommandsItem.getText(),
                          after < file->countItems() ? after + 1 : -1);
    }
    return bar;
}

void GApplication::bindMenuItem(UMenuItem* item, const char* category, const char* name, const char* displayName)
{
    if (!item)
        return;
    item->setTarget(GCommandManager::instance().getCommand(category, name, displayName));
    showCurrentKey(item, category, name);
}

void GApplication::bindMenuItemByTag(UMenu* menu, int32_t tag, const char* category, const char* name)
{
    if (menu)
        bindMenuItem(menu->findItemByTag(tag), category, name, nullptr);
}

UMenuItem* GApplication::appendCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                           int32_t index, int32_t tag)
{
    if (!menu)
        return nullptr;
    GCommand* command = GCommandManager::instance().getCommand(category, name, title);
    const char* text = title && *title ? title : (command ? command->getDisplayName().text() : name);
    auto* item = new UMenuItem(text, tag, UKeyCode(), command);
    showCurrentKey(item, category, name);
    return index == -1 ? menu->addItem(item) : menu->insertItem(item, index);
}

UMenu* GApplication::createRecentMenu(const char* title)
{
    auto* menu = new UMenu(title);
    recentMenus_.push_back(menu);
    menu->retain();
    UMenu* file = getFirstStandardMenu();
    auto* holder = new UMenuItem(title, 0);
    holder->setSubMenu(menu);
    menu->release();
    if (file && file->countItems() > 2) {
        const int32_t before = file->countItems() - 1;
        file->insertItem(holder, before);
        file->insertItem(new UMenuItem(UMenuItem::kSeparator, 0), before);
    } else if (file) {
        file->addItem(holder);
    } else {
        holder->release();
    }
    updateRecentMenu(menu);
    return menu;
}

bool GApplication::addRecentDocument(FNPath* path)
{
    if (!path)
        return false;
    if (GRecentDocumentPaths::instance().add(path))
        updateRecentMenu(nullptr);
    return true;
}

void GApplication::updateRecentMenu(UMenu* menu)
{
    if (!menu) {
        for (UMenu* each : recentMenus_)
            updateRecentMenu(each);
        return;
    }
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    menu->removeAllItems();
    for (int32_t i = 0; i < recent.count(); ++i) {
        const std::string title = std::to_string(i + 1) + " " + recent.at(i)->getName();
        menu->addItem(title.c_str(), i, UKeyCode(), &recent);
    }
    // The item that holds the menu shows whether there is anything to open.
    UMenu* file = getFirstStandardMenu();
    for (int32_t number = 1; file && number <= file->countItems(); ++number) {
        UMenuItem* item = file->getItemByNumber(number);
        if (item->getSubMenu() == menu) {
            item->setFlags(item->getFlags() | UMenuItem::kNoUpdate);
            item->setEnabled(recent.count() > 0);
        }
    }
}

void GApplication::unregisterWindowFactory(CmObject* factory)
{
    for (auto it = recentMenus_.begin(); it != recentMenus_.end(); ++it)
        if (*it == factory) {
            (*it)->release();
            recentMenus_.erase(it);
            return;
        }
    if (factory && factory->isA("UMenu")) {
        GCommandManager::instance().removeMacroMenu(static_cast<UMenu*>(factory));
        return;
    }
    UApplication::unregisterWindowFactory(factory);
}

void GApplication::updateEditMenus()
{
    UController* controller = getController();
    updateUndoRedoItems(controller ? controller->getMenuBar() : nullptr, getActionProcessor());
}

void GApplication::updateUndoRedoItems(UMenuBar* menuBar, GActionProcessorBase* processor)
{
    if (!menuBar)
        return;
    const std::string undoText = wUndo.getText();
    const std::string redoText = wRedo.getText();
    bool undoFound = false;
    bool redoFound = false;
    auto label = [](UMenuItem* item, const std::string& text, GAction* action, bool locked) {
        if (action && !locked) {
            item->setTitle((text + " " + action->getDescription().text()).c_str());
            item->setEnabled(true);
        } else {
            item->setTitle(text.c_str());
            item->setEnabled(false);
        }
    };
    const bool locked = !processor || processor->isLocked();
    for (int32_t m = 0; m < menuBar->countMenus() && !(undoFound && redoFound); ++m) {
        UMenu* menu = menuBar->getMenu(m);
        for (int32_t n = 1; menu && n <= menu->countItems(); ++n) {
            UMenuItem* item = menu->getItemByNumber(n);
            const std::string& title = item->getTitle();
            if (!undoFound && item->getTag() == kUndo && title.compare(0, undoText.size(), undoText) == 0) {
                label(item, undoText, processor ? processor->getUndoAction() : nullptr, locked);
                undoFound = true;
            } else if (!redoFound && item->getTag() == kRedo && title.compare(0, redoText.size(), redoText) == 0) {
                label(item, redoText, processor ? processor->getRedoAction() : nullptr, locked);
                redoFound = true;
            }
        }
    }
}

// --- Settings ----------------------------------------------------------------------------------

void GApplication::setAutoSave(bool on)
{
    if (on == autoSave_)
        return;
    autoSave_ = on;
    UController* controller = getController();
    if (!controller)
        return;
    if (on) {
        lastAutoSave_ = UController::getMilliseconds();
        controller->addIdleReceiver(this);
    } else {
        controller->removeIdleReceiver(this);
    }
}

// --- Start-up ----------------------------------------------------------------------------------

void GApplication::processStartupEvents()
{
    int32_t value = 0;
    const bool autoSave = FDefaultPool::lookupInt(kSection, "Auto Save State", value) && value != 0;
    if (FDefaultPool::lookupInt(kSection, "Auto Save Interval", value))
        autoSaveInterval_ = value;
    if (FDefaultPool::lookupInt(kSection, "Startup Action", value))
        startupAction_ = value;
    setAutoSave(autoSave);
    UApplication::processStartupEvents();
    updateRecentMenu(nullptr);
    if (countDocuments() > 0)
        return;
    UController* controller = getController();
    const bool commandHeld = controller && (controller->getModifiers() & UKeyCode::kCommand);
    runStartupAction(commandHeld ? kShowOpenOptions : startupAction_);
}

void GApplication::runStartupAction(int32_t action)
{
    switch (action) {
    case kDoNothing:
        return;
    case kOpenLastProject:
        if (FNPath* last = GRecentDocumentPaths::instance().at(0)) {
            auto* copy = static_cast<FNPath*>(last->clone());
            openDocument(copy, false);
            copy->release();
        }
        return;
    case kOpenDefaultProject: {
        UController* controller = getController();
        if (!controller)
            return;
        const FNPath resources("Resources", controller->getBundleContentsFolder(), kPathFolder);
        auto* path = new FNPath("default", resources, kPathFile);
        path->setFileType(getDocumentFileType());
        path->addExtension(false);
        openDocument(path, false);
        path->release();
        return;
    }
    case kShowOpenDialog:
        openDocument(nullptr, false);
        return;
    case kShowTemplateDialog:
        newDocument(nullptr);
        return;
    default:
        GOpenDocumentOptions::run();
        return;
    }
}

void registerApplicationFrameworkClasses()
{
    // No factory: an application made by class name must never take over the program's.
    registerClass<GApplication>(UApplication::classRecord(), nullptr);
    static FInitializer hook(&GApplication::registerDefaults, "GApplication");
    FDefaultPool::addSaveHook(&GApplication::saveSettings);
}

} // namespace lumetra
