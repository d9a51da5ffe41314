#include "project/pool/PPoolWindow.h"

#include "project/pool/PPoolInsertMedia.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/application/GApplication.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "project/pool/PPoolInformer.h"
#include "model/PPool.h"
#include "project/pool/PPoolController.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowOwner.h"

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr int16_t kFollowAll = 0xF00;

const GKeyTableEntry kPoolKeyCommands[PPoolWindow::kKeyCommandCount] = {
    {"Media", "Import Medium", {}},
    {"Media", "New Version", {}},
    {"Media", "Converter", {}},
    {"Media", "Conform Files", {}},
    {"Media", "Check Files", {}},
    {"Media", "Remove Missing Files", {}},
    {"Media", "Create Folder", {}},
    {"Media", "Empty Trash", {}},
    {"Media", "Remove Unused Media", {}},
    {"Media", "Prepare Archive", {}},
    {"Media", "Insert into Project at Origin", {}},
    {"Media", "Insert into Project at Cursor", {}},
    {"Media", "Insert into Project at Timecode Position", {}},
    {"Media", "Select In Project", {}},
    {"Media", "Find", {}},
    {"Media", "Set Record Folder", {}},
    {"Media", "Reconstruct", {}},
};

constexpr int32_t kSecondaryClick = 4;

// The menu's English title: through the translator, else its own.
std::string englishTitle(const UMenu* menu)
{
    const std::string& title = menu->getTitle();
    const char* english = UTranslator::instance().findEnglish(title.c_str());
    return english ? english : title;
}

// The edit controller's answer to the command as a query: above 0 keeps it.
bool isOffered(GEditController* controller, const GCommand* command)
{
    auto* action = new GAction(command->getCategory().text(), command->getName().text());
    FMessage query{uint32_t(kActionQuery)};
    query.setObject("Action", action, 1);
    return offerMessage(controller, &query) > 0;
}

bool isLeftOut(const CmStr& category)
{
    for (const char* skipped : {"File", "Project", "Edit", "Zoom"})
        if (category.text() && std::strcmp(category.text(), skipped) == 0)
            return true;
    return false;
}

// An item of the command, as the application makes its own.
void addCommandItem(UMenu* menu, const char* category, const char* name, const char* title, int32_t tag = 0)
{
    if (GApplication* application = GApplication::instance()) {
        application->appendCommandItem(menu, category, name, tr(title), -1, tag);
        return;
    }
    menu->appendItem(tr(title), tag, GCommandManager::instance().getCommand(category, name, tr(title)));
}

UWindow* makePoolWindow(PPool* pool) { return PPoolWindow::openFor(pool); }

void retitlePoolWindow(PPool*, UWindow* window) { PPoolWindow::updateTitle(window); }

bool selectPoolItems(PPool*, UWindow* window, const CmContainer& items)
{
    return PPoolWindow::selectItems(window, items);
}

} // namespace

PPoolWindow::PPoolWindow(PPool* pool) : UDocWindow(URect(kLeft, kTop, kRight, kBottom), kStyle, nullptr)
{
    setContentTitle("pool");
    setSettingsKey(kSection);
    setSettingsVersion(kSectionVersion);
    constrainToScreen();

    auto* edit = new GEditController();
    setOwner(edit); // the window's use is the only reference from here on
    edit->release();
    auto* unit = new PPoolController(pool);
    edit->addUnit(unit);
    unit->release();
    CmStr title;
    unit->getTitle(title);
    setName(title.text());
    if (pool)
        edit->setActionProcessor(pool->createActionProcessor());

    const URect& frame = getFrame();
    if (UController* application = UController::getController(); application && application->getMenuMode() == 1) {
        UMenuBar* bar = buildMenuBar(PPoolInformer::isLibraryPool(pool));
        setMenuBar(bar);
        bar->release();
    }
    if (UView* content = edit->createContentView(URect(0, 0, frame.getWidth(), frame.getHeight()))) {
        content->setSizeMode(kFollowAll);
        addChild(content);
    }
}

PPoolWindow::~PPoolWindow() = default;

bool PPoolWindow::initWindowDefaults()
{
    GCommandManager::instance().registerKeyTable(kPoolKeyCommands, kKeyCommandCount);
    if (FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true)) {
        if (!section->getObject("Size", "UPoint"))
            section->setObject("Size", new UPoint(kRight - kLeft, kBottom - kTop));
        if (!section->getObject("Location", "UPoint"))
            section->setObject("Location", new UPoint(kLeft, kTop));
    }
    return true;
}

UMenuBar* PPoolWindow::buildMenuBar(bool library)
{
    auto* bar = new UMenuBar();
    auto* file = new UMenu(tr("File"));
    addCommandItem(file, "Media", "Import Medium", "Import Medium...");
    addCommandItem(file, "File", "Import Pool", "Import Pool...");
    if (library)
        addCommandItem(file, "File", "Save Pool", "Save Pool...");
    else
        addCommandItem(file, "File", "Export Pool", "Export Pool...");
    file->addSeparator();
    addCommandItem(file, "Media", "Check Files", "Find Missing Files...");
    addCommandItem(file, "Media", "Remove Missing Files", "Remove Missing Files");
    addCommandItem(file, "Media", "Reconstruct", "Reconstruct");
    addCommandItem(file, "Media", "Converter", "Convert Files...");
    addCommandItem(file, "Media", "Conform Files", "Conform Files...");
    addCommandItem(file, "Video", "Extract Audio", "Extract Audio from Videofile");
    file->addSeparator();
    addCommandItem(file, "Media", "Create Folder", "Create Folder");
    addCommandItem(file, "Media", "Empty Trash", "Empty Trash");
    addCommandItem(file, "Media", "Remove Unused Media", "Remove Unused Media");
    addCommandItem(file, "Media", "Prepare Archive", "Prepare Archive...");
    if (!library)
        addCommandItem(file, "Media", "Set Record Folder", "Set Pool Record Folder");
    file->addSeparator();
    addCommandItem(file, "File", "Close", "Close");
    bar->addMenu(file);

    auto* edit = new UMenu(tr("Edit"));
    addCommandItem(edit, "Edit", "Undo", "Undo", 8);
    addCommandItem(edit, "Edit", "Redo", "Redo", 9);
    edit->addSeparator();
    addCommandItem(edit, "Edit", "Delete", "Delete");
    edit->addSeparator();
    addCommandItem(edit, "Audio", "Freeze Edits", "Freeze Edits...");
    addCommandItem(edit, "Media", "Update Origin", "Update Origin");
    addCommandItem(edit, "Media", "New Version", "New Version");
    if (!library) {
        auto* insert = new UMenu(tr("Insert into Project"));
        addCommandItem(insert, "Media", "Insert into Project at Timecode Position", "At Timecode Position...");
        addCommandItem(insert, "Media", "Insert into Project at Cursor", "At Cursor");
        addCommandItem(insert, "Media", "Insert into Project at Origin", "At Origin");
        edit->appendSubMenu(tr("Insert into Project"), insert);
        addCommandItem(edit, "Media", "Select In Project", "Select in Project");
    }
    addCommandItem(edit, "Media", "Find", "Find in Pool...");
    bar->addMenu(edit);
    return bar;
}

bool PPoolWindow::onMouseDown(const UPoint& where)
{
    UController* application = UController::getController();
    if (!application || application->getClickButton() != kSecondaryClick || application->getMenuMode() == 1)
        return UDocWindow::onMouseDown(where);
    if (!isActive())
        bringToFront();
    UMenu* menu = buildContextMenu();
    if (!menu)
        return UDocWindow::onMouseDown(where);
    UPoint global = where;
    localToGlobal(global);
    menu->popUp(global, -1, nullptr);
    menu->release();
    return true;
}

UMenu* PPoolWindow::buildContextMenu()
{
    UWindowOwner* owner = getOwner();
    auto* controller = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
    UController* application = UController::getController();
    UMenuBar* bar = application ? application->getMenuBar() : nullptr;
    if (!controller || !bar)
        return nullptr;
    auto* menu = new UMenu("");
    for (int32_t i = 0; i < bar->countMenus(); ++i)
        if (UMenu* source = bar->getMenu(i); source && englishTitle(source) == "Pool")
            collectMenuItems(menu, source, controller, true, nullptr);
    bool separator = true;
    for (int32_t i = 0; i < bar->countMenus(); ++i)
        if (UMenu* source = bar->getMenu(i); source && englishTitle(source) != "Pool")
            collectMenuItems(menu, source, controller, false, &separator);
    return menu;
}

void PPoolWindow::collectMenuItems(UMenu* target, UMenu* source, GEditController* controller, bool copyAll,
                                   bool* separatorFlag)
{
    if (!target || !source)
        return;
    if (copyAll) {
        for (int32_t i = 0; i < source->countItems(); ++i) {
            UMenuItem* item = source->getItem(i);
            if (!item)
                continue;
            if (UMenu* sub = item->getSubMenu()) {
                auto* copy = new UMenu(item->getTitle().c_str());
                collectMenuItems(copy, sub, controller, true, nullptr);
                target->appendSubMenu(item->getTitle().c_str(), copy); // the item takes the menu
                continue;
            }
            if (UMenuItem* made = target->appendItem(item->getTitle().c_str(), item->getTag(), item->getTarget()))
                made->setEnabled(item->update());
        }
        return;
    }
    std::vector<UMenuItem*> kept;
    std::vector<UMenu*> subMenus;
    for (int32_t i = 0; i < source->countItems(); ++i) {
        UMenuItem* item = source->getItem(i);
        if (!item)
            continue;
        if (UMenu* sub = item->getSubMenu()) {
            subMenus.push_back(sub);
            continue;
        }
        auto* command = dynamic_cast<GCommand*>(item->getTarget());
        if (command && !isLeftOut(command->getCategory()) && controller && isOffered(controller, command))
            kept.push_back(item);
    }
    if (!kept.empty() && separatorFlag && *separatorFlag) {
        target->addSeparator();
        *separatorFlag = false;
    }
    if (kept.size() == 1) {
        const std::string title = source->getTitle() + " - " + kept[0]->getTitle();
        target->appendItem(title.c_str(), kept[0]->getTag(), kept[0]->getTarget());
    } else if (kept.size() > 1) {
        auto* sub = new UMenu(source->getTitle().c_str());
        for (UMenuItem* item : kept)
            sub->appendItem(item->getTitle().c_str(), item->getTag(), item->getTarget());
        target->appendSubMenu(source->getTitle().c_str(), sub);
    }
    for (UMenu* sub : subMenus)
        collectMenuItems(target, sub, controller, false, nullptr);
}

PPoolController* PPoolWindow::getPoolController(UWindow* window)
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    auto* edit = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
    return edit ? dynamic_cast<PPoolController*>(edit->getActiveUnit()) : nullptr;
}

PPool* PPoolWindow::getPool(UWindow* window)
{
    PPoolController* unit = getPoolController(window);
    return unit ? unit->getPool() : nullptr;
}

void PPoolWindow::updateTitle(UWindow* window)
{
    PPoolController* unit = getPoolController(window);
    if (!unit)
        return;
    CmStr title;
    unit->getTitle(title);
    const char* shown = window->getName().text();
    if (!shown || std::strcmp(shown, title.text() ? title.text() : "") != 0)
        window->setName(title.text());
}

bool PPoolWindow::selectItems(UWindow* window, const CmContainer& items)
{
    if (!window)
        return false;
    CmLinkedList viewers;
    viewers.setOwnershipMode(CmContainer::kModeNone);
    window->collectViews("GTreeViewer", viewers);
    auto* viewer = dynamic_cast<GTreeViewerBase*>(viewers.at(0));
    GTree* tree = viewer ? viewer->getTree() : nullptr;
    if (!tree)
        return false;
    CmLinkedList found;
    found.setOwnershipMode(CmContainer::kModeNone);
    for (GTreeIterator it(tree, GTreeIterator::kAll); !it.isDone();) {
        GTreeEntry* entry = it.next();
        CmObject* data = entry->getDataObject();
        if (!data)
            continue;
        // A region clip in the list is a copy the caller made: the pool's own equal one.
        if (items.containsIdentical(data) || (data->isA("PRegionClip") && items.contains(data)))
            found.add(entry);
    }
    CmIterator* each = found.newIterator();
    while (CmObject* element = each->next())
        for (GTreeEntry* up = static_cast<GTreeEntry*>(element)->getParent(); up; up = up->getParent())
            if (!up->hasFlag(GTreeEntry::kExpanded))
                tree->setExpanded(up, true);
    delete each;
    viewer->sizeToContent();
    viewer->selectEntries(found, true);
    viewer->redraw();
    return true;
}

UWindow* PPoolWindow::openFor(PPool* pool)
{
    if (!pool)
        return nullptr;
    auto* window = new PPoolWindow(pool);
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(window);
    window->show();
    return window;
}

void registerPoolWindowClasses()
{
    registerClass<PPoolWindow>(UDocWindow::classRecord(), &createDefaultInstance<PPoolWindow>);
    static FInitializer start(&PPoolWindow::initWindowDefaults, "PPoolWindow");
    PPoolHooks hooks = PPool::getHooks();
    hooks.makeWindow = &makePoolWindow;
    hooks.retitleWindow = &retitlePoolWindow;
    hooks.selectInWindow = &selectPoolItems;
    hooks.insertIntoProject = &insertMediaIntoProject;
    hooks.followItemRows = &PPoolInformer::followRegionRows;
    PPool::setHooks(hooks);
}

} // namespace lumetra
