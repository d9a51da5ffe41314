/*
 * Files commands under named categories and binds keys to them through assignments that hold only
 * category and command names, so a key can be stored before its command exists. Registration runs
 * through addCommand, which files the command and then applies the pending assignments that name
 * it. A pressed key goes the other way: its packed form finds an assignment, whose names find the
 * command to execute. Menus hold copies of the keys, so they show a change only after
 * updateMenuKeys, setMenuKey or updateMacroMenus has run. Categories, commands and assignments are
 * reference counted and released here, while menus and command targets are kept as plain pointers.
 */
#include "framework/GCommandManager.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandEditor.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <unordered_set>

namespace lumetra {

// Only the character is folded; the virtual key and modifiers pass through. 'S' is 83, and 83 - 65
// + 97 gives 115, which is 's', so both pack to the same number when the other two parts agree.
UKeyCode lowerCaseKey(const UKeyCode& key)
{
    UKeyCode lowered = key;
    if (lowered.character >= 'A' && lowered.character <= 'Z')
        lowered.character = int8_t(lowered.character - 'A' + 'a');
    return lowered;
}

namespace {
// Modifiers are not looked at: a key made of modifiers alone counts as no key and is neither noted
// as a default nor assigned.
bool isNoKey(const UKeyCode& key) { return key.character == 0 && key.virtualKey == 0; }
// The comparison is exact, case included, and a null text equals an empty one.
bool sameText(const CmStr& a, const char* b) { return std::strcmp(a.text(), b ? b : "") == 0; }

// A menu shows a letter in upper case.
UKeyCode menuKey(const UKeyCode& key)
{
    // Works on a copy for display, so the stored assignment keeps its lower-case letter: 's' is
    // 115, and 115 - 97 + 65 gives 83, 'S'.
    UKeyCode shown = key;
    if (shown.character >= 'a' && shown.character <= 'z')
        shown.character = int8_t(shown.character - 'a' + 'A');
    return shown;
}

// Every menu of the application's and the windows' menu bars, breadth first.
template <typename Visit>
void walkMenuItems(Visit visit)
{
    std::vector<UMenuBar*> bars;
    if (UController* controller = UController::getController())
        if (UMenuBar* bar = controller->getMenuBar())
            bars.push_back(bar);
    if (UDesktop* desktop = UDesktop::getDesktop()) {
        // A window may share a bar with the application or with another window; the search below
        // keeps each bar in the list once.
        std::vector<UWindow*> windows;
        desktop->collectWindows("UWindow", windows);
        for (UWindow* window : windows)
            if (UMenuBar* bar = window->getMenuBar())
                if (std::find(bars.begin(), bars.end(), bar) == bars.end())
                    bars.push_back(bar);
    }
    std::deque<UMenu*> queue;
    for (UMenuBar* bar : bars) {
        if (UMenu* menu = bar->getApplicationMenu())
            queue.push_back(menu);
        for (int32_t i = 0; i < bar->countMenus(); ++i)
            queue.push_back(bar->getMenu(i));
        if (UMenu* menu = bar->getFixedMenu())
            queue.push_back(menu);
    }
    // A menu can be reached by more than one route. Visiting it once keeps its items from being
    // handled twice and ends the walk even if a submenu leads back to a menu above it.
    std::unordered_set<UMenu*> seen;
    while (!queue.empty()) {
        UMenu* menu = queue.front();
        queue.pop_front();
        if (!menu || !seen.insert(menu).second)
            continue;
        // Item numbers start at 1, so the last valid number equals the count. An item with a
        // submenu is not passed to the visitor; only its submenu's items are, later in the queue.
        for (int32_t number = 1; number <= menu->countItems(); ++number) {
            UMenuItem* item = menu->getItemByNumber(number);
            if (UMenu* sub = item->getSubMenu())
                queue.push_back(sub);
            else
                visit(item);
        }
    }
}
} // namespace

// --- GCommandCategory ----------------------------------------------------------------------

GCommandCategory::GCommandCategory(const GCommandCategory& other) : CmObject(other), name_(other.name_)
{
    // Each category releases its own commands, so the copy needs clones; sharing the pointers
    // without retaining them would release every command twice.
    for (GCommand* command : other.commands_)
        commands_.push_back(static_cast<GCommand*>(command->clone()));
}

GCommandCategory::~GCommandCategory()
{
    for (GCommand* command : commands_)
        command->release();
}

// The caller's reference passes to the category without a retain. Names are not compared: a second
// command of the same name would be filed, but findCommand would keep returning the first.
void GCommandCategory::addCommand(GCommand* command)
{
    if (command)
        commands_.push_back(command);
}

GCommand* GCommandCategory::getCommandAt(int32_t index) const
{
    return index >= 0 && index < countCommands() ? commands_[size_t(index)] : nullptr;
}

// The category's reference passes to the caller, who has to release the command, as removeCommand
// does.
bool GCommandCategory::takeCommand(GCommand* command)
{
    auto it = std::find(commands_.begin(), commands_.end(), command);
    if (it == commands_.end())
        return false;
    commands_.erase(it);
    return true;
}

// --- GKeyCommand ---------------------------------------------------------------------------

GKeyCommand::GKeyCommand(const char* category, const char* command, const UKeyCode& key)
    : key_(lowerCaseKey(key)), packedKey_(key_.toInt()), category_(category), command_(command)
{
}

bool GKeyCommand::is(const char* category, const char* command) const
{
    return sameText(category_, category) && sameText(command_, command);
}

// The three parts of the key go out as single raw characters, not as numbers, so a part that is 0
// writes a zero byte.
std::ostream& GKeyCommand::printOn(std::ostream& out) const
{
    return out << "Key Command - " << char(key_.character) << char(key_.virtualKey) << char(key_.modifiers) << '\n';
}

namespace {
// A length-prefixed text: the length counts the zero byte; 0 is no text.
bool readRecordText(FByteStream& stream, CmStr& text)
{
    // The length is checked before any memory is set aside, so a damaged record cannot ask for a
    // huge buffer. "Tool" is stored as the length 5 followed by 4 letters and the zero byte.
    int32_t length = 0;
    if (!stream.readInt32(length) || length < 0 || length > GKeyCommand::kMaxTextLength)
        return false;
    if (length == 0) {
        text = "";
        return true;
    }
    std::string bytes(size_t(length), '\0');
    if (!stream.readBytes(bytes.data(), length))
        return false;
    // The text ends at its first zero byte, wherever the stored length put the last one.
    text.assign(bytes.c_str());
    return true;
}

bool writeRecordText(FByteStream& stream, const CmStr& text)
{
    if (text.isEmpty())
        return stream.writeInt32(0);
    // The zero byte is counted because readRecordText expects it: "Macro" has 5 letters and is
    // written as 6 and then 6 bytes. An empty text is the length 0 alone.
    const int32_t length = text.length() + 1;
    return stream.writeInt32(length) && stream.writeBytes(text.text(), length);
}
} // namespace

bool GKeyCommand::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // Everything is read into locals first, so a record that breaks off halfway leaves this
    // assignment as it was.
    CmStr category;
    CmStr command;
    int8_t character = 0;
    uint8_t virtualKey = 0;
    uint8_t modifiers = 0;
    if (!readRecordText(*stream, category) || !readRecordText(*stream, command) || !stream->readInt8(character) ||
        !stream->readUInt8(virtualKey) || !stream->readUInt8(modifiers))
        return false;
    category_ = std::move(category);
    command_ = std::move(command);
    key_.set(character, virtualKey, modifiers);
    // Lookups by key compare only the packed form, so it has to be renewed whenever the key
    // changes.
    packedKey_ = key_.toInt();
    return archive.getError() == kArchiveNoError;
}

bool GKeyCommand::write(FArchive& archive)
{
    // The order of the fields must match read. The chain stops at the first failure, so a false
    // result can leave part of a record in the stream.
    FByteStream* stream = archive.getStream();
    return stream && writeRecordText(*stream, category_) && writeRecordText(*stream, command_) &&
           stream->writeInt8(key_.character) && stream->writeUInt8(key_.virtualKey) &&
           stream->writeUInt8(key_.modifiers) && archive.getError() == kArchiveNoError;
}

// --- GCommandManager -----------------------------------------------------------------------

GCommandManager::GCommandManager() : GModel("") {}

GCommandManager::GCommandManager(const GCommandManager& other)
    : GModel(other), defaults_(other.defaults_), targets_(other.targets_), macroMenus_(other.macroMenus_),
      macrosEnabled_(other.macrosEnabled_)
{
    // Categories and assignments are cloned because each manager releases its own in clearAll.
    for (GCommandCategory* category : other.categories_)
        categories_.push_back(static_cast<GCommandCategory*>(category->clone()));
    for (GKeyCommand* assignment : other.assignments_)
        assignments_.push_back(static_cast<GKeyCommand*>(assignment->clone()));
    for (GKeyCommand* assignment : other.pending_)
        pending_.push_back(static_cast<GKeyCommand*>(assignment->clone()));
}

GCommandManager::~GCommandManager() { clearAll(); }

void GCommandManager::releaseAll(std::vector<GKeyCommand*>& list)
{
    // The list is emptied before the first release, so code that a release sets off finds an empty
    // list and never a pointer already given up.
    std::vector<GKeyCommand*> gone;
    gone.swap(list);
    for (GKeyCommand* assignment : gone)
        assignment->release();
}

void GCommandManager::clearAll()
{
    releaseAll(assignments_);
    releaseAll(pending_);
    for (GCommandCategory* category : categories_)
        category->release();
    categories_.clear();
    macroMenus_.clear();
    defaults_.clear();
    // addCommandTarget also entered each target with the application, so it has to be withdrawn
    // there too. The targets are not released, since no reference to them was taken.
    for (CmObject* target : targets_)
        GApplicationHooks::get().removeCommandTarget(target);
    targets_.clear();
}

GCommandManager& GCommandManager::instance()
{
    // Never destroyed: commands are the targets of menus until the program ends.
    static GCommandManager* manager = new GCommandManager;
    return *manager;
}

void GCommandManager::reset()
{
    // The manager object itself stays, so references to it remain valid, but its references to
    // categories and commands are given up. clearAll leaves the macro switch alone, which is why
    // it is set here.
    GCommandManager& manager = instance();
    manager.clearAll();
    manager.macrosEnabled_ = 1;
}

// Row order matters: if two rows for different commands carry the same key, the earlier row gets
// it. Rows that repeat a category and name give one command several keys. The result is the last
// row's command, or null when there are no rows.
GCommand* GCommandManager::registerKeyTable(const GKeyTableEntry* table, int32_t count)
{
    GCommand* last = nullptr;
    for (int32_t i = 0; table && i < count; ++i)
        last = findOrCreateCommand(table[i].category, table[i].name, table[i].key);
    return last;
}

void GCommandManager::noteDefault(const char* category, const char* name, const UKeyCode& key)
{
    if (isNoKey(key))
        return;
    // The same key noted for a different command is kept as an entry of its own; when the defaults
    // are replayed, assignKey lets the earlier entry have the key.
    const int32_t packed = lowerCaseKey(key).toInt();
    for (const DefaultKey& known : defaults_)
        if (known.packed == packed && sameText(known.category, category) && sameText(known.name, name))
            return;
    defaults_.push_back(DefaultKey{CmStr(category), CmStr(name), key, packed});
}

void GCommandManager::restoreDefaults()
{
    // Both lists must be empty before the replay, because assignKey adds nothing for a key that is
    // still held and a changed key would then survive.
    releaseAll(assignments_);
    releaseAll(pending_);
    for (const DefaultKey& entry : defaults_)
        assignKey(entry.category.text(), entry.name.text(), entry.key);
    // The names are copied first: removeCommand takes commands out of the very list being walked
    // and releases the objects that own these texts.
    std::vector<CmStr> macros;
    if (GCommandCategory* home = findCategory(kMacroCategory))
        for (GCommand* command : home->getCommands())
            macros.push_back(command->getName());
    for (const CmStr& name : macros)
        removeCommand(kMacroCategory, name.text());
}

GCommand* GCommandManager::findOrCreateCommand(const char* category, const char* name, const UKeyCode& key)
{
    // The default is noted even when the command exists already, so a key added by a later
    // registration also comes back in restoreDefaults.
    noteDefault(category, name, key);
    if (GCommand* command = findCommand(category, name)) {
        command->addKey(key);
        assignKey(category, name, key);
        return command;
    }
    GCommand* command = createCommand(category, name, &key);
    // addCommand has already applied the pending keys by now. If one of them equals this key, or
    // another command holds it, assignKey adds nothing.
    if (command)
        assignKey(category, name, key);
    return command;
}

// The display name is used only when the command has to be created; an existing command keeps its
// own. No default key is noted on this path.
GCommand* GCommandManager::getCommand(const char* category, const char* name, const char* displayName)
{
    if (GCommand* command = findCommand(category, name))
        return command;
    return createCommand(category, name, nullptr, displayName);
}

GCommand* GCommandManager::createCommand(const char* category, const char* name, const UKeyCode* key,
                                         const char* displayName)
{
    // The key only selects the constructor here; binding it is left to the caller, as
    // findOrCreateCommand does. No check is made for an existing command of this name, so callers
    // look it up first.
    GCommand* command = key ? new GCommand(category, name, *key) : new GCommand(category, name, displayName);
    return addCommand(command);
}

GCommand* GCommandManager::addCommand(GCommand* command)
{
    if (!command)
        return nullptr;
    // Both pointers refer to texts inside the command, so they are good only while it lives.
    const char* category = command->getCategory().text();
    const char* name = command->getName().text();
    GCommandCategory* home = findCategory(category);
    if (!home)
        home = addCategory(category);
    home->addCommand(command);
    // The user's keys come before the default key that the caller assigns next. A copy:
    // assignKey leaves the pending list alone, but the keys must be read before.
    std::vector<UKeyCode> keys;
    // The entries are not taken out of the pending list, so a command that is removed and
    // registered again gets the keys still listed there once more.
    for (GKeyCommand* pending : pending_)
        if (pending->is(category, name))
            keys.push_back(pending->getKey());
    for (const UKeyCode& key : keys)
        assignKey(category, name, key);
    return command;
}

GMacroCommand* GCommandManager::getMacro(const char* name, const char* displayName)
{
    if (GCommand* command = findCommand(kMacroCategory, name))
        return command->isA("GMacroCommand") ? static_cast<GMacroCommand*>(command) : nullptr;
    auto* macro = new GMacroCommand(name, displayName);
    // Pending keys are applied in this call, so it must come before the menus are refilled; the
    // new item then shows its key at once.
    addCommand(macro);
    updateMacroMenus();
    return macro;
}

void GCommandManager::removeCommand(const char* category, const char* name)
{
    GCommandCategory* home = findCategory(category);
    if (!home)
        return;
    GCommand* command = findCommand(category, name);
    if (command) {
        // The category and name passed in may be texts of the command itself. The command is
        // therefore released last, and the check after it reads the category's own name instead.
        removeAssignments(category, name);
        home->takeCommand(command);
        // No macro may run a command that is gone.
        for (GCommandCategory* each : categories_)
            for (GCommand* other : each->getCommands())
                if (other->isA("GMacroCommand"))
                    static_cast<GMacroCommand*>(other)->removeCommand(command);
        command->release();
    }
    if (sameText(home->getName(), kMacroCategory))
        updateMacroMenus();
}

GCommandCategory* GCommandManager::findCategory(const char* name) const
{
    for (GCommandCategory* category : categories_)
        if (sameText(category->getName(), name))
            return category;
    return nullptr;
}

// Only "None" is ever redirected, and only when "Tool" has a command of that name and "None" has
// not. The tool commands must be registered before this is asked, or the stored category comes
// back unchanged.
const char* GCommandManager::currentCategory(const char* stored, const char* name) const
{
    if (stored && std::strcmp(stored, "None") == 0 && !findCommand(stored, name) && findCommand(kToolCategory, name))
        return kToolCategory;
    return stored;
}

GCommand* GCommandManager::findCommand(const char* category, const char* name) const
{
    GCommandCategory* home = findCategory(category);
    if (!home)
        return nullptr;
    for (GCommand* command : home->getCommands())
        if (sameText(command->getName(), name))
            return command;
    return nullptr;
}

// Adds without looking for the name, so callers search first: findCategory would never reach a
// second category of the same name.
GCommandCategory* GCommandManager::addCategory(const char* name)
{
    auto* category = new GCommandCategory(name ? name : "");
    categories_.push_back(category);
    return category;
}

GCommandCategory* GCommandManager::getCategoryAt(int32_t index) const
{
    return index >= 0 && index < countCategories() ? categories_[size_t(index)] : nullptr;
}

// --- Key assignments -----------------------------------------------------------------------

bool GCommandManager::assignKey(const char* category, const char* name, const UKeyCode& key)
{
    if (isNoKey(key))
        return true;
    // A held key is not moved to the new command. If 's' belongs to one command, assigning 'S'
    // with the same modifiers to another returns true and changes nothing; to move a key, call
    // removeAssignmentByKey first.
    const int32_t packed = lowerCaseKey(key).toInt();
    for (GKeyCommand* assignment : assignments_)
        if (assignment->getPackedKey() == packed)
            return true;
    assignments_.push_back(new GKeyCommand(category, name, key));
    return false;
}

bool GCommandManager::findAssignmentByKey(const UKeyCode& key, std::vector<GKeyCommand*>& list) const
{
    const int32_t packed = lowerCaseKey(key).toInt();
    for (GKeyCommand* assignment : assignments_)
        if (assignment->getPackedKey() == packed) {
            list.push_back(assignment);
            return true;
        }
    return false;
}

bool GCommandManager::removeAssignmentByKey(const UKeyCode& key)
{
    // Only the first match goes. appendAssignment does not look for duplicates, so a later
    // assignment of the same key may remain and then answers the key.
    std::vector<GKeyCommand*> found;
    if (!findAssignmentByKey(key, found))
        return false;
    std::erase(assignments_, found.front());
    found.front()->release();
    return true;
}

bool GCommandManager::collectAssignments(const char* category, const char* name,
                                         std::vector<GKeyCommand*>& list) const
{
    // Tells about this call's matches only, since the list may already hold entries from before.
    // The pointers are not retained and last only until their assignments are removed.
    bool any = false;
    for (GKeyCommand* assignment : assignments_)
        if (assignment->is(category, name)) {
            list.push_back(assignment);
            any = true;
        }
    return any;
}

bool GCommandManager::collectPendingAssignments(const char* category, const char* name,
                                                std::vector<GKeyCommand*>& list) const
{
    bool any = false;
    for (GKeyCommand* assignment : pending_)
        if (assignment->is(category, name)) {
            list.push_back(assignment);
            any = true;
        }
    return any;
}

bool GCommandManager::removeAllAssignments()
{
    // Dropping the pending list too means that commands registered later get no stored keys. The
    // noted defaults stay, so restoreDefaults can still bring those back.
    releaseAll(assignments_);
    releaseAll(pending_);
    return true;
}

void GCommandManager::removeAssignments(const char* category, const char* name)
{
    // The releases wait until the scan is done, because the names passed in may be texts of one of
    // the assignments being removed.
    std::vector<GKeyCommand*> gone;
    std::erase_if(assignments_, [&](GKeyCommand* assignment) {
        if (!assignment->is(category, name))
            return false;
        gone.push_back(assignment);
        return true;
    });
    for (GKeyCommand* assignment : gone)
        assignment->release();
}

UKeyCode GCommandManager::getCurrentKey(const char* category, const char* name) const
{
    // Walks from the end: with F1 and then F2 assigned to a command, the result is F2, though both
    // keys run it.
    for (auto it = assignments_.rbegin(); it != assignments_.rend(); ++it)
        if ((*it)->is(category, name))
            return (*it)->getKey();
    return UKeyCode();
}

// Unlike assignKey, this does not check whether the key is held. An earlier assignment still
// answers the key press, while getCurrentKey reports the appended key for its command.
void GCommandManager::appendAssignment(GKeyCommand* assignment)
{
    if (assignment)
        assignments_.push_back(assignment);
}

void GCommandManager::appendPendingAssignment(GKeyCommand* assignment)
{
    if (assignment)
        pending_.push_back(assignment);
}

bool GCommandManager::handleKey(const UKeyCode& key)
{
    const int32_t packed = lowerCaseKey(key).toInt();
    for (GKeyCommand* assignment : assignments_) {
        if (assignment->getPackedKey() != packed)
            continue;
        // The command may remove the assignment while it runs.
        assignment->retain();
        // The command is looked up at the moment of the key press. If it is not registered nothing
        // runs, yet the key still counts as handled.
        if (GCommand* command = findCommand(assignment->getCategory().text(), assignment->getCommand().text()))
            command->execute(packed);
        assignment->release();
        // Leaving here matters: the command may have changed the assignment list, so the loop must
        // not go on with its old position.
        return true;
    }
    return false;
}

// --- Command targets -----------------------------------------------------------------------

void GCommandManager::addCommandTarget(CmObject* target)
{
    if (!target || std::find(targets_.begin(), targets_.end(), target) != targets_.end())
        return;
    targets_.push_back(target);
    // The action route walks the application's targets.
    GApplicationHooks::get().addCommandTarget(target);
}

void GCommandManager::removeCommandTarget(CmObject* target)
{
    // A target that was not added through this manager is left alone, in the application's list as
    // well.
    auto it = std::find(targets_.begin(), targets_.end(), target);
    if (it == targets_.end())
        return;
    targets_.erase(it);
    GApplicationHooks::get().removeCommandTarget(target);
}

// --- Menus ---------------------------------------------------------------------------------

void GCommandManager::updateMenuKeys()
{
    walkMenuItems([&](UMenuItem* item) {
        CmObject* target = item->getTarget();
        if (!target || !target->isA("GCommand"))
            return;
        auto* command = static_cast<GCommand*>(target);
        // A command without an assignment yields the empty key, so an item whose key was removed
        // is overwritten too.
        item->setKey(menuKey(getCurrentKey(command->getCategory().text(), command->getName().text())));
    });
}

// Changes only what the menus show; the assignments are not touched, and a later updateMenuKeys
// puts their keys back.
void GCommandManager::setMenuKey(GCommand* command, const UKeyCode& key)
{
    const UKeyCode shown = menuKey(key);
    walkMenuItems([&](UMenuItem* item) {
        if (item->getTarget() == command)
            item->setKey(shown);
    });
}

void GCommandManager::fillMacroMenu(UMenu* menu)
{
    if (!menu)
        return;
    // The whole menu is emptied, so it should hold nothing but macros. It stays empty when there
    // is no macro category.
    menu->removeAllItems();
    GCommandCategory* macros = findCategory(kMacroCategory);
    if (!macros)
        return;
    for (GCommand* macro : macros->getCommands()) {
        const UKeyCode key = getCurrentKey(kMacroCategory, macro->getName().text());
        menu->addItem(macro->getDisplayName().text(), 0, menuKey(key), macro);
    }
}

void GCommandManager::updateMacroMenus()
{
    // Works on a copy, so a menu added or removed during the refill cannot upset the loop.
    const std::vector<UMenu*> menus = macroMenus_;
    for (UMenu* menu : menus)
        fillMacroMenu(menu);
}

// The menu is not filled here; it stays as it is until fillMacroMenu or the next updateMacroMenus.
void GCommandManager::addMacroMenu(UMenu* menu)
{
    if (menu && std::find(macroMenus_.begin(), macroMenus_.end(), menu) == macroMenus_.end())
        macroMenus_.push_back(menu);
}

void GCommandManager::removeMacroMenu(UMenu* menu) { std::erase(macroMenus_, menu); }

UView* GCommandManager::createView(int32_t kind)
{
    if (kind != 0)
        return GModel::createView(kind);
    // The editor gets this manager itself and not a clone, so its changes need no copying back.
    auto* editor = new GCommandEditor(*this);
    editor->runModal();
    editor->release();
    return nullptr;
}

namespace {
bool endProgramKeys()
{
    GCommandManager::instance().restoreDefaults();
    return true;
}
} // namespace

void registerCommandManagerClasses()
{
    registerClass<GCommandCategory>(CmObject::classRecord(), &createDefaultInstance<GCommandCategory>);
    registerClass<GKeyCommand>(FShared::classRecord(), &createDefaultInstance<GKeyCommand>);
    registerClass<GCommandManager>(GModel::classRecord(), &createDefaultInstance<GCommandManager>);
    // A static local is constructed on the first call only, so calling this function again does
    // not install a second hook.
    static FTerminator programEnd(&endProgramKeys, "GCommandManager Program", FHookScope::kProgram);
}

} // namespace lumetra
