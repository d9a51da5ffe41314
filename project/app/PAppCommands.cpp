// The application's own commands: the auto-save tick, the Help and Upgrades tags, the
// actions that belong to no window (new project, imports, templates, cleanup, beat
// calculator, devices, history), and the forwarding of project commands to the active
// project's window when that window was not asked already.

#include "project/app/PApplication.h"
#include "project/projectfilter/PProjectFilterHandler.h"
#include "project/cleanup/views/PCleanupDialog.h"

#include "audio/fades/editors/PAutoFadeEditor.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/ui/LinkOpener.h"
#include "project/app/PAppMenus.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/trackpanels/MBeatCalculator.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/panels/UThreadsPanel.h"
#include "project/app/PLoadProgressionWindow.h"
#include "project/app/PFileBrowserWindow.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace lumetra {

namespace {

UTranslatedString kSaveAsTemplate{"Save as Template"};
UTranslatedString kNameLabel{"Name"};
UTranslatedString kReplaceQuestion{"Do you want to replace "};
UTranslatedString kReplace{"Replace"};
UTranslatedString kCancel{"Cancel"};
UTranslatedString kCloseAll{"All projects must be closed before 'cleanup'!"};
UTranslatedString kCloseButton{"Close"};
UTranslatedString kNoTemplateFolder{"The templates folder could not be made."};

bool same(const CmStr& text, const char* literal) { return text.text() && std::strcmp(text.text(), literal) == 0; }

// The project's pages: German where the interface speaks German, else English. The
// association's page has one address.
struct WebPage {
    int32_t tag;
    const char* english;
    const char* german;
};

constexpr WebPage kPages[] = {
    {kTagHomePage, "https://lumetra.example.org/", "https://lumetra.example.org/de/"},
    {kTagProductUpdates, "https://lumetra.example.org/downloads/", "https://lumetra.example.org/de/downloads/"},
    {kTagProductNews, "https://lumetra.example.org/news/", "https://lumetra.example.org/de/news/"},
    {kTagService, "https://lumetra.example.org/support/", "https://lumetra.example.org/de/support/"},
    {kTagKnowledgeBase, "https://lumetra.example.org/support/kb/", "https://lumetra.example.org/de/support/kb/"},
    {kTagUsersForum, "https://lumetra.example.org/forum/", "https://lumetra.example.org/de/forum/"},
    {kTagTradeAssociation, "https://www.imsta.org/", nullptr},
    {kTagSpecialOffers, "https://lumetra.example.org/offers/", "https://lumetra.example.org/de/offers/"},
};

std::vector<std::string>& openedLinks()
{
    static auto* links = new std::vector<std::string>;
    return *links;
}

// A fixed address from the table, through the desktop's opener; a desktop without one says so.
void openLink(const char* address)
{
    openedLinks().push_back(address);
    if (ui::openLink(address))
        return;
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    const UTranslator& translator = UTranslator::instance();
    request.message = std::string(translator.translate("No web browser could be started to show ")) + address + ".";
    request.buttons = {translator.translate("OK")};
    dialogs::alertBackend().run(request);
}

// The window that shows the document of the active project root; none without one.
UWindow* activeProjectWindow()
{
    return PProjectWindowFactory::projectWindowOf(MProject::instance().getActiveRoot());
}

// Offered to the active project window only when it is not in front (a front window was
// offered the action before the application).
int32_t forwardToProjectWindow(FMessage* message)
{
    UWindow* window = activeProjectWindow();
    if (!window)
        return 0;
    UController* controller = UController::getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (desktop && desktop->getFrontDocumentWindow() == window)
        return 0;
    return offerMessage(window, message);
}

bool answer(FMessage* message, int32_t value)
{
    setMessageAnswer(message, value);
    return value != 0;
}

int32_t alert(bool caution, const std::string& message, std::initializer_list<const char*> buttons)
{
    dialogs::AlertRequest request;
    request.kind = caution ? dialogs::AlertKind::caution : dialogs::AlertKind::note;
    request.message = message;
    for (const char* button : buttons)
        request.buttons.emplace_back(button);
    return dialogs::alertBackend().run(request).button;
}

// The framework's answer to a message, as offerMessage reads a receiver's.
class FrameworkReceiver : public CmObject {
public:
    explicit FrameworkReceiver(PApplication& application) : application_(application) {}
    bool handleMessage(FMessage* message) override { return application_.GApplication::handleMessage(message); }

private:
    PApplication& application_;
};

} // namespace

const std::vector<std::string>& PApplication::getOpenedLinks() { return openedLinks(); }

bool PApplication::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // 1. The auto-save tick.
    if (message->isID(PProjectFiles::kAutoSaveMessage)) {
        PProjectFiles& files = PProjectFiles::instance();
        files.setAutoSave(isAutoSave(), getAutoSaveInterval());
        return files.handleAutoSave();
    }
    // 2. The tags. The web pages' items are enabled; help and the manuals do nothing (no
    // help ships), so theirs are not.
    if (message->isID(UController::kMenuCommandMessage) && handleTag(message->getInt("Tag")))
        return true;
    if (message->isID(UController::kMenuEnableMessage)) {
        const int32_t tag = message->getInt("Tag");
        if (opensPage(tag))
            return true;
        // The application's own, but not available: no help ships.
        if (tag == kTagHelp || tag == kTagGettingStarted || tag == kTagOperationManual)
            return answer(message, -1);
    }
    // 3. The actions.
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        CmObject* object = message->getObject("Action");
        if (object && object->isA("GAction")) {
            const int32_t result =
                handleAction(message, static_cast<GAction*>(object), message->isID(kActionPerform));
            if (result != 0)
                return answer(message, result);
            return false;
        }
        return GApplication::handleMessage(message);
    }
    // 4. Automation tracks are the document's business, then the framework's.
    if (message->is("CreateAutomation")) {
        if (GDocument* document = getActiveDocument())
            document->handleMessage(message);
        return GApplication::handleMessage(message);
    }
    // 5. A message for the window of one project.
    if (message->is("Record Snap")) {
        CmObject* object = message->getObject("Root");
        auto* root = object ? dynamic_cast<MRoot*>(object) : nullptr;
        UWindow* window = root ? PProjectWindowFactory::projectWindowOf(root) : nullptr;
        return answer(message, window ? offerMessage(window, message) : -1);
    }
    // 6. A click closes the about box.
    if (message->is("MouseUp")) {
        if (aboutBox_)
            aboutBox_->close();
        return GApplication::handleMessage(message);
    }
    return GApplication::handleMessage(message);
}

bool PApplication::opensPage(int32_t tag)
{
    return std::any_of(std::begin(kPages), std::end(kPages), [tag](const WebPage& page) { return page.tag == tag; });
}

bool PApplication::handleTag(int32_t tag)
{
    switch (tag) {
    case kTagHelp:
    case kTagGettingStarted:
    case kTagOperationManual:
        // No help system ships: the help and documentation items do nothing.
        return true;
    default:
        break;
    }
    for (const WebPage& page : kPages) {
        if (page.tag != tag)
            continue;
        const char* language = UTranslator::instance().getLanguage();
        const bool german = page.german && language && std::strcmp(language, "de") == 0;
        openLink(german ? page.german : page.english);
        return true;
    }
    return false;
}

int32_t PApplication::handleAction(FMessage* message, GAction* action, bool perform)
{
    const CmStr& category = action->getCategory();
    const CmStr& name = action->getName();
    if (same(category, "File")) {
        if (same(name, "Import MIDI File"))
            return perform ? importMidiFile() : 1;
        if (same(name, "Import Lumetra Song"))
            return perform ? importOldSong(0) : 1;
        if (same(name, "Import Lumetra Arrangement"))
            return perform ? importOldSong(1) : 1;
        if (same(name, "Import Lumetra Part")) {
            // Parts go into the project that is active.
            if (!MProject::instance().getActiveRoot())
                return -1;
            return perform ? importOldPart() : 1;
        }
        if (same(name, "Import Lumetra Mixer Map"))
            return perform ? importMixerMap() : 1;
        if (same(name, "Save As Template")) {
            if (!perform)
                return getActiveDocument() ? 1 : -1;
            return saveAsTemplate();
        }
        if (same(name, "New")) {
            if (perform)
                newProject(false);
            return 1;
        }
        if (same(name, "Cleanup")) {
            if (!perform)
                return 1;
            return cleanup();
        }
        if (same(name, "Open URL"))
            return perform ? openUrl() : 1;
        if (same(name, "File Browser")) {
            if (perform)
                openFileBrowser(getActiveDocument());
            return 1;
        }
        // Quit, and every other File action: the framework, then the project window.
        if (const int32_t result = frameworkAnswer(message); result != 0)
            return result;
        return forwardToProjectWindow(message);
    }
    if (same(category, "Import")) {
        // Enabled for the filters the handler lists: a name no component has opens nothing.
        const std::string filter = name.text() ? name.text() : "";
        const std::vector<std::string> none;
        const std::vector<std::string>& names = filterHandler_ ? filterHandler_->getImportNames() : none;
        // A filter the user switched off in Preferences > Plug-ins > Project Filters is greyed.
        if (std::find(names.begin(), names.end(), filter) == names.end() || !PProjectFilterHandler::isSwitchedOn(filter))
            return -1;
        if (perform)
            filterHandler_->importFile(filter.c_str(), nullptr);
        return 1;
    }
    if (same(category, "Project")) {
        if (same(name, "Beat Calculator")) {
            if (!getActiveDocument())
                return -1;
            if (perform)
                MBeatCalculator::open();
            return 1;
        }
        if (same(name, "Auto Fades Settings")) {
            auto* document = dynamic_cast<PArrangement*>(getActiveDocument());
            MRoot* root = document ? document->getRoot() : nullptr;
            if (!root)
                return -1;
            if (perform) {
                auto* editor = new PAutoFadeEditor(root);
                editor->runModal();
                editor->release();
            }
            return 1;
        }
        if (same(name, "Bring to front")) {
            if (!perform)
                return forwardToProjectWindow(message);
            if (UWindow* window = activeProjectWindow())
                window->bringToFront();
            GApplication::handleMessage(message);
            return 1;
        }
        return forwardToProjectWindow(message);
    }
    if (same(category, "AddTrack") || same(category, "Transport"))
        return forwardToProjectWindow(message);
    if (same(category, "Devices")) {
        // The threads' load panel ("Performance"), one at a time.
        if (same(name, "Thread Performance")) {
            if (!perform)
                return 1;
            UDesktop* desktop = getController() ? getController()->getDesktop() : nullptr;
            for (UWindow* window : desktop ? desktop->getWindows(UDesktop::kFloatingPlane) : std::vector<UWindow*>())
                if (window->isA("UThreadsPanel")) {
                    window->bringToFront();
                    return 1;
                }
            (new UThreadsPanel)->show();
            return 1;
        }
        // The CPU load over time, one window at a time.
        if (same(name, "Load Progression")) {
            if (!perform)
                return 1;
            openLoadProgression();
            return 1;
        }
        // The studio's "Device Setup" dialog, one at a time.
        if (same(name, "Setup")) {
            PStudio* studio = PStudio::getStudio();
            if (!studio || PStudioSetupDialog::getOpenDialog())
                return -1;
            return !perform || studio->openSetupDialog() ? 1 : -1;
        }
        if (same(name, "Open Device Browser")) {
            PStudio* studio = PStudio::getStudio();
            PDeviceTree* devices = studio ? studio->getDeviceTree() : nullptr;
            if (!devices || !PDeviceTree::hasBrowserOpener())
                return -1;
            return !perform || devices->openBrowser(1) >= 0 ? 1 : -1;
        }
        // The studio, a command target, performs its panels' commands and "Show Panels";
        // their items are enabled here.
        return perform ? 0 : 1;
    }
    if (same(category, "Edit") && same(name, "History")) {
        auto* document = dynamic_cast<PArrangement*>(getActiveDocument());
        MRoot* root = document ? document->getRoot() : nullptr;
        GActionProcessor* history = root ? root->getActionProcessor() : nullptr;
        if (!history)
            return 0;
        if (!perform)
            return history->getUndoAction() || history->getRedoAction() ? 1 : 0;
        history->showHistory();
        return 1;
    }
    return frameworkAnswer(message);
}

int32_t PApplication::frameworkAnswer(FMessage* message)
{
    FrameworkReceiver framework(*this);
    return offerMessage(&framework, message);
}

int32_t PApplication::saveAsTemplate()
{
    auto* document = dynamic_cast<PArrangement*>(getActiveDocument());
    if (!document)
        return -1;
    dialogs::TextPromptRequest prompt;
    prompt.title = kSaveAsTemplate.getText();
    prompt.label = kNameLabel.getText();
    const dialogs::TextPromptAnswer typed = dialogs::textPromptBackend().run(prompt);
    if (!typed.confirmed || typed.text.empty() || typed.text.find('/') != std::string::npos)
        return -1;
    // The typed name becomes a file name of the templates folder, and only that: a name
    // with a folder separator, "." and ".." are refused, and the file must lie in the
    // folder.
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    CmStr valid(typed.text.c_str());
    files.makeValidName(valid);
    const std::string name = valid.text() ? valid.text() : "";
    if (name.empty() || name == "." || name == "..")
        return -1;
    FNPath folder("templates", FNPath::kSupportFolder, kPathFolder, nullptr, true);
    if (!files.folderExists(&folder) && !files.createFolder(&folder)) {
        alert(false, kNoTemplateFolder.getText(), {"OK"});
        return -1;
    }
    auto* path = new FNPath(name.c_str(), folder, kPathFile);
    path->setFileType(PProjectFiles::getDocumentFileType());
    path->addExtension(true);
    const std::filesystem::path file = std::filesystem::path(path->nativePath()).lexically_normal();
    std::filesystem::path inside = std::filesystem::path(folder.nativePath()).lexically_normal();
    if (!inside.has_filename())
        inside = inside.parent_path();
    if (file.parent_path() != inside) {
        path->release();
        return -1;
    }
    if (files.exists(path)) {
        const std::string question = std::string(kReplaceQuestion.getText()) + path->getName() + "?";
        if (alert(true, question, {kReplace.getText(), kCancel.getText()}) != 1) {
            path->release();
            return -1;
        }
    }
    const bool saved = saveProject(document, path);
    path->release();
    return saved ? 1 : -1;
}

int32_t PApplication::cleanup()
{
    if (MProject::instance().getRootCount() > 0 &&
        alert(false, kCloseAll.getText(), {kCloseButton.getText(), kCancel.getText()}) != 1)
        return 1;
    UController* controller = getController();
    if (controller && controller->getDesktop() && !controller->getDesktop()->closeAllWindows())
        return 1;
    runCleanupDialog();
    return 1;
}

} // namespace lumetra
