/*
 * Stores and restores the command manager's key assignments and macros. The XML form is a tree of
 * categories, commands and keys plus a list of macros; the binary form is a count followed by key
 * records, without macros. Both loaders sort what they read by whether the command is registered:
 * known commands change assignments_, while keys of unknown ones may wait in pending_. At start
 * the XML file is tried first and the binary one only if that fails; the save hook writes XML. The
 * hooks must be registered with the default pool before either happens through it.
 */
#include "framework/GKeyCommandsFile.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/files/NativeText.h"
#include "persistence/streams/FStream.h"
#include "ui/windows/UAlert.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

namespace {
constexpr const char* kFileName = "Key Commands";
constexpr const char* kRootTag = "KeyCommands";

// The packed key is all the binary form compares.
bool isZeroPacked(const GKeyCommand* record) { return record->getPackedKey() == 0; }

// A key's stored text. A character outside ASCII (é, ü, §) has no readable form of its
// own, so it is stored as its UTF-8 text after the modifier names.
std::string storedKeyText(const UKeyCode& key)
{
    // Where char is signed, a byte above 127 shows up as a negative character, so this line lets
    // virtual keys and ASCII through to the ordinary text form. A plain ü goes on and becomes its
    // two UTF-8 bytes; with modifiers held, their names and a "+" are put in front.
    if (key.virtualKey || key.character >= 0)
        return key.getText(false);
    const char byte[2] = {char(key.character), 0};
    std::string utf8;
    if (!nativetext::toUtf8(CmStr(byte), utf8))
        return key.getText(false);
    return (key.modifiers ? key.getText(false, true) + "+" : std::string()) + utf8;
}

// Older files hold ASCII texts only; a text that is not UTF-8 is read as it stands.
UKeyCode parseStoredKey(const CmStr& text)
{
    // The conversion changes its argument in place, so it works on a copy; the parser then sees
    // the application's own encoding, the reverse of what storedKeyText does.
    CmStr local(text);
    nativetext::toApplication(local);
    UKeyCode key;
    key.parse(local.text(), false);
    return key;
}

// Gives back one tree reference when the scope ends, so that the early returns in
// loadKeyAssignments release the trees they were reading. A null tree is allowed.
struct TreeRef {
    FAttributes* tree;
    ~TreeRef()
    {
        if (tree)
            tree->release();
    }
};
} // namespace

// --- XML -----------------------------------------------------------------------------------

bool GCommandManager::saveAttributes(FAttributes& attributes)
{
    saveKeyAssignments(attributes);
    saveMacros(attributes);
    return true;
}

bool GCommandManager::saveKeyAssignments(FAttributes& attributes)
{
    for (GCommandCategory* category : categories_) {
        auto* categoryTree = new FAttributes;
        categoryTree->setString("Name", category->getName(), true);
        for (GCommand* command : category->getCommands()) {
            auto* commandTree = new FAttributes;
            commandTree->setString("Name", command->getName(), true);
            std::vector<GKeyCommand*> keys;
            collectAssignments(command->getCategory().text(), command->getName().text(), keys);
            // One key is stored as a single string and several as a list under the same name. A
            // command without keys still gets its entry, just without "Key"; on loading, that
            // entry clears the command's assignments, so a key the user removed stays removed.
            if (keys.size() == 1) {
                commandTree->setCString("Key", storedKeyText(keys.front()->getKey()).c_str());
            } else {
                for (GKeyCommand* key : keys)
                    commandTree->appendString("Key", storedKeyText(key->getKey()).c_str(), true);
            }
            categoryTree->appendAttributes("Commands", commandTree);
        }
        attributes.appendAttributes("Categories", categoryTree);
    }
    return true;
}

bool GCommandManager::saveMacros(FAttributes& attributes)
{
    GCommandCategory* macros = findCategory(kMacroCategory);
    if (!macros)
        return true;
    for (GCommand* command : macros->getCommands()) {
        // The isA test is what makes the cast below valid; a macro without a name could not be
        // found again by loadMacros.
        if (command->getName().isEmpty() || !command->isA("GMacroCommand"))
            continue;
        auto* macro = static_cast<GMacroCommand*>(command);
        auto* macroTree = new FAttributes;
        macroTree->setString("Name", macro->getName(), true);
        // Members are stored in playing order and only by category and name, so loading depends on
        // those commands being registered under the same names.
        for (int32_t i = 0; i < macro->countCommands(); ++i) {
            GCommand* member = macro->getCommandAt(i);
            auto* memberTree = new FAttributes;
            memberTree->setString("Category", member->getCategory(), true);
            memberTree->setString("Name", member->getName(), true);
            macroTree->appendAttributes("Commands", memberTree);
        }
        attributes.appendAttributes("Macros", macroTree);
    }
    return true;
}

bool GCommandManager::loadAttributes(FAttributes& attributes)
{
    // Macros come first because keys are matched against registered commands: a key for a macro
    // that does not exist yet would be treated as one for an unknown command. The menus are
    // refreshed once both parts are in place, and listeners hear of it last.
    loadMacros(attributes);
    loadKeyAssignments(attributes);
    updateMacroMenus();
    updateMenuKeys();
    changed(kHintLoaded);
    return true;
}

bool GCommandManager::loadMacros(FAttributes& attributes)
{
    // With macros switched off the stored ones are ignored, which counts as success, and key
    // assignments still load.
    if (!macrosEnabled_)
        return true;
    struct NewMacro {
        GMacroCommand* macro;
        FAttributes* entry;
    };
    // Holds each new macro together with its tree entry, whose reference is kept until the members
    // have been read in the last loop. Entries without a name are released at once.
    std::vector<NewMacro> created;
    attributes.rewind("Macros");
    while (FAttributes* entry = attributes.getNextAttributes("Macros")) {
        CmStr name;
        if (!entry->getString("Name", name)) {
            entry->release();
            continue;
        }
        const char* display = UTranslator::instance().translate(name.text());
        created.push_back({new GMacroCommand(name.text(), display), entry});
    }
    // Leaving here keeps a file without macros from creating an empty macro category.
    if (created.empty())
        return true;
    GCommandCategory* category = findCategory(kMacroCategory);
    if (!category)
        category = addCategory(kMacroCategory);
    // All replaced macros go before any new one is added. Otherwise a new macro could pick up an
    // old one as a member just before that one is released.
    for (const NewMacro& item : created) {
        // A macro of the same name is replaced; its key assignments stay for the new one.
        while (GCommand* old = findCommand(kMacroCategory, item.macro->getName().text())) {
            // Taking the command out of its category lets the while condition move on; it is then
            // removed from the macros that contain it, and only after that released, so that none
            // of them keeps a pointer to it.
            category->takeCommand(old);
            for (GCommandCategory* each : categories_)
                for (GCommand* other : each->getCommands())
                    if (other->isA("GMacroCommand"))
                        static_cast<GMacroCommand*>(other)->removeCommand(old);
            old->release();
        }
    }
    for (const NewMacro& item : created) {
        // The macro joins the category before the next entry is handled, so a later macro in the
        // file can have this one as a member.
        category->addCommand(item.macro);
        item.entry->rewind("Commands");
        while (FAttributes* member = item.entry->getNextAttributes("Commands")) {
            CmStr memberCategory;
            CmStr memberName;
            member->getString("Category", memberCategory);
            member->getString("Name", memberName);
            // A member whose command is not registered is left out, and the rest of the macro
            // still loads.
            if (GCommand* command = findCommand(memberCategory.text(), memberName.text()))
                item.macro->addCommand(command);
            member->release();
        }
        item.entry->release();
    }
    return true;
}

bool GCommandManager::loadKeyAssignments(FAttributes& attributes)
{
    // Taken once before the loop, because the loop itself fills pending_: tested later, the second
    // key of an unregistered command would already look like a repeated load and be dropped.
    const bool firstLoad = pending_.empty();
    attributes.rewind("Categories");
    while (FAttributes* categoryTree = attributes.getNextAttributes("Categories")) {
        TreeRef categoryRef{categoryTree};
        CmStr stored;
        // A category or command without a name ends the load with false; what was applied before
        // it stays.
        if (!categoryTree->getString("Name", stored))
            return false;
        categoryTree->rewind("Commands");
        while (FAttributes* commandTree = categoryTree->getNextAttributes("Commands")) {
            TreeRef commandRef{commandTree};
            CmStr name;
            if (!commandTree->getString("Name", name))
                return false;
            // The command may have moved since the file was written, so the lookup uses the
            // category it belongs to now, not the stored one.
            const CmStr category(currentCategory(stored.text(), name.text()));
            const bool registered = findCommand(category.text(), name.text()) != nullptr;
            // The file's keys replace the ones a registered command has instead of adding to them.
            if (registered)
                removeAssignments(category.text(), name.text());
            std::vector<CmStr> texts;
            CmStr one;
            // Reads both shapes that saveKeyAssignments writes: a single string first, else the
            // list. If neither is there, texts stays empty and no key is assigned.
            if (commandTree->getString("Key", one)) {
                texts.push_back(std::move(one));
            } else {
                commandTree->rewind("Key");
                CmStr next;
                while (commandTree->getNextString("Key", next))
                    texts.push_back(next);
            }
            for (const CmStr& text : texts) {
                const UKeyCode key = parseStoredKey(text);
                // A key belongs to one command at a time. If the file gives the same key to two
                // registered commands, the later one ends up with it.
                removeAssignmentByKey(key);
                auto* assignment = new GKeyCommand(category.text(), name.text(), key);
                // A registered command gets the key at once. For an unknown one it waits in
                // pending_ on the first load; on later loads it is released, so that repeated
                // loads do not pile up waiting entries.
                if (registered)
                    assignments_.push_back(assignment);
                else if (firstLoad)
                    pending_.push_back(assignment);
                else
                    assignment->release();
            }
        }
    }
    return true;
}

// --- Binary --------------------------------------------------------------------------------

bool GCommandManager::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    int32_t count = 0;
    if (!stream->readInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* record = new GKeyCommand;
        // A broken record stops the whole read. Records before it stay applied, but the menu keys
        // below are then not set from them.
        if (!record->read(archive)) {
            record->release();
            showNoteAlert(UTranslator::instance().translate("Could not read keycommands"));
            return false;
        }
        const char* category = currentCategory(record->getCategory().text(), record->getCommand().text());
        const char* name = record->getCommand().text();
        // The record itself takes the new category, so that later comparisons by category and name
        // match the registered command.
        if (std::strcmp(category, record->getCategory().text()) != 0)
            record->setCategory(category);
        if (findCommand(category, name)) {
            // A packed key of 0 means "no key" and clears the command's assignments. Any other key
            // is first taken from whichever assignment holds it, then added; unlike in the XML
            // form, the command's other keys stay.
            if (!isZeroPacked(record)) {
                for (auto it = assignments_.begin(); it != assignments_.end(); ++it)
                    if ((*it)->getPackedKey() == record->getPackedKey()) {
                        GKeyCommand* gone = *it;
                        assignments_.erase(it);
                        gone->release();
                        // The erase has made the iterator invalid, so the loop must end here.
                        break;
                    }
                assignments_.push_back(record);
            } else {
                removeAssignments(category, name);
                record->release();
            }
        } else if (!isZeroPacked(record)) {
            pending_.push_back(record);
        } else {
            record->release();
        }
    }
    // A menu shows one key per command, the last assigned. With A:F1, B:F2, A:F3 in the list, the
    // first entry is skipped because A appears again; B gets F2 and A gets F3.
    for (size_t i = 0; i < assignments_.size(); ++i) {
        GKeyCommand* assignment = assignments_[i];
        bool last = true;
        for (size_t j = i + 1; j < assignments_.size() && last; ++j)
            last = !assignments_[j]->is(assignment->getCategory().text(), assignment->getCommand().text());
        if (!last)
            continue;
        if (GCommand* command = findCommand(assignment->getCategory().text(), assignment->getCommand().text()))
            setMenuKey(command, assignment->getKey());
    }
    return archive.getError() == kArchiveNoError;
}

// Writes the real assignments first, then an empty record for each command that has none, which
// read takes as an order to clear it. Assignments whose command is not registered are left out.
bool GCommandManager::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    std::vector<GKeyCommand*> first;
    for (GKeyCommand* assignment : assignments_)
        if (findCommand(assignment->getCategory().text(), assignment->getCommand().text()))
            first.push_back(assignment);
    // These records exist only for the writing; the deleter calls release because they are
    // reference counted.
    std::vector<std::unique_ptr<GKeyCommand, void (*)(GKeyCommand*)>> second;
    for (GCommandCategory* category : categories_)
        for (GCommand* command : category->getCommands()) {
            std::vector<GKeyCommand*> keys;
            if (!collectAssignments(command->getCategory().text(), command->getName().text(), keys))
                second.emplace_back(new GKeyCommand(command->getCategory().text(), command->getName().text(), UKeyCode()),
                                    [](GKeyCommand* record) { record->release(); });
        }
    const size_t total = first.size() + second.size();
    // The count leads the stream and must equal the records that follow: 40 assignments and 5
    // commands without a key give 45. The range is checked before the cast to 32 bits.
    if (total > size_t(INT32_MAX) || !stream->writeInt32(int32_t(total)))
        return false;
    for (GKeyCommand* record : first)
        if (!record->write(archive))
            return false;
    for (auto& record : second)
        if (!record->write(archive))
            return false;
    return archive.getError() == kArchiveNoError;
}

// --- Files and hooks -----------------------------------------------------------------------

std::string binaryKeyCommandsPath() { return settingsFilePath(kFileName, FProgramType::kBrevantBin); }

bool loadBinaryKeyCommands(GCommandManager& manager, const std::string& path)
{
    // Without a path the load fails before the manager is touched.
    if (path.empty())
        return false;
    return loadSettingsFile(path, [&](FStream& stream) {
        FBinaryArchive archive(&stream, false);
        return manager.read(archive);
    });
}

bool saveBinaryKeyCommands(GCommandManager& manager, const std::string& path)
{
    if (path.empty())
        return false;
    return saveSettingsFile(path, [&](FStream& stream) {
        FBinaryArchive archive(&stream, true);
        return manager.write(archive);
    });
}

void loadKeyCommands()
{
    GCommandManager& manager = GCommandManager::instance();
    // The binary file is read only when the XML load fails, so existing XML settings take
    // precedence.
    if (FXmlArchive::loadFile(kFileName, kRootTag, &manager))
        return;
    // A binary file that cannot be read was reported by the read; it stays where it is.
    loadBinaryKeyCommands(manager, binaryKeyCommandsPath());
}

bool saveKeyCommands(GCommandManager& manager, std::string* reason)
{
    return FXmlArchive::saveFile(kFileName, kRootTag, &manager, reason);
}

namespace {
void saveKeyCommandsHook()
{
    // A hook takes no arguments and returns nothing, so a failed save is reported from here with
    // the reason.
    std::string reason;
    if (!saveKeyCommands(GCommandManager::instance(), &reason))
        FDefaultPool::reportSaveFailure(FXmlArchive::fileNameOf(kFileName), reason);
}
} // namespace

void registerKeyCommandsHooks()
{
    FDefaultPool::addLoadHook(&loadKeyCommands);
    FDefaultPool::addSaveHook(&saveKeyCommandsHook);
}

} // namespace lumetra
